// From the setup folder to the next version: the setup program installs the
// main program and its data from a built setup folder, Next through its
// wizard, and ends when the wizard closes; the installed main program then
// runs its web update from the main window's task, and the new version it
// downloaded is offered and started with the setup program installed beside
// it.

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>

#include "base/data/ddb.h"
#include "base/data/utables.h"
#include "base/kernel/messages.h"
#include "platform/core/settingsstore.h"
#include "platform/vcl/application.h"
#include "setup/frmsetup.h"
#include "setup/tools/packagewriter.h"
#include "shell/data/initialdata.h"
#include "shell/frmmain.h"
#include "shell/frmwebupdate.h"
#include "tests/common/testsupport.h"
#include "tests/common/uitestsupport.h"
#include "tests/platform/update/updateserver.h"
#include "tests/road/hands.h"
#include "tests/road/roadtest.h"

namespace {

const QString kNewVersion = QStringLiteral("Νέα έκδοση: 1.38 / 10-01-25");

// The setup program as its user runs it: Next on every page, then the
// closing message answered; args: the setup's own arguments.
TV_TEST_CHILD(road_setup) {
  Application->OnException = testsupport::FailOnException;
  QStringList closing;
  bool walked = false;
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [&, poll] {
    auto* form = qobject_cast<TFrmSetup*>(Application->MainForm());
    if (!form || !form->isVisible() || QApplication::activeModalWidget()) {
      QTimer::singleShot(10, *poll);
      return;
    }
    walked = true;
    EXPECT_EQ(form->CurrentPage, 0);
    // An installation skips the components' page.
    for (int clicks = 0; form->CurrentPage < 3 && clicks < 3; ++clicks) {
      const int page = form->CurrentPage;
      hands::Click(form->btnbitNext);
      EXPECT_TRUE(road::WaitUntil([&] { return form->CurrentPage > page; })) << "Next on page " << page;
    }
    EXPECT_EQ(form->CurrentPage, 3);
    EXPECT_EQ(form->btnbitNext->text(), QStringLiteral("Εγκατάσταση"));
    hands::Answers done({mrOk}, &closing);
    hands::Click(form->btnbitNext);
    EXPECT_TRUE(road::WaitUntil([form] { return !form->isVisible(); }));
  };
  QTimer::singleShot(0, *poll);
  const int code = RunSetupProgram(args);
  EXPECT_TRUE(walked) << "the wizard never showed";
  EXPECT_EQ(closing, QStringList{QStringLiteral("Η εγκατάσταση της εφαρμογής τελείωσε επιτυχώς.\r\n(Εγινε ενημέρωση και "
                                                "των παραμέτρων της βάσης δεδομένων).")});
  return ::testing::Test::HasFailure() ? 1 : code;
}

// The process of a program file that runs now (0 when none).
qint64 RunningProgram(const QString& Program) {
  const QString wanted = QFileInfo(Program).canonicalFilePath();
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 id = pid.toLongLong(&number);
    if (number && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == wanted) return id;
  }
  return 0;
}

// The installed main program (started from its folder): its web update
// brings the new version's packages and starts the installed setup on
// them; args: the settings folder, the program's folder, "" (the alias the
// setup wrote), the folder of the new version's packages.
TV_TEST_CHILD(road_web_update) {
  const QString published = args.value(3);
  return road::Walk(args, [&](TFrmMain* main) {
    // The maker's server, its key and the certificate the machine trusts.
    testsupport::TUpdateServer server;
    QList<testsupport::TListEntry> entries;
    for (const QString& f : {QStringLiteral("DB1.INF"), QStringLiteral("DB1.pak"), QStringLiteral("Main1.INF"),
                             QStringLiteral("Main1.pak")}) {
      const bool last = f == u"Main1.pak";
      entries.append({last ? kNewVersion : QStringLiteral("Αρχείο εγκατάστασης %1").arg(f), QStringLiteral("setup/") + f,
                      QStringLiteral("{TEMP}/SETUP"), testsupport::FileBytes(QDir(published).filePath(f)),
                      last ? QStringLiteral("install=setup") : QString()});
    }
    server.Serve(QStringLiteral("/updates/tavrimeko.inf"),
                 testsupport::MakeUpdateList(entries, testsupport::TestUpdateKey().PrivateKeyPem));
    for (const testsupport::TListEntry& e : entries) server.Serve(QStringLiteral("/updates/") + e.Url, e.Data);
    Settings(TSettingsScope::Machine).WriteString(QStringLiteral("WebUpdate"), QStringLiteral("Host"), server.BaseUrl());
    Settings(TSettingsScope::Machine)
        .WriteString(QStringLiteral("WebUpdate"), QStringLiteral("PublicKey"),
                     QString::fromLatin1(testsupport::TestUpdateKey().PublicKey.toBase64()));
    QSslConfiguration::setDefaultConfiguration(testsupport::TrustingTestCertificate());

    QStringList offer;
    hands::Answers yes({mrYes}, &offer);
    hands::WithModal<TFrmWebUpdate>([&] { hands::OpenTask(main, 10); }, [&](TFrmWebUpdate* w) {
      while (w->PageIndex() < 2 && w->btnNext->isEnabled()) hands::Click(w->btnNext);
      ASSERT_EQ(w->PageIndex(), 2);
      // What the wizard says, should the list not come.
      auto status = [w] {
        QStringList lines;
        for (int i = 0; i < w->lstStatusWebUpdate->count(); ++i) lines << w->lstStatusWebUpdate->item(i)->text();
        return lines.join(u'\n').toStdString();
      };
      ASSERT_TRUE(road::WaitUntil([w] { return w->chklstComponents->count() == 4; }, 60000))
          << status();
      QStringList checked;
      for (int i = 0; i < w->chklstComponents->count(); ++i)
        if (w->chklstComponents->item(i)->checkState() == Qt::Checked) checked << w->chklstComponents->item(i)->text();
      EXPECT_TRUE(checked.contains(kNewVersion)) << "the new version is not chosen";
      testsupport::SavePicture(w, QStringLiteral("road-webupdate-entries"));
      hands::Click(w->btnNext);
      EXPECT_EQ(w->PageIndex(), 3);
      ASSERT_TRUE(road::WaitUntil([w] { return !w->WebUpdate1->Busy(); }, 120000));
      EXPECT_EQ(w->lstStatusWebUpdate->item(w->lstStatusWebUpdate->count() - 1)->text(),
                QStringLiteral("Η ενημέρωση ολοκληρώθηκε."));
      w->aclUpdate->UpdateActions();
      EXPECT_EQ(w->btnCancel->text(), QStringLiteral("Τέλος"));
      hands::Click(w->btnCancel);
    });
    ASSERT_EQ(offer.size(), 1);
    EXPECT_TRUE(offer[0].startsWith(QStringLiteral("Η ενημέρωση έφερε νέα έκδοση της εφαρμογής."))) << offer[0].toStdString();

    // The setup installed beside the program runs on the downloaded packages.
    const QString setup = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("setup"));
    qint64 pid = 0;
    EXPECT_TRUE(road::WaitUntil([&] { return (pid = RunningProgram(setup)) != 0; }));
    if (pid == 0) return;
    const QString packages = QDir::cleanPath(DmDbMain->dbMain->GetAliasPath() + QStringLiteral("/../TEMP/SETUP"));
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    EXPECT_TRUE(cmdline.open(QIODevice::ReadOnly));
    EXPECT_EQ(cmdline.readAll().split('\0').mid(1, 2), (QList<QByteArray>{(packages + u'/').toUtf8(), "M=2"}));
    EXPECT_EQ(testsupport::FileBytes(packages + QStringLiteral("/Main1.pak")),
              testsupport::FileBytes(QDir(published).filePath(QStringLiteral("Main1.pak"))));
    // The road started it through the program; it ends it.
    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(road::WaitUntil([&] { return RunningProgram(setup) != pid; }));
  });
}

class SetupAndUpdate : public ::testing::Test {
 protected:
  QString Home(const QString& Relative = {}) const {
    return Relative.isEmpty() ? Temp.path() : QDir(Temp.path()).filePath(Relative);
  }
  QString Program(const QString& Name = {}) const { return Home(".local/share/Nordaxel/Tavrimeko32/" + Name); }
  QString Data() const { return Home(".local/share/Nordaxel/DB"); }
  QString Config() const { return Home(".config/Tavrimeko32"); }
  // Runs a program in the test's home; fails with its output when it fails.
  void RunInHome(const QString& Program, const QStringList& Args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), Home());
    env.insert(QStringLiteral("XDG_DATA_HOME"), Home(".local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home(".config"));
    env.insert(QStringLiteral("TAVRIMEKO_CONFIG_HOME"), Config());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Program, Args);
    const bool ended = p.waitForFinished(240000);
    if (!ended) p.kill(), p.waitForFinished();
    const std::string output = QString::fromUtf8(p.readAll()).toStdString();
    EXPECT_TRUE(ended) << "did not end\n" << output;
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(p.exitCode(), 0) << output;
  }
  // A setup folder of a main program file and a new data folder.
  void BuildSetup(const QString& Folder, const QString& MainProgram) {
    const QString data = Home("newdata");
    if (!QFileInfo::exists(data)) CreateNewDataFolder(data);
    BuildSetupFolder(Home(Folder), QStringLiteral(TV_SETUP_PROGRAM), {MainProgram}, data);
  }
  QTemporaryDir Temp;
};

TEST_F(SetupAndUpdate, TheSetupInstallsAndTheWebUpdatesNewVersionStartsTheInstalledSetup) {
  // This test program is the main program the setup folder delivers.
  QDir().mkpath(Home("build"));
  const QString built = Home("build/Tavrimeko32");
  ASSERT_TRUE(QFile::copy(testsupport::ProgramPath(), built));
  BuildSetup(QStringLiteral("dist"), built);
  RunInHome(testsupport::ProgramPath(), testsupport::ChildArguments(QStringLiteral("road_setup"), {Home("dist")}));
  ASSERT_TRUE(QFileInfo(Program("Tavrimeko32")).isExecutable());
  ASSERT_TRUE(QFileInfo(Program("setup")).isExecutable());
  EXPECT_EQ(QDir(Data()).entryList({"*.DB"}, QDir::Files).size(), 13);

  // The next version's packages, as the maker's server offers them.
  QDir().mkpath(Home("build2"));
  QFile next(Home("build2/Tavrimeko32"));
  ASSERT_TRUE(next.open(QIODevice::WriteOnly));
  next.write("#!/bin/sh\necho version 1.38\n");
  next.close();
  BuildSetup(QStringLiteral("version2"), next.fileName());
  RunInHome(Program("Tavrimeko32"), testsupport::ChildArguments(QStringLiteral("road_web_update"),
                                                                 {Config(), Program(), QString(), Home("version2")}));
}

}  // namespace
