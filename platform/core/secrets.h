#pragma once
// Secrets kept only as salted hashes (PBKDF2-HMAC-SHA256), compared in
// constant time: security codes and table passwords.

#include <QByteArray>
#include <QString>

// "pbkdf2-sha256$<iterations>$<salt>$<hash>" (salt and hash in base64) for a
// fresh random salt.
QString HashSecret(const QString& secret, int iterations = 120000);
// True when `secret` gives `stored`; false for anything that is not a hash
// of this form.
bool VerifySecret(const QString& secret, const QString& stored);
// Whether a stored value is a hash of this form.
bool IsSecretHash(const QString& stored);

// PBKDF2-HMAC-SHA256.
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);
// Equal without an early exit on the first difference.
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);
