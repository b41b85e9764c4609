#pragma once
// Ed25519 keys and signatures of the update lists (OpenSSL's libcrypto). The
// maker signs with a private key kept away from the sources; the program
// checks with the public key of the machine settings (section "WebUpdate",
// key "PublicKey", base64 of the 32 raw bytes), else the built-in one.

#include <QByteArray>

#include "platform/core/exceptions.h"

TV_DECLARE_EXCEPTION(EWebUpdateError, Exception)

struct TUpdateKeyPair {
  QByteArray PrivateKeyPem;  // PKCS#8, as "openssl genpkey -algorithm ed25519" writes it
  QByteArray PublicKey;      // 32 raw bytes
};

TUpdateKeyPair GenerateUpdateKeyPair();
// The public key of a private key in PEM; raises EWebUpdateError for anything
// that is not an Ed25519 private key.
QByteArray UpdatePublicKeyOf(const QByteArray& PrivateKeyPem);
// The 64-byte signature of Message.
QByteArray SignEd25519(const QByteArray& PrivateKeyPem, const QByteArray& Message);
// False for a wrong signature, a key of the wrong size or any other failure.
bool VerifyEd25519(const QByteArray& PublicKey, const QByteArray& Message, const QByteArray& Signature);

QByteArray BuiltInUpdatePublicKey();
// The key the program trusts: the machine setting when it holds a key, else the built-in one.
QByteArray UpdatePublicKey();
