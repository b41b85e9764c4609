#include "platform/update/webupdate.h"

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
#include <QTemporaryFile>

#include "platform/classes/windowhooks.h"
#include "platform/core/numtext.h"
#include "platform/core/safefiles.h"
#include "platform/core/settingsstore.h"

namespace {

const QString kNothingChanged = QStringLiteral(" Δεν άλλαξε κανένα αρχείο.");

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

}  // namespace

struct TWebUpdate::TDownload {
  int Entry = 0;
  QString Target;
  std::unique_ptr<QTemporaryFile> Temp;
  QString TempName;
  QCryptographicHash Hash{QCryptographicHash::Sha256};
  qint64 Received = 0;
  QString Backup;  // the file it replaced, until the update has succeeded
  bool Installed = false;
};

TWebUpdate::TWebUpdate(QObject* Owner)
    : QObject(Owner), FPublicKey(UpdatePublicKey()), FSslConfiguration(QSslConfiguration::defaultConfiguration()) {}

TWebUpdate::~TWebUpdate() {
  ++FGeneration;
  DropReply();
  FDownloads.clear();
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
  if (!FLogFileName.isEmpty()) {
    QFile log(FLogFileName);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
      const QString stamp = FormatDateTime(FDateFormat + QStringLiteral(" hh:nn:ss"), QDateTime::currentDateTime());
      log.write((stamp + u' ' + Line + u'\n').toUtf8());
    }
  }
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
    Fail(QStringLiteral("Δεν ήταν δυνατή η λήψη του αρχείου ενημερώσεων: %1").arg(FReply->errorString()));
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
  Root = QDir::cleanPath(QDir::fromNativeSeparators(folder));
  return QDir::cleanPath(Root + u'/' + dir.SubFolders.join(u'/'));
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
  // would hold the program on an old version. The highest accepted is kept.
  TIniFile& settings = Settings(TSettingsScope::Machine);
  settings.Update([&] {
    const qint64 highest =
        settings.ReadString(QStringLiteral("WebUpdate"), QStringLiteral("ListSequence"), QString()).toLongLong();
    if (Sequence < highest)
      throw EWebUpdateError(QStringLiteral("Το αρχείο ενημερώσεων είναι παλαιότερο (αύξων αριθμός %1) από ένα που έχει "
                                           "ήδη γίνει δεκτό (αύξων αριθμός %2) και απορρίφθηκε.")
                                .arg(Sequence)
                                .arg(highest));
    if (Sequence > highest)
      settings.WriteString(QStringLiteral("WebUpdate"), QStringLiteral("ListSequence"), QString::number(Sequence));
  });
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
  FState = TState::Downloading;
  FCurrent = 0;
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

bool TWebUpdate::MakeFolder(const QString& Folder) {
  // Remembers the folders it makes, so that a failed update takes them away again.
  QStringList missing;
  for (QString f = Folder; !QFileInfo::exists(f); f = QFileInfo(f).path()) {
    missing.prepend(f);
    if (QFileInfo(f).path() == f) break;
  }
  for (const QString& f : missing) {
    if (!QDir().mkdir(f)) return false;
    FCreatedFolders.append(f);
  }
  return QFileInfo(Folder).isDir();
}

void TWebUpdate::RemoveCreatedFolders() {
  while (!FCreatedFolders.isEmpty()) QDir().rmdir(FCreatedFolders.takeLast());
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
  // Nothing is written outside the prefix's folder, nor through a link at
  // the file's name (a link there is refused before anything is fetched).
  try {
    CheckFolderInside(e.Root, folder);
    if (!MakeFolder(folder)) {
      Fail(QStringLiteral("Δεν δημιουργήθηκε ο φάκελος %1.").arg(QDir::toNativeSeparators(folder)) + kNothingChanged);
      return;
    }
    CheckFileInside(e.Root, d.Target);
  } catch (const EInOutError& err) {
    Fail(err.Message() + kNothingChanged);
    return;
  }
  d.Temp = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.") + e.FileName + QStringLiteral(".XXXXXX"));
  if (!d.Temp->open()) {
    Fail(QStringLiteral("Δεν γράφεται ο φάκελος %1: %2").arg(QDir::toNativeSeparators(folder), d.Temp->errorString()) +
         kNothingChanged);
    return;
  }
  d.TempName = d.Temp->fileName();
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
  if (d.Temp->write(chunk) != chunk.size()) {
    Fail(QStringLiteral("Δεν γράφτηκε το αρχείο %1: %2").arg(e.FileName, d.Temp->errorString()) + kNothingChanged);
    return;
  }
  // Each piece that arrives is reported (the reply's own progress signal is
  // held back while data comes fast, and would leave a cancel waiting).
  if (!chunk.isEmpty() && Fire(OnFileProgress, e.FileName, e.Size, d.Received)) AskCancel();
}

void TWebUpdate::DownloadFinished() {
  TDownload& d = *FDownloads[FCurrent];
  const TUpdateEntry& e = FEntries[d.Entry];
  if (FReply->error() != QNetworkReply::NoError) {
    Fail(QStringLiteral("Η λήψη του αρχείου %1 απέτυχε: %2").arg(e.FileName, FReply->errorString()) + kNothingChanged);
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
  // On disk before it may replace anything.
  if (!d.Temp->flush() || ::fsync(d.Temp->handle()) != 0) {
    Fail(QStringLiteral("Δεν γράφτηκε το αρχείο %1: %2").arg(e.FileName, d.Temp->errorString()) + kNothingChanged);
    return;
  }
  d.Temp->close();
  Status(QStringLiteral("Το αρχείο %1 ελέγχθηκε").arg(e.FileName));
  if (!Fire(OnFileDownloaded, e.FileName)) return;
  ++FCurrent;
  StartNextDownload();
}

void TWebUpdate::Install() {
  if (AskCancel()) return;
  // Each target is moved aside before its new file takes its name, so that
  // a failure puts every earlier file back.
  auto rollBack = [this] {
    for (auto it = FDownloads.rbegin(); it != FDownloads.rend(); ++it) {
      TDownload& d = **it;
      if (d.Installed) QFile::remove(d.Target);
      if (!d.Backup.isEmpty()) {
        try {
          ReplaceWithFile(d.Backup, d.Target);
        } catch (const EInOutError&) {
        }
      }
      d.Installed = false;
      d.Backup.clear();
    }
  };
  const QFile::Permissions newFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                     QFile::ReadGroup | QFile::ReadOther;
  for (const auto& p : FDownloads) {
    TDownload& d = *p;
    const QString& temp = d.TempName;
    try {
      CheckFileInside(FEntries[d.Entry].Root, d.Target);
    } catch (const EInOutError& e) {
      rollBack();
      Fail(QStringLiteral("Δεν εγκαταστάθηκε το αρχείο %1. %2").arg(QDir::toNativeSeparators(d.Target), e.Message()) +
           kNothingChanged);
      return;
    }
    QFile::setPermissions(temp, QFileInfo::exists(d.Target) ? QFile::permissions(d.Target) : newFile);
    QString error;
    if (QFileInfo::exists(d.Target)) {
      const QString backup = temp + QStringLiteral(".old") + QString::number(QRandomGenerator::global()->generate(), 16);
      if (!QFile::rename(d.Target, backup)) error = QStringLiteral("δεν μετακινήθηκε το παλιό αρχείο");
      else d.Backup = backup;
    }
    // A rename that replaces the name itself: never a copy through whatever has the name meanwhile.
    if (error.isEmpty()) {
      try {
        ReplaceWithFile(temp, d.Target);
      } catch (const EInOutError&) {
        error = QStringLiteral("δεν μετονομάστηκε το νέο αρχείο");
      }
    }
    if (!error.isEmpty()) {
      rollBack();
      Fail(QStringLiteral("Δεν εγκαταστάθηκε το αρχείο %1: %2.").arg(QDir::toNativeSeparators(d.Target), error) +
           kNothingChanged);
      return;
    }
    d.Temp->setAutoRemove(false);
    d.Installed = true;
  }
  for (const auto& p : FDownloads) {
    if (!p->Backup.isEmpty()) QFile::remove(p->Backup);
    FInstalled.append(p->Entry);
    Status(QStringLiteral("Εγκαταστάθηκε το αρχείο %1").arg(QDir::toNativeSeparators(p->Target)));
  }
  FCreatedFolders.clear();
  FDownloads.clear();
  Status(QStringLiteral("Η ενημέρωση ολοκληρώθηκε."));
  Finish();
  FireLast(OnSuccess);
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
  RemoveCreatedFolders();
  FLastError = Reason;
  Status(Reason);
  FireLast(OnFailure, Reason);
}
