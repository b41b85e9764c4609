// Installation from end to end: the packaging tool builds the setup folder
// from program files and a new data folder, and the wizard installs from it
// into a home of its own, and the main program starts on the installed
// data; then an update with new library drawings and a reinstall over the
// data the office has meanwhile.

#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include "base/data/datafiles.h"
#include "platform/core/settingsstore.h"
#include "platform/core/systemerrors.h"
#include "platform/db/database.h"
#include "platform/db/fields.h"
#include "platform/db/table.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "setup/frmsetup.h"
#include "setup/setupdialogs.h"
#include "setup/tools/packagewriter.h"
#include "shell/data/initialdata.h"
#include "shell/frmwebupdate.h"
#include "shell/shellstart.h"
#include "tests/common/uitestsupport.h"
#include "tests/setup/setuptest.h"
#include "tests/shell/ui/programdriver.h"

using namespace setuptest;

// The installed main program on the offscreen platform, in the home the
// parent test made (its settings name the data folder); args: the
// installed program's folder, "first" | "again".
TV_TEST_CHILD(installed_program) {
  using namespace programdriver;
  SetProgramDataFolder(args.value(0));
  SayEveryError();
  if (args.value(1) == u"first") CreateFirstSupervisorWhenAsked();
  LogInWhenAsked();
  WhenMainWindowShows(OpenEveryTaskAndClose);
  return RunMainProgram({QStringLiteral("Tavrimeko32")});
}

// The setup program as it runs, in the home the parent test made; args: what
// the user does ("install" | "Εξοδος" | "close box"), then the setup's own
// arguments.
TV_TEST_CHILD(setup_program) {
  const QString act = args.value(0);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [act, poll] {
    auto* form = qobject_cast<TFrmSetup*>(Application->MainForm());
    if (!form || !form->isVisible() || QApplication::activeModalWidget()) {
      QTimer::singleShot(10, *poll);
      return;
    }
    if (act == u"install") {
      while (form->CurrentPage < 3) form->btnbitNextClick();
      testsupport::WhenModalShows<TMessageForm>([](TMessageForm* box) { box->Buttons().first()->click(); });
      form->btnbitNextClick();
    } else if (act == u"Εξοδος") {
      testsupport::WhenModalShows<TFrmCancelSetup>([](TFrmCancelSetup* dlg) {
        QTest::mouseClick(dlg->btnbitCancel, Qt::LeftButton);
      });
      QTest::mouseClick(form->btnbitCancel, Qt::LeftButton);
    } else {
      form->close();
    }
  };
  QTimer::singleShot(0, *poll);
  return RunSetupProgram(args.mid(1));
}

namespace {

class InstallTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    Build = Home("build");
    QDir().mkpath(Build);
    WriteFile(QDir(Build).filePath("Tavrimeko32"), "#!/bin/sh\necho version 1\n");
    WriteFile(QDir(Build).filePath("Tavrimeko32.html"), "<html>help</html>");
    WriteFile(QDir(Build).filePath("Tavrimeko32.pdf"), "%PDF-1.4 manual");
    CreateDataFolder(Home("newdata"));
    MainFiles = {QDir(Build).filePath("Tavrimeko32"), QDir(Build).filePath("Tavrimeko32.html"),
                 QDir(Build).filePath("Tavrimeko32.pdf")};
    BuildSetupFolder(Dist(), testsupport::ProgramPath(), MainFiles, Home("newdata"));
  }
  QString Dist() const { return Home("dist"); }
  QString Program(const QString& name = {}) const { return Home(".local/share/Nordaxel/Tavrimeko32/" + name); }
  QString Data(const QString& name = {}) const { return Home(".local/share/Nordaxel/DB/" + name); }

  // Runs the wizard with these parameters through its pages with Next;
  // `onPage2` runs before leaving page 2. Returns the closing message.
  QString RunWizard(const QStringList& args, const std::function<void(TFrmSetup*)>& onPage2 = {}) {
    TFrmSetup* form = CreateForm<TFrmSetup>(nullptr, args);
    form->show();
    QString message;
    form->btnbitNextClick();
    if (form->CurrentPage == 1) form->btnbitNextClick();
    EXPECT_EQ(form->CurrentPage, 2);
    if (onPage2) onPage2(form);
    form->btnbitNextClick();
    EXPECT_EQ(form->CurrentPage, 3);
    testsupport::WhenModalShows<TMessageForm>([&message](TMessageForm* box) {
      message = box->Message();
      SaveShot(box, "setup-closing");
      box->Buttons().first()->click();
    });
    form->btnbitNextClick();
    EXPECT_FALSE(form->isVisible());
    form->Free();
    return message;
  }
  // The wizard over the data installed before: the warning comes on leaving
  // page 2 and again right before the files are written, and the user goes
  // on both times. Returns the closing message.
  QString ReinstallOverData() {
    int warnings = 0;
    std::function<void(TFrmCheckDb*)> goOn = [&](TFrmCheckDb* dlg) {
      if (++warnings < 2) testsupport::WhenModalShows<TFrmCheckDb>(goOn);
      dlg->btnbitContinue->click();
    };
    const QString message =
        RunWizard({Dist()}, [&](TFrmSetup*) { testsupport::WhenModalShows<TFrmCheckDb>(goOn); });
    EXPECT_EQ(warnings, 2);
    return message;
  }
  // A table of the data folder reached through the alias the main program uses.
  std::unique_ptr<TTable> AliasTable(TDatabase& db, const QString& name) {
    if (!db.Connected()) db.SetAliasName("VelunorDB");
    auto t = std::make_unique<TTable>();
    t->SetDatabase(&db);
    t->SetTableName(name);
    t->Open();
    return t;
  }

  // The office's own drawing number 12.
  void AddOwnDrawing() {
    TDatabase db;
    auto drawings = AliasTable(db, "FDrawing");
    drawings->Append();
    drawings->FieldByName("ID")->SetAsInteger(12);
    drawings->FieldByName("Description")->SetAsString("Δικό μας");
    drawings->Post();
  }

  QString Build;
  QStringList MainFiles;
};

TEST_F(InstallTest, AFreshInstallationOpensThroughTheAlias) {
  const QString message = RunWizard({Dist()});
  EXPECT_EQ(message, "Η εγκατάσταση της εφαρμογής τελείωσε επιτυχώς.\r\n(Εγινε ενημέρωση και των παραμέτρων της "
                     "βάσης δεδομένων).");
  EXPECT_EQ(QDir(Program()).entryList(QDir::Files, QDir::Name),
            QStringList({"Tavrimeko32", "Tavrimeko32.html", "Tavrimeko32.pdf", "setup"}));
  EXPECT_EQ(ReadAll(Program("setup")), ReadAll(testsupport::ProgramPath()));
  EXPECT_TRUE(QFileInfo(Program("setup")).isExecutable());
  EXPECT_TRUE(QFileInfo(Program("Tavrimeko32")).isExecutable());
  EXPECT_EQ(ReadAll(Program("Tavrimeko32.pdf")), QByteArray("%PDF-1.4 manual"));
  EXPECT_EQ(QFileInfo(Program("Tavrimeko32.pdf")).lastModified().toSecsSinceEpoch() / 2,
            QFileInfo(QDir(Build).filePath("Tavrimeko32.pdf")).lastModified().toSecsSinceEpoch() / 2);
  EXPECT_EQ(QDir(Data()).entryList({"*.DB"}, QDir::Files).size(), 13);
  EXPECT_TRUE(QFileInfo(Data("NET")).isDir());
  EXPECT_TRUE(QFileInfo::exists(QDir(Applications()).filePath("Nordaxel/Tavrimeko32/Tavrimeko32.desktop")));
  EXPECT_TRUE(QFileInfo::exists(QDir(Desktop()).filePath("Tavrimeko32.desktop")));
  // The alias the main program opens.
  TSession session;
  EXPECT_EQ(session.GetAliasPath("VelunorDB"), QDir::cleanPath(Data()));
  TDatabase db;
  auto drawings = AliasTable(db, "FDrawing");
  EXPECT_EQ(db.Directory(), QDir::cleanPath(Data()));
  EXPECT_EQ(drawings->FieldByName("Description")->Size(), 20);
}

TEST_F(InstallTest, TheSetupProgramEndsWhenItsWizardCloses) {
  for (const QString act : {"Εξοδος", "close box", "install"}) {
    SCOPED_TRACE(act.toStdString());
    QProcess p;
    p.start(testsupport::ProgramPath(), testsupport::ChildArguments(QStringLiteral("setup_program"), {act, Dist()}));
    EXPECT_TRUE(p.waitForFinished(60000)) << "the setup program did not end";
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished();
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QFileInfo::exists(Program("Tavrimeko32")), act == u"install");
  }
}

TEST_F(InstallTest, TheWebUpdatesOfferStartsTheInstalledSetupOnTheNewPackages) {
  // Delivered with the real setup program, which lands beside the main program.
  BuildSetupFolder(Dist(), QStringLiteral(TV_SETUP_PROGRAM), MainFiles, Home("newdata"));
  RunWizard({Dist()});
  ASSERT_TRUE(QFileInfo(Program("setup")).isExecutable());
  // The packages of a new version, as the web update leaves them in {TEMP}/SETUP.
  const QString packages = Home(".local/share/Nordaxel/TEMP/SETUP");
  BuildSetupFolder(packages, QStringLiteral(TV_SETUP_PROGRAM), MainFiles, Home("newdata"));
  QString question;
  testsupport::AnswerNextMessage(mrYes, &question);
  qint64 pid = 0;
  ASSERT_TRUE(OfferSetup(packages, Program(), &pid));
  EXPECT_TRUE(question.startsWith("Η ενημέρωση έφερε νέα έκδοση της εφαρμογής.")) << question.toStdString();
  ASSERT_GT(pid, 0);
  // The installed setup program runs, on the packages, in its update mode.
  const QString proc = QStringLiteral("/proc/%1").arg(pid);
  EXPECT_EQ(QFileInfo(proc + "/exe").symLinkTarget(), QFileInfo(Program("setup")).canonicalFilePath());
  QTest::qWait(1500);
  ASSERT_TRUE(QFileInfo::exists(proc)) << "the setup program did not stay up";
  EXPECT_EQ(ReadAll(proc + "/cmdline").split('\0').mid(1, 2),
            QList<QByteArray>({(packages + "/").toUtf8(), QByteArray("M=2")}));
  // The test started it: it ends it.
  ::kill(pid_t(pid), SIGTERM);
  for (int i = 0; i < 100 && QFileInfo(proc + "/exe").symLinkTarget() == QFileInfo(Program("setup")).canonicalFilePath();
       ++i)
    QTest::qWait(50);
}

TEST_F(InstallTest, TheMainProgramStartsOnTheInstalledData) {
  // The data package the program is delivered with: a new folder with the
  // initial data.
  CreateNewDataFolder(Home("initialdata"));
  BuildSetupFolder(Dist(), testsupport::ProgramPath(), MainFiles, Home("initialdata"));
  RunWizard({Dist()});
  auto run = [this](const QString& phase) {
    QProcess p;
    p.start(testsupport::ProgramPath(),
            testsupport::ChildArguments(QStringLiteral("installed_program"), {Program(), phase}));
    EXPECT_TRUE(p.waitForFinished(120000)) << "the program did not end";
    if (p.state() != QProcess::NotRunning) p.kill();
    EXPECT_EQ(p.exitCode(), 0);
    return programdriver::StepsOf(p.readAllStandardOutput());
  };
  const QStringList first = run(QStringLiteral("first"));
  EXPECT_TRUE(first.filter(QStringLiteral("error")).isEmpty()) << first.join(u'\n').toStdString();
  ASSERT_GE(first.size(), 3) << first.join(u'\n').toStdString();
  EXPECT_EQ(first.mid(0, 3), QStringList({"first user", "login", "main window"}));
  for (const char* step : {"window FrmErga", "modal FrmTypes", "closing"})
    EXPECT_TRUE(first.contains(QLatin1String(step))) << step;
  // The supervisor is in the installed folder, which keeps its delivered
  // library; a second start logs in at once.
  TFolderDb installed(Data());
  EXPECT_EQ(installed.Table("FUSERS")->RecordCount(), 1);
  EXPECT_GT(installed.Table("FDrawing")->RecordCount(), 0);
  const QStringList again = run(QStringLiteral("again"));
  EXPECT_TRUE(again.filter(QStringLiteral("error")).isEmpty()) << again.join(u'\n').toStdString();
  ASSERT_GE(again.size(), 2) << again.join(u'\n').toStdString();
  EXPECT_EQ(again.mid(0, 2), QStringList({"login", "main window"}));
}

TEST_F(InstallTest, AnUpdateKeepsTheOfficesDataAndMergesNewDrawings) {
  RunWizard({Dist()});
  // The office works: a drawing of its own and the counters.
  AddOwnDrawing();
  {
    TDatabase db;
    auto counters = AliasTable(db, "FAUTOINC");
    for (const auto& [name, value] : {std::pair{"FDrawing", 12}, std::pair{"FDRQUSU", 70}}) {
      counters->Append();
      counters->FieldByName("TABLENAME")->SetAsString(name);
      counters->FieldByName("AUTOINC")->SetAsInteger(value);
      counters->Post();
    }
  }
  const QByteArray users = ReadAll(Data("FUSERS.DB"));
  // Version 2 of the program, and a library drawing in NEWDRAWS beside the
  // current folder.
  WriteFile(QDir(Build).filePath("Tavrimeko32"), "#!/bin/sh\necho version 2\n");
  BuildSetupFolder(Dist(), testsupport::ProgramPath(), MainFiles, Home("newdata"));
  const QString saved = QDir::currentPath();
  QDir::setCurrent(Home());
  AddDrawings(Home("NEWDRAWS"), "_FDrawing.DB", {{1, "Γάντζος", "<hook/>"}});
  const QString message = RunWizard({Dist(), "/upd=2"});
  QDir::setCurrent(saved);

  EXPECT_EQ(message, "Η ΕΝΗΜΕΡΩΣΗ της εφαρμογής τελείωσε επιτυχώς");
  EXPECT_EQ(ReadAll(Program("Tavrimeko32")), QByteArray("#!/bin/sh\necho version 2\n"));
  EXPECT_EQ(ReadAll(Data("FUSERS.DB")), users);
  TDatabase db;
  auto drawings = AliasTable(db, "FDrawing");
  ASSERT_TRUE(drawings->FindKey({12}));
  EXPECT_EQ(drawings->FieldByName("Description")->AsString(), "Δικό μας");
  ASSERT_TRUE(drawings->FindKey({13}));
  EXPECT_EQ(drawings->FieldByName("Description")->AsString(), "Γάντζος");
  auto counters = AliasTable(db, "FAUTOINC");
  ASSERT_TRUE(counters->FindKey({"FDrawing"}));
  EXPECT_EQ(counters->FieldByName("AUTOINC")->AsInteger(), 13);
  ASSERT_TRUE(counters->FindKey({"FDRQUSU"}));
  EXPECT_EQ(counters->FieldByName("AUTOINC")->AsInteger(), 70);
}

TEST_F(InstallTest, AReinstallOverDataWarnsAndBacksItUpFirst) {
  RunWizard({Dist()});
  AddOwnDrawing();
  // A FIFO left in the data folder: passed over with a line in the log.
  ASSERT_EQ(::mkfifo(QFile::encodeName(Data("pipe")).constData(), 0644), 0);
  const QString message = ReinstallOverData();
  const QStringList backups =
      QDir(Home(".local/share/Nordaxel")).entryList({"DB.backup-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_EQ(backups.size(), 1);
  EXPECT_TRUE(message.endsWith("Τα προηγούμενα δεδομένα φυλάχθηκαν στον κατάλογο " +
                               Home(".local/share/Nordaxel/" + backups.first())));
  EXPECT_TRUE(QString::fromUtf8(ReadAll(Program("SETUP.LOG")))
                  .contains(QStringLiteral("Δεν αντιγράφηκε στο αντίγραφο ασφαλείας το %1: είναι αρχείο επικοινωνίας (FIFO).")
                                .arg(Data("pipe"))));
  TFolderDb backup(Home(".local/share/Nordaxel/" + backups.first()));
  EXPECT_TRUE(backup.Table("FDrawing")->FindKey({12}));
  // The installation replaced the drawings with the delivered ones.
  TDatabase db;
  EXPECT_FALSE(AliasTable(db, "FDrawing")->FindKey({12}));
}

// A tree in the data folder deeper than the backup goes: the backup is
// made without it, the setup's log names what was left out, and the closing
// message says the backup is not complete and where to look.
TEST_F(InstallTest, ABackupThatIsNotWholeIsSaidSo) {
  RunWizard({Dist()});
  const QString deep = Data("deep") + QStringLiteral("/d").repeated(70);
  ASSERT_TRUE(QDir().mkpath(deep));
  WriteFile(deep + "/kept.txt", "too deep");
  const QString message = ReinstallOverData();
  const QStringList backups =
      QDir(Home(".local/share/Nordaxel")).entryList({"DB.backup-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_EQ(backups.size(), 1);
  const QString backup = Home(".local/share/Nordaxel/" + backups.first());
  EXPECT_TRUE(message.endsWith("Τα προηγούμενα δεδομένα φυλάχθηκαν στον κατάλογο " + backup +
                               "\r\nΤο αντίγραφο δεν είναι πλήρες: όσα δεν αντιγράφηκαν αναφέρονται στο αρχείο " +
                               Program("SETUP.LOG") + "."))
      << message.toStdString();
  EXPECT_TRUE(QString::fromUtf8(ReadAll(Program("SETUP.LOG")))
                  .contains(QStringLiteral("Δεν αντιγράφηκε στο αντίγραφο ασφαλείας το %1: είναι φάκελος πάνω από 64 "
                                           "επίπεδα βαθιά μέσα στο φάκελο των δεδομένων.")
                                .arg(Data("deep") + QStringLiteral("/d").repeated(64))));
  EXPECT_EQ(QDir(backup).entryList({"FDrawing.DB"}, QDir::Files).size(), 1);
  EXPECT_TRUE(QFileInfo::exists(backup + "/deep" + QStringLiteral("/d").repeated(63)));
  EXPECT_FALSE(QFileInfo::exists(backup + "/deep" + QStringLiteral("/d").repeated(64)));
}

// A backup that fails, here for want of room on the data folder's disk:
// the setup stops before anything of the data folder changes, and its
// error box says why, that the half copy was removed and what to do;
// SETUP.LOG keeps the same, and no half copy is left beside the data.
TEST_F(InstallTest, ABackupThatFailsStopsTheSetupAndLeavesNoHalfCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "a disk of its own for the data folder needs root";
  const QString office = Home("office"), data = office + "/DB";
  ASSERT_TRUE(QDir().mkpath(office));
  if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=16m", "tmpfs", office}) != 0)
    GTEST_SKIP() << "no disk of its own can be mounted here";
  const std::shared_ptr<void> unmount(nullptr, [office](void*) { QProcess::execute("umount", {office}); });
  RunWizard({Dist()}, [&](TFrmSetup* form) { form->edtDbPath->setText(data); });
  AddOwnDrawing();
  // The disk keeps room for half the data folder more.
  qint64 size = 0;
  for (QDirIterator it(data, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
    size += QFileInfo(it.next()).size();
  struct statvfs disk{};
  ASSERT_EQ(::statvfs(QFile::encodeName(office).constData(), &disk), 0);
  const qint64 room = qint64(disk.f_bavail) * qint64(disk.f_frsize);
  ASSERT_GT(room, size);
  WriteFile(office + "/filler", QByteArray(room - size / 2, 'x'));

  TFrmSetup* form = CreateForm<TFrmSetup>(nullptr, QStringList{Dist()});
  form->show();
  int warnings = 0;
  std::function<void(TFrmCheckDb*)> goOn = [&](TFrmCheckDb* dlg) {
    if (++warnings < 2) testsupport::WhenModalShows<TFrmCheckDb>(goOn);
    dlg->btnbitContinue->click();
  };
  testsupport::WhenModalShows<TFrmCheckDb>(goOn);
  while (form->CurrentPage < 3) form->btnbitNextClick();
  QString error;
  testsupport::WhenModalShows<TMessageForm>([&error](TMessageForm* box) {
    error = box->Message();
    SaveShot(box, "setup-backup-failed");
    box->Buttons().first()->click();
  });
  // The program's own display of errors.
  const auto failOnError = Application->OnException;
  Application->OnException = nullptr;
  QTest::mouseClick(form->btnbitNext, Qt::LeftButton);
  Application->OnException = failOnError;
  EXPECT_EQ(warnings, 2);
  EXPECT_EQ(form->CurrentPage, 3);
  EXPECT_TRUE(form->isVisible() && form->isEnabled());
  form->Free();

  const QString backup = error.section(QStringLiteral("Το ελλιπές αντίγραφο "), 1).section(u' ', 0, 0);
  EXPECT_TRUE(backup.startsWith(data + ".backup-")) << error.toStdString();
  EXPECT_TRUE(error.startsWith("Σφάλμα αντιγραφής του αρχείου " + backup + "/")) << error.toStdString();
  EXPECT_TRUE(error.endsWith("(" + SystemErrorText(ENOSPC) + "). Το ελλιπές αντίγραφο " + backup +
                             " διαγράφηκε.\r\nΗ εγκατάσταση σταμάτησε πριν αλλάξει ο φάκελος των δεδομένων " + data +
                             ". Διορθώστε την αιτία και ξεκινήστε ξανά την εγκατάσταση."))
      << error.toStdString();
  EXPECT_EQ(QDir(office).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"DB", "filler"}));
  EXPECT_TRUE(QString::fromUtf8(ReadAll(Program("SETUP.LOG")))
                  .contains("Το αντίγραφο ασφαλείας δεν έγινε: " + QString(error).replace("\r\n", " ")));
  TFolderDb kept(data);
  EXPECT_TRUE(kept.Table("FDrawing")->FindKey({12})) << "the data folder is as it was";
}

}  // namespace
