#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScrollBar>
#include <QTcpServer>

#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "platform/core/inifiles.h"
#include "platform/core/settingsstore.h"
#include "platform/db/database.h"
#include "shell/frmwebupdate.h"
#include "tests/base/data/datatest.h"
#include "tests/common/uitestsupport.h"
#include "tests/platform/update/updateserver.h"

using namespace testsupport;

namespace {

const QString kListPath = QStringLiteral("/updates/tavrimeko.inf");

QStringList Checked(const QListWidget* list) {
  QStringList checked;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked) checked << list->item(i)->text();
  return checked;
}

// The program on a data folder Root/Prog/DB, so that the folders of the
// prefixes ({TEMP} = Root/Prog/TEMP) stay inside the test's folder; the
// update list comes from a local HTTPS server signed with the test's key.
class WebUpdateWizardTest : public datatest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Prog = Root.path() + QStringLiteral("/Prog");
    Db = Prog + QStringLiteral("/DB");
    QDir().mkpath(Db);
    QDir().mkpath(Prog + QStringLiteral("/TEMP"));
    Session().AddStandardAlias(QStringLiteral("VelunorDB"), Db);
    Start();
    Settings(TSettingsScope::Machine).WriteString(QStringLiteral("WebUpdate"), QStringLiteral("Host"), Server.BaseUrl());
    Settings(TSettingsScope::Machine).WriteString(QStringLiteral("WebUpdate"), QStringLiteral("PublicKey"),
                                                  QString::fromLatin1(TestUpdateKey().PublicKey.toBase64()));
  }
  void TearDown() override {
    if (Form) Form->Free();
    Form = nullptr;
    AppTest::TearDown();
  }

  void Publish(const QList<TListEntry>& entries) {
    Server.Serve(kListPath, MakeUpdateList(entries, TestUpdateKey().PrivateKeyPem));
    for (const TListEntry& e : entries) Server.Serve(QStringLiteral("/updates/") + e.Url, e.Data);
  }

  // The record of an update cut off once every new file was whole beside
  // its place: F_A.db of the data folder, its new copy .F_A.db.1f2e ("new
  // A"), the name its old one takes .F_A.db.old3c, and what the old one
  // held when the update began ("old A").
  void WriteCutOffRecord() {
    const QByteArray db = QUrl::toPercentEncoding(Db);
    const QByteArray text = "State=move\nPrivate=\nFile=" + db + '|' + db + "|F_A.db|.F_A.db.1f2e|.F_A.db.old3c|5|" +
                           QCryptographicHash::hash("new A", QCryptographicHash::Sha256).toHex() + "|5|" +
                           QCryptographicHash::hash("old A", QCryptographicHash::Sha256).toHex() + '\n';
    WriteTestFile(Prog + QStringLiteral("/WUPDATE.RUN"),
                  text + "Sum=" + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + '\n');
  }

  // What the program's start says of an update cut off: the message and
  // the title of its box, saved as Name for a look.
  std::pair<QString, QString> StartSays(const QString& Name) {
    QString said, title;
    WhenModalShows<TMessageForm>([&](TMessageForm* box) {
      said = box->Message();
      title = box->windowTitle();
      Look(box, Name);
      box->Buttons().first()->click();
    });
    RecoverInterruptedUpdate(Db);
    return {said, title};
  }

  void Open() {
    Form = CreateForm<TFrmWebUpdate>(static_cast<TApplication*>(Application));
    Form->WebUpdate1->SetSslConfiguration(TrustingTestCertificate());
    Form->show();
  }

  void Next() { Form->actNext->trigger(); }
  // What the program does whenever it goes idle.
  void Idle() { Application->UpdateActions(); }

  // On to the entries' page, then waits for the offered entries.
  void ToEntries() {
    while (Form->PageIndex() < 2) Next();
    ASSERT_EQ(Form->PageIndex(), 2);
    ASSERT_TRUE(WaitUntil([this] { return Form->chklstComponents->count() > 0 || !Form->WebUpdate1->Busy(); }));
    Idle();
  }

  bool RunToEnd() {
    Next();
    EXPECT_EQ(Form->PageIndex(), 3);
    return WaitUntil([this] { return !Form->WebUpdate1->Busy(); });
  }

  QStringList StatusLines() const {
    QStringList lines;
    for (int i = 0; i < Form->lstStatusWebUpdate->count(); ++i) lines << Form->lstStatusWebUpdate->item(i)->text();
    return lines;
  }

  QString Ini(const QString& key) const {
    return TIniFile(Globals->MainIniFileName()).ReadString(QStringLiteral("User0"), key, QStringLiteral("<none>"));
  }

  void Grab(const char* name) {
    if (const QByteArray dir = qgetenv("TV_GRAB_DIR"); !dir.isEmpty())
      Form->grab().save(QString::fromLocal8Bit(dir) + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
  }

  QTemporaryDir Root;
  QString Prog, Db;
  TUpdateServer Server;
  TFrmWebUpdate* Form = nullptr;
};

TEST_F(WebUpdateWizardTest, PreselectsChecksAndInstallsTheChosenEntries) {
  WriteTestFile(Db + QStringLiteral("/F_HAVE.px"), "installed");
  WriteTestFile(Prog + QStringLiteral("/TEMP/TIMES/F_TIMES.db"), "old times", QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
  Publish({{QStringLiteral("Βασικά αρχεία"), QStringLiteral("files/F_HAVE.db"), QStringLiteral("{DB}"), "have"},
           {QStringLiteral("Αναθεωρηση Τιμαριθμικών (10/01/2025)"), QStringLiteral("files/F_TIMES.db"),
            QStringLiteral("{DBTEMPTIMES}"), "new times"},
           {QStringLiteral("Σχέδια"), QStringLiteral("files/F_DRAW.db"), QStringLiteral("{DB}/LIB"), "drawings"},
           {QStringLiteral("Νέα έκδοση: 1.38 / 10-01-25"), QStringLiteral("setup/Main1.pak"),
            QStringLiteral("{TEMP}/SETUP"), "package", QStringLiteral("install=setup")}});
  WriteTestFile(Globals->MainIniFileName(), "[User0]\nUpdateConnect=3\nProxy=\nProxyUserId=\n");
  Open();
  EXPECT_EQ(Form->cmbUpdateConnect->currentIndex(), 3);
  EXPECT_EQ(Form->cmbUpdateConnect->count(), 5);
  Grab("webupdate-1");
  Next();
  Grab("webupdate-2");
  ASSERT_NO_FATAL_FAILURE(ToEntries());
  ASSERT_EQ(Form->chklstComponents->count(), 4) << StatusLines().join(u'\n').toStdString();
  // Missing files, the revision newer than its file (with the first entry it goes with), the newer version.
  EXPECT_EQ(Checked(Form->chklstComponents),
            QStringList({QStringLiteral("Βασικά αρχεία"), QStringLiteral("Αναθεωρηση Τιμαριθμικών (10/01/2025)"),
                         QStringLiteral("Σχέδια"), QStringLiteral("Νέα έκδοση: 1.38 / 10-01-25")}));
  EXPECT_FALSE(Form->chklstComponents->isEnabled());  // until the user asks to change the choice
  EXPECT_TRUE(Form->CheckBox1->isVisible());
  EXPECT_EQ(FileBytes(Prog + QStringLiteral("/TEMP/Anath.txt")),
            QStringLiteral("Αναθεωρηση Τιμαριθμικών (10/01/2025)\n").toUtf8());
  EXPECT_EQ(FileBytes(Prog + QStringLiteral("/TEMP/timar.txt")),
            (Prog + QStringLiteral("/TEMP/TIMES/F_TIMES.db\n")).toUtf8());

  // The user drops the drawings.
  Form->CheckBox1->setChecked(true);
  EXPECT_TRUE(Form->chklstComponents->isEnabled());
  Form->chklstComponents->item(2)->setCheckState(Qt::Unchecked);
  Idle();
  Grab("webupdate-3");
  ASSERT_TRUE(RunToEnd());
  Idle();
  Grab("webupdate-4");
  EXPECT_EQ(FileBytes(Db + QStringLiteral("/F_HAVE.db")), "have");
  EXPECT_EQ(FileBytes(Prog + QStringLiteral("/TEMP/TIMES/F_TIMES.db")), "new times");
  EXPECT_EQ(FileBytes(Prog + QStringLiteral("/TEMP/SETUP/Main1.pak")), "package");
  EXPECT_FALSE(QFileInfo::exists(Db + QStringLiteral("/LIB")));
  EXPECT_EQ(Server.RequestCount(QStringLiteral("/updates/files/F_DRAW.db")), 0);
  EXPECT_EQ(Form->actCancel->Caption(), u"Τέλος");
  EXPECT_EQ(Form->btnCancel->text(), u"Τέλος");
  EXPECT_EQ(Form->ProgressBar1->value(), Form->ProgressBar1->maximum());
  EXPECT_FALSE(Form->actPrevious->Enabled());
  EXPECT_FALSE(Form->actNext->Enabled());
  EXPECT_EQ(StatusLines().last(), u"Η ενημέρωση ολοκληρώθηκε.");
  EXPECT_TRUE(FileBytes(Prog + QStringLiteral("/WUPDATE.LOG")).contains("F_TIMES.db"));
  EXPECT_EQ(Ini(QStringLiteral("UpdateConnect")), u"3");
  ASSERT_EQ(Form->InstalledEntries().size(), 3);
  EXPECT_TRUE(Form->InstalledEntries().last().Setup);
  EXPECT_EQ(Form->InstalledEntries().last().Folder, Prog + QStringLiteral("/TEMP/SETUP"));
}

TEST_F(WebUpdateWizardTest, TheSameVersionOrALongerOneIsNotPreselected) {
  for (const char* version : {"1.37", "1.100"}) {
    SCOPED_TRACE(version);
    WriteTestFile(Db + QStringLiteral("/Main1.pak"), "installed");
    Publish({{QStringLiteral("Νέα έκδοση: %1 / 10-01-25").arg(QLatin1String(version)),
              QStringLiteral("setup/Main1.pak"), QStringLiteral("{DB}"), "package"}});
    Open();
    ASSERT_NO_FATAL_FAILURE(ToEntries());
    EXPECT_EQ(Checked(Form->chklstComponents), QStringList());
    EXPECT_FALSE(Form->actNext->Enabled());
    Form->Free();
    Form = nullptr;
  }
}

TEST_F(WebUpdateWizardTest, PreviousReleasesTheListAndNextReadsItAnew) {
  Publish({{QStringLiteral("Σχέδια"), QStringLiteral("files/F_DRAW.db"), QStringLiteral("{DB}"), "drawings"}});
  Open();
  ASSERT_NO_FATAL_FAILURE(ToEntries());
  Form->actPrevious->trigger();
  EXPECT_EQ(Form->PageIndex(), 1);
  EXPECT_FALSE(Form->WebUpdate1->Busy());
  EXPECT_TRUE(StatusLines().last().contains(QStringLiteral("ακυρώθηκε")));
  ASSERT_NO_FATAL_FAILURE(Next());
  ASSERT_TRUE(WaitUntil([this] { return Form->chklstComponents->count() > 0; }));
  EXPECT_EQ(Server.RequestCount(kListPath), 2);
  EXPECT_EQ(Server.RequestCount(QStringLiteral("/updates/files/F_DRAW.db")), 0);
  EXPECT_FALSE(QFileInfo::exists(Db + QStringLiteral("/F_DRAW.db")));
  EXPECT_EQ(Ini(QStringLiteral("UpdateConnect")), u"<none>");  // kept only after a successful update
}

TEST_F(WebUpdateWizardTest, ATamperedFileOrACancelWritesNothingAndTheWindowStays) {
  WriteTestFile(Db + QStringLiteral("/F_A.db"), "old A");
  const QByteArray big(3000000, 'b');
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "tampered");
    Publish({{QStringLiteral("Αναθεωρηση Α (01/01/2049)"), QStringLiteral("files/F_A.db"), QStringLiteral("{DB}"), "new A"},
             {QStringLiteral("Β"), QStringLiteral("files/F_B.db"), QStringLiteral("{DBTEMP}"), big}});
    if (cancel) Server.Serve(QStringLiteral("/updates/files/F_B.db"), big, TUpdateServer::TMode::StallHalfway);
    else Server.Serve(QStringLiteral("/updates/files/F_B.db"), QByteArray(big.size(), 'x'));
    Open();
    ASSERT_NO_FATAL_FAILURE(ToEntries());
    Next();
    if (cancel) {
      ASSERT_TRUE(WaitUntil([this] { return Form->ProgressBar1->value() > 0 && Form->Label6->text() == u"F_B.db"; }));
      Form->actCancel->trigger();
      EXPECT_TRUE(Form->isVisible());
    }
    ASSERT_TRUE(WaitUntil([this] { return !Form->WebUpdate1->Busy(); }));
    EXPECT_TRUE(StatusLines().last().contains(cancel ? QStringLiteral("ακυρώθηκε") : QStringLiteral("SHA-256")))
        << StatusLines().join(u'\n').toStdString();
    EXPECT_EQ(FileBytes(Db + QStringLiteral("/F_A.db")), "old A");
    EXPECT_FALSE(QFileInfo::exists(Db + QStringLiteral("/TEMP")));
    EXPECT_EQ(QDir(Db).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("F_A.db")});
    EXPECT_EQ(Form->actCancel->Caption(), u"Ακυρο");
    EXPECT_EQ(Ini(QStringLiteral("UpdateConnect")), u"<none>");
    Form->Free();
    Form = nullptr;
  }
}

TEST_F(WebUpdateWizardTest, TheProxyPasswordIsUsedAndKeptNowhere) {
  const QString password = QStringLiteral("Pw-9!secret#7");
  TTestProxy proxy(QStringLiteral("engineer"), password);
  Publish({{QStringLiteral("Σχέδια"), QStringLiteral("files/F_DRAW.db"), QStringLiteral("{DB}"), "drawings"}});
  Open();
  Next();
  TypeText(Form->edtProxy, proxy.Address());
  TypeText(Form->edtProxyUserId, QStringLiteral("engineer"));
  TypeText(Form->edtProxyPassword, password);
  Grab("webupdate-proxy");
  ASSERT_NO_FATAL_FAILURE(ToEntries());
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(FileBytes(Db + QStringLiteral("/F_DRAW.db")), "drawings") << StatusLines().join(u'\n').toStdString();
  EXPECT_GE(proxy.TunnelsOpened(), 1);
  EXPECT_EQ(Ini(QStringLiteral("Proxy")), proxy.Address());
  EXPECT_EQ(Ini(QStringLiteral("ProxyUserId")), u"engineer");
  for (const QString& folder : {Root.path(), Program.path(), Config.path()}) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QByteArray data = FileBytes(it.next());
      EXPECT_FALSE(data.contains(password.toUtf8())) << it.filePath().toStdString();
      EXPECT_FALSE(data.contains(password.toUtf8().toBase64())) << it.filePath().toStdString();
    }
  }
  for (const QString& line : StatusLines()) EXPECT_FALSE(line.contains(password));

  // A new wizard reads the proxy and the user back, and no password.
  Form->Free();
  Form = nullptr;
  Open();
  EXPECT_EQ(Form->edtProxy->text(), proxy.Address());
  EXPECT_EQ(Form->edtProxyUserId->text(), u"engineer");
  EXPECT_TRUE(Form->edtProxyPassword->text().isEmpty());
}

// A server that cannot be reached: the status list says so in Greek, naming
// the server, and the long line wraps inside the list.
TEST_F(WebUpdateWizardTest, ANetworkFailureIsSaidInGreekOnALineThatWraps) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  Settings(TSettingsScope::Machine)
      .WriteString(QStringLiteral("WebUpdate"), QStringLiteral("Host"), QStringLiteral("https://127.0.0.1:%1").arg(port));
  Open();
  Next();
  Next();
  ASSERT_TRUE(WaitUntil([this] { return !Form->WebUpdate1->Busy(); }));
  Idle();
  const QString line = StatusLines().last();
  EXPECT_EQ(line, QStringLiteral("Δεν ήταν δυνατή η λήψη του αρχείου ενημερώσεων: ο διακομιστής 127.0.0.1 αρνήθηκε τη σύνδεση."));
  QListWidget* list = Form->lstStatusWebUpdate;
  const QRect shown = list->visualItemRect(list->item(list->count() - 1));
  EXPECT_LE(shown.right(), list->viewport()->width());
  if (list->fontMetrics().horizontalAdvance(line) > list->viewport()->width()) {
    EXPECT_GE(shown.height(), 2 * list->fontMetrics().height()) << "one line, cut off";
  }
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  Grab("webupdate-failure");
}

TEST_F(WebUpdateWizardTest, NoWizardWhileAnotherWindowHoldsATable) {
  TFormPtr<TForm> works(CreateForm<TForm>(nullptr));
  new TEnhTable(works.get());
  try {
    Open();
    FAIL() << "the wizard opened";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), LoadStr(65155));
  }
  EXPECT_EQ(Server.RequestCount(kListPath), 0);
}

TEST_F(WebUpdateWizardTest, AnUnreadableConnectionTypeIsIgnored) {
  for (const char* stored : {"x", "7", "-1"}) {
    WriteTestFile(Globals->MainIniFileName(), QByteArray("[User0]\nUpdateConnect=") + stored + "\n");
    Open();
    EXPECT_EQ(Form->cmbUpdateConnect->currentIndex(), 1) << stored;
    Form->Free();
    Form = nullptr;
  }
}

}  // namespace

namespace {

// The program starts after an update was cut off once every new file was
// whole beside its place (its record beside the installation says so): the
// update is finished, the user told in Greek, the log told too, and nothing
// of it is left over.
TEST_F(WebUpdateWizardTest, AnUpdateCutOffIsFinishedAtTheProgramsStart) {
  WriteTestFile(Db + QStringLiteral("/F_A.db"), "old A");
  WriteTestFile(Db + QStringLiteral("/.F_A.db.1f2e"), "new A");
  WriteCutOffRecord();
  QString said;
  AnswerNextMessage(mrOk, &said);
  RecoverInterruptedUpdate(Db);
  EXPECT_EQ(said, QStringLiteral("Η ενημέρωση που είχε διακοπεί ολοκληρώθηκε: εγκαταστάθηκαν τα αρχεία %1/F_A.db.").arg(Db));
  EXPECT_EQ(FileBytes(Db + QStringLiteral("/F_A.db")), "new A");
  EXPECT_EQ(QDir(Db).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("F_A.db")});
  EXPECT_FALSE(QFileInfo::exists(Prog + QStringLiteral("/WUPDATE.RUN")));
  EXPECT_TRUE(QString::fromUtf8(FileBytes(Prog + QStringLiteral("/WUPDATE.LOG"))).contains(said));
  // Said once: the next start has nothing to say.
  RecoverInterruptedUpdate(Db);
}

// An update cut off once the old file was moved aside, and a file of the
// user's put at its place before the start: the update is finished around
// it, and the start warns that the user's file was kept and where the
// update's new file is.
TEST_F(WebUpdateWizardTest, AFileKeptAtItsPlaceIsWarnedAboutAtTheProgramsStart) {
  WriteTestFile(Db + QStringLiteral("/.F_A.db.old3c"), "old A");
  WriteTestFile(Db + QStringLiteral("/.F_A.db.1f2e"), "new A");
  WriteTestFile(Db + QStringLiteral("/F_A.db"), "the user's");
  WriteCutOffRecord();
  const auto [said, title] = StartSays(QStringLiteral("webupdate-kept-beside"));
  EXPECT_EQ(said, QStringLiteral("Η ενημέρωση που είχε διακοπεί ολοκληρώθηκε, χωρίς να πάρει κανένα αρχείο της τη θέση "
                                 "του.\nΣτη θέση του αρχείου %1/F_A.db βρέθηκε άλλο αρχείο ή φάκελος, που δεν είναι της "
                                 "ενημέρωσης, και κρατήθηκε· το νέο αρχείο της ενημέρωσης φυλάχθηκε δίπλα του ως "
                                 "%1/F_A.db.ενημέρωση. Ελέγξτε ποιο από τα δύο χρειάζεστε και διαγράψτε ή μετονομάστε "
                                 "το άλλο.")
                      .arg(Db));
  EXPECT_EQ(title, CreateMessageDialog(QString(), TMsgDlgType::mtWarning, TMsgDlgButtons(TMsgDlgBtn::mbOK))->windowTitle());
  EXPECT_EQ(FileBytes(Db + QStringLiteral("/F_A.db")), "the user's");
  EXPECT_EQ(FileBytes(Db + QStringLiteral("/F_A.db.ενημέρωση")), "new A");
  EXPECT_EQ(QDir(Db).entryList(QDir::Files | QDir::Hidden).size(), 2);
  EXPECT_FALSE(QFileInfo::exists(Prog + QStringLiteral("/WUPDATE.RUN")));
}

// A record of an update that cannot be read whole (cut short here) is not
// acted on: the start warns that an update was left unfinished and what to
// do, the log says it too, and the record and the data files stay as they
// are, to be said again at the next start.
TEST_F(WebUpdateWizardTest, AnUpdateLeftUnfinishedIsWarnedAboutAtTheProgramsStart) {
  WriteTestFile(Db + QStringLiteral("/.F_A.db.1f2e"), "new A");
  const QString record = Prog + QStringLiteral("/WUPDATE.RUN");
  const QByteArray db = QUrl::toPercentEncoding(Db);
  const QByteArray half = "State=move\nPrivate=\nFile=" + db + '|' + db + "|F_A.db|.F_A.db.1f2e|.F_A";
  WriteTestFile(record, half);
  const auto [said, title] = StartSays(QStringLiteral("webupdate-left-unfinished"));
  EXPECT_EQ(said, QStringLiteral("Μια ενημέρωση της εφαρμογής έμεινε ημιτελής: η καταγραφή της (%1) είναι κατεστραμμένη "
                                 "ή ελλιπής, και δεν εφαρμόστηκε. Κάποια αρχεία της εφαρμογής ή των δεδομένων μπορεί "
                                 "να λείπουν ή να μην έχουν τη σωστή μορφή. Ελέγξτε τα αρχεία, επαναφέρετε ό,τι "
                                 "χρειάζεται από αντίγραφο ασφαλείας ή κάντε ξανά την ενημέρωση, και μετά διαγράψτε το "
                                 "αρχείο %1.")
                      .arg(record));
  EXPECT_EQ(title, CreateMessageDialog(QString(), TMsgDlgType::mtWarning, TMsgDlgButtons(TMsgDlgBtn::mbOK))->windowTitle());
  EXPECT_EQ(FileBytes(record), half);
  EXPECT_EQ(QDir(Db).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".F_A.db.1f2e")});
  EXPECT_TRUE(QString::fromUtf8(FileBytes(Prog + QStringLiteral("/WUPDATE.LOG"))).contains(said));
  QString again;
  AnswerNextMessage(mrOk, &again);
  RecoverInterruptedUpdate(Db);
  EXPECT_EQ(again, said);
}

}  // namespace
