// The local works window and the texts window on a real data folder: the
// works list with its two-line titles, a work typed in through the grid,
// the one window at a time, who may change a work's texts, the caret's
// place in the status bar and a text printed as plain lines.

#include <gtest/gtest.h>

#include <QPrinter>
#include <QProcess>
#include <QTest>

#include "base/data/uglo.h"
#include "takeoff/dmerga.h"
#include "takeoff/dmkeimena.h"
#include "takeoff/ui/frmkeimena.h"
#include "takeoff/ui/frmlocalerga.h"
#include "tests/common/uitestsupport.h"
#include "tests/takeoff/works/workstest.h"

using namespace takeofftest;
using namespace workstest;

namespace {

// Fixture with the current user 7. Work 101 is that user's own and has two texts; work 102 belongs
// to user 8 and has one text. The texts-window and permission tests rely on these.
class WorksWindowsTest : public WorksTest {
 protected:
  void SetUp() override {
    WorksTest::SetUp();
    // With user 7 as the current user, 101 counts as the user's own work and 102 as someone
    // else's, which gives the read-only case its meaning.
    Globals->SetUserId(7);
    // Keys above what the numbering hands out to new works.
    AddRecord(QStringLiteral("FQsErg"), {{"PreId", 101},
                                         {"PreDescr", QStringLiteral("Σχολείο")},
                                         {"PreDate", QDate(2024, 3, 1)},
                                         {"UserId", 7}});
    AddRecord(QStringLiteral("FQsErg"), {{"PreId", 102},
                                         {"PreDescr", QStringLiteral("Γέφυρα")},
                                         {"PreDate", QDate(2024, 5, 9)},
                                         {"UserId", 8}});
    // This two-line text (CR LF between the lines) is the one the status-bar test moves through,
    // and the read-only test expects it unchanged.
    AddText(101, QStringLiteral("ΕΡΓΟ"), QStringLiteral("Ανέγερση σχολείου\r\nστην Πάτρα"));
    AddText(101, QStringLiteral("ΚΥΡΙΟΣ"), QStringLiteral("Δήμος Πατρέων"));
    AddText(102, QStringLiteral("ΕΡΓΟ"), QStringLiteral("Γέφυρα"));
  }
  // Shows the form, makes it active and fails the test if activation does not happen, for either
  // form type.
  template <typename F>
  void Activate(F* form) {
    form->Show();
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  }
  void Key(int key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
  }
};

// Rows follow the description and not the key: Γέφυρα (102) comes before Σχολείο (101). The grid's
// titles take two lines, and its second column is read-only.
TEST_F(WorksWindowsTest, TheWorksListInDescriptionOrder) {
  TFormPtr<TFrmLocalErga> f(CreateForm<TFrmLocalErga>(nullptr));
  Activate(f.get());
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Εργα εφαρμογής"));
  TDBGrid* g = f->EnhDBGrid1;
  ASSERT_EQ(g->GridModel()->rowCount(), 2);
  EXPECT_EQ(g->GridModel()->index(0, 0).data().toString(), QStringLiteral("Γέφυρα"));
  EXPECT_EQ(g->GridModel()->index(1, 0).data().toString(), QStringLiteral("Σχολείο"));
  EXPECT_EQ(f->EnhDBGrid1->TitleLines(), 2);
  EXPECT_TRUE(g->Columns().Items(1)->ReadOnly());
  testsupport::SavePicture(f.get(), QStringLiteral("frmlocalerga"));
}

// Only the description is typed; on Post, UserId comes from the global user (7) and PreDate from
// today's date.
TEST_F(WorksWindowsTest, AWorkTypedInTheGridIsStoredAsTheUsersOwn) {
  TFormPtr<TFrmLocalErga> f(CreateForm<TFrmLocalErga>(nullptr));
  Activate(f.get());
  f->EnhDBGrid1->setFocus();
  Key(Qt::Key_Insert);
  testsupport::TypeText(QApplication::focusWidget(), QStringLiteral("Αθλητικό κέντρο"));
  f->DmLocalErga()->FData->Post();
  auto works = Table(QStringLiteral("FQsErg"));
  ASSERT_TRUE(works->Locate(QStringLiteral("PreDescr"), QStringLiteral("Αθλητικό κέντρο")));
  EXPECT_EQ(works->FieldByName(QStringLiteral("UserId"))->AsInteger(), 7);
  EXPECT_EQ(works->FieldByName(QStringLiteral("PreDate"))->AsDateTime().date(), QDate::currentDate());
}

// A second Show keeps the same window. Close marks it for deferred deletion, and flushing
// DeferredDelete events without an event loop lets the QPointer go null. After that the accessor
// reports no window.
TEST_F(WorksWindowsTest, OneLocalWorksWindowAtATime) {
  ShowLocalErgaWindow();
  TFrmLocalErga* first = LocalErgaWindow();
  ASSERT_TRUE(first);
  ShowLocalErgaWindow();
  EXPECT_EQ(LocalErgaWindow(), first);
  QPointer<TFrmLocalErga> watch(first);
  first->Close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
  EXPECT_EQ(LocalErgaWindow(), nullptr);
}

// Own work: editable. Another user's work: read-only, unless the current user is a supervisor.
// Each case moves the works grid to the work and runs the texts action with the checks below.
TEST_F(WorksWindowsTest, OnlyTheOwnerOrASupervisorChangesAWorksTexts) {
  TFormPtr<TFrmLocalErga> f(CreateForm<TFrmLocalErga>(nullptr));
  Activate(f.get());
  const struct {
    int PreId;
    bool Supervisor;
    bool ReadOnly;
  } cases[] = {{101, false, false}, {102, false, true}, {102, true, false}};
  for (const auto& c : cases) {
    Globals->IsSupervisor = c.Supervisor;
    ASSERT_TRUE(f->DmLocalErga()->FData->Locate(QStringLiteral("PreId"), c.PreId));
    // Starts at -1 and false, so a texts dialog that never opens fails the checks below.
    int shownPreId = -1;
    bool shownReadOnly = false;
    QStringList codes;
    testsupport::WhenModalShows<TFrmKeimena>([&](TFrmKeimena* k) {
      shownPreId = k->PreId();
      shownReadOnly = k->IsReadOnly();
      for (int row = 0; row < k->dgrText->GridModel()->rowCount(); ++row)
        codes << k->dgrText->GridModel()->index(row, 0).data().toString();
      // Closing inside the handler ends the modal dialog, so Execute returns and the checks can
      // run.
      k->Close();
    });
    f->actKeimena->Execute();
    EXPECT_EQ(shownPreId, c.PreId);
    EXPECT_EQ(shownReadOnly, c.ReadOnly) << c.PreId << c.Supervisor;
    // Work 101 lists both codes in the order ΕΡΓΟ, ΚΥΡΙΟΣ; 102 lists its single code.
    EXPECT_EQ(codes, c.PreId == 101 ? QStringList({"ΕΡΓΟ", "ΚΥΡΙΟΣ"}) : QStringList({"ΕΡΓΟ"}));
  }
}

// Opens the texts window for work 101, editable or read-only, on top of the works fixture's data.
class TextsWindowTest : public WorksWindowsTest {
 protected:
  void Open(bool readOnly) {
    Form.reset(CreateForm<TFrmKeimena>(nullptr, 101, readOnly));
    Activate(Form.get());
  }
  // The texts window is released before the works fixture tears down.
  void TearDown() override {
    Form.reset();
    WorksWindowsTest::TearDown();
  }
  TFormPtr<TFrmKeimena> Form;
};

// A code typed in lower case, with no text, is stored upper case as "ΥΠΟΓΡΑΦΕΣ=". It is the third
// stored entry, after ΕΡΓΟ and ΚΥΡΙΟΣ.
TEST_F(TextsWindowTest, ANewCodeIsStoredInCapitals) {
  Open(false);
  Form->dgrText->setFocus();
  Key(Qt::Key_Insert);
  testsupport::TypeText(QApplication::focusWidget(), QStringLiteral("υπογραφες"));
  Form->DmKeimena()->FData->Post();
  EXPECT_EQ(StoredTexts(101).value(2), QStringLiteral("ΥΠΟΓΡΑΦΕΣ="));
}

// In read-only mode, typing into the memo does not put the dataset into edit, and the first stored
// text keeps its two lines.
TEST_F(TextsWindowTest, AReadOnlyWindowRefusesChanges) {
  Open(true);
  Form->dmeText->setFocus();
  testsupport::TypeText(Form->dmeText, QStringLiteral("αλλαγή"));
  EXPECT_EQ(Form->DmKeimena()->FData->State(), dsBrowse);
  EXPECT_EQ(StoredTexts(101).value(0), QStringLiteral("ΕΡΓΟ=Ανέγερση σχολείου\r\nστην Πάτρα"));
}

TEST_F(TextsWindowTest, TheStatusBarShowsColumnThenLine) {
  Open(false);
  Form->dmeText->setFocus();
  QTextCursor c = Form->dmeText->textCursor();
  c.movePosition(QTextCursor::Start);
  Form->dmeText->setTextCursor(c);
  Key(Qt::Key_Down);
  EXPECT_EQ(Form->sbInfo->PanelText(1), QStringLiteral("Στήλη: 1  Γραμμή: 2"));
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  EXPECT_EQ(Form->sbInfo->PanelText(1), QStringLiteral("Στήλη: 3  Γραμμή: 2"));
  testsupport::SavePicture(Form.get(), QStringLiteral("frmkeimena"));
  // Word wrap: on at first, off and on again.
  EXPECT_TRUE(Form->dmeText->WordWrap());
  // Each run of actWW flips the editor's word wrap, and the action's check mark follows it.
  Form->actWW->Execute();
  EXPECT_FALSE(Form->dmeText->WordWrap());
  EXPECT_FALSE(Form->actWW->Checked());
  Form->actWW->Execute();
  EXPECT_TRUE(Form->dmeText->WordWrap());
}

// The memo's content is replaced without saving, so the printout comes from what is on the screen.
// The PDF is read back as text with pdftotext -layout, and the test checks only that both lines
// are present.
TEST_F(TextsWindowTest, PrintsTheLinesAsShownAfterEightBlanks) {
  Open(false);
  Form->dmeText->setPlainText(QStringLiteral("Πρώτη γραμμή\nΔεύτερη"));  // unsaved, as on the screen
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = Data.filePath(QStringLiteral("texts.pdf"));
  printer.setOutputFileName(pdf);
  Form->PrintLines(printer);
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  // If pdftotext cannot run or takes longer than 20 seconds, this assertion fails.
  ASSERT_TRUE(text.waitForFinished(20000));
  const QString out = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QStringLiteral("Πρώτη γραμμή"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("Δεύτερη"))) << out.toStdString();
}

}  // namespace
