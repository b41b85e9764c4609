// The take-off's windows as the program shows them on a 1366 x 768 screen:
// each lies on the screen and shows its texts and values whole (see
// testsupport::FitFaults). Their pictures go into $TV_SHELL_PICTURES when set.

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>

#include "base/controls/uedbgrid.h"
#include "base/controls/uepc.h"
#include "base/controls/umsgrid.h"
#include "base/data/uglo.h"
#include "base/forms/ueform.h"
#include "takeoff/dmerga.h"
#include "takeoff/dmqsgroup.h"
#include "takeoff/dmqusu.h"
#include "takeoff/ui/frmcalcresult.h"
#include "takeoff/ui/frmerga.h"
#include "takeoff/ui/frmkeimena.h"
#include "takeoff/ui/frmlocalerga.h"
#include "takeoff/ui/frmpasteqs.h"
#include "takeoff/ui/frmprintsetup.h"
#include "takeoff/ui/frmqsgroup.h"
#include "takeoff/ui/frmselectqs.h"
#include "takeoff/ui/frmselecttypedet.h"
#include "takeoff/ui/frmtypes.h"
#include "takeoff/ui/frmuservalues.h"
#include "takeoff/ui/frmxmlimport.h"
#include "tests/takeoff/summary/summarytest.h"
#include "tests/takeoff/ui/editortest.h"

using namespace editortest;
using testsupport::ExpectWindowFits;
using testsupport::WhenModalShows;

namespace {

class TakeoffPictures : public EditorTest {};

}  // namespace

// A long sheet: row numbers of three digits, segment values with three
// decimals, long totals and count formulas; the editor, its
// recalculation's result and the user's totals.
TEST_F(TakeoffPictures, TheSheetEditorAndItsDialogs) {
  const QList<TSegmentInfo> segments{{0, "a", "TLineDraw"}, {2, "b", "TAngleLineDraw"}};
  const QString stream = StreamOf(segments, {{1234.302, 4567.125, 9876.302}, {86.602, QVariant(), 1000.302}}, QString());
  for (int i = 1; i <= 120; ++i)
    AddRow(10 + i, i,
           {{"DrawingId", kMixed}, {"Type", 1}, {"Thickness", 10}, {"Variables", stream}, {"Count", 1250},
            {"FormulaCount", i % 3 ? QStringLiteral("(1100-50)/150+1") : QStringLiteral("2*(4500-2*25)/150+1")}});
  OpenEditor();
  ExpectWindowFits(Editor, QStringLiteral("anal"));
  GotoRow(130);
  ExpectWindowFits(Editor, QStringLiteral("anal-end"));
  bool shown = false;
  WhenModalShows<TFrmCalcResult>([&](TFrmCalcResult* r) {
    shown = true;
    ExpectWindowFits(r, QStringLiteral("calcresult"));
    r->Close();
  });
  Editor->actRecalc->trigger();
  EXPECT_TRUE(shown);
  // A total in the grid's editor, beside its button; a segment's value
  // being typed, with all its decimals.
  TDBGrid* grid = Editor->dgrAnal;
  grid->setFocus();
  for (const char* field : {"Count", "TotalLength", "TotalWeight"}) {
    for (int c = 0; c < grid->Columns().Count(); ++c)
      if (grid->Columns().Items(c)->FieldName() == QLatin1String(field)) grid->SetSelectedIndex(c);
    grid->SetEditorMode(true);
    ExpectWindowFits(Editor, QStringLiteral("anal-") + QLatin1String(field));
  }
  Editor->Frames()[0]->DBEdit1->setFocus();
  ExpectWindowFits(Editor, QStringLiteral("anal-segment"));
  shown = false;
  WhenModalShows<TFrmUserValues>([&](TFrmUserValues* v) {
    shown = true;
    ExpectWindowFits(v, QStringLiteral("uservalues"));
    v->Close();
  });
  Editor->actUserValues->trigger();
  EXPECT_TRUE(shown);
  // The thickness picker of the row's type, from the grid's button.
  shown = false;
  WhenModalShows<TFrmSelectTypeDet>([&](TFrmSelectTypeDet* t) {
    shown = true;
    ExpectWindowFits(t, QStringLiteral("selecttypedet"));
    t->Button2->click();
  });
  for (int c = 0; c < grid->Columns().Count(); ++c)
    if (grid->Columns().Items(c)->FieldName() == QLatin1String("Thickness")) grid->SetSelectedIndex(c);
  Editor->dgrAnalEditButtonClick();
  EXPECT_TRUE(shown);
}

namespace {

// A work with long names, its summary sheet with three members and other
// sheets, the texts of the work, the users who entered them.
class WorksPictures : public summarytest::SummaryTest {
 protected:
  void SetUp() override {
    SummaryTest::SetUp();
    // The user of the fixture is the fourth to be entered.
    for (const char* name : {"ANNA", "NIKOS", "MARIA"}) AddRecord(QStringLiteral("FUSERS"), {{"UsrLogName", name}});
    AddRecord(QStringLiteral("FUSERS"), {{"UsrLogName", "GIORGOS"}, {"UsrName", QStringLiteral("Γεώργιος Παπαδόπουλος")}});
    const int user = Globals->UserId();
    ASSERT_TRUE(Table(QStringLiteral("FUSERS"))->Locate(QStringLiteral("UsrId"), user));
    AddRecord(QStringLiteral("FQsErg"), {{"PreId", summarytest::kWork},
                                         {"PreDescr", QStringLiteral("Ανέγερση τριώροφου σχολικού κτιρίου")},
                                         {"PreDate", QDate(2024, 11, 28)},
                                         {"UserId", user}});
    AddRecord(QStringLiteral("FQsErg"), {{"PreId", 2},
                                         {"PreDescr", QStringLiteral("Γέφυρα")},
                                         {"PreDate", QDate(2024, 5, 9)},
                                         {"UserId", user}});
    AddText(summarytest::kWork, QStringLiteral("ΕΡΓΟ"), QStringLiteral("Ανέγερση τριώροφου σχολικού συγκροτήματος\r\nστην Πάτρα"));
    AddText(summarytest::kWork, QStringLiteral("ΚΥΡΙΟΣ"), QStringLiteral("Δήμος Πατρέων"));
    AddText(summarytest::kWork, QStringLiteral("ΥΠΟΓΡΑΦΗ ΜΗΧΑΝΙΚΟΥ"), QStringLiteral("Ο μηχανικός"));
    // Every sheet processed by the user, at a date the grid shows.
    auto sheets = Table(QStringLiteral("FDrQuSu"));
    for (sheets->First(); !sheets->Eof(); sheets->Next()) {
      sheets->Edit();
      sheets->FieldByName(QStringLiteral("UserId"))->SetAsInteger(user);
      sheets->FieldByName(QStringLiteral("DateProcessed"))->SetValue(QDate(2024, 12, 31));
      sheets->Post();
    }
    AddStandardMembers();
    std::copy(std::begin(Globals->DefaultPrintParams), std::end(Globals->DefaultPrintParams), Globals->PrintParams);
    SheetWindows().QsGroup = ShowQsGroup;
  }
  void TearDown() override {
    if (TFrmErga* w = ErgaWindow()) w->Free();
    if (TFrmLocalErga* w = LocalErgaWindow()) w->Free();
    SheetWindows() = {};
    SummaryTest::TearDown();
  }
  // A click on a tab of a page control, as a user changes pages.
  static void ClickTab(TPageControl* pages, int index) {
    QTabBar* tabs = pages->TabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
  }
};

}  // namespace

// The works window on both pages, and the dialogs of its sheet actions.
TEST_F(WorksPictures, TheWorksWindowAndItsDialogs) {
  ShowErgaWindow();
  TFrmErga* w = ErgaWindow();
  ASSERT_TRUE(w);
  ExpectWindowFits(w, QStringLiteral("erga-works"));
  ASSERT_TRUE(w->DmErga()->FData->Locate(QStringLiteral("PreId"), summarytest::kWork));
  ClickTab(w->pcErga, 1);
  ASSERT_EQ(w->pcErga->ActivePage(), w->tsQuSu);
  ExpectWindowFits(w, QStringLiteral("erga-sheets"));

  ASSERT_TRUE(w->DmQuSU()->fDrQuSu->Locate(QStringLiteral("QsId"), summarytest::kAdded));
  w->actCopyQs->Execute();
  bool shown = false;
  WhenModalShows<TFrmPasteQs>([&](TFrmPasteQs* d) {
    shown = true;
    d->edtCode->setText(QStringLiteral("ΑΒΓΔΕΖΗΘ"));
    ExpectWindowFits(d, QStringLiteral("pasteqs"));
    d->btnCancel->click();
  });
  w->actPasteQs->Execute();
  EXPECT_TRUE(shown);
  shown = false;
  WhenModalShows<TFrmXmlImport>([&](TFrmXmlImport* d) {
    shown = true;
    d->edtCode->setText(QStringLiteral("ΑΒΓΔΕΖΗΘ"));
    ExpectWindowFits(d, QStringLiteral("xmlimport"));
    d->Close();
  });
  w->actImport->Execute();
  EXPECT_TRUE(shown);
  // The summary print's setup, of a summary sheet.
  ASSERT_TRUE(w->DmQuSU()->fDrQuSu->Locate(QStringLiteral("QsId"), summarytest::kSummary));
  shown = false;
  WhenModalShows<TFrmPrintSetup>([&](TFrmPrintSetup* d) {
    shown = true;
    ExpectWindowFits(d, QStringLiteral("printsetup"));
    // Centred on the screen at the size it shows with.
    const QPoint centre = WindowFrame(d).center(), screen = d->screen()->availableGeometry().center();
    EXPECT_LE((centre - screen).manhattanLength(), 2) << centre.x() << "," << centre.y();
    d->btnCancel->click();
  });
  w->actPrintParams->Execute();
  EXPECT_TRUE(shown);
  ASSERT_TRUE(w->DmQuSU()->fDrQuSu->Locate(QStringLiteral("QsId"), summarytest::kAdded));
  // Deleting a sheet asks first, in two lines.
  shown = false;
  WhenModalShows<TMessageForm>([&](TMessageForm* m) {
    shown = true;
    ExpectWindowFits(m, QStringLiteral("erga-deleteqs"));
    for (TButton* b : m->Buttons())
      if (b->ModalResult() == mrNo) b->click();
  });
  Guard([w] { w->DmQuSU()->fDrQuSu->Delete(); })();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(w->DmQuSU()->fDrQuSu->Locate(QStringLiteral("QsId"), summarytest::kAdded)) << "kept";
}

// The summary sheet window as the works window opens it, on each page, and
// its selection of member sheets.
TEST_F(WorksPictures, TheSummarySheetWindow) {
  ShowErgaWindow();
  TFrmErga* w = ErgaWindow();
  ASSERT_TRUE(w->DmErga()->FData->Locate(QStringLiteral("PreId"), summarytest::kWork));
  ClickTab(w->pcErga, 1);
  ASSERT_TRUE(w->DmQuSU()->fDrQuSu->Locate(QStringLiteral("QsId"), summarytest::kSummary));
  bool shown = false, selected = false;
  WhenModalShows<TFrmQsGroup>([&](TFrmQsGroup* q) {
    shown = true;
    ExpectWindowFits(q, QStringLiteral("qsgroup-members"));
    // The sign's list editor shows its text from the start, whole.
    TEnhDBGrid* members = q->dgrQsGroup;
    members->setFocus();
    members->SetSelectedIndex(1);
    members->SetEditorMode(true);
    ASSERT_TRUE(members->InplaceEditor()->isVisible());
    EXPECT_EQ(members->InplaceEditor()->cursorPosition(), 0);
    EXPECT_EQ(members->InplaceEditor()->selectedText(), members->InplaceEditor()->text());
    ExpectWindowFits(q, QStringLiteral("qsgroup-sign"));
    QTest::keyClick(members->InplaceEditor(), Qt::Key_Escape);
    WhenModalShows<TFrmSelectQS>([&](TFrmSelectQS* s) {
      selected = true;
      ExpectWindowFits(s, QStringLiteral("selectqs"));
      s->Button2->click();
    });
    q->MembersModule->fDrQuSuGrp->Last();
    Guard([q] { q->MembersModule->fDrQuSuGrp->Append(); })();
    QTest::qWait(50);
    ClickTab(q->pcAnalLine, 1);
    q->actCalc->Execute();
    ExpectWindowFits(q, QStringLiteral("qsgroup-totals"));
    q->Close();
  });
  w->OpenQs();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(selected);
}

// The local works window, the texts of a work from it, and the steel types.
TEST_F(WorksPictures, TheLocalWorksTextsAndTypesWindows) {
  Globals->IsSupervisor = true;
  ShowLocalErgaWindow();
  TFrmLocalErga* l = LocalErgaWindow();
  ASSERT_TRUE(l);
  ExpectWindowFits(l, QStringLiteral("localerga"));
  ASSERT_TRUE(l->DmLocalErga()->FData->Locate(QStringLiteral("PreId"), summarytest::kWork));
  bool shown = false;
  WhenModalShows<TFrmKeimena>([&](TFrmKeimena* k) {
    shown = true;
    ExpectWindowFits(k, QStringLiteral("keimena"));
    k->Close();
  });
  l->actKeimena->Execute();
  EXPECT_TRUE(shown);
  shown = false;
  WhenModalShows<TFrmTypes>([&](TFrmTypes* t) {
    shown = true;
    ExpectWindowFits(t, QStringLiteral("types"));
    t->Close();
  });
  ShowAppModalForm<TFrmTypes>();
  EXPECT_TRUE(shown);
}
