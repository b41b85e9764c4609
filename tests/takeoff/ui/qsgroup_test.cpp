// The summary sheet window and its selection dialog: the sheets offered,
// the choice returned, the selection opened at once for a sheet without
// members and for every insert, the read-only totals, the moves, the
// calculation, and the prepared print's temporary file from preparation to
// printing or cancelling.

#include <QFile>
#include <QPlainTextEdit>
#include <QTest>

#include "base/controls/umsgrid.h"
#include "base/controls/uedbgrid.h"
#include "base/controls/uepc.h"
#include "base/data/uglo.h"
#include "platform/core/codepages.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/dbctrls.h"
#include "platform/vcl/stdctrls.h"
#include "takeoff/dmqsgroup.h"
#include "takeoff/dmqsgroupcalc.h"
#include "takeoff/dmqusu.h"
#include "takeoff/ui/frmqsgroup.h"
#include "takeoff/ui/frmselectqs.h"
#include "tests/common/uitestsupport.h"
#include "tests/takeoff/summary/summarytest.h"

using namespace summarytest;
using testsupport::Look;
using testsupport::WhenModalShows;

namespace {

// The works window as the summary window sees it: its class and its print
// values action.
class TFrmErga : public TForm {
  Q_OBJECT
 public:
  // Gives actPrintParams an action list as parent. The summary window needs a form of this class
  // as its owner, and another form makes its constructor throw. The tests read this action's
  // visibility to see whether print values are offered.
  TFrmErga() : TForm(nullptr) {
    auto* list = new TActionList(this);
    actPrintParams = new TAction(list, QStringLiteral("actPrintParams"));
  }
  TAction* actPrintParams;
};

// Walks the data set from First to Eof, collecting each row's display text. The cursor is left
// past the last row, so a caller that needs a current row must set it again afterwards.
QStringList Column(TDataSet* ds, const char* field) {
  QStringList values;
  for (ds->First(); !ds->Eof(); ds->Next()) values << ds->FieldByName(QLatin1String(field))->DisplayText();
  return values;
}

// Builds on SummaryTest's work and sheets. Adds a works form to own the window, a sheet module
// standing on the summary sheet, and printing hooks that write a short text and keep the name and
// bytes of the file handed to print.
class QsGroupWindowTest : public SummaryTest {
 protected:
  void SetUp() override {
    SummaryTest::SetUp();
    // Starts each test from the default print parameters.
    std::copy(std::begin(Globals->DefaultPrintParams), std::end(Globals->DefaultPrintParams), Globals->PrintParams);
    works = std::make_unique<TFrmErga>();
    sheets = NewModule<TDmQuSU>();
    sheets->fDrQuSu->Open();
    // The window opens on the sheet that is current in this module, so the summary sheet must be
    // located before OpenWindow.
    ASSERT_TRUE(sheets->fDrQuSu->Locate(QStringLiteral("QsId"), kSummary, {}));
    // Writes two CRLF lines in code page 1253. The wording depends on byLength, so a length print
    // and a weight print can be told apart by their first line.
    QsGroupPrinting().WritePrintFile = [](TDmQsGroupCalc* m, QIODevice* f, bool byLength) {
      const QString kind = byLength ? QStringLiteral("μηκών") : QStringLiteral("βαρών");
      f->write(ToCodePage1253(QStringLiteral("Εκτύπωση %1 του %2\r\n|  1|Πλάκα|\r\n").arg(kind).arg(m->QsId())));
    };
    // Reads the file while the print runs, because the window removes it afterwards. The captured
    // bytes are all that remains to check.
    QsGroupPrinting().PrintTextFile = [this](const QString& file, QObject*) {
      printedFile = file;
      QFile f(file);
      EXPECT_TRUE(f.open(QIODevice::ReadOnly));
      printedBytes = f.readAll();
    };
  }
  void TearDown() override {
    // Clears the hooks before the fixture goes, since PrintTextFile captures this fixture.
    QsGroupPrinting() = {};
    works.reset();
    SummaryTest::TearDown();
  }
  // The window on the summary sheet, shown.
  std::unique_ptr<TFrmQsGroup> OpenWindow() {
    auto window = std::make_unique<TFrmQsGroup>(works.get(), sheets);
    // Showing runs the window's opening logic. For a sheet without members the selection dialog
    // comes up from here, so tests arm WhenModalShows before calling OpenWindow.
    window->show();
    return window;
  }

  std::unique_ptr<TFrmErga> works;
  TDmQuSU* sheets = nullptr;
  // Set by the PrintTextFile hook, so they hold only the last print.
  QString printedFile;
  QByteArray printedBytes;
};

}  // namespace

TEST_F(QsGroupWindowTest, TheDialogOffersTheWorksSheetsButTheExcludedOnes) {
  // A code longer than eight characters, to see the list cut it to its first eight.
  AddSheet(16, kWork, QStringLiteral("ΚΩΔΙΚΟΣ-ΜΑΚΡΥΣ"), QStringLiteral("Μακρύς κωδικός"), true);
  // The excluded sheets are given as id strings, so kSummary and kAdded are not offered.
  TFrmSelectQS dialog(nullptr, kWork, {QString::number(kSummary), QString::number(kAdded)});
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Επιλογή πολλαπλών επιμετρήσεων"));
  // Detailed and summary sheets of the work, in code order; codes cut to 8.
  EXPECT_EQ(Column(dialog.cdsQuSu, "Code"), (QStringList{QStringLiteral("Α2"), QStringLiteral("Α3"),
                                                         QStringLiteral("Β1"), QStringLiteral("ΚΩΔΙΚΟΣ-"),
                                                         QStringLiteral("Σ2")}));
  EXPECT_TRUE(dialog.cdsQuSu->ReadOnly());
  EXPECT_TRUE(dialog.actOK->Enabled());
  // Nothing selected: the current row alone.
  dialog.cdsQuSu->First();
  // Column left the cursor past the end, so the current row is set again. The second row in code
  // order is the sheet kShown, and with nothing selected Choice returns only that row.
  dialog.cdsQuSu->Next();
  EXPECT_EQ(dialog.Choice(), QStringList{QString::number(kShown)});
  dialog.dgrQS->AddToSelection(QString::number(kOther));
  dialog.dgrQS->AddToSelection(QString::number(kSubtracted));
  // Once rows are selected, Choice returns them and not the current row.
  EXPECT_EQ(dialog.Choice(), (QStringList{QString::number(kOther), QString::number(kSubtracted)}));

  // Every sheet left out: nothing to choose, only cancel closes.
  TFrmSelectQS empty(nullptr, kWork,
                     {QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"),
                      QStringLiteral("14"), QStringLiteral("15"), QStringLiteral("16")});
  // Ids 10 to 16 cover every sheet of this work, so the excluded list leaves the dialog empty.
  EXPECT_TRUE(empty.cdsQuSu->IsEmpty());
  EXPECT_FALSE(empty.actOK->Enabled());
  // Button1 follows actOK, so the only way out is cancel.
  EXPECT_FALSE(empty.Button1->isEnabled());
}

TEST_F(QsGroupWindowTest, ShowSelectQSReturnsTheChoiceOnOkAndKeepsTheListOnCancel) {
  QStringList list{QString::number(kSummary)};
  WhenModalShows<TFrmSelectQS>([](TFrmSelectQS* d) { d->Button2->click(); });
  // Button2 cancels: the call returns false and the caller's list is left as it was.
  EXPECT_FALSE(ShowSelectQS(nullptr, kWork, list));
  EXPECT_EQ(list, QStringList{QString::number(kSummary)});
  WhenModalShows<TFrmSelectQS>([](TFrmSelectQS* d) {
    // The last row in code order is the sheet kOtherSummary. OK replaces the list with the choice
    // instead of adding to it.
    d->cdsQuSu->Last();
    d->Button1->click();
  });
  EXPECT_TRUE(ShowSelectQS(nullptr, kWork, list));
  EXPECT_EQ(list, QStringList{QString::number(kOtherSummary)});
}

TEST_F(QsGroupWindowTest, ADoubleClickOnARowChoosesItAndOnTheTitlesNothing) {
  TFrmSelectQS dialog(nullptr, kWork, {QString::number(kSummary)});
  dialog.show();
  QApplication::processEvents();
  // A double click where the grid shows a raw cell, sent to the part of the
  // grid that is there.
  auto doubleClick = [&](int row) {
    // Column 1 of the given grid row. Row 0 is the title row, and the data rows start at 1.
    const QPoint at = dialog.dgrQS->CellRect(1, row).center();
    // The cell may be drawn by a child of the grid, so the click goes to whatever widget is under
    // the point, in that widget's coordinates.
    QWidget* part = dialog.dgrQS->childAt(at);
    ASSERT_TRUE(part);
    QTest::mouseDClick(part, Qt::LeftButton, {}, part->mapFrom(dialog.dgrQS, at));
  };
  doubleClick(0);
  // A double click on the titles neither closes the dialog nor selects anything.
  EXPECT_EQ(dialog.ModalResult(), mrNone);
  EXPECT_TRUE(dialog.dgrQS->SelectedList().isEmpty());
  doubleClick(2);
  // A double click on a data row closes with OK, and that row alone is the choice.
  EXPECT_EQ(dialog.ModalResult(), mrOk);
  EXPECT_EQ(dialog.Choice(), QStringList{QString::number(kSubtracted)});
}

TEST_F(QsGroupWindowTest, ASheetWithoutMembersOpensTheSelectionAtOnce) {
  WhenModalShows<TFrmSelectQS>([](TFrmSelectQS* d) {
    Look(d, QStringLiteral("selectqs"));
    d->dgrQS->AddToSelection(QString::number(kShown));
    d->dgrQS->AddToSelection(QString::number(kAdded));
    d->Button1->click();
  });
  auto window = OpenWindow();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Στοιχεία Συγκεντρωτικής Επιμέτρησης (Σύνολο κτιρίου)"));
  // The selection dialog comes up after show, through the event loop, so this polls until the two
  // members appear.
  QTRY_COMPARE(Members().size(), 2);
  // In the order of the choice, each adding, numbered from FAUTOINC.
  EXPECT_EQ(Members(), (QStringList{QStringLiteral("201:13:0"), QStringLiteral("202:11:0")}));
  EXPECT_TRUE(window->Changed);
  EXPECT_EQ(Column(window->MembersModule->fDrQuSuGrp, "Sign"),
            (QStringList{QStringLiteral("Πρόσθεση (+)"), QStringLiteral("Πρόσθεση (+)")}));
}

TEST_F(QsGroupWindowTest, AnInsertOpensTheSelectionInsteadOfAnEmptyRow) {
  AddStandardMembers();
  auto window = OpenWindow();
  EXPECT_FALSE(window->Changed);
  bool offered = false;
  QStringList excluded;
  WhenModalShows<TFrmSelectQS>([&](TFrmSelectQS* d) {
    offered = true;
    excluded = Column(d->cdsQuSu, "Code");
    d->Button2->click();
  });
  // The navigator's insert button opens the selection instead of adding a row.
  window->dnavData->Button(TNavigateBtn::nbInsert)->click();
  // The data set is back in browse, so no empty row is left in insert state.
  EXPECT_EQ(window->MembersModule->fDrQuSuGrp->State(), dsBrowse);
  QTRY_VERIFY(offered);
  // The sheet itself and its members are not offered.
  EXPECT_EQ(excluded, (QStringList{QStringLiteral("Β1"), QStringLiteral("Σ2")}));
  // Cancelling adds nothing: the three standard members stay and the window is still unchanged.
  EXPECT_EQ(Members().size(), 3);
  EXPECT_FALSE(window->Changed);
}

TEST_F(QsGroupWindowTest, MovesExchangeNeighboursAndTheEndsStay) {
  AddStandardMembers();
  auto window = OpenWindow();
  Look(window.get(), QStringLiteral("qsgroup-members"));
  TDataSet* members = window->MembersModule->fDrQuSuGrp;
  members->First();
  // Up on the first member changes nothing.
  window->actUp->Execute();
  EXPECT_EQ(Members(), (QStringList{QStringLiteral("101:11:0"), QStringLiteral("102:12:1"), QStringLiteral("103:13:2")}));
  // Down on the first member swaps it with its neighbour. The first numbers stay in order while
  // the pairs 11:0 and 12:1 change places.
  window->actDn->Execute();
  EXPECT_EQ(Members(), (QStringList{QStringLiteral("101:12:1"), QStringLiteral("102:11:0"), QStringLiteral("103:13:2")}));
  // The moved member stays current.
  EXPECT_EQ(members->FieldByName(QStringLiteral("UsedQsId"))->AsInteger(), kAdded);
  members->Last();
  // Down on the last member changes nothing.
  window->actDn->Execute();
  EXPECT_EQ(Members().last(), QStringLiteral("103:13:2"));
}

TEST_F(QsGroupWindowTest, TheTotalsPageNeedsMembersAndItsTotalsAreReadOnly) {
  bool offered = false;
  WhenModalShows<TFrmSelectQS>([&](TFrmSelectQS* d) {
    offered = true;
    d->Button2->click();
  });
  auto window = OpenWindow();
  QTRY_VERIFY(offered);
  EXPECT_TRUE(Members().isEmpty());
  try {
    // With no members, opening the totals page throws, and the members page stays active.
    window->pcAnalLine->SelectTab(1);
    ADD_FAILURE() << "the totals page opened without members";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Δεν υπάρχουν εγγραφές"));
  }
  EXPECT_EQ(window->pcAnalLine->ActivePage(), window->tsGroup);

  AddStandardMembers();
  // The members were added to the table directly, so the window's data set is refreshed to see
  // them.
  window->MembersModule->fDrQuSuGrp->Refresh();
  ASSERT_TRUE(window->pcAnalLine->SelectTab(1));
  // On the totals page the navigator works on the totals instead of the members.
  EXPECT_EQ(window->dnavData->DataSource(), window->dsQsGroupCalc);
  // Nothing calculated yet: no print.
  EXPECT_TRUE(window->actCalc->isVisible());
  // Print and the member moves are hidden until there are totals to show.
  EXPECT_FALSE(window->actPrint->isVisible());
  EXPECT_FALSE(window->actUp->isVisible());
  window->actCalc->Execute();
  EXPECT_EQ(StoredTotals(), (QStringList{"1/8: 19, 7.51", "1/10: 22.4, 13.82", "1/12: -, -", "2/12: 4.9, 4.35"}));
  EXPECT_TRUE(window->Changed);
  Look(window.get(), QStringLiteral("qsgroup-totals"));
  EXPECT_TRUE(window->actPrint->isVisible());
  EXPECT_TRUE(works->actPrintParams->isVisible());
  EXPECT_TRUE(window->actAnalPrint->Enabled());
  // The totals cannot be changed by hand.
  TDataSet* totals = window->CalcModule->fDrQuSuGrpCalc;
  // Each change is refused with EAbort, and the four stored totals stay.
  EXPECT_THROW(totals->Insert(), EAbort);
  EXPECT_THROW(totals->Edit(), EAbort);
  EXPECT_THROW(totals->Delete(), EAbort);
  EXPECT_EQ(StoredTotals().size(), 4);
  // Back on the members page the print values are not offered.
  ASSERT_TRUE(window->pcAnalLine->SelectTab(0));
  EXPECT_FALSE(works->actPrintParams->isVisible());
  EXPECT_EQ(window->dnavData->DataSource(), window->dsQsGroup);
}

TEST_F(QsGroupWindowTest, APreparedPrintIsEditedPrintedAndItsFileRemoved) {
  AddStandardMembers();
  auto window = OpenWindow();
  ASSERT_TRUE(window->pcAnalLine->SelectTab(1));
  window->actCalc->Execute();

  // The length print, as its first line shows. The memo shows the file's CRLF line ends as plain
  // line breaks.
  window->actAnalPrint->Execute();
  EXPECT_TRUE(window->ReportReady);
  EXPECT_TRUE(window->PreviewTab->TabVisible());
  EXPECT_EQ(window->pcAnalLine->ActivePage(), window->PreviewTab);
  const QString prepared = window->TempFileName();
  // The prepared file's name starts with PGRP and it exists until printed or dropped.
  EXPECT_TRUE(QFileInfo(prepared).fileName().startsWith(QLatin1String("PGRP")));
  EXPECT_TRUE(QFile::exists(prepared));
  EXPECT_EQ(window->PMemo->toPlainText(), QStringLiteral("Εκτύπωση μηκών του 10\n|  1|Πλάκα|\n"));
  EXPECT_EQ(window->Label2->text(), QStringLiteral("Γραμμή:     1  Στήλη:   1"));
  QTextCursor cursor = window->PMemo->textCursor();
  cursor.setPosition(QStringLiteral("Εκτύπωση μηκών του 10\n|  1").size());
  window->PMemo->setTextCursor(cursor);
  EXPECT_EQ(window->Label2->text(), QStringLiteral("Γραμμή:     2  Στήλη:   5"));
  Look(window.get(), QStringLiteral("qsgroup-preview"));

  // The user's edits are what prints; the file goes after the print.
  window->PMemo->appendPlainText(QStringLiteral("@NEWPAGE"));
  // What prints is the memo's text, not the prepared file. The memo's line breaks become CRLF, and
  // the appended paragraph follows an empty line.
  window->Button1->click();
  EXPECT_FALSE(window->ReportReady);
  EXPECT_EQ(printedBytes, ToCodePage1253(QStringLiteral("Εκτύπωση μηκών του 10\r\n|  1|Πλάκα|\r\n\r\n@NEWPAGE")));
  EXPECT_EQ(printedBytes.left(4), QByteArray("\xc5\xea\xf4\xfd"));
  // Neither the printed file nor the prepared one is left after printing, yet the preview stays
  // open.
  EXPECT_FALSE(QFile::exists(printedFile));
  EXPECT_FALSE(QFile::exists(prepared));
  EXPECT_TRUE(window->PreviewTab->TabVisible());
  // Again: a new file, printed and removed.
  printedBytes.clear();
  // A second print writes the memo out again to a new file and removes it in the same way.
  window->Button1->click();
  EXPECT_FALSE(printedBytes.isEmpty());
  EXPECT_FALSE(QFile::exists(printedFile));

  // The weight print replaces the text; cancelling removes its file.
  window->actGroupPrint->Execute();
  const QString second = window->TempFileName();
  EXPECT_TRUE(QFile::exists(second));
  EXPECT_TRUE(window->PMemo->toPlainText().startsWith(QStringLiteral("Εκτύπωση βαρών")));
  // Button2 cancels: the file is removed, the preview tab is hidden and the members page comes
  // back.
  window->Button2->click();
  EXPECT_FALSE(QFile::exists(second));
  EXPECT_FALSE(window->PreviewTab->TabVisible());
  EXPECT_EQ(window->pcAnalLine->ActivePage(), window->tsGroup);

  // Leaving the preview page or closing the window removes the file too.
  ASSERT_TRUE(window->pcAnalLine->SelectTab(1));
  window->actAnalPrint->Execute();
  const QString third = window->TempFileName();
  // Leaving the preview page drops the prepared file as cancel does.
  ASSERT_TRUE(window->pcAnalLine->SelectTab(0));
  EXPECT_FALSE(QFile::exists(third));
  EXPECT_FALSE(window->PreviewTab->TabVisible());
  ASSERT_TRUE(window->pcAnalLine->SelectTab(1));
  window->actAnalPrint->Execute();
  const QString fourth = window->TempFileName();
  // Destroying the window removes a file still prepared.
  window.reset();
  EXPECT_FALSE(QFile::exists(fourth));
}

TEST_F(QsGroupWindowTest, AFailingPrintLeavesNoFile) {
  AddStandardMembers();
  auto window = OpenWindow();
  ASSERT_TRUE(window->pcAnalLine->SelectTab(1));
  window->actCalc->Execute();
  QString written;
  // The writer throws after writing part of the file. The half-written file is removed, and no
  // text reaches the memo.
  QsGroupPrinting().WritePrintFile = [&](TDmQsGroupCalc*, QIODevice* f, bool) {
    written = static_cast<QFile*>(f)->fileName();
    f->write("@BOLDFONT\r\n");
    throw Exception(QStringLiteral("Ergo not found"));
  };
  EXPECT_THROW(window->actAnalPrint->Execute(), Exception);
  EXPECT_FALSE(written.isEmpty());
  EXPECT_FALSE(QFile::exists(written));
  EXPECT_FALSE(window->ReportReady);
  EXPECT_TRUE(window->PMemo->toPlainText().isEmpty());

  QsGroupPrinting().WritePrintFile = [](TDmQsGroupCalc*, QIODevice* f, bool) { f->write("x\r\n"); };
  // A print that throws still has its file removed.
  QsGroupPrinting().PrintTextFile = [&](const QString& file, QObject*) {
    written = file;
    throw Exception(QStringLiteral("Η εκτύπωση απέτυχε"));
  };
  window->actAnalPrint->Execute();
  EXPECT_THROW(window->Button1Click(window->Button1), Exception);
  EXPECT_FALSE(QFile::exists(written));
}

TEST_F(QsGroupWindowTest, OnlyTheWorksWindowMayOpenIt) {
  TForm other(nullptr);
  try {
    // Another form as owner makes the constructor throw with the wrong-owner message.
    TFrmQsGroup window(&other, sheets);
    ADD_FAILURE() << "opened by another window";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("TFrmQsGroup: Constructing class with wrong Owner"));
  }
}

#include "qsgroup_test.moc"
