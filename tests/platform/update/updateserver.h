#pragma once
// Fixtures of the web-update tests: a local HTTPS server with a certificate
// made for the test (trusted only by the TLS settings the test hands to the
// engine), a CONNECT proxy that wants a user and password, and signed update
// lists.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QStringList>
#include <QTcpServer>
#include <functional>

#include "platform/update/updatekeys.h"

namespace testsupport {

// A self-signed certificate for localhost and 127.0.0.1.
struct TTestCertificate {
  QSslCertificate Certificate;
  QSslKey Key;
};
const TTestCertificate& TestCertificate();
// The system's TLS settings with the test certificate as the only trusted one.
QSslConfiguration TrustingTestCertificate();

class TUpdateServer : public QObject {
 public:
  enum class TMode {
    Whole,
    StopHalfway,   // sends half of the body and closes the connection
    StallHalfway,  // sends half of the body and then nothing
  };
  TUpdateServer();
  // "https://localhost:<port>"
  QString BaseUrl() const;
  void Serve(const QString& Path, const QByteArray& Body, TMode Mode = TMode::Whole);
  // Paths asked for, in order.
  const QStringList& Requests() const { return FRequests; }
  int RequestCount(const QString& Path) const { return int(FRequests.count(Path)); }

 private:
  struct TRoute {
    QByteArray Body;
    TMode Mode = TMode::Whole;
  };
  void Answer(QTcpSocket* Socket, const QByteArray& Request);
  QSslServer FServer;
  QHash<QString, TRoute> FRoutes;
  QStringList FRequests;
};

// An HTTP proxy that tunnels CONNECT requests carrying the Basic credentials it was made with.
class TTestProxy : public QObject {
 public:
  TTestProxy(const QString& User, const QString& Password);
  // "127.0.0.1:<port>"
  QString Address() const;
  int TunnelsOpened() const { return FTunnels; }

 private:
  QTcpServer FServer;
  QByteArray FExpected;
  int FTunnels = 0;
};

// One entry of a test list; Url relative to the list or absolute.
struct TListEntry {
  QString Descr;
  QString Url;
  QString TargetDir;
  QByteArray Data;       // what the size and SHA-256 describe
  QString Extra = {};    // further lines of the entry
};
// The list text of the entries with its sequence number, signed with Key
// (unsigned with an empty key).
QByteArray MakeUpdateList(const QList<TListEntry>& Entries, const QByteArray& PrivateKeyPem, qint64 Sequence = 1);
// One key pair for the whole test program.
const TUpdateKeyPair& TestUpdateKey();

// Handles events until Done holds or Ms pass; returns Done().
bool WaitUntil(const std::function<bool()>& Done, int Ms = 30000);
// The bytes of a file; empty when it cannot be read.
QByteArray FileBytes(const QString& Path);
// Writes a file (making its folder), optionally with its modification time.
void WriteTestFile(const QString& Path, const QByteArray& Data, const QDateTime& Modified = {});

}  // namespace testsupport
