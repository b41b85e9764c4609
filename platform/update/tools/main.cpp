// tv_updatesign: the maker's tool for the signed update list.
//
//   tv_updatesign genkey <private-key>         make a key pair; prints the public key
//   tv_updatesign pubkey <private-key>         print the public key of a private key
//   tv_updatesign hash <file>                  print the size= and sha256= lines of a file
//   tv_updatesign sign <private-key> <list> [<signed-list>]
//                                              set the list's Sequence and sign it
//   tv_updatesign verify <public-key> <list>   check a signed list (public key in base64)
//
// The Sequence that sign writes is the signing time in UTC as digits
// (yyyyMMddHHmmss), and always above the one the list had: the program
// refuses a list older than one it has accepted.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <QUrl>
#include <algorithm>
#include <cstdio>

#include "platform/update/updatelist.h"

namespace {

QTextStream& Out() {
  static QTextStream out(stdout);
  return out;
}

QByteArray ReadAll(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) throw EWebUpdateError(QStringLiteral("Cannot read %1: %2").arg(fileName, f.errorString()));
  return f.readAll();
}

void WriteAll(const QString& fileName, const QByteArray& data, QFile::Permissions permissions = {}) {
  QFile f(fileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
    throw EWebUpdateError(QStringLiteral("Cannot write %1: %2").arg(fileName, f.errorString()));
  if (permissions) f.setPermissions(permissions);
}

int Usage() {
  std::fputs(
      "usage: tv_updatesign genkey <private-key>\n"
      "       tv_updatesign pubkey <private-key>\n"
      "       tv_updatesign hash <file>\n"
      "       tv_updatesign sign <private-key> <list> [<signed-list>]\n"
      "       tv_updatesign verify <public-key-base64> <list>\n",
      stderr);
  return 2;
}

int Run(const QStringList& args) {
  const QString command = args.value(0);
  if (command == u"genkey" && args.size() == 2) {
    if (QFile::exists(args[1])) throw EWebUpdateError(QStringLiteral("%1 exists already").arg(args[1]));
    const TUpdateKeyPair pair = GenerateUpdateKeyPair();
    WriteAll(args[1], pair.PrivateKeyPem, QFile::ReadOwner | QFile::WriteOwner);
    Out() << pair.PublicKey.toBase64() << Qt::endl;
  } else if (command == u"pubkey" && args.size() == 2) {
    Out() << UpdatePublicKeyOf(ReadAll(args[1])).toBase64() << Qt::endl;
  } else if (command == u"hash" && args.size() == 2) {
    const QByteArray data = ReadAll(args[1]);
    Out() << "size=" << data.size() << Qt::endl
          << "sha256=" << QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() << Qt::endl;
  } else if (command == u"sign" && (args.size() == 3 || args.size() == 4)) {
    const QByteArray key = ReadAll(args[1]);
    const QByteArray list = ReadAll(args[2]);
    const qint64 now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLongLong();
    const qint64 sequence = std::max(now, UpdateListSequence(list) + 1);
    const QByteArray signedList = SignUpdateList(SetUpdateListSequence(list, sequence), key);
    // The list must read back with the key's own public half.
    ReadUpdateList(signedList, QUrl(QStringLiteral("https://localhost/updates/tavrimeko.inf")), UpdatePublicKeyOf(key));
    WriteAll(args.value(3, args[2]), signedList);
    Out() << "Sequence=" << sequence << Qt::endl;
  } else if (command == u"verify" && args.size() == 3) {
    qint64 sequence = 0;
    const QList<TUpdateEntry> entries =
        ReadUpdateList(ReadAll(args[2]), QUrl(QStringLiteral("https://localhost/updates/tavrimeko.inf")),
                       QByteArray::fromBase64(args[1].toLatin1()), &sequence);
    Out() << "Sequence=" << sequence << Qt::endl;
    for (const TUpdateEntry& e : entries) Out() << e.Section << ": " << e.Descr << Qt::endl;
    Out() << "OK" << Qt::endl;
  } else {
    return Usage();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  try {
    return Run(app.arguments().mid(1));
  } catch (const Exception& e) {
    std::fprintf(stderr, "tv_updatesign: %s\n", e.Message().toLocal8Bit().constData());
    return 1;
  }
}
