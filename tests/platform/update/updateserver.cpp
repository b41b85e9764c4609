/*
 * Builds the network fixtures of the update tests on Qt's event loop: a self-signed certificate
 * made once with OpenSSL, an HTTPS server answering from a route table, a CONNECT proxy that
 * checks Basic credentials, and update lists. Both servers listen on localhost and keep each
 * socket's bytes in a property until a whole request head has come, then answer it. Nothing
 * happens unless the test runs an event loop, for instance through WaitUntil. The certificate and
 * the update key pair are function-local statics, so every server and engine setting in one test
 * program shares them.
 */
#include "tests/platform/update/updateserver.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "platform/update/updatelist.h"

namespace testsupport {

namespace {

// The BIO keeps ownership of its bytes; QByteArray copies them, so the result stays valid after
// BIO_free.
QByteArray BioText(BIO* bio) {
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio, &data);
  return QByteArray(data, qsizetype(len));
}

TTestCertificate MakeTestCertificate() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is both issuer and subject in the extension context, as a self-signed one
  // needs.
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  X509_add_ext(x, san, -1);
  X509_EXTENSION_free(san);
  X509_sign(x, key, EVP_sha256());

  // Converted to PEM so Qt can load both; the OpenSSL objects are freed only after the Qt copies
  // exist.
  BIO* certBio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(certBio, x);
  BIO* keyBio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
  TTestCertificate made{QSslCertificate(BioText(certBio)), QSslKey(BioText(keyBio), QSsl::Ec)};
  BIO_free(certBio);
  BIO_free(keyBio);
  X509_free(x);
  EVP_PKEY_free(key);
  return made;
}

// The bytes a socket has sent until its request head is complete; empty until then.
QByteArray TakeHead(QTcpSocket* socket) {
  // Bytes left from earlier readyRead calls sit in "tvBuffer", so a head split across packets is
  // joined here. For "GET / HTTP/1.1\r\n\r\nabc" the head up to the blank line is returned and
  // "abc" stays for the next call.
  QByteArray buffer = socket->property("tvBuffer").toByteArray() + socket->readAll();
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  socket->setProperty("tvBuffer", end < 0 ? buffer : buffer.mid(end + 4));
  return end < 0 ? QByteArray() : buffer.left(end + 4);
}

}  // namespace

const TTestCertificate& TestCertificate() {
  // Made on first use and then kept for the whole test program.
  static const TTestCertificate cert = MakeTestCertificate();
  return cert;
}

QSslConfiguration TrustingTestCertificate() {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  // The test certificate is the only trusted root, so a client using this setting accepts the
  // local server and nothing else.
  config.setCaCertificates({TestCertificate().Certificate});
  return config;
}

TUpdateServer::TUpdateServer() {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setLocalCertificate(TestCertificate().Certificate);
  config.setPrivateKey(TestCertificate().Key);
  // The server asks clients for no certificate.
  config.setPeerVerifyMode(QSslSocket::VerifyNone);
  FServer.setSslConfiguration(config);
  // No port is given, so any free one is used; BaseUrl reads it back.
  FServer.listen(QHostAddress::LocalHost);
  connect(&FServer, &QTcpServer::pendingConnectionAvailable, this, [this] {
    while (QTcpSocket* socket = FServer.nextPendingConnection()) {
      // Each socket deletes itself once the peer disconnects.
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        const QByteArray head = TakeHead(socket);
        if (!head.isEmpty()) Answer(socket, head);
      });
    }
  });
}

// Uses "localhost", which matches the certificate's DNS name.
QString TUpdateServer::BaseUrl() const { return QStringLiteral("https://localhost:%1").arg(FServer.serverPort()); }

// A later Serve for the same path replaces the route, which lets a test swap lists between runs.
void TUpdateServer::Serve(const QString& Path, const QByteArray& Body, TMode Mode) { FRoutes[Path] = {Body, Mode}; }

void TUpdateServer::Answer(QTcpSocket* Socket, const QByteArray& Request) {
  // The second space-separated field of the request line is the path, e.g. "GET /updates/x
  // HTTP/1.1" gives "/updates/x". It is recorded before routing, so misses are counted too.
  const QString path = QString::fromLatin1(Request.split(' ').value(1));
  FRequests.append(path);
  if (!FRoutes.contains(path)) {
    Socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    Socket->disconnectFromHost();
    return;
  }
  const TRoute& route = FRoutes[path];
  // Content-Length always gives the whole body, so in the halfway modes the client receives less
  // than announced.
  Socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\nContent-Length: " +
                QByteArray::number(route.Body.size()) + "\r\n\r\n");
  if (route.Mode == TMode::Whole) {
    Socket->write(route.Body);
    Socket->disconnectFromHost();
    return;
  }
  // Integer half: a 100000-byte body sends 50000 bytes. StallHalfway leaves the connection open,
  // so only the client's timeout or cancel ends it.
  Socket->write(route.Body.left(route.Body.size() / 2));
  if (route.Mode == TMode::StopHalfway) Socket->disconnectFromHost();
}

TTestProxy::TTestProxy(const QString& User, const QString& Password)
    : FExpected("Basic " + (User + u':' + Password).toUtf8().toBase64()) {
  FServer.listen(QHostAddress::LocalHost);
  connect(&FServer, &QTcpServer::pendingConnectionAvailable, this, [this] {
    while (QTcpSocket* client = FServer.nextPendingConnection()) {
      connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QTcpSocket::readyRead, this, [this, client] {
        // Once tunnelling, the client's bytes go to the forwarding connection below, so this
        // handler stops here.
        if (client->property("tvTunnel").toBool()) return;
        const QByteArray head = TakeHead(client);
        if (head.isEmpty()) return;
        QByteArray authorization;
        for (const QByteArray& line : head.split('\n'))
          if (line.toLower().startsWith("proxy-authorization:")) authorization = line.mid(20).trimmed();
        // "CONNECT localhost:443 HTTP/1.1" gives ["localhost", "443"]; a target with more or fewer
        // colons fails the size check.
        const QList<QByteArray> target = head.split(' ').value(1).split(':');
        if (!head.startsWith("CONNECT ") || authorization != FExpected || target.size() != 2) {
          client->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
                        "Content-Length: 0\r\nConnection: close\r\n\r\n");
          client->disconnectFromHost();
          return;
        }
        // Set before the upstream connects, so later readyRead calls skip request parsing.
        client->setProperty("tvTunnel", true);
        // Parented to the client, so it is deleted along with the client.
        auto* upstream = new QTcpSocket(client);
        connect(upstream, &QTcpSocket::connected, this, [this, client] {
          // Counted, and the 200 sent, only once the upstream connection is really made.
          ++FTunnels;
          client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        });
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
        connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        upstream->connectToHost(QString::fromLatin1(target[0]), target[1].toUShort());
      });
    }
  });
}

// Gives the IP rather than "localhost", as a proxy setting.
QString TTestProxy::Address() const { return QStringLiteral("127.0.0.1:%1").arg(FServer.serverPort()); }

const TUpdateKeyPair& TestUpdateKey() {
  // One generated pair for the program, shared like the certificate.
  static const TUpdateKeyPair key = GenerateUpdateKeyPair();
  return key;
}

QByteArray MakeUpdateList(const QList<TListEntry>& Entries, const QByteArray& PrivateKeyPem, qint64 Sequence) {
  // A comment line, then [Update] with Format and Sequence, then [File1], [File2] and so on. Each
  // entry's size and hex SHA-256 describe Data, not what the server is told to serve, so tests can
  // serve other bytes to provoke a mismatch.
  QString text = QStringLiteral("; Test list\n[Update]\nFormat=1\nSequence=") + QString::number(Sequence) + u'\n';
  int n = 0;
  for (const TListEntry& e : Entries) {
    // Concatenated: the addresses may hold '%' escapes that arg() would take for markers.
    text += QStringLiteral("\n[File") + QString::number(++n) + QStringLiteral("]\ndescr=") + e.Descr +
            QStringLiteral("\nurl=") + e.Url + QStringLiteral("\ntargetdir=") + e.TargetDir +
            QStringLiteral("\nsize=") + QString::number(e.Data.size()) + QStringLiteral("\nsha256=") +
            QString::fromLatin1(QCryptographicHash::hash(e.Data, QCryptographicHash::Sha256).toHex()) + u'\n';
    // Extra goes in as written after the entry's own lines, e.g. "install=setup".
    if (!e.Extra.isEmpty()) text += e.Extra + u'\n';
  }
  const QByteArray list = text.toUtf8();
  // An empty key returns the list unsigned.
  return PrivateKeyPem.isEmpty() ? list : SignUpdateList(list, PrivateKeyPem);
}

// Polls Done every 5 ms inside a local event loop, so sockets and timers keep running; the
// single-shot timer ends the loop after Ms. Done is checked before exec so a condition already met
// returns at once, and once more for the result.
bool WaitUntil(const std::function<bool()>& Done, int Ms) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (Done()) loop.quit();
  });
  QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
  poll.start(5);
  if (!Done()) loop.exec();
  return Done();
}

QByteArray FileBytes(const QString& Path) {
  QFile f(Path);
  // A missing or unreadable file gives the same empty result as an empty file.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteTestFile(const QString& Path, const QByteArray& Data, const QDateTime& Modified) {
  QDir().mkpath(QFileInfo(Path).path());
  QFile f(Path);
  // ASSERT_TRUE in a void helper returns only from this function; the calling test goes on, marked
  // failed.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
  f.write(Data);
  // Flushed first, because a write after the time is set would set it again.
  f.flush();  // a write after the time would set it again
  // A default, invalid time leaves the time the write set.
  if (Modified.isValid()) f.setFileTime(Modified, QFileDevice::FileModificationTime);
}

}  // namespace testsupport
