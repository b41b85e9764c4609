#pragma once
// Secrets kept only as salted hashes (PBKDF2-HMAC-SHA256), compared in
// constant time: security codes and table passwords.

#include <QByteArray>
#include <QString>

// The rounds the program writes, and the most a stored hash may name: a
// stored value names its own rounds, and one written into a data file must
// not make each check take seconds. A hash above the cap is taken as damaged.
constexpr int kSecretIterations = 120000;
constexpr int kMaxSecretIterations = 2 * kSecretIterations;

// "pbkdf2-sha256$<iterations>$<salt>$<hash>" (salt and hash in base64) for a
// fresh random salt; iterations up to kMaxSecretIterations.
QString HashSecret(const QString& secret, int iterations = kSecretIterations);
// True when `secret` gives `stored`; false for anything that is not a hash
// of this form, for a hash naming more than kMaxSecretIterations rounds, and
// for a hash of another length than the 32 bytes written (both damaged, and
// refused before any round is run).
bool VerifySecret(const QString& secret, const QString& stored);
// Whether a stored value is a hash of this form (whatever its rounds, so
// that a damaged hash is never taken for a code of another form).
bool IsSecretHash(const QString& stored);

// PBKDF2-HMAC-SHA256.
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);
// Equal without an early exit on the first difference.
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);
