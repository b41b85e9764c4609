#include "platform/update/webupdate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cerrno>

#include "platform/classes/windowhooks.h"
#include "platform/core/numtext.h"
#include "platform/core/safefiles.h"
#include "platform/core/settingsstore.h"
#include "platform/core/systemerrors.h"
#include "platform/update/updaterecord.h"

using namespace updaterecord;

namespace {

const QString kNothingChanged = QStringLiteral(" Δεν άλλαξε κανένα αρχείο.");

// What went wrong on the network, in the user's words (Qt's own text is
// English), naming the server.
QString NetworkFailure(const QNetworkReply* Reply) {
  const QString host = Reply->url().host();
  QString what;
  switch (Reply->error()) {
    case QNetworkReply::HostNotFoundError:
      what = QStringLiteral("ο διακομιστής %1 δεν βρέθηκε (δεν υπάρχει σύνδεση με το Internet ή η διεύθυνση είναι λάθος)")
                 .arg(host);
      break;
    case QNetworkReply::ConnectionRefusedError:
      what = QStringLiteral("ο διακομιστής %1 αρνήθηκε τη σύνδεση").arg(host);
      break;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
      what = QStringLiteral("δεν υπάρχει σύνδεση με το Internet ή η σύνδεση διακόπηκε");
      break;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
      what = QStringLiteral("ο διακομιστής %1 δεν απάντησε εγκαίρως").arg(host);
      break;
    case QNetworkReply::SslHandshakeFailedError:
      what = QStringLiteral("το πιστοποιητικό ασφαλείας του διακομιστή δεν έγινε δεκτό");
      break;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
      what = QStringLiteral("δεν έγινε σύνδεση μέσω του proxy server");
      break;
    case QNetworkReply::ProxyAuthenticationRequiredError:
      what = QStringLiteral("ο proxy server δεν δέχθηκε το όνομα χρήστη ή τον κωδικό");
      break;
    case QNetworkReply::ContentNotFoundError:
      what = QStringLiteral("το αρχείο δεν βρέθηκε στο διακομιστή");
      break;
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::AuthenticationRequiredError:
      what = QStringLiteral("ο διακομιστής δεν επιτρέπει τη λήψη του αρχείου");
      break;
    case QNetworkReply::InternalServerError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
      what = QStringLiteral("ο διακομιστής δεν είναι διαθέσιμος αυτή τη στιγμή");
      break;
    default:
      what = QStringLiteral("σφάλμα δικτύου");
      break;
  }
  return what + u'.';
}

QString MessageOf(const std::exception& e) {
  if (const auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
  return QString::fromLocal8Bit(e.what());
}

// Calls a handler whose failure cannot stop anything any more.
template <typename F, typename... A>
void FireLast(const F& handler, A&&... args) {
  if (!handler) return;
  try {
    handler(std::forward<A>(args)...);
  } catch (const std::exception& e) {
    HandleException(e);
  } catch (...) {
    HandleUnknownException();
  }
}

QString RecordNotWritten(const EInOutError& Error) {
  return QStringLiteral("Δεν γράφτηκε η καταγραφή της ενημέρωσης: %1").arg(Error.Message()) + kNothingChanged;
}

// The folders between Root and Folder that are not there yet, outermost first.
QStringList MissingFolders(const QString& Root, const QString& Folder) {
  QStringList missing;
  for (QString f = Folder; f.size() > Root.size() && IsInsideFolder(f, Root); f = QFileInfo(f).path()) {
    struct stat st{};
    if (::lstat(QFile::encodeName(f).constData(), &st) == 0) break;
    missing.prepend(f);
  }
  return missing;
}

}  // namespace

struct TWebUpdate::TDownload {
  ~TDownload() {
    if (Handle >= 0) ::close(Handle);
  }
  int Entry = 0;
  QString Target;
  QString TempName;  // in the private folder
  int Handle = -1;   // open only while it downloads
  QCryptographicHash Hash{QCryptographicHash::Sha256};
  qint64 Received = 0;
  QString New;     // the new file's name beside the target, once written there
  QString Backup;  // the name the file it replaces takes, until the update has succeeded
  // The file at the target when the update began, as the record keeps it.
  bool HadOld = false;
  qint64 OldSize = 0;
  QByteArray OldSha256;
  bool Written = false;   // the new file is whole beside the target
  bool MovedOld = false;  // the old file is under Backup
  bool Installed = false;
};

TWebUpdate::TWebUpdate(QObject* Owner)
    : QObject(Owner), FPublicKey(UpdatePublicKey()), FSslConfiguration(QSslConfiguration::defaultConfiguration()) {}

TWebUpdate::~TWebUpdate() {
  ++FGeneration;
  ReleaseRecord();  // an update still running stays recorded, for the next start
  DropReply();
  FDownloads.clear();
  FPrivate.reset();
  RemoveCreatedFolders();
}

template <typename F, typename... A>
bool TWebUpdate::Fire(const F& Handler, A&&... Args) {
  const quint64 generation = FGeneration;
  if (Handler) {
    try {
      Handler(std::forward<A>(Args)...);
    } catch (const std::exception& e) {
      if (generation == FGeneration) Fail(MessageOf(e));
    } catch (...) {
      if (generation == FGeneration) Fail(QStringLiteral("Άγνωστο σφάλμα."));
    }
  }
  return generation == FGeneration;
}

void TWebUpdate::Status(const QString& Line) {
  // The log lies in a shared folder: appended to only as a regular file of
  // it, never through a link left at its name.
  if (!FLogFileName.isEmpty())
    AppendLogLine(FLogFileName,
                  FormatDateTime(FDateFormat + QStringLiteral(" hh:nn:ss"), QDateTime::currentDateTime()) + u' ' + Line);
  FireLast(OnStatus, Line);
}

QList<TUpdateEntry> TWebUpdate::InstalledEntries() const {
  QList<TUpdateEntry> list;
  for (int i : FInstalled) list.append(FEntries.value(i));
  return list;
}

QNetworkReply* TWebUpdate::Get(const QUrl& Url) {
  QNetworkRequest request(Url);
  request.setSslConfiguration(FSslConfiguration);
  request.setTransferTimeout(FTransferTimeout);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  return FManager->get(request);
}

void TWebUpdate::DropReply() {
  if (!FReply) return;
  QNetworkReply* reply = FReply;
  FReply = nullptr;
  disconnect(reply, nullptr, this, nullptr);
  reply->abort();
  reply->deleteLater();
}

void TWebUpdate::DoUpdate() {
  if (Busy()) Cancel();
  ++FGeneration;
  FLastError.clear();
  FEntries.clear();
  FFileList.clear();
  FInstalled.clear();
  FListData.clear();
  FState = TState::FetchingList;
  // An update cut off before is finished or undone first; one left
  // unfinished keeps its record, which a new update would replace, and so
  // does one another copy of the program is installing.
  TRecovery recovery = TRecovery::None;
  for (const QString& line : RecoverUpdate(FRecordFolder, FTrustedRoots, &recovery)) Status(line);
  if (recovery == TRecovery::Running) {
    Fail(QStringLiteral("Η νέα ενημέρωση δεν ξεκίνησε, γιατί άλλο αντίγραφο της εφαρμογής κάνει αυτή τη στιγμή μια "
                        "ενημέρωση· περιμένετε να τελειώσει και δοκιμάστε ξανά.") +
         kNothingChanged);
    return;
  }
  if (recovery == TRecovery::Unfinished) {
    Fail(QStringLiteral("Η νέα ενημέρωση δεν ξεκίνησε, γιατί μια προηγούμενη έμεινε ημιτελής.") + kNothingChanged);
    return;
  }

  const QUrl url(FUpdateUrl, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty()) {
    Fail(QStringLiteral("Η διεύθυνση \"%1\" δεν είναι αποδεκτή: οι ενημερώσεις λαμβάνονται μόνο από διευθύνσεις https.")
             .arg(FUpdateUrl));
    return;
  }
  // A fresh manager forgets the connections and credentials of the last update.
  // The old one goes later: this may run inside one of its replies' signals.
  if (FManager) FManager.release()->deleteLater();
  FManager = std::make_unique<QNetworkAccessManager>();
  const QString proxy = FProxy.trimmed();
  if (!proxy.isEmpty()) {
    const QUrl proxyUrl(proxy.contains(QStringLiteral("://")) ? proxy : QStringLiteral("http://") + proxy);
    if (!proxyUrl.isValid() || proxyUrl.host().isEmpty()) {
      Fail(QStringLiteral("Ο proxy server \"%1\" δεν είναι αποδεκτός.").arg(proxy));
      return;
    }
    FManager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxyUrl.host(), quint16(proxyUrl.port(8080)),
                                     FProxyUserId, FProxyPassword));
    Status(QStringLiteral("Σύνδεση μέσω του proxy server %1:%2").arg(proxyUrl.host()).arg(proxyUrl.port(8080)));
  }
  Status(QStringLiteral("Λήψη του αρχείου ενημερώσεων %1").arg(url.toDisplayString()));
  FReply = Get(url);
  connect(FReply, &QNetworkReply::readyRead, this, [this] {
    FListData += FReply->readAll();
    if (FListData.size() > kMaxUpdateListSize) Fail(QStringLiteral("Το αρχείο ενημερώσεων είναι πολύ μεγάλο."));
  });
  connect(FReply, &QNetworkReply::finished, this, &TWebUpdate::ListFinished);
}

void TWebUpdate::ListFinished() {
  if (FReply->error() != QNetworkReply::NoError) {
    Fail(QStringLiteral("Δεν ήταν δυνατή η λήψη του αρχείου ενημερώσεων: %1").arg(NetworkFailure(FReply)));
    return;
  }
  FListData += FReply->readAll();
  DropReply();
  OfferEntries(FListData);
}

QString TWebUpdate::ExpandTargetDir(const QString& TargetDir, QString& Root) {
  const TTargetDir dir = SplitTargetDir(TargetDir);
  QString folder = dir.Prefix;
  if (OnConvertPrefix) OnConvertPrefix(folder);
  if (folder == dir.Prefix || !QDir::isAbsolutePath(folder))
    throw EWebUpdateError(QStringLiteral("ο φάκελος \"%1\" δεν έχει γνωστό πρόθεμα").arg(TargetDir));
  const QString prefixFolder = QDir::cleanPath(QDir::fromNativeSeparators(folder));
  // The nearest trusted folder holding it is its root; the prefix's own
  // folder is one below it, and must be a real folder like any other.
  Root.clear();
  for (const QString& r : FTrustedRoots) {
    const QString root = QDir::cleanPath(QDir::fromNativeSeparators(r));
    const bool inside =
        prefixFolder == root || prefixFolder.startsWith(root.endsWith(u'/') ? root : root + u'/');
    if (!root.isEmpty() && inside && root.size() > Root.size()) Root = root;
  }
  if (Root.isEmpty())
    throw EWebUpdateError(QStringLiteral("ο φάκελος \"%1\" δεν βρίσκεται μέσα στους φακέλους της εφαρμογής")
                              .arg(QDir::toNativeSeparators(prefixFolder)));
  return QDir::cleanPath(prefixFolder + u'/' + dir.SubFolders.join(u'/'));
}

void TWebUpdate::OfferEntries(const QByteArray& Data) {
  QList<TUpdateEntry> entries;
  try {
    qint64 sequence = 0;
    entries = ReadUpdateList(Data, QUrl(FUpdateUrl), FPublicKey, &sequence);
    AcceptSequence(sequence);
    QStringList targets;
    for (TUpdateEntry& e : entries) {
      try {
        e.Folder = ExpandTargetDir(e.TargetDir, e.Root);
      } catch (const EWebUpdateError& err) {
        throw EWebUpdateError(
            QStringLiteral("Το στοιχείο [%1] του αρχείου ενημερώσεων δεν είναι αποδεκτό: %2").arg(e.Section, err.Message()));
      }
      const QString target = (e.Folder + u'/' + e.FileName).toCaseFolded();
      if (targets.contains(target))
        throw EWebUpdateError(
            QStringLiteral("Δύο στοιχεία του αρχείου ενημερώσεων γράφουν το ίδιο αρχείο %1.").arg(e.FileName));
      targets.append(target);
    }
  } catch (const Exception& e) {
    Fail(e.Message());
    return;
  }
  FEntries = entries;
  for (const TUpdateEntry& e : FEntries) FFileList.append(e.Descr);
  Status(QStringLiteral("Το αρχείο ενημερώσεων ελέγχθηκε: %1 στοιχεία").arg(FEntries.size()));
  FState = TState::Selecting;
  Fire(OnGetFileList, FFileList);
}

void TWebUpdate::AcceptSequence(qint64 Sequence) {
  // A list once signed stays signed: served again later, an older list
  // would hold the program on an old version. The highest accepted is kept
  // by the user and beside the installation, which other users and fresh
  // profiles share; the higher of the two counts.
  const QString section = QStringLiteral("WebUpdate"), key = QStringLiteral("ListSequence");
  TIniFile& user = Settings(TSettingsScope::Machine);
  TIniFile installation(QDir(ProgramDataFolder()).filePath(QStringLiteral("WebUpdate.ini")));
  auto refuse = [Sequence](qint64 highest) {
    return EWebUpdateError(QStringLiteral("Το αρχείο ενημερώσεων είναι παλαιότερο (αύξων αριθμός %1) από ένα που έχει "
                                          "ήδη γίνει δεκτό (αύξων αριθμός %2) και απορρίφθηκε.")
                               .arg(Sequence)
                               .arg(highest));
  };
  const qint64 highest = std::max(user.ReadString(section, key, QString()).toLongLong(),
                                  installation.ReadString(section, key, QString()).toLongLong());
  if (Sequence < highest) throw refuse(highest);
  for (TIniFile* ini : {&installation, &user}) {
    ini->Update([&] {
      const qint64 kept = ini->ReadString(section, key, QString()).toLongLong();
      if (Sequence < kept) throw refuse(kept);  // a newer list was taken meanwhile
      if (Sequence > kept) ini->WriteString(section, key, QString::number(Sequence));
    });
  }
}

void TWebUpdate::ContinueUpdate() {
  if (FState != TState::Selecting) return;
  FDownloads.clear();
  for (int i = 0; i < FEntries.size() && i < FFileList.size(); ++i) {
    if (FFileList[i].isEmpty()) continue;
    auto d = std::make_unique<TDownload>();
    d->Entry = i;
    d->Target = FEntries[i].Folder + u'/' + FEntries[i].FileName;
    FDownloads.push_back(std::move(d));
  }
  if (FDownloads.empty()) {
    Fail(QStringLiteral("Η ενημέρωση ακυρώθηκε.") + kNothingChanged);
    return;
  }
  // The downloads wait in a folder of this user's alone until they are checked.
  FPrivate = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("tavrimeko-update-XXXXXX")));
  if (!FPrivate->isValid()) {
    Fail(QStringLiteral("Δεν δημιουργήθηκε ο προσωρινός φάκελος της ενημέρωσης: %1.").arg(FPrivate->errorString()) +
         kNothingChanged);
    return;
  }
  ::chmod(QFile::encodeName(FPrivate->path()).constData(), 0700);
  FState = TState::Downloading;
  FCurrent = 0;
  FStep = 0;
  if (!KeepRecord(QStringLiteral("download"))) return;
  StartNextDownload();
}

void TWebUpdate::Cancel() {
  if (Busy()) Fail(QStringLiteral("Η ενημέρωση ακυρώθηκε.") + kNothingChanged);
}

bool TWebUpdate::AskCancel() {
  bool cancel = false;
  if (!Fire(OnProgressCancel, cancel)) return true;
  if (cancel) Cancel();
  return cancel;
}

void TWebUpdate::RemoveCreatedFolders() {
  RemoveMadeFolders(FCreatedFolders);
  FCreatedFolders.clear();
}

void TWebUpdate::StartNextDownload() {
  if (FCurrent == FDownloads.size()) {
    Install();
    return;
  }
  if (AskCancel()) return;
  TDownload& d = *FDownloads[FCurrent];
  const TUpdateEntry& e = FEntries[d.Entry];
  if (!Fire(OnBeforeFileDownload, e.FileName)) return;
  const QString& folder = e.Folder;
  // Nothing is written outside the prefix's root, nor through a link on the
  // way or at the file's name (a link there is refused before anything is
  // fetched; the files go into place only through handles, later).
  try {
    CheckFolderInside(e.Root, folder);
    if (QFileInfo(folder).isDir()) CheckFileInside(e.Root, d.Target);
  } catch (const EInOutError& err) {
    Fail(err.Message() + kNothingChanged);
    return;
  }
  d.TempName = FPrivate->filePath(QString::number(FCurrent));
  d.Handle = ::open(QFile::encodeName(d.TempName).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (d.Handle < 0) {
    Fail(QStringLiteral("Δεν γράφτηκε το αρχείο %1: %2.").arg(e.FileName, SystemErrorText(errno)) + kNothingChanged);
    return;
  }
  Status(QStringLiteral("Λήψη του αρχείου %1").arg(e.FileName));
  FReply = Get(e.Url);
  connect(FReply, &QNetworkReply::readyRead, this, &TWebUpdate::DownloadReadyRead);
  connect(FReply, &QNetworkReply::finished, this, &TWebUpdate::DownloadFinished);
}

void TWebUpdate::DownloadReadyRead() {
  TDownload& d = *FDownloads[FCurrent];
  const TUpdateEntry& e = FEntries[d.Entry];
  const QByteArray chunk = FReply->readAll();
  d.Received += chunk.size();
  if (d.Received > e.Size) {
    Fail(QStringLiteral("Το αρχείο %1 είναι μεγαλύτερο από όσο δηλώνει το αρχείο ενημερώσεων και απορρίφθηκε.")
             .arg(e.FileName) +
         kNothingChanged);
    return;
  }
  d.Hash.addData(chunk);
  for (qsizetype done = 0; done < chunk.size();) {
    const ssize_t n = ::write(d.Handle, chunk.constData() + done, size_t(chunk.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(QStringLiteral("Δεν γράφτηκε το αρχείο %1: %2.").arg(e.FileName, SystemErrorText(n < 0 ? errno : ENOSPC)) +
           kNothingChanged);
      return;
    }
    done += n;
  }
  // Each piece that arrives is reported (the reply's own progress signal is
  // held back while data comes fast, and would leave a cancel waiting).
  if (!chunk.isEmpty() && Fire(OnFileProgress, e.FileName, e.Size, d.Received)) AskCancel();
}

void TWebUpdate::DownloadFinished() {
  TDownload& d = *FDownloads[FCurrent];
  const TUpdateEntry& e = FEntries[d.Entry];
  if (FReply->error() != QNetworkReply::NoError) {
    Fail(QStringLiteral("Η λήψη του αρχείου %1 απέτυχε: %2").arg(e.FileName, NetworkFailure(FReply)) + kNothingChanged);
    return;
  }
  const quint64 generation = FGeneration;
  DownloadReadyRead();
  if (generation != FGeneration) return;
  DropReply();
  if (d.Received != e.Size || d.Hash.result() != e.Sha256) {
    Fail(QStringLiteral("Το αρχείο %1 δεν είναι αυτό που δηλώνει το αρχείο ενημερώσεων (μέγεθος ή SHA-256) και "
                        "απορρίφθηκε.")
             .arg(e.FileName) +
         kNothingChanged);
    return;
  }
  ::close(d.Handle);  // read again when it goes into place: few files are open at once
  d.Handle = -1;
  Status(QStringLiteral("Το αρχείο %1 ελέγχθηκε").arg(e.FileName));
  if (!Fire(OnFileDownloaded, e.FileName)) return;
  ++FCurrent;
  StartNextDownload();
}

void TWebUpdate::Install() {
  if (AskCancel()) return;
  if (!PutFilesInPlace()) return;
  for (const auto& p : FDownloads) {
    FInstalled.append(p->Entry);
    Status(QStringLiteral("Εγκαταστάθηκε το αρχείο %1").arg(QDir::toNativeSeparators(p->Target)));
  }
  FCreatedFolders.clear();
  FDownloads.clear();
  FPrivate.reset();
  Status(QStringLiteral("Η ενημέρωση ολοκληρώθηκε."));
  Finish();
  FireLast(OnSuccess);
}

void TWebUpdate::Step() {
  if (OnInstallStep) OnInstallStep(++FStep);
}

bool TWebUpdate::KeepRecord(const QString& State) {
  try {
    WriteRecord(State);
  } catch (const EInOutError& err) {
    Fail(RecordNotWritten(err));
    return false;
  }
  return true;
}

void TWebUpdate::WriteRecord(const QString& State) {
  if (FRecordFolder.isEmpty()) return;
  TRecord record;
  record.State = State;
  record.Private = FPrivate ? FPrivate->path() : QString();
  record.Made = FRecordMade;
  for (const auto& p : FDownloads) {
    if (p->New.isEmpty()) continue;
    const TUpdateEntry& e = FEntries[p->Entry];
    record.Files.append(
        {e.Root, e.Folder, e.FileName, p->New, p->Backup, e.Size, e.Sha256, p->HadOld, p->OldSize, p->OldSha256});
  }
  const QString folder = QDir::cleanPath(FRecordFolder);
  const TFolderInside dir(folder, folder);
  if (FRecordLock < 0) {
    FRecordLock = LockRecord(dir);
    if (FRecordLock < 0)
      throw EInOutError(errno == EWOULDBLOCK
                            ? QStringLiteral("μια άλλη ενημέρωση βρίσκεται σε εξέλιξη από άλλο αντίγραφο της εφαρμογής.")
                            : SystemErrorText(errno));
  }
  PutRecord(dir, record);
}

void TWebUpdate::RemoveRecord() {
  if (FRecordLock < 0) return;  // none written, or left for the next start
  try {
    const QString folder = QDir::cleanPath(FRecordFolder);
    const TFolderInside dir(folder, folder);
    dir.Remove(kRecordName);
    dir.Remove(kRecordLockName);
    dir.Sync();
  } catch (const EInOutError&) {
  }
  ReleaseRecord();
}

void TWebUpdate::ReleaseRecord() {
  if (FRecordLock >= 0) ::close(FRecordLock);
  FRecordLock = -1;
}

bool TWebUpdate::PutFilesInPlace() {
  // The names beside each target are chosen and recorded before any is made,
  // with the folders the update may make and the file each target holds now,
  // so that an update cut off can be finished or undone from the record
  // alone, and a file put at a target after the cut told from the old one.
  FRecordMade.clear();
  for (const auto& p : FDownloads) {
    const TUpdateEntry& e = FEntries[p->Entry];
    p->New = SideName(e.FileName);
    p->Backup = SideName(e.FileName, QStringLiteral(".old"));
    const QStringList missing = MissingFolders(e.Root, e.Folder);
    for (const QString& f : missing)
      if (!FRecordMade.contains({e.Root, f})) FRecordMade.append({e.Root, f});
    if (!missing.isEmpty()) continue;  // a folder still to make holds no file
    try {
      const TFolderInside folder(e.Root, e.Folder);
      p->HadOld = folder.CheckName(e.FileName);
      if (p->HadOld && !FileDigest(folder, e.FileName, p->OldSize, p->OldSha256))
        throw EInOutError(QStringLiteral("Δεν διαβάστηκε το αρχείο που υπάρχει ήδη (%1).").arg(SystemErrorText(errno)));
    } catch (const EInOutError& err) {
      Fail(QStringLiteral("Δεν εγκαταστάθηκε το αρχείο %1. %2").arg(QDir::toNativeSeparators(p->Target), err.Message()) +
           kNothingChanged);
      return false;
    }
  }
  if (!KeepRecord(QStringLiteral("write"))) return false;
  // First every new file is written whole beside its target, its folder
  // reached from its root through real folders only; one file open at a time.
  for (const auto& p : FDownloads) {
    TDownload& d = *p;
    const TUpdateEntry& e = FEntries[d.Entry];
    try {
      Step();
      QStringList created;
      const TFolderInside folder(e.Root, e.Folder, true, &created);
      for (const QString& f : created) FCreatedFolders.append({e.Root, f});
      // The new file's mode is its own (safefiles.h), never the old one's.
      TFileInside file(folder, e.FileName);
      file.Open(d.New);
      QFile download;
      const int fd = ::open(QFile::encodeName(d.TempName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0 || !download.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const int code = errno;
        if (fd >= 0) ::close(fd);
        throw EInOutError(SystemErrorText(code));
      }
      QByteArray buffer(64 * 1024, Qt::Uninitialized);
      for (;;) {
        const qint64 n = download.read(buffer.data(), buffer.size());
        if (n < 0) throw EInOutError(download.errorString());
        if (n == 0) break;
        file.Write(buffer.constData(), n);
      }
      file.Release();
      d.Written = true;
    } catch (const EInOutError& err) {
      UndoPlacing();
      Fail(QStringLiteral("Δεν εγκαταστάθηκε το αρχείο %1. %2").arg(QDir::toNativeSeparators(d.Target), err.Message()) +
           kNothingChanged);
      return false;
    }
  }
  try {
    WriteRecord(QStringLiteral("move"));
  } catch (const EInOutError& err) {
    UndoPlacing();  // before the failure forgets what was written
    Fail(RecordNotWritten(err));
    return false;
  }
  // Then each target is moved aside before its new file takes its name, so
  // that a failure puts every earlier file back.
  QString error;
  const TDownload* failed = nullptr;
  for (const auto& p : FDownloads) {
    TDownload& d = *p;
    const QString& name = FEntries[d.Entry].FileName;
    try {
      const TUpdateEntry& e = FEntries[d.Entry];
      const TFolderInside folder(e.Root, e.Folder);
      if (folder.CheckName(name)) {
        Step();
        if (!folder.Rename(name, d.Backup, true))
          throw EInOutError(QStringLiteral("δεν μετακινήθηκε το παλιό αρχείο (%1).").arg(SystemErrorText(errno)));
        d.MovedOld = true;
      }
      Step();
      // A link slipped in at the name meanwhile is refused; one slipped in
      // after this check is replaced by the rename, never followed.
      folder.CheckName(name);
      if (!folder.Rename(d.New, name))
        throw EInOutError(QStringLiteral("Σφάλμα εγγραφής του αρχείου %1 (%2).")
                              .arg(QDir::toNativeSeparators(d.Target), SystemErrorText(errno)));
      d.Installed = true;
      folder.Sync();
    } catch (const EInOutError& err) {
      error = err.Message();
      failed = &d;
      break;
    }
  }
  if (!failed) {
    Step();
    for (const auto& p : FDownloads) {
      if (!p->MovedOld) continue;
      try {
        const TUpdateEntry& e = FEntries[p->Entry];
        const TFolderInside folder(e.Root, e.Folder);
        folder.Remove(p->Backup);
        folder.Sync();
      } catch (const EInOutError&) {
      }
    }
    FPrivate.reset();
    RemoveRecord();
    return true;
  }
  const QStringList notRestored = UndoPlacing();
  const QString reason =
      QStringLiteral("Δεν εγκαταστάθηκε το αρχείο %1: %2").arg(QDir::toNativeSeparators(failed->Target), error);
  if (notRestored.isEmpty()) {
    Fail(reason + kNothingChanged);
  } else {
    FCreatedFolders.clear();  // they hold files again
    Fail(reason + QStringLiteral(" Η ενημέρωση απέτυχε και δεν επανήλθαν στην προηγούμενη μορφή τους τα αρχεία: %1.")
                      .arg(notRestored.join(QStringLiteral(", "))));
  }
  return false;
}

QStringList TWebUpdate::UndoPlacing() {
  // Back as it was, the folders reached again from their roots; a file that
  // cannot go back is named.
  QStringList notRestored;
  for (auto it = FDownloads.rbegin(); it != FDownloads.rend(); ++it) {
    TDownload& d = **it;
    const TUpdateEntry& e = FEntries[d.Entry];
    if (!d.Written) continue;
    bool ok = true;
    try {
      const TFolderInside folder(e.Root, e.Folder);
      if (!d.Installed) folder.Remove(d.New);
      if (d.Installed) ok = folder.Remove(e.FileName);
      if (d.MovedOld) ok = folder.Rename(d.Backup, e.FileName, true) && ok;
      folder.Sync();
    } catch (const EInOutError&) {
      ok = false;
    }
    if (!ok) notRestored.append(QDir::toNativeSeparators(d.Target));
    else d.New.clear();  // back as it was: nothing left to record
    d.Written = d.Installed = d.MovedOld = false;
  }
  if (notRestored.isEmpty()) {
    RemoveRecord();
    return notRestored;
  }
  // The record names only the files still to go back, for the next start
  // to put back once it can; one that no longer says so goes.
  try {
    WriteRecord(QStringLiteral("undo"));
    ReleaseRecord();
  } catch (const EInOutError&) {
    RemoveRecord();
  }
  return notRestored;
}

void TWebUpdate::Finish() {
  ++FGeneration;
  FState = TState::Idle;
  FProxyPassword.clear();
}

void TWebUpdate::Fail(const QString& Reason) {
  if (FState == TState::Idle) return;
  Finish();
  DropReply();
  FDownloads.clear();
  FPrivate.reset();
  RemoveCreatedFolders();
  RemoveRecord();
  FLastError = Reason;
  Status(Reason);
  FireLast(OnFailure, Reason);
}
