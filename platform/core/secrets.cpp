/*
 * Derives PBKDF2-HMAC-SHA256 keys and stores secrets as "pbkdf2-sha256$rounds$salt$hash" strings
 * built with a fresh 16-byte random salt. HashSecret writes such a string. VerifySecret first
 * checks its form through IsSecretHash, refuses rounds above the cap and hashes of another length,
 * then derives the hash again from the candidate secret and compares the two with
 * ConstantTimeEquals.
 */
#include "platform/core/secrets.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace {
const QLatin1String kScheme("pbkdf2-sha256");
// The length of the hash the program writes: a stored one of any other
// length is damaged (each 32 bytes more would run every round again).
constexpr int kHashLength = 32;
}

// Each block is the HMAC of the salt followed by the block's 1-based counter as four big-endian
// bytes, XORed with every later round's HMAC of the round before it. Blocks are joined and cut to
// length: 32 takes one SHA-256 block, 40 takes two and drops the last 24 bytes. With iterations
// below 2 only the first HMAC is run.
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
  QByteArray out;
  QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
  for (quint32 block = 1; out.size() < length; ++block) {
    QByteArray counter(4, 0);
    counter[0] = char(block >> 24);
    counter[1] = char(block >> 16);
    counter[2] = char(block >> 8);
    counter[3] = char(block);
    mac.reset();
    mac.addData(salt);
    mac.addData(counter);
    QByteArray u = mac.result();
    QByteArray t = u;
    for (int i = 1; i < iterations; ++i) {
      mac.reset();
      mac.addData(u);
      u = mac.result();
      for (int j = 0; j < t.size(); ++j) t[j] = char(t[j] ^ u[j]);
    }
    out += t;
  }
  return out.left(length);
}

// Different sizes return false at once. Otherwise every byte pair is XORed and ORed into diff, so
// the loop runs the same way wherever the first difference lies.
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

QString HashSecret(const QString& secret, int iterations) {
  Q_ASSERT(iterations > 0 && iterations <= kMaxSecretIterations);
  QByteArray salt(16, 0);
  QRandomGenerator::system()->generate(salt.begin(), salt.end());
  const QByteArray hash = Pbkdf2Sha256(secret.toUtf8(), salt, iterations, kHashLength);
  return QStringList{kScheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                     QString::fromLatin1(hash.toBase64())}
      .join(QLatin1Char('$'));
}

bool IsSecretHash(const QString& stored) {
  const QStringList parts = stored.split(QLatin1Char('$'));
  bool ok = false;
  // ok is read only after toInt has set it, so "0", a negative count or text that is not a number
  // all fail the form.
  return parts.size() == 4 && parts[0] == kScheme && parts[1].toInt(&ok) > 0 && ok;
}

bool VerifySecret(const QString& secret, const QString& stored) {
  if (!IsSecretHash(stored)) return false;
  const QStringList parts = stored.split(QLatin1Char('$'));
  const int iterations = parts[1].toInt();
  if (iterations > kMaxSecretIterations) return false;  // damaged: a stored value must not stall the program
  const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
  const QByteArray hash = QByteArray::fromBase64(parts[3].toLatin1());
  if (hash.size() != kHashLength) return false;  // damaged, refused before any round is run
  return ConstantTimeEquals(Pbkdf2Sha256(secret.toUtf8(), salt, iterations, kHashLength), hash);
}
