#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include "platform/core/inifiles.h"
#include "platform/core/safefiles.h"
#include "platform/core/settingsstore.h"
#include "platform/update/webupdate.h"
#include "tests/common/hostilefolders.h"
#include "tests/common/testsupport.h"
#include "tests/platform/update/updateserver.h"

#include <signal.h>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

const QString kListPath = QStringLiteral("/updates/tavrimeko.inf");

// Every file below a folder with its content, the log left out.
QMap<QString, QByteArray> Snapshot(const QString& folder) {
  QMap<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = QDir(folder).relativeFilePath(path);
    if (rel == u"WUPDATE.LOG") continue;
    files[rel] = QFileInfo(path).isDir() ? QByteArray("<dir>") : FileBytes(path);
  }
  return files;
}

// An engine on the test server with the folder base B and the data folder
// B/DB (made), its record beside them in B.
void ConfigureEngine(TWebUpdate& Engine, const TUpdateServer& Server, const QString& B) {
  const QString D = B + QStringLiteral("/DB");
  QDir().mkpath(D);
  Engine.SetTrustedRoots({D, B});
  Engine.SetRecordFolder(B);
  Engine.SetUpdateUrl(Server.BaseUrl() + kListPath);
  Engine.SetPublicKey(TestUpdateKey().PublicKey);
  Engine.SetSslConfiguration(TrustingTestCertificate());
  Engine.SetLogFileName(B + QStringLiteral("/WUPDATE.LOG"));
  Engine.SetTransferTimeout(20000);
  Engine.OnConvertPrefix = [B, D](QString& path) {
    if (path.compare(u"{DB}", Qt::CaseInsensitive) == 0) path = D;
    else if (path.compare(u"{DBTEMP}", Qt::CaseInsensitive) == 0) path = D + QStringLiteral("/TEMP");
    else if (path.compare(u"{TEMP}", Qt::CaseInsensitive) == 0) path = B + QStringLiteral("/TEMP");
  };
}

class WebUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The machine settings (the newest list accepted) of the test's own.
    FSavedConfig = qgetenv("TAVRIMEKO_CONFIG_HOME");
    qputenv("TAVRIMEKO_CONFIG_HOME", Config.path().toUtf8());
    ResetSettingsStore();
    SetProgramDataFolder(Installation.path());
    B = Temp.path();
    D = B + QStringLiteral("/DB");
    ConfigureEngine(Engine, Server, B);
    Engine.OnStatus = [this](const QString& line) { StatusLines.append(line); };
    Engine.OnGetFileList = [this](QStringList& list) {
      Offered = list;
      if (Choose) Choose(list);
      if (AutoContinue) Engine.ContinueUpdate();
    };
    Engine.OnFileProgress = [this](const QString&, qint64 size, qint64 position) {
      LastProgress = {size, position};
      if (CancelOnProgress && position > 0) CancelRequest = true;
    };
    Engine.OnProgressCancel = [this](bool& cancel) { cancel = CancelRequest; };
    Engine.OnSuccess = [this] { Ended = Succeeded = true; };
    Engine.OnFailure = [this](const QString& reason) {
      Ended = true;
      Failure = reason;
    };
  }

  // Serves the list and, under /updates/, the files of its relative entries.
  void Publish(const QList<TListEntry>& entries, const QByteArray& key = TestUpdateKey().PrivateKeyPem) {
    Server.Serve(kListPath, MakeUpdateList(entries, key));
    for (const TListEntry& e : entries)
      if (!e.Url.contains(u':')) Server.Serve(QStringLiteral("/updates/") + e.Url, e.Data);
  }

  bool RunUpdate() {
    Ended = Succeeded = false;
    Engine.DoUpdate();
    WaitUntil([this] { return Ended; });
    EXPECT_TRUE(Ended) << "the update did not end";
    return Succeeded;
  }

  int FileRequests() const { return int(Server.Requests().size()) - Server.RequestCount(kListPath); }

  // An update of Folder/F_A.db ("old A" before it; Folder is {DB}/OLD) and
  // {TEMP}/SUB/F_B.db that fails at step 5, where the first file is in place
  // and the second is about to take its name, which a folder now holds;
  // then the first one's folder is moved to Moved and a link to it left in
  // its place, so that the undo cannot put the first file back.
  void FailAnUndo(const QString& Folder, const QString& Moved) {
    WriteTestFile(Folder + QStringLiteral("/F_A.db"), "old A");
    Publish({{QStringLiteral("Πρώτο"), QStringLiteral("files/F_A.db"), QStringLiteral("{DB}/OLD"), "new A"},
             {QStringLiteral("Δεύτερο"), QStringLiteral("files/F_B.db"), QStringLiteral("{TEMP}/SUB"), "new B"}});
    Engine.OnInstallStep = [&](int step) {
      if (step != 5) return;
      QDir().mkpath(B + QStringLiteral("/TEMP/SUB/F_B.db/inside"));
      ASSERT_TRUE(QDir().rename(Folder, Moved));
      ASSERT_TRUE(QFile::link(Moved, Folder));
    };
    EXPECT_FALSE(RunUpdate());
    Engine.OnInstallStep = nullptr;
  }

  void TearDown() override {
    if (FSavedConfig.isEmpty())
      qunsetenv("TAVRIMEKO_CONFIG_HOME");
    else
      qputenv("TAVRIMEKO_CONFIG_HOME", FSavedConfig);
    ResetSettingsStore();
    SetProgramDataFolder(QString());
  }

  QTemporaryDir Config;
  QTemporaryDir Installation;  // the folder beside the program
  QByteArray FSavedConfig;
  QTemporaryDir Temp;
  QString B, D;
  TUpdateServer Server;
  TWebUpdate Engine;
  QStringList StatusLines;
  QStringList Offered;
  std::function<void(QStringList&)> Choose;
  bool AutoContinue = true;
  bool CancelOnProgress = false;
  bool CancelRequest = false;
  std::pair<qint64, qint64> LastProgress;
  bool Ended = false;
  bool Succeeded = false;
  QString Failure;
};

TEST_F(WebUpdateTest, OffersTheSignedListsEntriesWithTheirFolders) {
  AutoContinue = false;
  Publish({{QStringLiteral("Αναθεώρηση τιμών (10/01/2025)"), QStringLiteral("files/F_T.db"),
            QStringLiteral("{TEMP}/TIMES"), "t"},
           {QStringLiteral("Βιβλιοθήκη σχεδίων"), Server.BaseUrl() + QStringLiteral("/other/Draw.DB"),
            QStringLiteral("{db}"), "d", QStringLiteral("install=setup")}});
  Engine.DoUpdate();
  WaitUntil([this] { return Engine.WaitingForSelection() || Ended; });
  ASSERT_TRUE(Engine.WaitingForSelection()) << Failure.toStdString();
  EXPECT_EQ(Offered, QStringList({QStringLiteral("Αναθεώρηση τιμών (10/01/2025)"), QStringLiteral("Βιβλιοθήκη σχεδίων")}));
  ASSERT_EQ(Engine.Entries().size(), 2);
  EXPECT_EQ(Engine.Entries()[0].FileName, u"F_T.db");
  EXPECT_EQ(Engine.Entries()[0].Url.toString(), Server.BaseUrl() + QStringLiteral("/updates/files/F_T.db"));
  EXPECT_EQ(Engine.Entries()[0].Folder, B + QStringLiteral("/TEMP/TIMES"));
  EXPECT_FALSE(Engine.Entries()[0].Setup);
  EXPECT_EQ(Engine.Entries()[1].Folder, D);
  EXPECT_TRUE(Engine.Entries()[1].Setup);
  EXPECT_EQ(FileRequests(), 0);
  Engine.Cancel();
  EXPECT_TRUE(Ended);
  EXPECT_FALSE(QFileInfo::exists(B + QStringLiteral("/TEMP")));
}

TEST_F(WebUpdateTest, WritesTheChosenFilesAndOnlyThose) {
  WriteTestFile(D + QStringLiteral("/F_OLD.DB"), "old contents");
  const QByteArray big(300000, 'x');
  Publish({{QStringLiteral("Αρχείο δεδομένων"), QStringLiteral("files/F_OLD.DB"), QStringLiteral("{DB}"), "new contents"},
           {QStringLiteral("Τιμάριθμος"), QStringLiteral("files/F_T.db"), QStringLiteral("{TEMP}/TIMES/"), big},
           {QStringLiteral("Δεν ζητήθηκε"), QStringLiteral("files/F_NO.db"), QStringLiteral("{DB}"), "no"}});
  Choose = [](QStringList& list) { list[2].clear(); };
  ASSERT_TRUE(RunUpdate()) << Failure.toStdString();

  QMap<QString, QByteArray> expected;
  expected[QStringLiteral("DB")] = "<dir>";
  expected[QStringLiteral("DB/F_OLD.DB")] = "new contents";
  expected[QStringLiteral("TEMP")] = "<dir>";
  expected[QStringLiteral("TEMP/TIMES")] = "<dir>";
  expected[QStringLiteral("TEMP/TIMES/F_T.db")] = big;
  EXPECT_EQ(Snapshot(B), expected);  // no temporary or old file left behind
  EXPECT_EQ(Server.RequestCount(QStringLiteral("/updates/files/F_NO.db")), 0);
  EXPECT_EQ(LastProgress, std::make_pair(qint64(big.size()), qint64(big.size())));
  ASSERT_EQ(Engine.InstalledEntries().size(), 2);
  EXPECT_EQ(Engine.InstalledEntries()[1].FileName, u"F_T.db");
  const QString log = QString::fromUtf8(FileBytes(B + QStringLiteral("/WUPDATE.LOG")));
  EXPECT_TRUE(log.contains(QStringLiteral("Η ενημέρωση ολοκληρώθηκε."))) << log.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d ")).match(log).hasMatch());
  EXPECT_EQ(StatusLines.last(), QStringLiteral("Η ενημέρωση ολοκληρώθηκε."));
}

// Another user's set-user-ID files open to all at the names of the files
// an update replaces (run as root, it would hand them on to root): the new
// files take their own mode.
TEST_F(WebUpdateTest, ReplacedFilesPassNoModeOn) {
  for (const char* name : {"/F_A.DB", "/tool"}) {
    WriteTestFile(D + QLatin1String(name), "theirs");
    const QByteArray path = QFile::encodeName(D + QLatin1String(name));
    ASSERT_EQ(::chmod(path.constData(), 06777), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
    }
  }
  Publish({{QStringLiteral("Δεδομένα"), QStringLiteral("files/F_A.DB"), QStringLiteral("{DB}"), "data"},
           {QStringLiteral("Εργαλείο"), QStringLiteral("files/tool"), QStringLiteral("{DB}"), "#!/bin/sh\nexit 0\n"}});
  ASSERT_TRUE(RunUpdate()) << Failure.toStdString();
  const mode_t umask = ProcessUmask();
  for (const auto& [name, mode] : {std::pair{"/F_A.DB", 0644 & ~umask}, std::pair{"/tool", 0755 & ~umask}}) {
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(D + QLatin1String(name)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << name;
    EXPECT_EQ(st.st_uid, ::geteuid()) << name;
  }
}

// A link at WebUpdate.ini beside the installation, to another user's file
// or to nothing: the update stops with the reason and writes through neither.
TEST_F(WebUpdateTest, ALinkAtTheInstallationsSettingsFileIsRefused) {
  QTemporaryDir elsewhere;
  const QString theirs = elsewhere.filePath(QStringLiteral("theirs"));
  const QString ini = Installation.filePath(QStringLiteral("WebUpdate.ini"));
  WriteTestFile(D + QStringLiteral("/F_A.db"), "kept");
  Publish({{QStringLiteral("Αρχείο"), QStringLiteral("files/F_A.db"), QStringLiteral("{DB}"), "new"}});
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling" : "to another user's file");
    QFile::remove(ini);
    QFile::remove(theirs);
    if (!dangling) {
      WriteTestFile(theirs, "their own text\n");
      if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
      }
    }
    ASSERT_TRUE(QFile::link(theirs, ini));
    EXPECT_FALSE(RunUpdate());
    EXPECT_TRUE(Failure.contains(QStringLiteral("σύνδεσμος (symbolic link)"))) << Failure.toStdString();
    EXPECT_EQ(FileBytes(D + QStringLiteral("/F_A.db")), "kept");
    EXPECT_EQ(QFileInfo::exists(theirs), !dangling);
    if (!dangling) {
      EXPECT_EQ(FileBytes(theirs), "their own text\n");
      struct stat st{};
      ASSERT_EQ(::stat(QFile::encodeName(theirs).constData(), &st), 0);
      if (::geteuid() == 0) {
        EXPECT_EQ(st.st_uid, 65534u);
      }
    }
  }
}

struct TRefusedList {
  const char* Name;
  QString TargetDir = QStringLiteral("{DB}");
  QString Url = QStringLiteral("files/F_A.db");
  std::function<QByteArray(QByteArray)> Alter = nullptr;  // changes the served list
  bool Unsigned = false;
  bool OtherKey = false;
  bool HttpAddress = false;
  const char* Reason = "";
};

TEST_F(WebUpdateTest, RefusedListsWriteNothingAndSayWhy) {
  const QList<TRefusedList> cases = {
      {.Name = "unsigned", .Unsigned = true, .Reason = "δεν είναι υπογεγραμμένο"},
      {.Name = "another key", .OtherKey = true, .Reason = "υπογραφή"},
      {.Name = "changed after signing",
       .Alter = [](QByteArray l) { return l.replace("{DB}", "{DOCS}"); },
       .Reason = "υπογραφή"},
      {.Name = "entry after the signature",
       .Alter = [](QByteArray l) { return l + "[File9]\ndescr=x\n"; },
       .Reason = "μετά την υπογραφή"},
      {.Name = "climbs out", .TargetDir = QStringLiteral("{DB}/../.."), .Reason = "βγαίνει έξω"},
      {.Name = "climbs out with backslashes", .TargetDir = QStringLiteral("{DB}\\sub\\..\\..\\x"), .Reason = "βγαίνει έξω"},
      {.Name = "absolute", .TargetDir = QStringLiteral("/etc"), .Reason = "προθέματα"},
      {.Name = "drive", .TargetDir = QStringLiteral("C:\\Windows"), .Reason = "προθέματα"},
      {.Name = "unknown prefix", .TargetDir = QStringLiteral("{HOME}"), .Reason = "γνωστό πρόθεμα"},
      {.Name = "separator in the file name", .Url = QStringLiteral("files/a%2Fb"), .Reason = "όνομα αρχείου"},
      {.Name = "backslash in the file name", .Url = QStringLiteral("files/..%5C..%5Cx"), .Reason = "όνομα αρχείου"},
      {.Name = "no file name", .Url = QStringLiteral("files/"), .Reason = "όνομα αρχείου"},
      {.Name = "http file", .Url = QStringLiteral("http://localhost:9/F_A.db"), .Reason = "https"},
      {.Name = "http address", .HttpAddress = true, .Reason = "https"},
  };
  WriteTestFile(D + QStringLiteral("/F_A.db"), "kept");
  const QMap<QString, QByteArray> before = Snapshot(B);
  const TUpdateKeyPair other = GenerateUpdateKeyPair();
  for (const TRefusedList& c : cases) {
    SCOPED_TRACE(c.Name);
    const QList<TListEntry> entries = {{QStringLiteral("Αρχείο"), c.Url, c.TargetDir, "replaced"}};
    QByteArray list = MakeUpdateList(entries, c.Unsigned ? QByteArray() : c.OtherKey ? other.PrivateKeyPem
                                                                                     : TestUpdateKey().PrivateKeyPem);
    if (c.Alter) list = c.Alter(list);
    Server.Serve(kListPath, list);
    Server.Serve(QStringLiteral("/updates/files/F_A.db"), "replaced");
    const int requests = int(Server.Requests().size());
    QString url = Server.BaseUrl() + kListPath;
    if (c.HttpAddress) url.replace(QStringLiteral("https:"), QStringLiteral("http:"));
    Engine.SetUpdateUrl(url);
    Offered.clear();
    EXPECT_FALSE(RunUpdate());
    EXPECT_TRUE(Failure.contains(QString::fromUtf8(c.Reason))) << Failure.toStdString();
    EXPECT_TRUE(Offered.isEmpty());
    EXPECT_EQ(Snapshot(B), before);
    EXPECT_EQ(int(Server.Requests().size()) - requests, c.HttpAddress ? 0 : 1);  // the list at most
  }
}

// A list once signed stays signed: one older than a list already accepted
// is refused, so that an old list served again cannot hold the program
// back. The same list again, and newer ones, are taken.
TEST_F(WebUpdateTest, AnOlderSignedListThanOneAcceptedIsRefused) {
  WriteTestFile(D + QStringLiteral("/F_A.db"), "kept");
  struct Step {
    qint64 Sequence;
    bool Accepted;
  };
  const Step steps[] = {{5, true}, {4, false}, {5, true}, {7, true}, {5, false}, {6, false}, {7, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Sequence);
    const QByteArray data = "version " + QByteArray::number(step.Sequence);
    Server.Serve(kListPath, MakeUpdateList({{QStringLiteral("Αρχείο"), QStringLiteral("files/F_A.db"),
                                             QStringLiteral("{DB}"), data}},
                                           TestUpdateKey().PrivateKeyPem, step.Sequence));
    Server.Serve(QStringLiteral("/updates/files/F_A.db"), data);
    const QByteArray before = FileBytes(D + QStringLiteral("/F_A.db"));
    Offered.clear();
    EXPECT_EQ(RunUpdate(), step.Accepted) << Failure.toStdString();
    if (step.Accepted) {
      EXPECT_EQ(FileBytes(D + QStringLiteral("/F_A.db")), data);
    } else {
      EXPECT_TRUE(Failure.contains(QStringLiteral("παλαιότερο (αύξων αριθμός %1)").arg(step.Sequence)))
          << Failure.toStdString();
      EXPECT_TRUE(Offered.isEmpty());
      EXPECT_EQ(FileBytes(D + QStringLiteral("/F_A.db")), before);
    }
  }
  // The highest number is kept beside the installation too: a fresh profile
  // (another user) is not served an older list, and the higher of the two counts.
  EXPECT_EQ(TIniFile(Installation.filePath(QStringLiteral("WebUpdate.ini")))
                .ReadString(QStringLiteral("WebUpdate"), QStringLiteral("ListSequence"), QString()),
            QStringLiteral("7"));
  for (const bool freshProfile : {true, false}) {
    SCOPED_TRACE(freshProfile ? "a fresh profile" : "the installation's number lost");
    if (freshProfile) {
      QFile::remove(Config.filePath(QStringLiteral("machine.ini")));
    } else {
      QFile::remove(Installation.filePath(QStringLiteral("WebUpdate.ini")));
    }
    ResetSettingsStore();
    Server.Serve(kListPath, MakeUpdateList({{QStringLiteral("Αρχείο"), QStringLiteral("files/F_A.db"),
                                             QStringLiteral("{DB}"), "version 6"}},
                                           TestUpdateKey().PrivateKeyPem, 6));
    EXPECT_FALSE(RunUpdate());
    EXPECT_TRUE(Failure.contains(QStringLiteral("παλαιότερο (αύξων αριθμός 6)"))) << Failure.toStdString();
    Server.Serve(kListPath, MakeUpdateList({{QStringLiteral("Αρχείο"), QStringLiteral("files/F_A.db"),
                                             QStringLiteral("{DB}"), "version 7"}},
                                           TestUpdateKey().PrivateKeyPem, 7));
    Server.Serve(QStringLiteral("/updates/files/F_A.db"), "version 7");
    EXPECT_TRUE(RunUpdate()) << Failure.toStdString();
    // Taken again, the number is back in both places.
    EXPECT_EQ(Settings(TSettingsScope::Machine).ReadString(QStringLiteral("WebUpdate"), QStringLiteral("ListSequence"), {}),
              QStringLiteral("7"));
    EXPECT_EQ(TIniFile(Installation.filePath(QStringLiteral("WebUpdate.ini")))
                  .ReadString(QStringLiteral("WebUpdate"), QStringLiteral("ListSequence"), QString()),
              QStringLiteral("7"));
  }
  // A signed list without its number is not taken either.
  QByteArray unnumbered = MakeUpdateList({{QStringLiteral("Αρχείο"), QStringLiteral("files/F_A.db"),
                                           QStringLiteral("{DB}"), "x"}},
                                         {}, 9);
  unnumbered.replace("Sequence=9\n", "");
  Server.Serve(kListPath, SignUpdateList(unnumbered, TestUpdateKey().PrivateKeyPem));
  EXPECT_FALSE(RunUpdate());
  EXPECT_TRUE(Failure.contains(QStringLiteral("αύξοντα αριθμό"))) << Failure.toStdString();
}

struct TBadDownload {
  const char* Name;
  QByteArray Served = {};
  TUpdateServer::TMode Mode = TUpdateServer::TMode::Whole;
  bool Missing = false;
  const char* Reason = "";
};

TEST_F(WebUpdateTest, AFileThatFailsKeepsEveryFileAsItWas) {
  const QByteArray good(100000, 'g');
  const QList<TBadDownload> cases = {
      {.Name = "tampered", .Served = QByteArray(100000, 'e'), .Reason = "SHA-256"},
      {.Name = "longer", .Served = good + "more", .Reason = "μεγαλύτερο"},
      {.Name = "shorter", .Served = good.left(500), .Reason = "SHA-256"},
      {.Name = "server stops halfway", .Served = good, .Mode = TUpdateServer::TMode::StopHalfway, .Reason = "F_B.db"},
      {.Name = "missing on the server", .Missing = true, .Reason = "NOPE.db"},
  };
  WriteTestFile(D + QStringLiteral("/F_A.db"), "old A");
  WriteTestFile(D + QStringLiteral("/F_B.db"), "old B");
  const QMap<QString, QByteArray> before = Snapshot(B);
  for (const TBadDownload& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString second = c.Missing ? QStringLiteral("files/NOPE.db") : QStringLiteral("files/F_B.db");
    Server.Serve(kListPath, MakeUpdateList({{QStringLiteral("Πρώτο"), QStringLiteral("files/F_A.db"),
                                             QStringLiteral("{DB}"), "new A"},
                                            {QStringLiteral("Δεύτερο"), second, QStringLiteral("{TEMP}/NEW"), good}},
                                           TestUpdateKey().PrivateKeyPem));
    Server.Serve(QStringLiteral("/updates/files/F_A.db"), "new A");
    Server.Serve(QStringLiteral("/updates/files/F_B.db"), c.Served, c.Mode);
    EXPECT_FALSE(RunUpdate());
    EXPECT_TRUE(Failure.contains(QString::fromUtf8(c.Reason))) << Failure.toStdString();
    EXPECT_TRUE(Failure.contains(QStringLiteral("Δεν άλλαξε κανένα αρχείο."))) << Failure.toStdString();
    EXPECT_EQ(Snapshot(B), before);  // the first file arrived whole but was not put in place either
  }
}

TEST_F(WebUpdateTest, ACancelInTheMiddleLeavesEverythingAsItWas) {
  WriteTestFile(D + QStringLiteral("/F_A.db"), "old A");
  const QMap<QString, QByteArray> before = Snapshot(B);
  Publish({{QStringLiteral("Πρώτο"), QStringLiteral("files/F_A.db"), QStringLiteral("{DB}"), "new A"},
           {QStringLiteral("Δεύτερο"), QStringLiteral("files/F_B.db"), QStringLiteral("{TEMP}/NEW/SUB"),
            QByteArray(4000000, 'b')}});
  Server.Serve(QStringLiteral("/updates/files/F_B.db"), QByteArray(4000000, 'b'), TUpdateServer::TMode::StallHalfway);
  bool secondStarted = false;
  Engine.OnBeforeFileDownload = [&](const QString& name) {
    secondStarted = name == u"F_B.db";
    CancelOnProgress = secondStarted;
  };
  EXPECT_FALSE(RunUpdate());
  EXPECT_TRUE(secondStarted);
  EXPECT_GT(LastProgress.second, 0);
  EXPECT_TRUE(Failure.contains(QStringLiteral("ακυρώθηκε"))) << Failure.toStdString();
  EXPECT_EQ(Snapshot(B), before);  // the folders made for the second file are gone too
}

TEST_F(WebUpdateTest, DroppingEveryEntryEndsTheUpdateWithoutDownloading) {
  Publish({{QStringLiteral("Πρώτο"), QStringLiteral("files/F_A.db"), QStringLiteral("{DB}"), "A"}});
  Choose = [](QStringList& list) {
    for (QString& d : list) d.clear();
  };
  EXPECT_FALSE(RunUpdate());
  EXPECT_TRUE(Failure.contains(QStringLiteral("ακυρώθηκε")));
  EXPECT_EQ(FileRequests(), 0);
  EXPECT_FALSE(QFileInfo::exists(D + QStringLiteral("/F_A.db")));
}

TEST_F(WebUpdateTest, ACertificateTheSystemDoesNotTrustIsRefused) {
  Publish({{QStringLiteral("Πρώτο"), QStringLiteral("files/F_A.db"), QStringLiteral("{DB}"), "A"}});
  Engine.SetSslConfiguration(QSslConfiguration::defaultConfiguration());
  EXPECT_FALSE(RunUpdate());
  EXPECT_TRUE(Failure.startsWith(QStringLiteral("Δεν ήταν δυνατή η λήψη του αρχείου ενημερώσεων"))) << Failure.toStdString();
  EXPECT_TRUE(Failure.contains(QStringLiteral("πιστοποιητικό"))) << Failure.toStdString();
  EXPECT_TRUE(Offered.isEmpty());
  EXPECT_TRUE(Server.Requests().isEmpty());
}

// What went wrong on the network is said in Greek, naming the server, with
// no English of Qt's after it.
TEST_F(WebUpdateTest, NetworkFailuresAreSaidInTheUsersWords) {
  QTcpServer closed;  // a port nobody listens on once closed
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  Server.Serve(kListPath, MakeUpdateList({{QStringLiteral("Α"), QStringLiteral("files/A.db"), QStringLiteral("{DB}"), "a"}},
                                         TestUpdateKey().PrivateKeyPem),
               TUpdateServer::TMode::StallHalfway);
  struct Case {
    const char* What;
    QString Url;
    std::string Said;
  };
  const Case cases[] = {
      {"no such host", QStringLiteral("https://tavrimeko-update.invalid/updates/tavrimeko.inf"),
       "ο διακομιστής tavrimeko-update.invalid δεν βρέθηκε (δεν υπάρχει σύνδεση με το Internet ή η διεύθυνση "
       "είναι λάθος)."},
      {"refused", QStringLiteral("https://127.0.0.1:%1/updates/tavrimeko.inf").arg(port),
       "ο διακομιστής 127.0.0.1 αρνήθηκε τη σύνδεση."},
      {"no answer in time", Server.BaseUrl() + kListPath,
       "ο διακομιστής " + QUrl(Server.BaseUrl()).host().toStdString() + " δεν απάντησε εγκαίρως."},
  };
  Engine.SetTransferTimeout(1500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Engine.SetUpdateUrl(c.Url);
    EXPECT_FALSE(RunUpdate());
    EXPECT_EQ(Failure, QStringLiteral("Δεν ήταν δυνατή η λήψη του αρχείου ενημερώσεων: ") + QString::fromStdString(c.Said));
    // Nothing in Latin letters but the server's name.
    QString words = Failure;
    words.remove(QUrl(c.Url).host()).remove(QStringLiteral("Internet"));
    EXPECT_FALSE(words.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << Failure.toStdString();
  }
}

TEST_F(WebUpdateTest, AFailedRenamePutsTheEarlierFilesBack) {
  WriteTestFile(D + QStringLiteral("/F_A.db"), "old A");
  Publish({{QStringLiteral("Πρώτο"), QStringLiteral("files/F_A.db"), QStringLiteral("{DB}"), "new A"},
           {QStringLiteral("Δεύτερο"), QStringLiteral("files/F_B.db"), QStringLiteral("{TEMP}/SUB"), "new B"}});
  // Once both files are in, the second one's folder becomes a plain file.
  Engine.OnFileDownloaded = [this](const QString& name) {
    if (name != u"F_B.db") return;
    QDir(B + QStringLiteral("/TEMP/SUB")).removeRecursively();
    WriteTestFile(B + QStringLiteral("/TEMP/SUB"), "in the way");
  };
  EXPECT_FALSE(RunUpdate());
  EXPECT_TRUE(Failure.contains(QStringLiteral("F_B.db"))) << Failure.toStdString();
  EXPECT_EQ(FileBytes(D + QStringLiteral("/F_A.db")), "old A");
  EXPECT_EQ(QDir(D).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("F_A.db")});
}

// A failed update that cannot put an old file back (its folder swapped for
// a link meanwhile) keeps its record, naming only that file: a start while
// the link is there changes nothing and says so, the first start after it
// has gone puts the old file back, and the record goes.
TEST_F(WebUpdateTest, AnOldFileThatCannotGoBackStaysRecordedUntilItIsBack) {
  const QString folder = D + QStringLiteral("/OLD"), moved = D + QStringLiteral("/OLD.moved");
  FailAnUndo(folder, moved);
  EXPECT_TRUE(Failure.contains(QStringLiteral("δεν επανήλθαν"))) << Failure.toStdString();
  EXPECT_TRUE(Failure.contains(QStringLiteral("F_A.db"))) << Failure.toStdString();
  const QString record = B + QStringLiteral("/WUPDATE.RUN");
  ASSERT_TRUE(QFileInfo::exists(record)) << "the record stays for the file not put back";
  EXPECT_EQ(FileBytes(moved + QStringLiteral("/F_A.db")), "new A");

  const QStringList blocked = TWebUpdate::RecoverUpdate(B, {D, B});
  ASSERT_EQ(blocked.size(), 1) << blocked.join(u'\n').toStdString();
  EXPECT_TRUE(blocked[0].contains(QStringLiteral("δεν ολοκληρώθηκε ούτε αναιρέθηκε"))) << blocked[0].toStdString();
  EXPECT_TRUE(blocked[0].contains(QStringLiteral("F_A.db"))) << blocked[0].toStdString();
  EXPECT_FALSE(blocked[0].contains(QStringLiteral("F_B.db"))) << "the second file went back already";
  EXPECT_TRUE(QFileInfo::exists(record));
  EXPECT_EQ(FileBytes(moved + QStringLiteral("/F_A.db")), "new A");

  ASSERT_TRUE(QFile::remove(folder));
  ASSERT_TRUE(QDir().rename(moved, folder));
  const QStringList said = TWebUpdate::RecoverUpdate(B, {D, B});
  ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
  EXPECT_TRUE(said[0].contains(QStringLiteral("αναιρέθηκε"))) << said[0].toStdString();
  EXPECT_EQ(FileBytes(folder + QStringLiteral("/F_A.db")), "old A");
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("F_A.db")});
  EXPECT_EQ(QDir(B).entryList({QStringLiteral("WUPDATE.RUN*")}, QDir::AllEntries | QDir::Hidden), QStringList());
  EXPECT_TRUE(TWebUpdate::RecoverUpdate(B, {D, B}).isEmpty());
}

// A failed update that could not put an old file back keeps its record; the
// old file is then put back before the recovery runs: by an earlier
// recovery cut off before it could remove the record, or by hand. The
// recovery keeps that file, whatever it finds missing beside it (it only
// removes a file whose content shows it is the update's new one), and a
// second run has nothing more to do.
TEST_F(WebUpdateTest, ARecoveryRunAgainKeepsAnOldFilePutBack) {
  const QString folder = D + QStringLiteral("/OLD"), moved = D + QStringLiteral("/OLD.moved");
  struct Case {
    const char* What;
    std::function<void(const QString& OldCopy)> PutBack;
  };
  const Case cases[] = {
      {"by an earlier recovery", [&](const QString& old) { ASSERT_TRUE(::rename(QFile::encodeName(old).constData(),
                                                                                  QFile::encodeName(folder + "/F_A.db").constData()) == 0); }},
      {"by hand, from a copy of the user's",
       [&](const QString& old) {
         ASSERT_TRUE(QFile::remove(old));
         ASSERT_TRUE(QFile::remove(folder + "/F_A.db"));
         WriteTestFile(folder + "/F_A.db", "old A");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    QDir(folder).removeRecursively();
    QDir(B + QStringLiteral("/TEMP")).removeRecursively();
    FailAnUndo(folder, moved);
    ASSERT_TRUE(QFileInfo::exists(B + QStringLiteral("/WUPDATE.RUN")));
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(moved, folder));
    const QStringList olds = QDir(folder).entryList({QStringLiteral(".F_A.db.old*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(olds.size(), 1);
    ASSERT_EQ(FileBytes(folder + "/F_A.db"), "new A");
    ASSERT_NO_FATAL_FAILURE(c.PutBack(folder + u'/' + olds[0]));

    TWebUpdate::TRecovery outcome = TWebUpdate::TRecovery::Unfinished;
    const QStringList said = TWebUpdate::RecoverUpdate(B, {D, B}, &outcome);
    EXPECT_EQ(said, QStringList{QStringLiteral("Η ενημέρωση που είχε διακοπεί αναιρέθηκε: τα αρχεία επανήλθαν στην "
                                               "προηγούμενη μορφή τους.")});
    EXPECT_EQ(outcome, TWebUpdate::TRecovery::Done);
    EXPECT_EQ(Snapshot(folder), (QMap<QString, QByteArray>{{QStringLiteral("F_A.db"), "old A"}}));
    EXPECT_EQ(QDir(B).entryList({QStringLiteral("WUPDATE.RUN*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    EXPECT_TRUE(TWebUpdate::RecoverUpdate(B, {D, B}).isEmpty());
    EXPECT_EQ(FileBytes(folder + "/F_A.db"), "old A");
  }
}

// A link left at the name of a file being updated, or at a folder below a
// prefix, leading out of the program's folders: the update stops and
// writes nothing anywhere, the link's target least of all.
TEST_F(WebUpdateTest, ALinkAtAFilesNameOrFolderIsRefusedNeverFollowed) {
  QTemporaryDir elsewhere;
  const QString home = elsewhere.path();
  struct Case {
    const char* What;
    QString Link;      // made before the update
    QString LinkTo;
    bool MakeTarget;   // the link's target exists (a file, or a folder for a folder link)
    bool AfterDownload;  // the link appears once the files have arrived
    QString Error;
  };
  const Case cases[] = {
      {"dangling link at the file", D + "/F_A.db", home + "/.profile", false, false, "σύνδεσμος"},
      {"link to a file", D + "/F_A.db", home + "/.profile", true, false, "σύνδεσμος"},
      {"dangling link after the download", D + "/F_A.db", home + "/.profile", false, true, "σύνδεσμος"},
      {"link to a file after the download", D + "/F_A.db", home + "/.profile", true, true, "σύνδεσμος"},
      {"folder link leading out", B + "/TEMP/SUB", home + "/dir", true, false, "οδηγεί έξω"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    QDir(B + "/TEMP").removeRecursively();
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    QFile::remove(D + "/F_A.db");
    QDir().mkpath(B + "/TEMP");
    WriteTestFile(D + "/F_KEEP.db", "old");
    const bool folderLink = c.Link.endsWith(u"SUB");
    if (c.MakeTarget) {
      if (folderLink) QDir().mkpath(c.LinkTo);
      else WriteTestFile(c.LinkTo, "export PATH");
    }
    auto makeLink = [&c] { ASSERT_TRUE(QFile::link(c.LinkTo, c.Link)); };
    if (!c.AfterDownload) makeLink();
    Engine.OnFileDownloaded = [&](const QString& name) {
      if (c.AfterDownload && name == u"F_A.db") makeLink();
    };
    Publish({{QStringLiteral("Διατηρείται"), QStringLiteral("files/F_KEEP.db"), QStringLiteral("{DB}"), "new"},
             {QStringLiteral("Πρώτο"), QStringLiteral("files/F_A.db"), QStringLiteral("{DB}"), "new A"},
             {QStringLiteral("Δεύτερο"), QStringLiteral("files/F_B.db"), QStringLiteral("{TEMP}/SUB"), "new B"}});
    EXPECT_FALSE(RunUpdate());
    EXPECT_TRUE(Failure.contains(c.Error)) << Failure.toStdString();
    EXPECT_TRUE(Failure.endsWith(QStringLiteral("Δεν άλλαξε κανένα αρχείο."))) << Failure.toStdString();
    // Nothing written outside, and nothing changed inside.
    QMap<QString, QByteArray> outside;
    if (c.MakeTarget) outside[folderLink ? QStringLiteral("dir") : QStringLiteral(".profile")] =
        folderLink ? QByteArray("<dir>") : QByteArray("export PATH");
    EXPECT_EQ(Snapshot(home), outside);
    EXPECT_TRUE(QFileInfo(c.Link).isSymLink());
    EXPECT_EQ(FileBytes(D + "/F_KEEP.db"), "old");
    Engine.OnFileDownloaded = nullptr;
  }
}

// The prefix's own folder is below the data folder: a link planted there
// (DB/TEMP leading to a folder of another user) is refused like a link on
// any folder below it, and nothing is made or written where it leads.
TEST_F(WebUpdateTest, ALinkAtAPrefixsOwnFolderIsRefused) {
  QTemporaryDir elsewhere;
  const QString home = elsewhere.path();
  ASSERT_TRUE(QFile::link(home, D + QStringLiteral("/TEMP")));
  for (const QString& target : {QStringLiteral("{DBTEMP}"), QStringLiteral("{DBTEMP}/X")}) {
    SCOPED_TRACE(target.toStdString());
    Publish({{QStringLiteral("Αρχείο"), QStringLiteral("files/F_T.db"), target, "times"}});
    EXPECT_FALSE(RunUpdate());
    EXPECT_TRUE(Failure.contains(QStringLiteral("οδηγεί έξω"))) << Failure.toStdString();
    EXPECT_TRUE(Failure.endsWith(QStringLiteral("Δεν άλλαξε κανένα αρχείο."))) << Failure.toStdString();
    EXPECT_EQ(Snapshot(home), (QMap<QString, QByteArray>()));
  }
  // A prefix expanded outside every folder the update may write in is refused too.
  Engine.OnConvertPrefix = [&home](QString& path) { path = home; };
  Publish({{QStringLiteral("Αρχείο"), QStringLiteral("files/F_T.db"), QStringLiteral("{DB}"), "times"}});
  EXPECT_FALSE(RunUpdate());
  EXPECT_TRUE(Failure.contains(QStringLiteral("έξω από τους φακέλους της εφαρμογής")) ||
              Failure.contains(QStringLiteral("μέσα στους φακέλους της εφαρμογής")))
      << Failure.toStdString();
  EXPECT_EQ(Snapshot(home), (QMap<QString, QByteArray>()));
}

// Another user swaps the prefix's folder for a link to his own folder and
// back, or keeps putting a link to a file of his at the name of a file
// being updated, while updates run one after another: nothing appears in
// his folder, his file keeps its mode, and an update that fails says so;
// one that says it changed nothing changed nothing.
TEST_F(WebUpdateTest, UpdatesRacingALinkSwappedInNeverWriteOrChangeAnythingOutside) {
  QTemporaryDir elsewhere;
  const QString home = elsewhere.path();
  WriteTestFile(home + QStringLiteral("/private"), "mine");
  QFile::setPermissions(home + QStringLiteral("/private"), QFile::ReadOwner | QFile::WriteOwner);
  QDir().mkpath(D + QStringLiteral("/TEMP"));
  struct Case {
    const char* What;
    testsupport::TLinkSwapper::TKind Kind;
    QString Swapped, LinkTo;
  };
  const Case cases[] = {
      {"the prefix's folder", testsupport::TLinkSwapper::TKind::Folder, D + QStringLiteral("/TEMP"), home},
      {"the file's name", testsupport::TLinkSwapper::TKind::Name, D + QStringLiteral("/TEMP/F_T.db"),
       home + QStringLiteral("/private")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    WriteTestFile(D + QStringLiteral("/F_A.db"), "round 0");
    int succeeded = 0, failed = 0;
    {
      testsupport::TLinkSwapper swapper(c.Kind, c.Swapped, c.LinkTo);
      for (int round = 1; round <= 60; ++round) {
        const QByteArray data = "round " + QByteArray::number(round);
        Publish({{QStringLiteral("Πρώτο"), QStringLiteral("files/F_A.db"), QStringLiteral("{DB}"), data},
                 {QStringLiteral("Δεύτερο"), QStringLiteral("files/F_T.db"), QStringLiteral("{DBTEMP}"), data}});
        const QByteArray before = FileBytes(D + QStringLiteral("/F_A.db"));
        if (RunUpdate()) {
          ++succeeded;
          EXPECT_EQ(FileBytes(D + QStringLiteral("/F_A.db")), data);
        } else {
          ++failed;
          EXPECT_FALSE(Failure.isEmpty());
          if (Failure.endsWith(QStringLiteral("Δεν άλλαξε κανένα αρχείο."))) {
            EXPECT_EQ(FileBytes(D + QStringLiteral("/F_A.db")), before) << Failure.toStdString();
          }
        }
      }
      EXPECT_GT(swapper.Rounds(), 0);
    }
    EXPECT_EQ(Snapshot(home), (QMap<QString, QByteArray>{{QStringLiteral("private"), "mine"}}));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(home + QStringLiteral("/private")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(succeeded + failed, 60);
    EXPECT_GT(failed, 0) << "the swaps were met";
  }
}

TEST_F(WebUpdateTest, TheProxyGetsItsCredentialsAndThePasswordIsWrittenNowhere) {
  const QString password = QStringLiteral("s3cret-Pw!9");
  TTestProxy proxy(QStringLiteral("engineer"), password);
  Publish({{QStringLiteral("Πρώτο"), QStringLiteral("files/F_A.db"), QStringLiteral("{DB}"), "A"}});
  Engine.SetProxy(proxy.Address());
  Engine.SetProxyUserId(QStringLiteral("engineer"));
  Engine.SetProxyPassword(password);
  ASSERT_TRUE(RunUpdate()) << Failure.toStdString();
  EXPECT_GE(proxy.TunnelsOpened(), 1);
  EXPECT_EQ(FileBytes(D + QStringLiteral("/F_A.db")), "A");
  QDirIterator it(B, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QByteArray data = FileBytes(it.next());
    EXPECT_FALSE(data.contains(password.toUtf8())) << it.filePath().toStdString();
    EXPECT_FALSE(data.contains(password.toUtf8().toBase64())) << it.filePath().toStdString();
  }
  for (const QString& line : StatusLines) EXPECT_FALSE(line.contains(password));

  // The password served one update; a wrong one is not let through.
  EXPECT_FALSE(RunUpdate());
  Engine.SetProxyPassword(QStringLiteral("wrong"));
  EXPECT_FALSE(RunUpdate());
}

TEST(UpdateListTest, SigningAgainReplacesTheSignature) {
  const QByteArray once = MakeUpdateList({{QStringLiteral("Α"), QStringLiteral("f/A.db"), QStringLiteral("{DB}"), "a"}},
                                         TestUpdateKey().PrivateKeyPem);
  const QByteArray twice = SignUpdateList(once, TestUpdateKey().PrivateKeyPem);
  EXPECT_EQ(twice, once);
  EXPECT_EQ(twice.count("[Signature]"), 1);
  const QList<TUpdateEntry> entries =
      ReadUpdateList(twice, QUrl(QStringLiteral("https://h/updates/tavrimeko.inf")), TestUpdateKey().PublicKey);
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].Url.toString(), u"https://h/updates/f/A.db");
  EXPECT_EQ(entries[0].Size, 1);
  EXPECT_EQ(UpdatePublicKeyOf(TestUpdateKey().PrivateKeyPem), TestUpdateKey().PublicKey);
  EXPECT_THROW(UpdatePublicKeyOf("not a key"), EWebUpdateError);
}

TEST(UpdateListTest, TheSequenceIsSetInTheUpdateSectionAndSignedWithIt) {
  struct Case {
    const char* Text;
    const char* Expected;
  };
  const Case cases[] = {
      {"[Update]\nFormat=1\n\n[File1]\ndescr=x\n", "[Update]\nFormat=1\nSequence=42\n\n[File1]\ndescr=x\n"},
      {"[update]\nsequence=7\nFormat=1\n\n[File1]\nsequence=3\n",
       "[update]\nFormat=1\nSequence=42\n\n[File1]\nsequence=3\n"},
      {"; list\r\n[Update]\r\nFormat=1\r\n\r\n", "; list\r\n[Update]\r\nFormat=1\r\nSequence=42\r\n\r\n"},
      {"[Update]\n", "[Update]\nSequence=42\n"},
      {"[Other]\nx=1\n", "[Other]\nx=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(SetUpdateListSequence(c.Text, 42), QByteArray(c.Expected));
  }
  EXPECT_EQ(UpdateListSequence("[Update]\nFormat=1\nSequence=20250110093000\n"), 20250110093000);
  EXPECT_EQ(UpdateListSequence("[Update]\nSequence=-4\n"), 0);
  EXPECT_EQ(UpdateListSequence("[Update]\n[File1]\nSequence=4\n"), 0);
  // The number is under the signature: changed after signing, the list is refused.
  const QByteArray list = MakeUpdateList({{QStringLiteral("Α"), QStringLiteral("f/A.db"), QStringLiteral("{DB}"), "a"}},
                                         TestUpdateKey().PrivateKeyPem, 5);
  qint64 sequence = 0;
  ReadUpdateList(list, QUrl(QStringLiteral("https://h/u.inf")), TestUpdateKey().PublicKey, &sequence);
  EXPECT_EQ(sequence, 5);
  EXPECT_THROW(ReadUpdateList(QByteArray(list).replace("Sequence=5", "Sequence=9"), QUrl(QStringLiteral("https://h/u.inf")),
                              TestUpdateKey().PublicKey),
               EWebUpdateError);
}

TEST(UpdateListTest, TheSigningToolNumbersEachListAboveTheLast) {
  QTemporaryDir dir;
  auto tool = [&dir](const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(TV_UPDATESIGN), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    if (out) *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  };
  QByteArray publicKey;
  ASSERT_EQ(tool({"genkey", dir.filePath("maker.pem")}, &publicKey), 0);
  WriteTestFile(dir.filePath("tavrimeko.inf"),
                MakeUpdateList({{QStringLiteral("Α"), QStringLiteral("f/A.db"), QStringLiteral("{DB}"), "a"}}, {})
                    .replace("Sequence=1\n", ""));
  const qint64 now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLongLong();
  qint64 last = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(tool({"sign", dir.filePath("maker.pem"), dir.filePath("tavrimeko.inf")}), 0);
    QByteArray verified;
    ASSERT_EQ(tool({"verify", QString::fromLatin1(publicKey.trimmed()), dir.filePath("tavrimeko.inf")}, &verified), 0);
    const qint64 sequence = UpdateListSequence(FileBytes(dir.filePath("tavrimeko.inf")));
    EXPECT_TRUE(verified.startsWith("Sequence=" + QByteArray::number(sequence) + '\n')) << verified.toStdString();
    EXPECT_GE(sequence, now);
    EXPECT_GT(sequence, last);
    last = sequence;
  }
}

TEST(UpdateListTest, TargetFoldersAreAPrefixAndPlainFoldersBelowIt) {
  EXPECT_EQ(SplitTargetDir(QStringLiteral("{DB}")).SubFolders, QStringList());
  EXPECT_EQ(SplitTargetDir(QStringLiteral("{TEMP}\\TIMES\\")).SubFolders, QStringList{QStringLiteral("TIMES")});
  EXPECT_EQ(SplitTargetDir(QStringLiteral("{temp}/A/B")).Prefix, u"{temp}");
  for (const char* bad : {"", "DB", "{DB", "{DB}x", "{DB}//A", "{DB}/./A", "{DB}/..", "/{DB}", "{D B}", "{DB}/C:"})
    EXPECT_THROW(SplitTargetDir(QString::fromLatin1(bad)), EWebUpdateError) << bad;
}


// The entries of the cut-off tests: two files that replace old ones in the
// data folder and a new one in a folder the update makes; or Count files
// of the data folder.
QList<TListEntry> CutOffEntries(int Count = 0) {
  QList<TListEntry> entries;
  if (Count == 0)
    return {{QStringLiteral("Α"), QStringLiteral("files/F_A.db"), QStringLiteral("{DB}"), "new A"},
            {QStringLiteral("Β"), QStringLiteral("files/F_B.db"), QStringLiteral("{DB}"), "new B"},
            {QStringLiteral("Γ"), QStringLiteral("files/F_C.db"), QStringLiteral("{TEMP}/NEW"), "new C"}};
  for (int i = 0; i < Count; ++i)
    entries.append({QStringLiteral("Αρχείο %1").arg(i), QStringLiteral("files/F_%1.db").arg(i), QStringLiteral("{DB}"),
                    "new " + QByteArray::number(i)});
  return entries;
}

}  // namespace

// args: the folder base B (the data folder is B/DB), the step the program
// is killed at (0: while a file downloads; -1: none), the number of entries
// (0: the three of CutOffEntries), the most files it may open (0: as it
// is), and optionally a step it waits at: it prints "paused" there and goes
// on once a line comes on its input. Runs one update of those entries with
// its own server and prints its status lines, then "done" or "failed".
TV_TEST_CHILD(web_update_run) {
  const QString b = args.value(0);
  const int killAt = args.value(1).toInt(), count = args.value(2).toInt(), files = args.value(3).toInt();
  const int pauseAt = args.value(4).toInt();
  if (files > 0) {
    const rlimit limit{rlim_t(files), rlim_t(files)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  const QString config = b + QStringLiteral(".config"), installation = b + QStringLiteral(".installation");
  QDir().mkpath(config);
  QDir().mkpath(installation);
  qputenv("TAVRIMEKO_CONFIG_HOME", config.toUtf8());
  ResetSettingsStore();
  SetProgramDataFolder(installation);
  TUpdateServer server;
  TWebUpdate engine;
  ConfigureEngine(engine, server, b);
  const QList<TListEntry> entries = CutOffEntries(count);
  server.Serve(kListPath, MakeUpdateList(entries, TestUpdateKey().PrivateKeyPem));
  for (const TListEntry& e : entries) server.Serve(QStringLiteral("/updates/") + e.Url, e.Data);
  QTextStream out(stdout);
  bool ended = false, succeeded = false;
  engine.OnStatus = [&out](const QString& line) { out << line << '\n' << Qt::flush; };
  engine.OnGetFileList = [&engine](QStringList&) { engine.ContinueUpdate(); };
  engine.OnFileProgress = [killAt](const QString&, qint64, qint64) {
    if (killAt == 0) ::raise(SIGKILL);
  };
  engine.OnInstallStep = [killAt, pauseAt, &out](int step) {
    if (step == killAt) ::raise(SIGKILL);
    if (step != pauseAt) return;
    out << "paused\n" << Qt::flush;
    std::string line;
    std::getline(std::cin, line);
  };
  engine.OnSuccess = [&] { ended = succeeded = true; };
  engine.OnFailure = [&](const QString&) { ended = true; };
  engine.DoUpdate();
  WaitUntil([&] { return ended; }, 120000);
  out << (succeeded ? "done" : "failed") << '\n';
  return succeeded ? 0 : 1;
}

namespace {

// An update killed at each of its steps in turn, from its downloads to the
// removal of the old files: the next start finishes it (once every new file
// was whole beside its place) or puts every old file back, says which, and
// leaves nothing behind: no file beside another, no folder it made, no
// download, no record.
TEST(WebUpdateCutOff, AnUpdateKilledAtAnyStepIsFinishedOrUndoneAtTheNextStart) {
  bool finishedSeen = false, undoneSeen = false, ranToTheEnd = false;
  for (int step = 0; step < 20 && !ranToTheEnd; ++step) {
    SCOPED_TRACE(step);
    QTemporaryDir top;
    const QString b = top.filePath(QStringLiteral("B")), d = b + QStringLiteral("/DB");
    const QString tmp = top.filePath(QStringLiteral("tmp"));
    QDir().mkpath(d);
    QDir().mkpath(tmp);
    WriteTestFile(d + QStringLiteral("/F_A.db"), "old A");
    WriteTestFile(d + QStringLiteral("/F_B.db"), "old B");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp);
    child.setProcessEnvironment(env);
    child.start(testsupport::ProgramPath(),
                testsupport::ChildArguments("web_update_run", {b, QString::number(step), QStringLiteral("0"), QStringLiteral("0")}));
    ASSERT_TRUE(child.waitForFinished(180000));
    if (child.exitStatus() == QProcess::NormalExit) {
      // Past its last step: the update ran to its end.
      EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
      EXPECT_GT(step, 8);
      ranToTheEnd = true;
    } else {
      ASSERT_TRUE(QFileInfo::exists(b + QStringLiteral("/WUPDATE.RUN"))) << "the update keeps its record";
      const QStringList said = TWebUpdate::RecoverUpdate(b, {d, b});
      const QStringList again = TWebUpdate::RecoverUpdate(b, {d, b});
      ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
      EXPECT_TRUE(again.isEmpty()) << said[0].toStdString() << " / " << again.join(u'\n').toStdString();
      const bool finished = FileBytes(d + QStringLiteral("/F_A.db")) == "new A";
      QMap<QString, QByteArray> expected;
      expected[QStringLiteral("DB")] = "<dir>";
      if (finished) {
        finishedSeen = true;
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("Η ενημέρωση που είχε διακοπεί ολοκληρώθηκε"))) << said[0].toStdString();
        expected[QStringLiteral("DB/F_A.db")] = "new A";
        expected[QStringLiteral("DB/F_B.db")] = "new B";
        expected[QStringLiteral("TEMP")] = "<dir>";
        expected[QStringLiteral("TEMP/NEW")] = "<dir>";
        expected[QStringLiteral("TEMP/NEW/F_C.db")] = "new C";
      } else {
        undoneSeen = true;
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("Η ενημέρωση που είχε διακοπεί"))) << said[0].toStdString();
        expected[QStringLiteral("DB/F_A.db")] = "old A";
        expected[QStringLiteral("DB/F_B.db")] = "old B";
      }
      EXPECT_EQ(Snapshot(b), expected);
      EXPECT_EQ(QDir(tmp).entryList({QStringLiteral("tavrimeko-update-*")}, QDir::AllEntries | QDir::Hidden), QStringList())
          << "the downloads are gone";
    }
  }
  EXPECT_TRUE(ranToTheEnd);
  EXPECT_TRUE(finishedSeen);
  EXPECT_TRUE(undoneSeen);
}

// The data folder B/DB as the update of CutOffEntries finds it: F_A.db
// ("old A") and F_B.db ("old B").
void PutOldFiles(const QString& b) {
  QDir().mkpath(b + QStringLiteral("/DB"));
  WriteTestFile(b + QStringLiteral("/DB/F_A.db"), "old A");
  WriteTestFile(b + QStringLiteral("/DB/F_B.db"), "old B");
}

// An update of the entries of CutOffEntries(Count) killed at Step, its
// downloads in Tmp when given, its record left in B; the data folder B/DB
// holds F_A.db ("old A") and F_B.db ("old B") before it. At step 5 of three
// entries every new file is whole beside its place.
void KillAnUpdateAt(const QString& b, int Step, int Count = 0, const QString& Tmp = {}) {
  PutOldFiles(b);
  QProcess killed;
  if (!Tmp.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), Tmp);
    killed.setProcessEnvironment(env);
  }
  killed.start(testsupport::ProgramPath(),
               testsupport::ChildArguments("web_update_run", {b, QString::number(Step), QString::number(Count), "0"}));
  ASSERT_TRUE(killed.waitForFinished(180000));
  ASSERT_EQ(killed.exitStatus(), QProcess::CrashExit);
  ASSERT_TRUE(QFileInfo::exists(b + QStringLiteral("/WUPDATE.RUN")));
}

void KillAnUpdateMidway(const QString& b) { KillAnUpdateAt(b, 5); }

// Starts in Child an update of CutOffEntries on the old files in B, to be
// killed at KillAt (-1: never), and waits until it waits at PauseAt; what
// it said until then goes to Said.
void StartAnUpdatePausedAt(QProcess& Child, const QString& b, int KillAt, int PauseAt, QByteArray& Said) {
  PutOldFiles(b);
  Child.start(testsupport::ProgramPath(), testsupport::ChildArguments("web_update_run", {b, QString::number(KillAt), "0", "0",
                                                                                          QString::number(PauseAt)}));
  while (!Said.contains("paused\n") && Child.waitForReadyRead(180000)) Said += Child.readAllStandardOutput();
  ASSERT_TRUE(Said.contains("paused\n")) << Said.toStdString();
}

// The names of the hidden new copies an update left beside Name in Folder.
QStringList NewCopiesOf(const QString& Folder, const QString& Name) {
  QStringList copies;
  for (const QString& f : QDir(Folder).entryList(QDir::Files | QDir::Hidden))
    if (f.startsWith(u'.' + Name + u'.') && !f.startsWith(u'.' + Name + QStringLiteral(".old"))) copies.append(f);
  return copies;
}

// What a start says while another copy of the program installs an update
// whose record is in B.
QString RunningElsewhere(const QString& b) {
  return QStringLiteral("Μια ενημέρωση της εφαρμογής γίνεται αυτή τη στιγμή από άλλο αντίγραφο της εφαρμογής, που "
                        "κρατά το κλείδωμα της καταγραφής της (%1). Περιμένετε να τελειώσει πριν κάνετε νέα ενημέρωση· "
                        "αν εκείνο το αντίγραφο κλείσει πριν τελειώσει, η επόμενη εκκίνηση της εφαρμογής θα την "
                        "ολοκληρώσει ή θα την αναιρέσει.")
      .arg(b + QStringLiteral("/WUPDATE.RUN.lock"));
}

// Runs a command as the other user when the tests run as root.
QProcess* StartAsOtherUser(const QString& Program, const QStringList& Arguments) {
  auto* process = new QProcess;
  if (::geteuid() == 0)
    process->start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                          QStringLiteral("--clear-groups"), Program} +
                                                  Arguments);
  else
    process->start(Program, Arguments);
  return process;
}

// The next update itself finishes one cut off, and says so.
TEST(WebUpdateCutOff, TheNextUpdateFinishesOneCutOffFirst) {
  QTemporaryDir top;
  const QString b = top.filePath(QStringLiteral("B")), d = b + QStringLiteral("/DB");
  ASSERT_NO_FATAL_FAILURE(KillAnUpdateMidway(b));
  QProcess next;
  next.start(testsupport::ProgramPath(), testsupport::ChildArguments("web_update_run", {b, "-1", "0", "0"}));
  ASSERT_TRUE(next.waitForFinished(180000));
  const QString said = QString::fromUtf8(next.readAllStandardOutput());
  EXPECT_TRUE(said.contains(QStringLiteral("Η ενημέρωση που είχε διακοπεί ολοκληρώθηκε: εγκαταστάθηκαν τα αρχεία")))
      << said.toStdString();
  EXPECT_TRUE(said.endsWith("done\n")) << said.toStdString();
  EXPECT_EQ(FileBytes(d + QStringLiteral("/F_A.db")), "new A");
  EXPECT_FALSE(QFileInfo::exists(b + QStringLiteral("/WUPDATE.RUN")));
}

// The record of an update whose program still runs (another process, here
// another user's, holds its lock) is left alone, and the start says that an
// update is being installed and what to do, not that one was left
// unfinished; once the lock is let go, the next start takes the update as
// cut off.
TEST(WebUpdateCutOff, ARecordWhoseLockIsHeldIsLeftToItsUpdate) {
  QTemporaryDir top;
  ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
  const QString b = top.filePath(QStringLiteral("B")), d = b + QStringLiteral("/DB");
  ASSERT_NO_FATAL_FAILURE(KillAnUpdateMidway(b));
  const QMap<QString, QByteArray> before = Snapshot(b);

  // flock keeps the lock itself (-o) while its command waits on its input.
  std::unique_ptr<QProcess> holder(StartAsOtherUser(
      QStringLiteral("flock"), {QStringLiteral("-o"), b + QStringLiteral("/WUPDATE.RUN.lock"), QStringLiteral("-c"),
                                QStringLiteral("echo held; exec cat")}));
  ASSERT_TRUE(holder->waitForReadyRead(10000)) << holder->readAllStandardError().toStdString();
  TWebUpdate::TRecovery outcome = TWebUpdate::TRecovery::None;
  const QStringList held = TWebUpdate::RecoverUpdate(b, {d, b}, &outcome);
  ASSERT_EQ(held.size(), 1) << held.join(u'\n').toStdString();
  EXPECT_EQ(held[0], RunningElsewhere(b));
  EXPECT_EQ(outcome, TWebUpdate::TRecovery::Running);
  EXPECT_EQ(Snapshot(b), before);

  holder->closeWriteChannel();
  ASSERT_TRUE(holder->waitForFinished(10000));
  const QStringList said = TWebUpdate::RecoverUpdate(b, {d, b});
  ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
  EXPECT_TRUE(said[0].startsWith(QStringLiteral("Η ενημέρωση που είχε διακοπεί ολοκληρώθηκε"))) << said[0].toStdString();
  EXPECT_EQ(FileBytes(d + QStringLiteral("/F_A.db")), "new A");
  EXPECT_EQ(QDir(b).entryList({QStringLiteral("WUPDATE.RUN*")}, QDir::AllEntries | QDir::Hidden), QStringList());
}

// Two copies of the program: one installs an update and holds its lock
// (it waits at its fifth step, every new file beside its place) while the
// other starts. The start says that another copy is installing an update,
// not that one was left unfinished, and changes nothing; an update the
// second copy starts does not start, and says why. Once the first copy has
// gone on to its end, a start has nothing to say.
TEST(WebUpdateCutOff, AnUpdateAnotherCopyIsInstallingIsSaidSoNotUnfinished) {
  QTemporaryDir top;
  const QString b = top.filePath(QStringLiteral("B")), d = b + QStringLiteral("/DB");
  QProcess first;
  QByteArray firstSaid;
  ASSERT_NO_FATAL_FAILURE(StartAnUpdatePausedAt(first, b, -1, 5, firstSaid));
  const QMap<QString, QByteArray> before = Snapshot(b);

  TWebUpdate::TRecovery outcome = TWebUpdate::TRecovery::None;
  EXPECT_EQ(TWebUpdate::RecoverUpdate(b, {d, b}, &outcome), QStringList{RunningElsewhere(b)});
  EXPECT_EQ(outcome, TWebUpdate::TRecovery::Running);
  EXPECT_EQ(Snapshot(b), before);

  QProcess second;
  second.start(testsupport::ProgramPath(), testsupport::ChildArguments("web_update_run", {b, "-1", "0", "0"}));
  ASSERT_TRUE(second.waitForFinished(180000));
  const QString secondSaid = QString::fromUtf8(second.readAllStandardOutput());
  EXPECT_TRUE(secondSaid.contains(RunningElsewhere(b))) << secondSaid.toStdString();
  EXPECT_TRUE(secondSaid.contains(QStringLiteral("Η νέα ενημέρωση δεν ξεκίνησε, γιατί άλλο αντίγραφο της εφαρμογής κάνει "
                                                 "αυτή τη στιγμή μια ενημέρωση· περιμένετε να τελειώσει και δοκιμάστε "
                                                 "ξανά. Δεν άλλαξε κανένα αρχείο.")))
      << secondSaid.toStdString();
  EXPECT_FALSE(secondSaid.contains(QStringLiteral("ημιτελής"))) << secondSaid.toStdString();
  EXPECT_TRUE(secondSaid.endsWith("failed\n")) << secondSaid.toStdString();
  EXPECT_EQ(Snapshot(b), before);

  first.write("\n");
  first.closeWriteChannel();
  ASSERT_TRUE(first.waitForFinished(180000));
  firstSaid += first.readAllStandardOutput();
  EXPECT_TRUE(firstSaid.endsWith("done\n")) << firstSaid.toStdString();
  EXPECT_EQ(FileBytes(d + QStringLiteral("/F_A.db")), "new A");
  EXPECT_TRUE(TWebUpdate::RecoverUpdate(b, {d, b}, &outcome).isEmpty());
  EXPECT_EQ(outcome, TWebUpdate::TRecovery::None);
}

// What the recovery says when it keeps what stands at Place and leaves its
// own file beside it as Beside (the update's new file, or else the old one).
QString KeptAtPlace(const QString& Place, const QString& Beside, bool New) {
  return QStringLiteral("Στη θέση του αρχείου %1 βρέθηκε άλλο αρχείο ή φάκελος, που δεν είναι της ενημέρωσης, και "
                        "κρατήθηκε· %2 φυλάχθηκε δίπλα του ως %3. Ελέγξτε ποιο από τα δύο χρειάζεστε και διαγράψτε ή "
                        "μετονομάστε το άλλο.")
      .arg(Place, New ? QStringLiteral("το νέο αρχείο της ενημέρωσης") : QStringLiteral("το προηγούμενο αρχείο"), Beside);
}

// The files and folders below B once the update of CutOffEntries is in.
QMap<QString, QByteArray> FinishedUpdate() {
  return {{QStringLiteral("DB"), "<dir>"},           {QStringLiteral("DB/F_A.db"), "new A"},
          {QStringLiteral("DB/F_B.db"), "new B"},    {QStringLiteral("TEMP"), "<dir>"},
          {QStringLiteral("TEMP/NEW"), "<dir>"},     {QStringLiteral("TEMP/NEW/F_C.db"), "new C"}};
}

// An update cut off once the first file's old copy was moved aside (every
// new file whole beside its place); then something is put at that file's
// place before the next start: a file of the user's, or of a new copy of
// the program, or a folder. The recovery keeps it, whether it finishes the
// update or (a new file gone meanwhile) undoes it: the file it would have
// put there is left beside it under a name that says what it is, and the
// start warns, naming both. The rest is finished or undone as ever, and the
// record goes.
TEST(WebUpdateCutOff, WhatWasPutAtAFilesPlaceAfterTheCutIsKept) {
  struct Case {
    const char* What;
    bool Folder;  // a folder at the place, else a file
    bool Undo;    // F_B's new file is lost: the update is undone
    QString Beside;
    QByteArray BesideHolds;
  };
  const Case cases[] = {
      {"a file, the update finished", false, false, QStringLiteral("F_A.db.ενημέρωση"), "new A"},
      {"a folder, the update finished", true, false, QStringLiteral("F_A.db.ενημέρωση"), "new A"},
      {"a file, the update undone", false, true, QStringLiteral("F_A.db.προηγούμενο"), "old A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    QTemporaryDir top;
    const QString b = top.filePath(QStringLiteral("B")), d = b + QStringLiteral("/DB");
    ASSERT_NO_FATAL_FAILURE(KillAnUpdateMidway(b));
    ASSERT_FALSE(QFileInfo::exists(d + QStringLiteral("/F_A.db"))) << "the old file is aside, its place empty";
    if (c.Undo) {
      const QStringList lost = NewCopiesOf(d, QStringLiteral("F_B.db"));
      ASSERT_EQ(lost.size(), 1);
      ASSERT_TRUE(QFile::remove(d + u'/' + lost[0]));
    }
    if (c.Folder) {
      WriteTestFile(d + QStringLiteral("/F_A.db/inside"), "the user's");
    } else {
      WriteTestFile(d + QStringLiteral("/F_A.db"), "the user's");
    }
    TWebUpdate::TRecovery outcome = TWebUpdate::TRecovery::None;
    const QStringList said = TWebUpdate::RecoverUpdate(b, {d, b}, &outcome);
    const QString kept = KeptAtPlace(d + QStringLiteral("/F_A.db"), d + u'/' + c.Beside, !c.Undo);
    QMap<QString, QByteArray> after;
    after[QStringLiteral("DB")] = "<dir>";
    if (c.Folder) {
      after[QStringLiteral("DB/F_A.db")] = "<dir>";
      after[QStringLiteral("DB/F_A.db/inside")] = "the user's";
    } else {
      after[QStringLiteral("DB/F_A.db")] = "the user's";
    }
    after[QStringLiteral("DB/") + c.Beside] = c.BesideHolds;
    if (c.Undo) {
      EXPECT_EQ(said, QStringList({QStringLiteral("Η ενημέρωση που είχε διακοπεί δεν εγκαταστάθηκε, γιατί χάθηκαν τα νέα "
                                                  "αρχεία που περίμεναν δίπλα στη θέση τους: %1/F_B.db. Τα αρχεία "
                                                  "επανήλθαν στην προηγούμενη μορφή τους, εκτός από όσα αναφέρονται "
                                                  "παρακάτω· κάντε ξανά την ενημέρωση.")
                                       .arg(d),
                                   kept}));
      after[QStringLiteral("DB/F_B.db")] = "old B";
    } else {
      EXPECT_EQ(said, QStringList({QStringLiteral("Η ενημέρωση που είχε διακοπεί ολοκληρώθηκε: εγκαταστάθηκαν τα αρχεία "
                                                  "%1/F_B.db, %2/TEMP/NEW/F_C.db.")
                                       .arg(d, b),
                                   kept}));
      after[QStringLiteral("DB/F_B.db")] = "new B";
      after[QStringLiteral("TEMP")] = "<dir>";
      after[QStringLiteral("TEMP/NEW")] = "<dir>";
      after[QStringLiteral("TEMP/NEW/F_C.db")] = "new C";
    }
    EXPECT_EQ(outcome, TWebUpdate::TRecovery::KeptBeside);
    EXPECT_EQ(Snapshot(b), after);
    EXPECT_TRUE(TWebUpdate::RecoverUpdate(b, {d, b}).isEmpty());
  }
}

// An update cut off before a file's new copy took its place, the file that
// place held then not yet moved aside, or none there (F_C.db is a file the
// update adds); then a file is put at that place before the next start.
// The recovery moves a file aside as the old one only when it is the very
// file that was there when the update began (its size and SHA-256); any
// other (at the place of a file the update adds, or in place of the old
// one, even of the same size) is kept, the new file left beside it, and the
// start warns. The old file found as it was is moved aside and the update
// finished as ever.
TEST(WebUpdateCutOff, OnlyTheFileThatWasThereIsMovedAsideAsTheOldOne) {
  struct Case {
    const char* What;
    int KillAt;      // 4: before F_A's old file is moved aside; 8: before F_C takes its free place
    QString Place;   // below B
    QByteArray Put;  // put there after the cut; none: left as it was
  };
  const Case cases[] = {
      {"a file at the place of a file the update adds", 8, QStringLiteral("TEMP/NEW/F_C.db"), "the user's"},
      {"another file in place of the old one", 4, QStringLiteral("DB/F_A.db"), "the user's"},
      {"another file of the old one's size", 4, QStringLiteral("DB/F_A.db"), "odd A"},
      {"the old file as it was", 4, QStringLiteral("DB/F_A.db"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    QTemporaryDir top;
    const QString b = top.filePath(QStringLiteral("B")), d = b + QStringLiteral("/DB");
    const QString place = b + u'/' + c.Place;
    ASSERT_NO_FATAL_FAILURE(KillAnUpdateAt(b, c.KillAt));
    ASSERT_EQ(NewCopiesOf(QFileInfo(place).path(), QFileInfo(place).fileName()).size(), 1) << "its new file waits beside";
    if (c.KillAt == 8) {
      ASSERT_FALSE(QFileInfo::exists(place)) << "nothing was there before the update";
    } else {
      ASSERT_EQ(FileBytes(place), "old A") << "the old file is not moved aside yet";
    }
    if (!c.Put.isNull()) {
      QFile::remove(place);
      WriteTestFile(place, c.Put);
    }
    TWebUpdate::TRecovery outcome = TWebUpdate::TRecovery::None;
    const QStringList said = TWebUpdate::RecoverUpdate(b, {d, b}, &outcome);
    QStringList installed{d + QStringLiteral("/F_A.db"), d + QStringLiteral("/F_B.db"), b + QStringLiteral("/TEMP/NEW/F_C.db")};
    QMap<QString, QByteArray> after = FinishedUpdate();
    QStringList expected;
    if (!c.Put.isNull()) {
      installed.removeOne(place);
      after[c.Place + QStringLiteral(".ενημέρωση")] = after[c.Place];
      after[c.Place] = c.Put;
    }
    expected.append(QStringLiteral("Η ενημέρωση που είχε διακοπεί ολοκληρώθηκε: εγκαταστάθηκαν τα αρχεία %1.")
                        .arg(installed.join(QStringLiteral(", "))));
    if (!c.Put.isNull()) expected.append(KeptAtPlace(place, place + QStringLiteral(".ενημέρωση"), true));
    EXPECT_EQ(said, expected);
    EXPECT_EQ(outcome, c.Put.isNull() ? TWebUpdate::TRecovery::Done : TWebUpdate::TRecovery::KeptBeside);
    EXPECT_EQ(Snapshot(b), after);
    EXPECT_TRUE(TWebUpdate::RecoverUpdate(b, {d, b}).isEmpty());
  }
}

// The old file changed while the update ran, after it was recorded and
// before it was moved aside (by another copy of the program, say); the
// update is cut off then. The recovery finishes the update but does not
// remove that file as the old one: it keeps it beside the new file under a
// name that says what it is, and warns.
TEST(WebUpdateCutOff, AnOldFileChangedBeforeItWasMovedAsideIsKept) {
  QTemporaryDir top;
  const QString b = top.filePath(QStringLiteral("B")), d = b + QStringLiteral("/DB");
  // Paused where F_A's old file is about to be moved aside, killed once it was.
  QProcess child;
  QByteArray childSaid;
  ASSERT_NO_FATAL_FAILURE(StartAnUpdatePausedAt(child, b, 5, 4, childSaid));
  WriteTestFile(d + QStringLiteral("/F_A.db"), "changed A");
  child.write("\n");
  child.closeWriteChannel();
  ASSERT_TRUE(child.waitForFinished(180000));
  ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
  ASSERT_FALSE(QFileInfo::exists(d + QStringLiteral("/F_A.db"))) << "the changed file is aside";

  TWebUpdate::TRecovery outcome = TWebUpdate::TRecovery::None;
  const QStringList said = TWebUpdate::RecoverUpdate(b, {d, b}, &outcome);
  EXPECT_EQ(said, QStringList({QStringLiteral("Η ενημέρωση που είχε διακοπεί ολοκληρώθηκε: εγκαταστάθηκαν τα αρχεία "
                                              "%1/F_A.db, %1/F_B.db, %2/TEMP/NEW/F_C.db.")
                                   .arg(d, b),
                               QStringLiteral("Το αρχείο που είχε μετακινηθεί από τη θέση του αρχείου %1/F_A.db για την "
                                              "ενημέρωση δεν είναι αυτό που βρήκε εκεί η ενημέρωση όταν ξεκίνησε, και "
                                              "δεν διαγράφηκε· φυλάχθηκε ως %1/F_A.db.προηγούμενο. Ελέγξτε αν το "
                                              "χρειάζεστε και διαγράψτε το ή μετονομάστε το.")
                                   .arg(d)}));
  EXPECT_EQ(outcome, TWebUpdate::TRecovery::KeptBeside);
  QMap<QString, QByteArray> after = FinishedUpdate();
  after[QStringLiteral("DB/F_A.db.προηγούμενο")] = "changed A";
  EXPECT_EQ(Snapshot(b), after);
  EXPECT_TRUE(TWebUpdate::RecoverUpdate(b, {d, b}).isEmpty());
}

// A list of hundreds of files, with the program allowed few open files: the
// update keeps only a few open at a time.
TEST(WebUpdateCutOff, HundredsOfFilesNeedFewOpenAtOnce) {
  QTemporaryDir top;
  const QString b = top.filePath(QStringLiteral("B"));
  QProcess child;
  child.start(testsupport::ProgramPath(), testsupport::ChildArguments("web_update_run", {b, "-1", "320", "128"}));
  ASSERT_TRUE(child.waitForFinished(300000));
  const QString said = QString::fromUtf8(child.readAllStandardOutput());
  EXPECT_TRUE(said.endsWith("done\n")) << said.right(2000).toStdString() << child.readAllStandardError().toStdString();
  EXPECT_EQ(FileBytes(b + QStringLiteral("/DB/F_0.db")), "new 0");
  EXPECT_EQ(FileBytes(b + QStringLiteral("/DB/F_319.db")), "new 319");
}

// A record the recovery cannot trust or read whole is never acted on: it
// stays as it is, no file is touched, and the start says that an update was
// left unfinished, why, and what to do; nothing is said to be done.
TEST(WebUpdateCutOff, ARecordNotActedOnStaysAndTheUserIsTold) {
  struct Case {
    const char* What;
    std::function<void(const QString& Record, const QString& Lock)> Spoil;
    const char* Why;
    bool AsRoot = false;  // only root can give a file to another user
  };
  auto rewrite = [](const QString& record, const std::function<QByteArray(QByteArray)>& change) {
    const QByteArray text = FileBytes(record);
    QFile f(record);  // the same file, its owner and mode kept
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(change(text));
  };
  auto elsewhere = [](const QString& path) { return QFileInfo(path).path() + QStringLiteral("/../elsewhere"); };
  const Case cases[] = {
      {"empty", [&](const QString& r, const QString&) { rewrite(r, [](QByteArray) { return QByteArray(); }); },
       "η καταγραφή της (%1) είναι κατεστραμμένη ή ελλιπής"},
      {"not text", [&](const QString& r, const QString&) { rewrite(r, [](QByteArray) { return QByteArray("\0\xff\x01\n", 4); }); },
       "η καταγραφή της (%1) είναι κατεστραμμένη ή ελλιπής"},
      {"cut in half", [&](const QString& r, const QString&) { rewrite(r, [](QByteArray t) { return t.left(t.size() / 2); }); },
       "η καταγραφή της (%1) είναι κατεστραμμένη ή ελλιπής"},
      {"its last line gone",
       [&](const QString& r, const QString&) { rewrite(r, [](QByteArray t) { return t.left(t.lastIndexOf("Sum=")); }); },
       "η καταγραφή της (%1) είναι κατεστραμμένη ή ελλιπής"},
      {"a value changed",
       [&](const QString& r, const QString&) { rewrite(r, [](QByteArray t) { return t.replace("State=move", "State=undo"); }); },
       "η καταγραφή της (%1) είναι κατεστραμμένη ή ελλιπής"},
      {"of the former format, its sum right (nothing said of the file each place held)",
       [&](const QString& r, const QString&) {
         rewrite(r, [](QByteArray t) {
           QByteArray body;
           for (QByteArray line : t.left(t.lastIndexOf("Sum=")).split('\n')) {
             if (line.isEmpty()) continue;
             if (line.startsWith("File=")) line.truncate(line.lastIndexOf('|', line.lastIndexOf('|') - 1));
             body += line + '\n';
           }
           return body + "Sum=" + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n';
         });
       },
       "η καταγραφή της (%1) είναι κατεστραμμένη ή ελλιπής"},
      {"another user's",
       [](const QString& r, const QString&) { ASSERT_EQ(::chown(QFile::encodeName(r).constData(), 65534, 65534), 0); },
       "η καταγραφή της (%1) ανήκει σε άλλο χρήστη", true},
      {"writable by the group",
       [](const QString& r, const QString&) { ASSERT_EQ(::chmod(QFile::encodeName(r).constData(), 0664), 0); },
       "μπορούν να τη γράψουν και άλλοι χρήστες"},
      {"a link at it",
       [&](const QString& r, const QString&) {
         ASSERT_TRUE(QFile::rename(r, elsewhere(r)));
         ASSERT_TRUE(QFile::link(elsewhere(r), r));
       },
       "στη θέση της καταγραφής της (%1) υπάρχει σύνδεσμος ή ειδικό αρχείο"},
      {"a FIFO at it",
       [&](const QString& r, const QString&) {
         ASSERT_TRUE(QFile::rename(r, elsewhere(r)));
         ASSERT_EQ(::mkfifo(QFile::encodeName(r).constData(), 0600), 0);
       },
       "στη θέση της καταγραφής της (%1) υπάρχει σύνδεσμος ή ειδικό αρχείο"},
      {"a link at its lock",
       [&](const QString&, const QString& l) {
         ASSERT_TRUE(QFile::rename(l, elsewhere(l)));
         ASSERT_TRUE(QFile::link(elsewhere(l), l));
       },
       "στη θέση του κλειδώματος της καταγραφής της (%2) υπάρχει σύνδεσμος ή ειδικό αρχείο"},
      {"a FIFO at its lock",
       [](const QString&, const QString& l) {
         ASSERT_TRUE(QFile::remove(l));
         ASSERT_EQ(::mkfifo(QFile::encodeName(l).constData(), 0600), 0);
       },
       "στη θέση του κλειδώματος της καταγραφής της (%2) υπάρχει σύνδεσμος ή ειδικό αρχείο"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.AsRoot && ::geteuid() != 0) continue;
    QTemporaryDir top;
    const QString b = top.filePath(QStringLiteral("B")), d = b + QStringLiteral("/DB");
    const QString record = b + QStringLiteral("/WUPDATE.RUN"), lock = record + QStringLiteral(".lock");
    ASSERT_NO_FATAL_FAILURE(KillAnUpdateMidway(b));
    ASSERT_NO_FATAL_FAILURE(c.Spoil(record, lock));
    struct stat before{};
    ASSERT_EQ(::lstat(QFile::encodeName(record).constData(), &before), 0);
    const QByteArray text = S_ISREG(before.st_mode) ? FileBytes(record) : QByteArray();
    const QMap<QString, QByteArray> data = Snapshot(d), temp = Snapshot(b + QStringLiteral("/TEMP"));
    TWebUpdate::TRecovery outcome = TWebUpdate::TRecovery::None;
    const QStringList said = TWebUpdate::RecoverUpdate(b, {d, b}, &outcome);
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("Μια ενημέρωση της εφαρμογής έμεινε ημιτελής: "))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QString::fromUtf8(c.Why).replace(QStringLiteral("%1"), record).replace(QStringLiteral("%2"), lock))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("ξεκινήστε ξανά την εφαρμογή")) ||
                said[0].contains(QStringLiteral("διαγράψτε το αρχείο %1").arg(record)))
        << "says what to do: " << said[0].toStdString();
    EXPECT_EQ(outcome, TWebUpdate::TRecovery::Unfinished);
    struct stat after{};
    ASSERT_EQ(::lstat(QFile::encodeName(record).constData(), &after), 0) << "the record stays";
    EXPECT_EQ(after.st_ino, before.st_ino);
    if (S_ISREG(before.st_mode)) {
      EXPECT_EQ(FileBytes(record), text);
    }
    EXPECT_EQ(Snapshot(d), data);
    EXPECT_EQ(Snapshot(b + QStringLiteral("/TEMP")), temp);
    // Said again at the next start, until it is dealt with.
    EXPECT_EQ(TWebUpdate::RecoverUpdate(b, {d, b}), said);
  }
}

// A new update does not start over an update left unfinished, whose record
// it would replace: it says why and changes nothing.
TEST(WebUpdateCutOff, ANewUpdateDoesNotStartOverOneLeftUnfinished) {
  QTemporaryDir top;
  const QString b = top.filePath(QStringLiteral("B")), d = b + QStringLiteral("/DB");
  const QString record = b + QStringLiteral("/WUPDATE.RUN");
  ASSERT_NO_FATAL_FAILURE(KillAnUpdateMidway(b));
  const QByteArray half = FileBytes(record).left(FileBytes(record).size() / 2);
  WriteTestFile(record, half);
  const QMap<QString, QByteArray> before = Snapshot(d);
  QProcess next;
  next.start(testsupport::ProgramPath(), testsupport::ChildArguments("web_update_run", {b, "-1", "0", "0"}));
  ASSERT_TRUE(next.waitForFinished(180000));
  const QString said = QString::fromUtf8(next.readAllStandardOutput());
  EXPECT_TRUE(said.contains(QStringLiteral("Μια ενημέρωση της εφαρμογής έμεινε ημιτελής"))) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("Η νέα ενημέρωση δεν ξεκίνησε, γιατί μια προηγούμενη έμεινε ημιτελής.")))
      << said.toStdString();
  EXPECT_TRUE(said.endsWith("failed\n")) << said.toStdString();
  EXPECT_EQ(FileBytes(record), half);
  EXPECT_EQ(Snapshot(d), before);
}

// A new copy the update left whole beside its place, gone before the next
// start: that file is not in place, so the update is not finished but
// undone, and the start says which file was not installed. Undoing it, a
// file the update placed where none was before goes, as its content shows
// it is the update's; a file of the user's put over it after the cut stays.
TEST(WebUpdateCutOff, ANewCopyThatVanishedIsReportedNotInstalled) {
  struct Case {
    const char* What;
    int Count;  // the entries (0: those of CutOffEntries)
    int KillAt;
    QString Lost;
    QMap<QString, QByteArray> After;  // below the data folder
    QByteArray Mine = {};  // put at Lost's place after the cut, over its new file, when given
  };
  const Case cases[] = {
      {"before any old file was moved", 0, 4, QStringLiteral("F_A.db"),
       {{QStringLiteral("F_A.db"), "old A"}, {QStringLiteral("F_B.db"), "old B"}}},
      {"after a new file took a free name", 3, 5, QStringLiteral("F_2.db"),
       {{QStringLiteral("F_A.db"), "old A"}, {QStringLiteral("F_B.db"), "old B"}}},
      {"after a new file took a free name, the user's file then put there", 3, 5, QStringLiteral("F_0.db"),
       {{QStringLiteral("F_A.db"), "old A"}, {QStringLiteral("F_B.db"), "old B"}, {QStringLiteral("F_0.db"), "the user's"}},
       "the user's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    QTemporaryDir top;
    const QString b = top.filePath(QStringLiteral("B")), d = b + QStringLiteral("/DB");
    ASSERT_NO_FATAL_FAILURE(KillAnUpdateAt(b, c.KillAt, c.Count));
    if (c.Mine.isNull()) {
      const QStringList lost = NewCopiesOf(d, c.Lost);
      ASSERT_EQ(lost.size(), 1) << QDir(d).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
      ASSERT_TRUE(QFile::remove(d + u'/' + lost[0]));
    } else {
      ASSERT_EQ(FileBytes(d + u'/' + c.Lost), "new 0");
      ASSERT_TRUE(QFile::remove(d + u'/' + c.Lost));
      WriteTestFile(d + u'/' + c.Lost, c.Mine);
    }
    TWebUpdate::TRecovery outcome = TWebUpdate::TRecovery::Unfinished;
    const QStringList said = TWebUpdate::RecoverUpdate(b, {d, b}, &outcome);
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_EQ(said[0], QStringLiteral("Η ενημέρωση που είχε διακοπεί δεν εγκαταστάθηκε, γιατί χάθηκαν τα νέα αρχεία που "
                                      "περίμεναν δίπλα στη θέση τους: %1. Τα αρχεία επανήλθαν στην προηγούμενη μορφή "
                                      "τους· κάντε ξανά την ενημέρωση.")
                           .arg(d + u'/' + c.Lost));
    EXPECT_EQ(outcome, TWebUpdate::TRecovery::Done);
    EXPECT_EQ(Snapshot(d), c.After);
    EXPECT_FALSE(QFileInfo::exists(b + QStringLiteral("/TEMP/NEW")));
    EXPECT_FALSE(QFileInfo::exists(b + QStringLiteral("/WUPDATE.RUN")));
  }
}

// An undo at the start that cannot reach one file's folder (a link stands
// there for now) puts back every other file, names only that one, and
// keeps only it recorded: once the folder is back, the next start puts it
// right and says the update was undone.
TEST(WebUpdateCutOff, AnUndoThatCannotReachAFolderNamesOnlyItsFile) {
  QTemporaryDir top;
  const QString b = top.filePath(QStringLiteral("B")), d = b + QStringLiteral("/DB");
  const QString folder = b + QStringLiteral("/TEMP/NEW"), moved = folder + QStringLiteral(".moved");
  ASSERT_NO_FATAL_FAILURE(KillAnUpdateAt(b, 4));
  const QStringList lost = NewCopiesOf(d, QStringLiteral("F_A.db"));
  ASSERT_EQ(lost.size(), 1);
  ASSERT_TRUE(QFile::remove(d + u'/' + lost[0]));
  ASSERT_TRUE(QDir().rename(folder, moved));
  ASSERT_TRUE(QFile::link(moved, folder));
  TWebUpdate::TRecovery outcome = TWebUpdate::TRecovery::None;
  EXPECT_EQ(TWebUpdate::RecoverUpdate(b, {d, b}, &outcome),
            QStringList{QStringLiteral("Η ενημέρωση που είχε διακοπεί δεν ολοκληρώθηκε ούτε αναιρέθηκε για τα αρχεία: "
                                       "%1/F_C.db. Θα γίνει νέα προσπάθεια στην επόμενη εκκίνηση της εφαρμογής ή της "
                                       "ενημέρωσης.")
                            .arg(folder)});
  EXPECT_EQ(outcome, TWebUpdate::TRecovery::Unfinished);
  const QMap<QString, QByteArray> old{{QStringLiteral("F_A.db"), "old A"}, {QStringLiteral("F_B.db"), "old B"}};
  EXPECT_EQ(Snapshot(d), old);

  ASSERT_TRUE(QFile::remove(folder));
  ASSERT_TRUE(QDir().rename(moved, folder));
  EXPECT_EQ(TWebUpdate::RecoverUpdate(b, {d, b}, &outcome),
            QStringList{QStringLiteral("Η ενημέρωση που είχε διακοπεί αναιρέθηκε: τα αρχεία επανήλθαν στην προηγούμενη "
                                       "μορφή τους.")});
  EXPECT_EQ(outcome, TWebUpdate::TRecovery::Done);
  EXPECT_EQ(Snapshot(d), old);
  EXPECT_FALSE(QFileInfo::exists(b + QStringLiteral("/TEMP")));
  EXPECT_FALSE(QFileInfo::exists(b + QStringLiteral("/WUPDATE.RUN")));
}

// The downloads' folder of an update cut off, in a shared folder for
// temporary files: after a restart emptied that folder, another user left
// a link at its name (to a folder of root's), or a folder of his own with
// his file. The update is finished, and what he left and what it leads to
// stay as they are: only the update's own folder is ever removed.
TEST(WebUpdateCutOff, OnlyTheUpdatesOwnDownloadsFolderIsRemoved) {
  struct Case {
    const char* What;
    bool Link;
  };
  const Case cases[] = {{"a link to a folder of root's", true}, {"a folder of another user's", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    QTemporaryDir top;
    ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
    const QString b = top.filePath(QStringLiteral("B")), d = b + QStringLiteral("/DB");
    const QString tmp = top.filePath(QStringLiteral("tmp")), root = top.filePath(QStringLiteral("root"));
    QDir().mkpath(tmp);
    WriteTestFile(root + QStringLiteral("/keep.DB"), "root's");
    ASSERT_NO_FATAL_FAILURE(KillAnUpdateAt(b, 5, 0, tmp));
    const QStringList downloads = QDir(tmp).entryList({QStringLiteral("tavrimeko-update-*")}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(downloads.size(), 1);
    const QString folder = tmp + u'/' + downloads[0];
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
    if (c.Link) {
      ASSERT_TRUE(testsupport::PutLinkAsOtherUser(folder, root));
    } else {
      WriteTestFile(folder + QStringLiteral("/0"), "his");
      for (const QString& path : {folder, folder + QStringLiteral("/0")}) {
        if (::geteuid() == 0) {
          ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }
      }
    }
    const QStringList said = TWebUpdate::RecoverUpdate(b, {d, b});
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("Η ενημέρωση που είχε διακοπεί ολοκληρώθηκε"))) << said[0].toStdString();
    EXPECT_EQ(FileBytes(d + QStringLiteral("/F_A.db")), "new A");
    EXPECT_EQ(FileBytes(root + QStringLiteral("/keep.DB")), "root's");
    if (c.Link) {
      EXPECT_TRUE(QFileInfo(folder).isSymLink());
    } else {
      EXPECT_EQ(FileBytes(folder + QStringLiteral("/0")), "his");
    }
  }
}

}  // namespace
