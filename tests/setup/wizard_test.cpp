// The setup wizard driven as a user drives it, in a home of its own: the
// command line, the pages in both run modes, the folder checks, the
// existing-data warning and the cancel question; each page is rendered.

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/db/database.h"
#include "setup/dbconfig.h"
#include "setup/frmsetup.h"
#include "setup/setupdialogs.h"
#include "tests/common/uitestsupport.h"
#include "tests/setup/setuptest.h"

using namespace setuptest;

namespace {

// Each case pairs arguments with the expected run mode, source folder and refused arguments. The
// table expects these results: no arguments gives mode 0 and the program's own folder; a bare
// folder becomes the source, always with a trailing slash; a key=value argument sets the mode from
// its value. For two such arguments the later one wins ("a=2 b=0" gives 0) unless it is refused
// ("a=2 b=q" keeps 2). A folder after a key=value is not taken as the source ("mode=2 /media/cd"
// keeps the program's folder).
TEST(SetupCommandLine, RunModeAndSourceFolder) {
  struct Case {
    QStringList Args;
    int Mode;
    QString Source;
    QStringList Refused;
  };
  const QString here = "/opt/setup/";
  const Case cases[] = {
      {{}, 0, here, {}},
      {{"/media/cd"}, 0, "/media/cd/", {}},
      {{"/media/cd/"}, 0, "/media/cd/", {}},
      {{"/media/cd", "/mode=2"}, 2, "/media/cd/", {}},
      {{"x=1"}, 1, here, {}},
      {{"mode=2", "/media/cd"}, 2, here, {}},
      {{"a=2", "b=0"}, 0, here, {}},
      {{"=3"}, 3, here, {}},
      {{"a=29"}, 2, here, {}},
      {{"a=b=2"}, 0, here, {"a=b=2"}},
      {{"a=x"}, 0, here, {"a=x"}},
      {{"a="}, 0, here, {"a="}},
      {{"a=2", "b=q"}, 2, here, {"b=q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    // The program folder is passed without its slash, while every expected source ends in one, so
    // the slash is added by the reader.
    const TSetupCommandLine cmd = ReadSetupCommandLine(c.Args, "/opt/setup");
    EXPECT_EQ(cmd.RunMode, c.Mode);
    EXPECT_EQ(cmd.SourceDir, c.Source);
    EXPECT_EQ(cmd.Refused, c.Refused);
  }
}

// Each test gets a setup form in a fresh home, and the folder dialog is replaced by a stub so that
// no real dialog blocks the test.
class WizardTest : public HomeTest {
 protected:
  void TearDown() override {
    // The form is freed before the home is restored, so nothing it does while closing touches the
    // real user's files.
    if (Form) Form->Free();
    HomeTest::TearDown();
  }
  TFrmSetup* Make(const QStringList& args = {}) {
    Form = CreateForm<TFrmSetup>(nullptr, args);
    // Started records the folder each browse begins at, and Chosen, empty unless a test sets it,
    // is what the browse returns.
    Form->SelectDirectory = [this](const QString& start) {
      Started << start;
      return Chosen;
    };
    Form->show();
    return Form;
  }
  // Gives one mark per component row in list order, "x" when checked and "-" otherwise, so all
  // three components can be compared at once.
  QStringList Checks() const {
    QStringList out;
    for (int i = 0; i < Form->lstComponents->count(); ++i)
      out << (Form->lstComponents->item(i)->checkState() == Qt::Checked ? "x" : "-");
    return out;
  }
  // Returns the message of an Exception thrown by Next, or an empty string when Next went through;
  // other kinds of throw are not caught here.
  QString NextError() {
    try {
      Form->btnbitNextClick();
    } catch (const Exception& e) {
      return e.Message();
    }
    return {};
  }
  // A path below the home's data location, where the wizard proposes its folders.
  QString Nordaxel(const QString& sub) const { return Home(".local/share/Nordaxel/" + sub); }

  TFrmSetup* Form = nullptr;
  QStringList Started;
  QString Chosen;
};

TEST_F(WizardTest, AnInstallationStartsFullWithDefaultFoldersAndSkipsTheComponentPage) {
  Make();
  EXPECT_EQ(Form->Caption(), "Nordaxel");
  EXPECT_EQ(Form->Label11->text(), "Εγκατάσταση εφαρμογής");
  EXPECT_EQ(Form->lblProductName->text(), "Tavrimeko32");
  EXPECT_EQ(Form->CurrentPage, 0);
  EXPECT_TRUE(Form->btnradFull->isChecked());
  EXPECT_FALSE(Form->btnbitPrev->isEnabled());
  EXPECT_EQ(Checks(), QStringList({"x", "x", "x"}));
  EXPECT_EQ(Form->lstComponents->item(2)->text(), "Αρχεία βάσης δεδομένων");
  EXPECT_EQ(Form->edtPath->text(), Nordaxel("Tavrimeko32"));
  EXPECT_EQ(Form->edtDbPath->text(), Nordaxel("DB/"));
  EXPECT_FALSE(Form->edtDbPath->isReadOnly());
  SaveShot(Form, "setup-page0-install");

  // A full installation goes from page 0 straight to page 2 and skips the component page; Prev on
  // page 2 returns to page 0.
  Form->btnbitNextClick();
  EXPECT_EQ(Form->CurrentPage, 2);
  EXPECT_TRUE(Form->btnbitPrev->isEnabled());
  SaveShot(Form, "setup-page2-install");
  Form->btnbitPrevClick();
  EXPECT_EQ(Form->CurrentPage, 0);
  Form->btnbitNextClick();
  Form->btnbitNextClick();
  EXPECT_EQ(Form->CurrentPage, 3);
  EXPECT_EQ(Form->edtFolder->text(), "Nordaxel/Tavrimeko32");
  EXPECT_EQ(Form->btnbitNext->text(), "Εγκατάσταση");
  EXPECT_TRUE(Form->btnbitNext->isEnabled());
  EXPECT_TRUE(Form->chkAddDesktopLink->isChecked());
  EXPECT_EQ(Form->Components[TFrmSetup::cmpMain].TargetDir, Nordaxel("Tavrimeko32"));
  EXPECT_EQ(Form->Components[TFrmSetup::cmpDbFiles].TargetDir, Nordaxel("DB/"));
  SaveShot(Form, "setup-page3-install");
  // The last page is shot at the form's smallest size, then given a fixed size again before the
  // remaining checks.
  Form->resize(Form->minimumSize());
  SaveShot(Form, "setup-page3-smallest");
  Form->resize(792, 533);

  // An empty menu folder name keeps the install button off until one is typed.
  Form->edtFolder->clear();
  EXPECT_FALSE(Form->btnbitNext->isEnabled());
  Form->edtFolder->setText("Office");
  EXPECT_TRUE(Form->btnbitNext->isEnabled());
}

TEST_F(WizardTest, ACustomInstallationShowsTheComponentsAndLocksTheDataFolderWithoutTheAlias) {
  Make();
  Form->btnradCustom->setChecked(true);
  Form->btnbitNextClick();
  EXPECT_EQ(Form->CurrentPage, 1);
  SaveShot(Form, "setup-page1-install");
  // Unchecking the database parameters makes the data folder read-only and dims its label.
  Form->lstComponents->item(TFrmSetup::cmpDbParams)->setCheckState(Qt::Unchecked);
  EXPECT_TRUE(Form->edtDbPath->isReadOnly());
  EXPECT_FALSE(Form->Label15->isEnabled());
  Form->btnbitNextClick();
  EXPECT_EQ(Form->CurrentPage, 2);
  Form->btnbitPrevClick();
  EXPECT_EQ(Form->CurrentPage, 1);
  // Nothing checked: the install button stays off on the last page.
  for (int i = 0; i < 3; ++i) Form->lstComponents->item(i)->setCheckState(Qt::Unchecked);
  // With nothing checked, Next still moves through the pages; only the install button on page 3 is
  // off.
  Form->btnbitNextClick();
  Form->btnbitNextClick();
  EXPECT_EQ(Form->CurrentPage, 3);
  EXPECT_FALSE(Form->btnbitNext->isEnabled());
}

TEST_F(WizardTest, AnUpdateProposesTheAliasFolderAndAlwaysBringsTheDataFiles) {
  const QString data = Home("office/data");
  QDir().mkpath(data);
  // The alias is set before the form is made, because the form reads it while it is being created
  // and proposes that folder.
  SetDatabaseAlias(SetupAliasName, data);
  // Per the command-line table, any key=value argument sets the mode, so "/upd=2" selects mode 2,
  // the update.
  Make({"/upd=2"});
  EXPECT_EQ(Form->Label11->text(), "Ενημέρωση εφαρμογής");
  EXPECT_FALSE(Form->btnradFull->isEnabled());
  EXPECT_TRUE(Form->btnradCustom->isChecked());
  EXPECT_EQ(Checks(), QStringList({"x", "-", "-"}));
  EXPECT_EQ(Form->edtDbPath->text(), data);
  EXPECT_TRUE(Form->edtDbPath->isReadOnly());
  SaveShot(Form, "setup-page0-update");
  Form->btnbitNextClick();
  EXPECT_EQ(Form->CurrentPage, 1);
  // On the way to page 1 the data files get checked again and their row is relabelled, though page
  // 0 showed them unchecked.
  EXPECT_EQ(Checks(), QStringList({"x", "-", "x"}));
  EXPECT_EQ(Form->lstComponents->item(2)->text(), "NEA Αρχεία βάσης δεδομένων");
  SaveShot(Form, "setup-page1-update");
  // The data files cannot be left out.
  Form->lstComponents->item(TFrmSetup::cmpDbFiles)->setCheckState(Qt::Unchecked);
  // Next from page 1 checks the data files again after the user unchecked them, so the test
  // expects the same marks as before.
  Form->btnbitNextClick();
  EXPECT_EQ(Checks(), QStringList({"x", "-", "x"}));
  EXPECT_TRUE(Form->Components[TFrmSetup::cmpDbFiles].Checked);
  EXPECT_TRUE(Form->edtDbPath->isReadOnly());
  Form->btnbitNextClick();
  EXPECT_EQ(Form->btnbitNext->text(), "Ενημέρωση");
  // The browse button sets the data folder even while it cannot be typed.
  Chosen = Home("elsewhere");
  Form->btnspdSelectDbDirClick();
  EXPECT_EQ(Form->edtDbPath->text(), Home("elsewhere"));
}

TEST_F(WizardTest, FoldersMustBeAbsoluteAndFindable) {
  Make();
  Form->btnbitNextClick();
  ASSERT_EQ(Form->CurrentPage, 2);
  // afile is a plain file, so afile/DB can never be made; this is the case that names the blocking
  // path.
  WriteFile(Home("afile"), "x");
  // An empty path, a relative one and a Windows-style one all get the same message; a path under a
  // file gets a message naming that file. In each case the page stays at 2.
  const std::pair<QString, QString> cases[] = {
      {"", "Δεν έχει οριστεί ο δίσκος της εγκατάστασης"},
      {"relative/folder", "Δεν έχει οριστεί ο δίσκος της εγκατάστασης"},
      {"C:\\Nordaxel\\DB", "Δεν έχει οριστεί ο δίσκος της εγκατάστασης"},
      {Home("afile/DB"), "Πρόβλημα στον εντοπισμό του δίσκου \"" + Home("afile") + "\""},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path.toStdString());
    Form->edtDbPath->setText(path);
    EXPECT_EQ(NextError(), message);
    EXPECT_EQ(Form->CurrentPage, 2);
  }
  // A folder that does not exist yet is fine.
  Form->edtDbPath->setText(Home("new/deep/DB"));
  EXPECT_EQ(NextError(), "");
  EXPECT_EQ(Form->CurrentPage, 3);
}

TEST_F(WizardTest, MovingTheProgramFolderMovesADataFolderInsideIt) {
  Make();
  Form->btnbitNextClick();
  Form->edtPath->setText("/srv/app");
  Form->edtDbPath->setText("/srv/app/DB/");
  Chosen = "/opt/new";
  Form->btnspdSelectDirClick();
  // The stub was started on the current program folder.
  EXPECT_EQ(Started, QStringList({"/srv/app"}));
  EXPECT_EQ(Form->edtPath->text(), "/opt/new");
  // The data folder lay inside /srv/app, so its part below the old program folder moves along:
  // /srv/app/DB/ becomes /opt/new/DB/.
  EXPECT_EQ(Form->edtDbPath->text(), "/opt/new/DB/");
  // A data folder beside it, or one whose name only begins alike, stays.
  for (const QString& db : {QString("/srv/data"), QString("/opt/newer/DB")}) {
    Form->edtDbPath->setText(db);
    Chosen = "/x";
    Form->btnspdSelectDirClick();
    EXPECT_EQ(Form->edtDbPath->text(), db);
    // Each browse sets the program folder to /x, so it is put back before the next case.
    Form->edtPath->setText("/opt/new");
  }
}

TEST_F(WizardTest, ExistingDataIsWarnedAboutBeforeTheLastPage) {
  const QString data = Home("data");
  QDir().mkpath(data);
  // A single data file of a known name is enough for the folder to count as holding data.
  WriteFile(QDir(data).filePath("FDRQUSUANA.DB"), "rows");
  Make();
  Form->btnbitNextClick();
  Form->edtDbPath->setText(data);
  // The handler is registered before the click that opens the modal dialog, because exec would
  // otherwise block the test; the first handler cancels, so the wizard stays on page 2.
  testsupport::WhenModalShows<TFrmCheckDb>([](TFrmCheckDb* dlg) {
    SaveShot(dlg, "setup-checkdb");
    EXPECT_TRUE(dlg->chkBackup->isChecked());
    dlg->btnbitCancel->click();
  });
  Form->btnbitNextClick();
  EXPECT_EQ(Form->CurrentPage, 2);
  // This time the backup box is unchecked before continuing, and the test expects the wizard to
  // record that choice.
  testsupport::WhenModalShows<TFrmCheckDb>([](TFrmCheckDb* dlg) {
    dlg->chkBackup->setChecked(false);
    dlg->btnbitContinue->click();
  });
  Form->btnbitNextClick();
  EXPECT_EQ(Form->CurrentPage, 3);
  EXPECT_FALSE(Form->BackupExisting);
}

TEST_F(WizardTest, TheExistingDataCheck) {
  const QString data = Home("data");
  QDir().mkpath(data);
  EXPECT_FALSE(TFrmCheckDb::CheckExistingData(data));  // no window: a window would stall the test
  WriteFile(QDir(data).filePath("FDrawing.DB"), "drawings");
  // Closing the warning by its close box makes the check return true, as cancelling does; Continue
  // makes it return false.
  testsupport::WhenModalShows<TFrmCheckDb>([](TFrmCheckDb* dlg) { dlg->close(); });
  EXPECT_TRUE(TFrmCheckDb::CheckExistingData(data));
  testsupport::WhenModalShows<TFrmCheckDb>([](TFrmCheckDb* dlg) { dlg->btnbitContinue->click(); });
  EXPECT_FALSE(TFrmCheckDb::CheckExistingData(data));
}

TEST_F(WizardTest, CancelAsksAndTheCloseBoxOfTheQuestionLeaves) {
  Make();
  // Continue in the question keeps the wizard open.
  testsupport::WhenModalShows<TFrmCancelSetup>([](TFrmCancelSetup* dlg) {
    SaveShot(dlg, "setup-cancel");
    dlg->btnbitContinue->click();
  });
  Form->btnbitCancelClick();
  EXPECT_TRUE(Form->isVisible());
  // The close box of the question counts as confirming the cancel.
  testsupport::WhenModalShows<TFrmCancelSetup>([](TFrmCancelSetup* dlg) { dlg->close(); });
  EXPECT_TRUE(ConfirmCancelSetup());
  // The question's Cancel button ends the setup, so the wizard is hidden afterwards.
  testsupport::WhenModalShows<TFrmCancelSetup>([](TFrmCancelSetup* dlg) { dlg->btnbitCancel->click(); });
  Form->btnbitCancelClick();
  EXPECT_FALSE(Form->isVisible());
}

TEST_F(WizardTest, TheProgressWindow) {
  TFrmInform* inform = ShowInform("Ενημέρωση αρχείων εφαρμογής");
  ASSERT_NE(inform, nullptr);
  // An empty title leaves the shown title as it was, and only the notice line changes.
  UpdateInform(inform, QString(), "FDRAWING.DB");
  EXPECT_EQ(inform->lblTitle->text(), "Ενημέρωση αρχείων εφαρμογής");
  EXPECT_EQ(inform->lblNotify->text(), "FDRAWING.DB");
  SaveShot(inform, "setup-inform");
  // CloseInform clears the caller's pointer, as the next check expects.
  CloseInform(inform);
  EXPECT_EQ(inform, nullptr);
}

// The folder button opens the program's own file dialog, whose columns
// read as the program writes: a folder's date in figures, no English month.
TEST_F(WizardTest, TheFolderButtonOpensTheProgramsOwnFileDialog) {
  // Make is not used here, so SelectDirectory keeps the program's own dialog instead of the stub.
  Form = CreateForm<TFrmSetup>(nullptr, QStringList{});
  Form->show();
  // A folder with a Greek name shows that names outside ASCII are listed in the dialog.
  ASSERT_TRUE(QDir().mkpath(Home(QStringLiteral("Έργα"))));
  Form->edtPath->setText(Home());
  QString date, header;
  bool shown = false;
  int dateEnd = 0, viewWidth = 0;
  testsupport::WhenModalShows<QFileDialog>([&](QFileDialog* d) {
    shown = true;
    // The tree is found by its object name; if it is missing, date and header stay empty and the
    // format check below fails.
    auto* tree = d->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (tree) {
      // The folder's entries are read in the background.
      QModelIndex folder;
      (void)QTest::qWaitFor(
          [&] {
            const QModelIndex root = tree->rootIndex();
            for (int r = 0; r < tree->model()->rowCount(root); ++r)
              if (tree->model()->index(r, 0, root).data().toString() == QStringLiteral("Έργα"))
                folder = tree->model()->index(r, 0, root);
            return folder.isValid();
          },
          5000);
      // Column 3 is read as the date column, and both its cell and its header are checked below.
      date = folder.siblingAtColumn(3).data().toString();
      header = tree->model()->headerData(3, Qt::Horizontal).toString();
      // The detail view lays the columns out, and processEvents lets that layout happen before the
      // columns are measured.
      d->setViewMode(QFileDialog::Detail);
      QApplication::processEvents();
      // The right edge of the date column, in viewport coordinates, must not exceed the viewport's
      // width.
      dateEnd = tree->header()->sectionViewportPosition(3) + tree->header()->sectionSize(3);
      viewWidth = tree->viewport()->width();
      testsupport::SavePicture(d, QStringLiteral("setup-folder-dialog"));
    }
    // Rejecting cancels the choice, so the program folder must stay as it was.
    d->reject();
  });
  Form->btnspdSelectDir->click();
  ASSERT_TRUE(shown) << "no folder dialog";
  // A date is expected as two digits, two digits, four digits and then hours and minutes, such as
  // 05/03/2021 14:07.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$")).match(date).hasMatch())
      << date.toStdString();
  EXPECT_FALSE(header.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << header.toStdString();
  EXPECT_LE(dateEnd, viewWidth) << "the date column is cut at the dialog's edge";
  EXPECT_EQ(Form->edtPath->text(), Home()) << "a cancelled choice changes nothing";
}

// The folder dialog opens on the proposed folder; one not made yet is named
// in the nearest folder above it that is, and OK keeps it.
TEST_F(WizardTest, TheFolderDialogOpensOnTheProposedFolder) {
  Form = CreateForm<TFrmSetup>(nullptr, QStringList{});
  Form->show();
  ASSERT_TRUE(QDir().mkpath(Home(QStringLiteral("Έργα"))));
  const struct {
    const char* Name;
    QString Proposed, Shown, Typed;
  } cases[] = {
      {"made", Home(QStringLiteral("Έργα")), Home(QStringLiteral("Έργα")), QString()},
      {"not made yet", Home(QStringLiteral("Έργα/Nordaxel/Tavrimeko32")), Home(QStringLiteral("Έργα")),
       QStringLiteral("Nordaxel/Tavrimeko32")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Form->edtPath->setText(c.Proposed);
    QString shown, typed;
    testsupport::WhenModalShows<QFileDialog>([&](QFileDialog* d) {
      shown = d->directory().absolutePath();
      if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) typed = name->text();
      // Return in the name field accepts the dialog; if it is still open afterwards, it is
      // rejected so the loop can go on.
      QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
      if (d->isVisible()) d->reject();
    });
    Form->btnspdSelectDir->click();
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(typed, c.Typed);
    EXPECT_EQ(Form->edtPath->text(), c.Proposed) << "OK on the proposed folder keeps it";
  }
}

}  // namespace
