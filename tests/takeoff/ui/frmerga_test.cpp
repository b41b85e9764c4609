// The works window on a real data folder: where it opens, the sheets of a
// work and the actions they allow, opening a sheet under its lock, delete,
// paste, import and the print setup through the window, and the order of a
// sibling's works.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include "base/controls/uedbgrid.h"
#include "base/controls/uepc.h"
#include "base/data/datafiles.h"
#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "base/controls/uedit.h"
#include "platform/core/format.h"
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

// Fixture: each test runs as user 2 on a data folder seeded with three works, three sheets of work
// 1 and one detail row of sheet 10. The helpers drive the window either through its handlers or
// through real mouse events on its widgets.
class ErgaWindowTest : public TakeoffUiTest {
 protected:
  void SetUp() override {
    TakeoffUiTest::SetUp();
    // User 2 matters later: the ini section read is "User2", and sheet 10 carries UserId 2.
    Globals->SetUserId(2);
    // Works in description order: 2, 1, 3.
    AddRecord("FQsErg", {{"PreId", 1}, {"PreDescr", "Β Γέφυρα"}, {"PreDate", QDate(2024, 3, 5)}});
    AddRecord("FQsErg", {{"PreId", 2}, {"PreDescr", "Α Σχολείο"}, {"PreDate", QDate(2024, 1, 9)}});
    // Work 3 has no date and no sheets; it is the work that later receives pastes and imports.
    AddRecord("FQsErg", {{"PreId", 3}, {"PreDescr", "Γ Δεξαμενή"}});
    AddRecord("FDrQuSu", {{"QsId", 10}, {"ErgaKind", 0}, {"PreId", 1}, {"Code", "Θ1"}, {"Descr", "Θεμέλια"},
                          {"IsAnal", true}, {"UserId", 2}});
    AddRecord("FDrQuSu", {{"QsId", 11}, {"ErgaKind", 0}, {"PreId", 1}, {"Code", "Σ1"}, {"Descr", "Σύνολο"},
                          {"IsAnal", false}});
    // Sheet 12 is of ErgaKind 1, so the sheets page of work 1 shows only 10 and 11 (the test
    // expects RecordCount 2).
    AddRecord("FDrQuSu", {{"QsId", 12}, {"ErgaKind", 1}, {"PreId", 1}, {"Code", "Ξ"}, {"IsAnal", true}});
    AddRecord("FDrQuSuAna", {{"QsId", 10}, {"AnalId", 1}, {"Id", 1}, {"Description", "σίδερο"}});
    // Counters start at the highest keys seeded, so new sheets and rows get keys after 12 and 1.
    AddRecord("FAUTOINC", {{"TABLENAME", "FDRQUSU"}, {"AUTOINC", 12}});
    AddRecord("FAUTOINC", {{"TABLENAME", "FDRQUSUANA"}, {"AUTOINC", 1}});
  }
  // Deletes any window still open and resets the sheet-window hooks, so an editor set by one test
  // does not reach the next.
  void TearDown() override {
    if (TFrmErga* w = ErgaWindow()) delete w;
    SheetWindows() = {};
    TakeoffUiTest::TearDown();
  }
  TFrmErga* Open() {
    ShowErgaWindow();
    return ErgaWindow();
  }
  // Key of the current work, read through the window's key field name rather than a fixed field.
  static int WorkKey(TFrmErga* w) { return w->DmErga()->FData->FieldByName(w->KeyFieldName())->AsInteger(); }
  static TEnhTable* Sheets(TFrmErga* w) { return w->DmQuSU()->fDrQuSu; }
  // The sheets page of the current work, as a double click on it shows it.
  static void ShowSheets(TFrmErga* w) {
    w->pcErgaNewTabSheet(w->pcErga, w->tsQuSu);
    w->pcErga->SetActivePage(w->tsQuSu);
  }
  // Runs the update handler with no sender, then reads seven actions as a string of 1s and 0s in
  // the listed order; "0000010" means only actRecentErga is on.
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
  // A press on a cell of a grid (raw coordinates), where the grid shows it.
  static void ClickCell(TEnhDBGrid* grid, int rawCol, int rawRow, bool twice = false) {
    // Takes the cell's center in grid coordinates, finds the child that actually receives the
    // press and maps the point into it; no child there, e.g. a row past those drawn, fails the
    // test.
    const QPoint at = grid->CellRect(rawCol, rawRow).center();
    QWidget* part = grid->childAt(at);
    ASSERT_TRUE(part) << "no cell " << rawCol << "," << rawRow;
    QTest::mouseClick(part, Qt::LeftButton, {}, part->mapFrom(grid, at));
    // The double click follows a single click, as a user's would.
    if (twice) QTest::mouseDClick(part, Qt::LeftButton, {}, part->mapFrom(grid, at));
  }
  // The works page, then the sheets of the work on that row of the works grid.
  static void ShowSheetsOfRow(TFrmErga* w, int row) {
    QTabBar* tabs = w->pcErga->TabBar();
    // Clicks the first tab only when the works page is not already showing, then double-clicks
    // column 1 of the row, shifted past the title rows.
    if (w->pcErga->ActivePage() != w->tsErga) QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ClickCell(w->dgrErga, 1, w->dgrErga->TitleOffset() + row, true);
  }
  // Presses the toolbar button of an action, its state brought up to date first.
  static void Press(TFrmErga* w, TAction* action) {
    // Actions are updated first because Enabled may be stale; the assertion keeps a press on a
    // disabled button from passing unnoticed.
    w->aclFormActions->UpdateActions();
    ASSERT_TRUE(action->Enabled()) << action->objectName().toStdString();
    QTest::mouseClick(w->tlbStd->widgetForAction(action), Qt::LeftButton);
  }
  // The errors the program shows while `act` runs.
  static QStringList ErrorsOf(const std::function<void()>& act) {
    QStringList errors;
    // Swaps in a handler that collects each exception's message (Message for Exception, what()
    // otherwise) and puts the previous handler back after act.
    const auto saved = Application->OnException;
    Application->OnException = [&errors](const std::exception& e) {
      const auto* ex = dynamic_cast<const Exception*>(&e);
      errors << (ex ? ex->Message() : QString::fromUtf8(e.what()));
    };
    act();
    Application->OnException = saved;
    return errors;
  }
  // The texts of a work as stored: "code=text".
  QStringList Texts(int preId) {
    QStringList texts;
    auto t = Table("fqstext");
    for (t->First(); !t->Eof(); t->Next())
      if (t->FieldByName("PreId")->AsInteger() == preId)
        texts << t->FieldByName("KeimCode")->AsString() + "=" + t->FieldByName("KeimText")->AsString();
    return texts;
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

// No recent entry opens on work 2, first in description order; "3" opens on work 3; "99" is no
// work and falls back to work 2. The "1" written under another user and another source must never
// be picked.
TEST_F(ErgaWindowTest, OpensOnTheWorkOpenedLastOrOnTheFirst) {
  struct Case {
    const char* Recent;
    int Expected;
  };
  for (const Case& c : {Case{nullptr, 2}, Case{"3", 3}, Case{"99", 2}}) {
    SCOPED_TRACE(c.Recent ? c.Recent : "none");
    {
      // Scoped so the ini file is written and closed before the window reads it.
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
    // Saved in the order 3, 99, 1; the window then opens on 1, the last saved.
    for (const char* key : {"3", "99", "1"}) SaveRecentWork(ini, 2, 0, QString::fromLatin1(key).toInt());
  }
  TFrmErga* w = Open();
  EXPECT_EQ(WorkKey(w), 1);
  // Building twice checks the menu is rebuilt rather than appended to.
  for (int twice = 0; twice < 2; ++twice) w->BuildRecentMenu();
  QStringList captions;
  for (QAction* a : w->miRecentErga->actions()) captions << a->text();
  // Work 1 then work 3, last saved first; 99 is dropped. Triggering the second entry moves the
  // window to work 3.
  EXPECT_EQ(captions, QStringList({"Β Γέφυρα", "Γ Δεξαμενή"})) << "the missing work left out, nothing twice";
  w->miRecentErga->actions().at(1)->trigger();
  EXPECT_EQ(WorkKey(w), 3);
}

// Walks the action states through page and sheet changes, then copies a sheet, reopens the window
// and pastes into the empty work 3.
TEST_F(ErgaWindowTest, TheSheetsOfAWorkAndTheActionsTheyAllow) {
  TFrmErga* w = Open();
  // copy, export, paste, anal, import, recent, print
  EXPECT_EQ(Enabled(w), "0000010") << "the works page";
  ASSERT_TRUE(w->DmErga()->FData->Locate("PreId", 1));
  ShowSheets(w);
  // Showing the sheets page sets the global current work.
  EXPECT_EQ(Globals->CurrentPreId, 1);
  EXPECT_EQ(Sheets(w)->RecordCount(), 2) << "the work's sheets of this source only";
  ASSERT_TRUE(Sheets(w)->Locate("QsId", 10));
  // Sheet 10 has IsAnal true: copy, export, anal and import on; paste off because nothing is
  // copied; print off.
  EXPECT_EQ(Enabled(w), "1101100") << "a detailed sheet (its print values are its tables' own); nothing copied yet";
  ASSERT_TRUE(Sheets(w)->Locate("QsId", 11));
  // Sheet 11 has IsAnal false: anal, import and print on.
  EXPECT_EQ(Enabled(w), "0001101") << "a summary sheet is neither copied nor exported";
  Sheets(w)->Edit();
  EXPECT_EQ(Enabled(w), "0000101") << "not while the sheet is edited";
  Sheets(w)->Cancel();

  ASSERT_TRUE(Sheets(w)->Locate("QsId", 10));
  w->actCopyQs->Execute();
  // After the copy, paste is on as well.
  EXPECT_EQ(Enabled(w), "1111100");
  // A copy outlives the window.
  delete w;
  w = Open();
  w->DmErga()->FData->Locate("PreId", 3);
  ShowSheets(w);
  EXPECT_EQ(Sheets(w)->RecordCount(), 0);
  // "0010100": only paste and import are on.
  EXPECT_EQ(Enabled(w), "0010100") << "an empty work: paste and import only";

  // The dialog offers the copied sheet's description; the code is set to Π1 before OK, and the
  // pasted sheet becomes current under PreId 3.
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

  // Returns to the works page through the same handler pair ShowSheets uses.
  w->pcErgaNewTabSheet(w->pcErga, w->tsErga);
  w->pcErga->SetActivePage(w->tsErga);
  EXPECT_EQ(Enabled(w), "0000010") << "back on the works page";
  // Clicking the second column's title on own works leaves the index on IPreDescr.
  w->dgrErgaTitleClick(w->dgrErga->Columns()[1]);
  EXPECT_EQ(w->DmErga()->FData->IndexName(), "IPreDescr") << "own works keep their order";
  Look(w, "erga_works");
}

// The editor hook runs while the sheet is open and checks the lock is held then; after it returns
// the lock is free, DateProcessed is today and work 1 heads the recent list.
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
    // Clears DateProcessed directly in the stored table; the refresh below makes the window's
    // cursor see it.
    auto t = Table("FDrQuSu");
    t->FindKey({10});
    t->Edit();
    t->FieldByName("DateProcessed")->Clear();
    t->Post();
  }
  Sheets(w)->Refresh();
  // A throwing editor: its message comes out of OpenQs, the lock is still given back and
  // DateProcessed stays null.
  SheetWindows().AnalEditor = [](QObject*, TDataSet*) -> bool { throw Exception("χάλασε"); };
  EXPECT_EQ(MessageOf([&] { w->OpenQs(); }), "χάλασε");
  EXPECT_TRUE(Lockable(10));
  EXPECT_TRUE(SheetField(10, "DateProcessed").isNull());

  // Without the summary window a summary sheet says so.
  ASSERT_TRUE(Sheets(w)->Locate("QsId", 11));
  // No summary window hook is set, so sheet 11 reports that and leaves no lock behind.
  EXPECT_EQ(MessageOf([&] { w->OpenQs(); }), "Το παράθυρο της συγκεντρωτικής επιμέτρησης δεν είναι διαθέσιμο");
  EXPECT_TRUE(Lockable(11));

  // A sheet another holds does not open.
  ASSERT_TRUE(Sheets(w)->Locate("QsId", 10));
  // Another module holds sheet 10's lock; OpenQs must raise some error and never call the editor.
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

// No aborts the delete with EAbort after asking once; Yes while another holds the lock gives the
// lock error; Yes with the lock free deletes the sheet and its detail rows.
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
  // The one detail row seeded in SetUp is still there.
  EXPECT_EQ(SheetColumn(10, "Id").size(), 1) << "and its rows";
  other->UnlockQs(false);
  // Refreshed so the cursor sees the sheet again after the other lock is released.
  Sheets(w)->Refresh();
  ASSERT_TRUE(Sheets(w)->Locate("QsId", 10));

  // For each message form: records its text, queues mrOk for the next message and presses the Yes
  // button, so the confirmation goes through a real button.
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
  // The font size of 12 is the second field of the stored semicolon-separated PrnParams; the other
  // values are what the dialog held.
  EXPECT_EQ(SheetField(11, "PrnParams"), QVariant("1;12;10;4;30;15;10;10;0;0"));
  EXPECT_TRUE(Lockable(11));
}

// Two cases: a successful export of Θ1 and a failed one of Θ2, whose detail row names drawing 99
// that does not exist. Each then imports into work 3, which already has its own options text.
TEST_F(ErgaWindowTest, AnImportAfterAnExportKeepsTheTextsTheWorkHas) {
  // Every work printed once has its reinforcement options among its texts.
  AddRecord("fqstext", {{"PreId", 1}, {"KeimCode", "ΕΠΙΛΟΓΕΣ ΟΠΛΙΣΜΟΥ"}, {"KeimText", "του 1"}});
  AddRecord("fqstext", {{"PreId", 1}, {"KeimCode", "ΚΥΡΙΟΣ"}, {"KeimText", "Δήμος"}});
  AddRecord("fqstext", {{"PreId", 3}, {"KeimCode", "ΕΠΙΛΟΓΕΣ ΟΠΛΙΣΜΟΥ"}, {"KeimText", "του 3"}});
  // A sheet whose export fails half way: its row's drawing is gone.
  AddRecord("FDrQuSu", {{"QsId", 13}, {"ErgaKind", 0}, {"PreId", 1}, {"Code", "Θ2"}, {"Descr", "Τοίχοι"},
                        {"IsAnal", true}, {"UserId", 2}});
  AddRecord("FDrQuSuAna", {{"QsId", 13}, {"AnalId", 2}, {"Id", 1}, {"DrawingId", 99}});
  // Counters raised to the new highest keys, 13 and 2, so imported rows get keys after them.
  for (const auto& [table, last] : {std::pair{"FDRQUSU", 13}, std::pair{"FDRQUSUANA", 2}}) {
    auto counters = Table("FAUTOINC");
    ASSERT_TRUE(counters->Locate("TABLENAME", QString::fromLatin1(table)));
    counters->Edit();
    counters->FieldByName("AUTOINC")->SetAsInteger(last);
    counters->Post();
  }
  const QString file = QDir(Program.path()).filePath("Θεμέλια.xml");
  // The failed export never writes its target, so both cases import the file written by the first
  // case; the cases must run in this order.
  const QString unwritten = QDir(Program.path()).filePath("Τοίχοι.xml");
  struct Case {
    const char* Name;
    int SheetRow;  // of work 1's sheets in code order: Θ1, Θ2, Σ1
    const char* ExportFile;
    const char* ExportError;
    const char* NewCode;
  };
  const Case cases[] = {{"after an export", 0, "file", nullptr, "Ν1"},
                        {"after an export that failed", 1, "unwritten", "Δεν βρέθηκε το σχέδιο 99", "Ν2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TFrmErga* w = Open();
    ShowSheetsOfRow(w, 1);  // Β Γέφυρα, work 1
    ASSERT_EQ(w->pcErga->ActivePage(), w->tsQuSu);
    // The sheet is picked by a real click on its row.
    ClickCell(w->dgrErgQs, 1, w->dgrErgQs->TitleOffset() + c.SheetRow);
    const QString target = QString::fromLatin1(c.ExportFile) == "file" ? file : unwritten;
    // Checks the filter text shown once, then accepts with the case's target file.
    testsupport::WhenModalShows<QFileDialog>([target](QFileDialog* dlg) {
      // The file type reads its pattern once.
      auto* types = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      EXPECT_EQ(types ? types->currentText() : QString(), QStringLiteral("Επιμετρήσεις οπλισμού (*.xml)"));
      dlg->selectFile(target);
      static_cast<QDialog*>(dlg)->accept();
    });
    // The failed export reports the missing drawing, and no file is left behind.
    const QStringList exportErrors = ErrorsOf([&] { Press(w, w->actExport); });
    EXPECT_EQ(exportErrors, c.ExportError ? QStringList{QString::fromUtf8(c.ExportError)} : QStringList());
    EXPECT_EQ(QFile::exists(unwritten), false);

    // Into another work that has the options text of its own.
    ShowSheetsOfRow(w, 2);  // Γ Δεξαμενή, work 3
    ASSERT_EQ(Globals->CurrentPreId, 3);
    testsupport::WhenModalShows<TFrmXmlImport>([&](TFrmXmlImport* dlg) {
      testsupport::TypeText(dlg->edtXMLName, file);
      testsupport::TypeText(dlg->edtCode, QString::fromUtf8(c.NewCode));
      dlg->actImport->Update();
      QTest::mouseClick(dlg->tlbtnImport, Qt::LeftButton);
    });
    // Importing a file from another work asks first (resource 65143 formatted with the source
    // work's description); Yes goes on.
    AnswerNextMessage(mrYes);  // the file comes from another work
    const QStringList importErrors = ErrorsOf([&] { Press(w, w->actImport); });
    EXPECT_EQ(importErrors, QStringList());
    EXPECT_EQ(Asked.value(Asked.size() - 1), Format(LoadStr(65143), {"Β Γέφυρα"}));
    EXPECT_EQ(Sheets(w)->FieldByName("Code")->AsString(), QString::fromUtf8(c.NewCode)) << "the new sheet is current";
    // The grid's current row shows the new code in column 0, so the grid follows the dataset to
    // the new sheet.
    EXPECT_EQ(w->dgrErgQs->GridModel()->index(w->dgrErgQs->Row() - w->dgrErgQs->TitleOffset(), 0).data().toString(),
              QString::fromUtf8(c.NewCode));
    // Work 3 keeps its own options text and gains ΚΥΡΙΟΣ from work 1; work 1's options text is not
    // copied over it.
    EXPECT_EQ(Texts(3), (QStringList{"ΕΠΙΛΟΓΕΣ ΟΠΛΙΣΜΟΥ=του 3", "ΚΥΡΙΟΣ=Δήμος"}))
        << "the work's own text kept, the one it lacked added";
    delete w;
  }
  // After both cases work 3 holds exactly the two imported sheets.
  auto sheets = Table("FDrQuSu");
  int imported = 0;
  for (sheets->First(); !sheets->Eof(); sheets->Next())
    if (sheets->FieldByName("PreId")->AsInteger() == 3) ++imported;
  EXPECT_EQ(imported, 2);
}

// With source 1 the works come from the sibling Fprerg table. It opens on 5, ordered by
// description with column 0's title aqua; clicking the date title puts 6, the earlier PreDate,
// first and moves the highlight.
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
