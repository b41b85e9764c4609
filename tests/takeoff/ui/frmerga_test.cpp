// The works window on a real data folder: where it opens, the sheets of a
// work and the actions they allow, opening a sheet under its lock, delete,
// paste, import and the print setup through the window, and the order of a
// sibling's works.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QLineEdit>

#include "base/controls/uedbgrid.h"
#include "base/controls/uepc.h"
#include "base/data/datafiles.h"
#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "base/controls/uedit.h"
#include "platform/core/inifiles.h"
#include "takeoff/dmerga.h"
#include "takeoff/dmqusu.h"
#include "takeoff/dmxmlstreamer.h"
#include "takeoff/recentworks.h"
#include "takeoff/ui/frmerga.h"
#include "takeoff/ui/frmpasteqs.h"
#include "takeoff/ui/frmprintsetup.h"
#include "takeoff/ui/frmxmlimport.h"
#include "tests/takeoff/ui/takeoffuitest.h"

using namespace takeofftest;

namespace {

class ErgaWindowTest : public TakeoffUiTest {
 protected:
  void SetUp() override {
    TakeoffUiTest::SetUp();
    Globals->SetUserId(2);
    // Works in description order: 2, 1, 3.
    AddRecord("FQsErg", {{"PreId", 1}, {"PreDescr", "Β Γέφυρα"}, {"PreDate", QDate(2024, 3, 5)}});
    AddRecord("FQsErg", {{"PreId", 2}, {"PreDescr", "Α Σχολείο"}, {"PreDate", QDate(2024, 1, 9)}});
    AddRecord("FQsErg", {{"PreId", 3}, {"PreDescr", "Γ Δεξαμενή"}});
    AddRecord("FDrQuSu", {{"QsId", 10}, {"ErgaKind", 0}, {"PreId", 1}, {"Code", "Θ1"}, {"Descr", "Θεμέλια"},
                          {"IsAnal", true}, {"UserId", 2}});
    AddRecord("FDrQuSu", {{"QsId", 11}, {"ErgaKind", 0}, {"PreId", 1}, {"Code", "Σ1"}, {"Descr", "Σύνολο"},
                          {"IsAnal", false}});
    AddRecord("FDrQuSu", {{"QsId", 12}, {"ErgaKind", 1}, {"PreId", 1}, {"Code", "Ξ"}, {"IsAnal", true}});
    AddRecord("FDrQuSuAna", {{"QsId", 10}, {"AnalId", 1}, {"Id", 1}, {"Description", "σίδερο"}});
    AddRecord("FAUTOINC", {{"TABLENAME", "FDRQUSU"}, {"AUTOINC", 12}});
    AddRecord("FAUTOINC", {{"TABLENAME", "FDRQUSUANA"}, {"AUTOINC", 1}});
  }
  void TearDown() override {
    if (TFrmErga* w = ErgaWindow()) delete w;
    SheetWindows() = {};
    TakeoffUiTest::TearDown();
  }
  TFrmErga* Open() {
    ShowErgaWindow();
    return ErgaWindow();
  }
  static int WorkKey(TFrmErga* w) { return w->DmErga()->FData->FieldByName(w->KeyFieldName())->AsInteger(); }
  static TEnhTable* Sheets(TFrmErga* w) { return w->DmQuSU()->fDrQuSu; }
  // The sheets page of the current work, as a double click on it shows it.
  static void ShowSheets(TFrmErga* w) {
    w->pcErgaNewTabSheet(w->pcErga, w->tsQuSu);
    w->pcErga->SetActivePage(w->tsQuSu);
  }
  static QString Enabled(TFrmErga* w) {
    w->aclFormActionsUpdate(nullptr);
    QString on;
    for (TAction* a : {w->actCopyQs, w->actExport, w->actPasteQs, w->actAnal, w->actImport, w->actRecentErga,
                       w->actPrintParams})
      on += a->Enabled() ? QLatin1Char('1') : QLatin1Char('0');
    return on;
  }
  QVariant SheetField(int qsId, const QString& field) {
    auto t = Table("FDrQuSu");
    return t->FindKey({qsId}) ? t->FieldByName(field)->Value() : QVariant(QStringLiteral("<none>"));
  }
  // Whether another cursor can take the sheet's lock now (and gives it back).
  bool Lockable(int qsId) {
    auto* dm = NewModule<TDmQuSU>();
    dm->fDrQuSu->Open();
    dm->fDrQuSu->Locate("QsId", qsId);
    bool locked = true;
    try {
      dm->LockQs();
      dm->UnlockQs(false);
    } catch (const Exception&) {
      locked = false;
    }
    FreeModule(dm);
    return locked;
  }
};

TEST_F(ErgaWindowTest, OpensOnTheWorkOpenedLastOrOnTheFirst) {
  struct Case {
    const char* Recent;
    int Expected;
  };
  for (const Case& c : {Case{nullptr, 2}, Case{"3", 3}, Case{"99", 2}}) {
    SCOPED_TRACE(c.Recent ? c.Recent : "none");
    {
      TIniFile ini(Globals->MainIniFileName());
      ini.EraseSection("User2");
      if (c.Recent) ini.WriteString("User2", "RecentErgoLocal0", c.Recent);
      // Another user's and another source's lists are not this one's.
      ini.WriteString("User5", "RecentErgoLocal0", "1");
      ini.WriteString("User2", "RecentVelunor0", "1");
    }
    TFrmErga* w = Open();
    EXPECT_EQ(w->pcErga->ActivePage(), w->tsErga);
    EXPECT_EQ(WorkKey(w), c.Expected);
    EXPECT_EQ(w->Caption(), "Εργα - Επιμετρήσεις");
    delete w;
  }
}

TEST_F(ErgaWindowTest, TheRecentWorksMenuListsTheWorksStillThere) {
  {
    TIniFile ini(Globals->MainIniFileName());
    for (const char* key : {"3", "99", "1"}) SaveRecentWork(ini, 2, 0, QString::fromLatin1(key).toInt());
  }
  TFrmErga* w = Open();
  EXPECT_EQ(WorkKey(w), 1);
  for (int twice = 0; twice < 2; ++twice) w->BuildRecentMenu();
  QStringList captions;
  for (QAction* a : w->miRecentErga->actions()) captions << a->text();
  EXPECT_EQ(captions, QStringList({"Β Γέφυρα", "Γ Δεξαμενή"})) << "the missing work left out, nothing twice";
  w->miRecentErga->actions().at(1)->trigger();
  EXPECT_EQ(WorkKey(w), 3);
}

TEST_F(ErgaWindowTest, TheSheetsOfAWorkAndTheActionsTheyAllow) {
  TFrmErga* w = Open();
  // copy, export, paste, anal, import, recent, print
  EXPECT_EQ(Enabled(w), "0000010") << "the works page";
  ASSERT_TRUE(w->DmErga()->FData->Locate("PreId", 1));
  ShowSheets(w);
  EXPECT_EQ(Globals->CurrentPreId, 1);
  EXPECT_EQ(Sheets(w)->RecordCount(), 2) << "the work's sheets of this source only";
  ASSERT_TRUE(Sheets(w)->Locate("QsId", 10));
  EXPECT_EQ(Enabled(w), "1101101") << "a detailed sheet; nothing copied yet";
  ASSERT_TRUE(Sheets(w)->Locate("QsId", 11));
  EXPECT_EQ(Enabled(w), "0001101") << "a summary sheet is neither copied nor exported";
  Sheets(w)->Edit();
  EXPECT_EQ(Enabled(w), "0000101") << "not while the sheet is edited";
  Sheets(w)->Cancel();

  ASSERT_TRUE(Sheets(w)->Locate("QsId", 10));
  w->actCopyQs->Execute();
  EXPECT_EQ(Enabled(w), "1111101");
  // A copy outlives the window.
  delete w;
  w = Open();
  w->DmErga()->FData->Locate("PreId", 3);
  ShowSheets(w);
  EXPECT_EQ(Sheets(w)->RecordCount(), 0);
  EXPECT_EQ(Enabled(w), "0010100") << "an empty work: paste and import only";

  testsupport::WhenModalShows<TFrmPasteQs>([](TFrmPasteQs* dlg) {
    EXPECT_EQ(dlg->edtDescr->text(), "Θεμέλια");
    dlg->edtCode->setText("Π1");
    dlg->actOK->Update();
    dlg->btnOK->click();
  });
  w->actPasteQs->Execute();
  EXPECT_EQ(Sheets(w)->RecordCount(), 1);
  EXPECT_EQ(Sheets(w)->FieldByName("Code")->AsString(), "Π1");
  EXPECT_EQ(Sheets(w)->FieldByName("PreId")->AsInteger(), 3);
  Look(w, "erga_sheets");

  w->pcErgaNewTabSheet(w->pcErga, w->tsErga);
  w->pcErga->SetActivePage(w->tsErga);
  EXPECT_EQ(Enabled(w), "0000010") << "back on the works page";
  w->dgrErgaTitleClick(w->dgrErga->Columns()[1]);
  EXPECT_EQ(w->DmErga()->FData->IndexName(), "IPreDescr") << "own works keep their order";
  Look(w, "erga_works");
}

TEST_F(ErgaWindowTest, ASheetOpensUnderItsLockAndIsReleasedWhateverHappens) {
  TFrmErga* w = Open();
  w->DmErga()->FData->Locate("PreId", 1);
  ShowSheets(w);
  ASSERT_TRUE(Sheets(w)->Locate("QsId", 10));
  bool lockedMeanwhile = false;
  int shownSheet = 0;
  SheetWindows().AnalEditor = [&](QObject* owner, TDataSet* sheet) {
    EXPECT_EQ(owner, w);
    shownSheet = sheet->FieldByName("QsId")->AsInteger();
    lockedMeanwhile = !Lockable(10);
    return true;
  };
  w->OpenQs();
  EXPECT_EQ(shownSheet, 10);
  EXPECT_TRUE(lockedMeanwhile);
  EXPECT_TRUE(Lockable(10));
  EXPECT_EQ(SheetField(10, "DateProcessed").toDate(), QDate::currentDate()) << "a changed sheet is processed today";
  {
    const TIniFile ini(Globals->MainIniFileName());
    EXPECT_EQ(RecentWorks(ini, 2, 0).value(0), 1);
  }

  // An editor that fails leaves the sheet unlocked and unprocessed.
  {
    auto t = Table("FDrQuSu");
    t->FindKey({10});
    t->Edit();
    t->FieldByName("DateProcessed")->Clear();
    t->Post();
  }
  Sheets(w)->Refresh();
  SheetWindows().AnalEditor = [](QObject*, TDataSet*) -> bool { throw Exception("χάλασε"); };
  EXPECT_EQ(MessageOf([&] { w->OpenQs(); }), "χάλασε");
  EXPECT_TRUE(Lockable(10));
  EXPECT_TRUE(SheetField(10, "DateProcessed").isNull());

  // Without the summary window a summary sheet says so.
  ASSERT_TRUE(Sheets(w)->Locate("QsId", 11));
  EXPECT_EQ(MessageOf([&] { w->OpenQs(); }), "Το παράθυρο της συγκεντρωτικής επιμέτρησης δεν είναι διαθέσιμο");
  EXPECT_TRUE(Lockable(11));

  // A sheet another holds does not open.
  ASSERT_TRUE(Sheets(w)->Locate("QsId", 10));
  auto* other = NewModule<TDmQuSU>();
  other->fDrQuSu->Open();
  other->fDrQuSu->Locate("QsId", 10);
  other->LockQs();
  bool shown = false;
  SheetWindows().AnalEditor = [&](QObject*, TDataSet*) { return shown = true; };
  EXPECT_NE(MessageOf([&] { w->OpenQs(); }), "<no error>");
  EXPECT_FALSE(shown);
  other->UnlockQs(false);
}

TEST_F(ErgaWindowTest, DeletingASheetAsksFirstAndTakesItsRows) {
  TFrmErga* w = Open();
  w->DmErga()->FData->Locate("PreId", 1);
  ShowSheets(w);
  ASSERT_TRUE(Sheets(w)->Locate("QsId", 10));
  AnswerNextMessage(mrNo);
  EXPECT_THROW(Sheets(w)->Delete(), EAbort);
  EXPECT_EQ(SheetField(10, "Code"), QVariant("Θ1"));
  // The question asks once.
  EXPECT_EQ(Asked.value(0), QStringLiteral("ΠΡΟΣΟΧΗ: H διαγραφή της επιμέτρησης θα διαγράψει και τα αναλυτικά στοιχεία της "
                                           "Επιμέτρησης.\nΝα γίνει η διαγραφή;"));

  // Held by another: the lock error, and the sheet stays.
  auto* other = NewModule<TDmQuSU>();
  other->fDrQuSu->Open();
  other->fDrQuSu->Locate("QsId", 10);
  other->LockQs();
  AnswerNextMessage(mrYes);
  EXPECT_NE(MessageOf([&] { Sheets(w)->Delete(); }), "<no error>");
  EXPECT_EQ(SheetField(10, "Code"), QVariant("Θ1"));
  EXPECT_EQ(SheetColumn(10, "Id").size(), 1) << "and its rows";
  other->UnlockQs(false);
  Sheets(w)->Refresh();
  ASSERT_TRUE(Sheets(w)->Locate("QsId", 10));

  testsupport::WhenModalShows<TMessageForm>([this](TMessageForm* dlg) {
    Asked << dlg->Message();
    AnswerNextMessage(mrOk);
    for (TButton* b : dlg->Buttons())
      if (b->ModalResult() == mrYes) b->click();
  });
  Sheets(w)->Delete();
  EXPECT_EQ(Asked.last(), LoadStr(65168));
  EXPECT_EQ(SheetField(10, "Code"), QVariant("<none>"));
  EXPECT_EQ(SheetColumn(10, "Id").size(), 0) << "its rows went with it";
}

TEST_F(ErgaWindowTest, ImportAndPrintSetupThroughTheWindow) {
  TFrmErga* w = Open();
  w->DmErga()->FData->Locate("PreId", 1);
  ShowSheets(w);
  const QString file = QDir(Program.path()).filePath("Θεμέλια.xml");
  w->DmXmlStreamer()->ExportQs(10, file);
  testsupport::WhenModalShows<TFrmXmlImport>([&](TFrmXmlImport* dlg) {
    dlg->edtXMLName->setText(file);
    dlg->edtCode->setText("Ν2");
    dlg->actImport->Update();
    dlg->actImport->trigger();
  });
  w->actImport->Execute();
  EXPECT_EQ(Sheets(w)->FieldByName("Code")->AsString(), "Ν2");
  EXPECT_EQ(Sheets(w)->RecordCount(), 3);

  // The print setup stores through the sheet's lock, which it takes and gives back.
  ASSERT_TRUE(Sheets(w)->Locate("QsId", 11));
  testsupport::WhenModalShows<TFrmPrintSetup>([](TFrmPrintSetup* dlg) {
    dlg->edtFontSize->SetAsInteger(12);
    dlg->actOK->Execute();
  });
  w->actPrintParams->Execute();
  EXPECT_EQ(SheetField(11, "PrnParams"), QVariant("1;12;10;4;30;15;10;10;0;0"));
  EXPECT_TRUE(Lockable(11));
}

TEST_F(ErgaWindowTest, ASiblingsWorksAreOrderedByTheColumnClicked) {
  CreateSiblingFiles(*Db(), 1);
  AddRecord("Fprerg", {{"PreId", 5}, {"PreDescr", "Α"}, {"PreDate", QDate(2024, 5, 1)}});
  AddRecord("Fprerg", {{"PreId", 6}, {"PreDescr", "Β"}, {"PreDate", QDate(2023, 5, 1)}});
  Globals->SetProjectSource(1);
  TFrmErga* w = Open();
  TEnhTable* works = w->DmErga()->FData;
  EXPECT_EQ(WorkKey(w), 5);
  EXPECT_EQ(w->dgrErga->Columns()[0]->Title().Color(), clAqua) << "ordered by description";
  w->dgrErgaTitleClick(w->dgrErga->Columns()[1]);
  works->First();
  EXPECT_EQ(WorkKey(w), 6) << "by date";
  EXPECT_EQ(w->dgrErga->Columns()[0]->Title().Color(), clBtnFace);
  EXPECT_EQ(w->dgrErga->Columns()[1]->Title().Color(), clAqua);
}

}  // namespace
