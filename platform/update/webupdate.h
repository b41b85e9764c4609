#pragma once
// TWebUpdate: the download engine behind the web-update wizard. It fetches
// the signed update list over HTTPS, offers its entries, downloads the
// chosen files with progress and cancel into a private folder of its own,
// checks each one's size and SHA-256, and only when every chosen file has
// arrived whole writes them into their folders (each beside its target, then
// renamed into place, through handles reached from a trusted root: see
// safefiles.h). A failed or cancelled update changes no file, and says so;
// should a file not go back, the failure names it. Nothing downloaded is
// ever run.
//
// An update cut off (the program killed, the machine stopped) is kept in a
// small record beside the installation (WUPDATE.RUN in the record folder)
// from the moment its downloads begin until it has ended: the next update,
// or the next start of the program, finishes it when every new file was
// already whole beside its place, or else puts every old file back, and
// removes what it left (the files beside their places, the folders it made,
// its downloads).
//
// Everything runs on the calling thread's event loop: DoUpdate returns at
// once; OnGetFileList hands over the offered descriptions and the engine
// waits until ContinueUpdate (entries whose description was emptied are
// dropped) or Cancel. Every started update ends with exactly one of
// OnSuccess or OnFailure. Each status line also goes to the log file.

#include <QList>
#include <QPair>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "platform/update/updatelist.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryDir;

class TWebUpdate : public QObject {
  Q_OBJECT
 public:
  explicit TWebUpdate(QObject* Owner = nullptr);
  ~TWebUpdate() override;

  // The address of the update list; only https is accepted.
  const QString& UpdateUrl() const { return FUpdateUrl; }
  void SetUpdateUrl(const QString& Url) { FUpdateUrl = Url; }
  // "host", "host:port" or "http://host:port"; empty for the machine's own connection.
  const QString& Proxy() const { return FProxy; }
  void SetProxy(const QString& Proxy) { FProxy = Proxy; }
  const QString& ProxyUserId() const { return FProxyUserId; }
  void SetProxyUserId(const QString& UserId) { FProxyUserId = UserId; }
  // Kept in memory for the next update only; never written anywhere.
  void SetProxyPassword(const QString& Password) { FProxyPassword = Password; }
  // The five connection types of the wizard. The machine's connection is
  // always the one used: the types that dial act as type 0.
  int ConnectMode() const { return FConnectMode; }
  void SetConnectMode(int Mode) { FConnectMode = Mode; }
  // Every status line is appended here; empty for no log.
  const QString& LogFileName() const { return FLogFileName; }
  void SetLogFileName(const QString& FileName) { FLogFileName = FileName; }
  // Date format of the log lines.
  const QString& DateFormat() const { return FDateFormat; }
  void SetDateFormat(const QString& Format) { FDateFormat = Format; }
  // The key the update list must be signed with (UpdatePublicKey() by default).
  void SetPublicKey(const QByteArray& Key) { FPublicKey = Key; }
  // TLS settings; the system's certificate checks by default.
  void SetSslConfiguration(const QSslConfiguration& Config) { FSslConfiguration = Config; }
  // Milliseconds without data after which a transfer fails.
  void SetTransferTimeout(int Ms) { FTransferTimeout = Ms; }

  std::function<void(const QString& Line)> OnStatus;
  // The offered descriptions; emptying one drops its entry. Called once the
  // list has been checked; the engine then waits for ContinueUpdate or Cancel.
  std::function<void(QStringList& Descriptions)> OnGetFileList;
  // Expands a folder prefix ("{DB}") in place; a prefix left as it is, or
  // expanded to a relative folder, is refused.
  std::function<void(QString& Path)> OnConvertPrefix;
  // The folders the update may write in (the data folder and its parent):
  // a prefix's folder must lie at or below one of them, and every folder
  // below that root, the prefix's own included, must be a real folder.
  void SetTrustedRoots(const QStringList& Roots) { FTrustedRoots = Roots; }
  // The folder of the record of an update in progress: one of the trusted
  // roots (the installation's base folder); none is kept when empty.
  void SetRecordFolder(const QString& Folder) { FRecordFolder = Folder; }
  // What RecoverUpdate found, beside what it says.
  enum class TRecovery {
    None,        // no update was cut off: nothing is said
    Done,        // one was finished or undone
    KeptBeside,  // the same, but what stood at a file's place meanwhile was kept, and the file the
                 // recovery would have put there left beside it: said as a warning
    Running,     // another copy of the program is installing an update now: left to it
    Unfinished,  // a record left, that no running program holds: said as a warning, with what to do
  };
  // Finishes or undoes an update cut off whose record lies in RecordFolder,
  // as above, and returns what it did in the user's words, a line each;
  // nothing when no update was cut off. A file is removed, or a file's
  // place taken, only when nothing is there or its content shows it is the
  // update's new one; a file is moved aside as the old one, or removed as
  // such, only when its content shows it is the file that was at that
  // place when the update began (the record keeps its size and SHA-256).
  // A record whose lock is held is a running update's (see
  // updaterecord.h): it is left to it, and said so. A record that does
  // not read whole, is not this user's own or is writable by others, is not
  // a regular file, names a place outside TrustedRoots, or whose lock is not
  // a regular file, is not acted on. Such a record, or one naming files that
  // could not be put right, stays (Unfinished), and the lines say what to do.
  static QStringList RecoverUpdate(const QString& RecordFolder, const QStringList& TrustedRoots,
                                   TRecovery* Outcome = nullptr);
  // Called with 1, 2, ... before each change the update makes to the
  // folders (a file written beside its place, a file renamed, the old
  // files removed); tests stop the program there.
  std::function<void(int Step)> OnInstallStep;
  std::function<void(const QString& FileName)> OnBeforeFileDownload;
  std::function<void(const QString& FileName, qint64 Size, qint64 Position)> OnFileProgress;
  std::function<void(const QString& FileName)> OnFileDownloaded;
  // Asked before and during each download; true stops the update.
  std::function<void(bool& Cancel)> OnProgressCancel;
  std::function<void()> OnSuccess;
  std::function<void(const QString& Reason)> OnFailure;

  // Starts an update; an update still running is cancelled first.
  void DoUpdate();
  // Downloads and installs the entries whose description is still there.
  void ContinueUpdate();
  // Stops the update now; nothing is written.
  void Cancel();

  bool Busy() const { return FState != TState::Idle; }
  bool WaitingForSelection() const { return FState == TState::Selecting; }
  // The offered descriptions while the engine waits for the choice.
  QStringList& FileList() { return FFileList; }
  // The offered entries, parallel to FileList, with their expanded folders.
  const QList<TUpdateEntry>& Entries() const { return FEntries; }
  // The entries written by the last successful update.
  QList<TUpdateEntry> InstalledEntries() const;
  const QString& LastError() const { return FLastError; }

 private:
  enum class TState { Idle, FetchingList, Selecting, Downloading };
  struct TDownload;

  void Status(const QString& Line);
  void Fail(const QString& Reason);
  void Finish();
  QNetworkReply* Get(const QUrl& Url);
  void ListFinished();
  void OfferEntries(const QByteArray& Data);
  void StartNextDownload();
  void DownloadReadyRead();
  void DownloadFinished();
  bool AskCancel();
  void Install();
  void DropReply();
  // Refuses a list older than the newest one accepted before (the machine
  // setting "WebUpdate/ListSequence", and the same key of WebUpdate.ini
  // beside the installation, the higher of the two), and keeps a newer
  // one's number in both.
  void AcceptSequence(qint64 Sequence);
  // The target folder of an entry, and the trusted root it lies in in Root.
  QString ExpandTargetDir(const QString& TargetDir, QString& Root);
  void RemoveCreatedFolders();
  // Puts every file in place, or none; false after failing the update.
  bool PutFilesInPlace();
  // Puts back what PutFilesInPlace changed; the files that did not go back.
  QStringList UndoPlacing();
  // Keeps the record of the update as it stands now, in State; false after
  // failing the update.
  bool KeepRecord(const QString& State);
  // The same, raising EInOutError; the record's lock is taken first.
  void WriteRecord(const QString& State);
  // Removes the record this update wrote, and its lock.
  void RemoveRecord();
  // Lets go of the record's lock, leaving the record for the next start.
  void ReleaseRecord();
  void Step();
  // Calls an event handler; false when the update ended meanwhile. An
  // exception from the handler fails the update with its message.
  template <typename F, typename... A>
  bool Fire(const F& Handler, A&&... Args);

  QString FUpdateUrl;
  QString FProxy;
  QString FProxyUserId;
  QString FProxyPassword;
  int FConnectMode = 0;
  QString FLogFileName;
  QString FDateFormat = QStringLiteral("dd/mm/yyyy");
  QByteArray FPublicKey;
  QStringList FTrustedRoots;
  QString FRecordFolder;
  int FRecordLock = -1;  // the record's lock, held while this update has a record
  int FStep = 0;
  QSslConfiguration FSslConfiguration;
  int FTransferTimeout = 60000;

  TState FState = TState::Idle;
  quint64 FGeneration = 0;  // grows whenever an update starts or ends
  std::unique_ptr<QNetworkAccessManager> FManager;
  QNetworkReply* FReply = nullptr;
  QByteArray FListData;
  QStringList FFileList;
  QList<TUpdateEntry> FEntries;
  std::vector<std::unique_ptr<TDownload>> FDownloads;
  size_t FCurrent = 0;
  std::unique_ptr<QTemporaryDir> FPrivate;  // the downloads until they are checked
  QList<QPair<QString, QString>> FCreatedFolders;  // root, folder
  QList<QPair<QString, QString>> FRecordMade;      // the folders the update may make, recorded
  QList<int> FInstalled;
  QString FLastError;
};
