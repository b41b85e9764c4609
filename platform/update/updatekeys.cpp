/*
 * Wraps OpenSSL's libcrypto for the update keys: it makes Ed25519 key pairs as PKCS#8 PEM, takes
 * the 32 raw public bytes from a PEM private key, signs and checks messages, and picks the public
 * key to check with. Each OpenSSL object is held by a unique_ptr with a deleter, so it is freed on
 * every throw. ReadPrivateKey and RawPublicKey serve key making, signing and public-key lookup,
 * and their failures raise EWebUpdateError. VerifyEd25519 reports every failure as false.
 * UpdatePublicKey reads the machine settings on each call.
 */
#include "platform/update/updatekeys.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "platform/core/settingsstore.h"

namespace {

// The public half of the maker's key; its private half never enters the sources.
const char kBuiltInPublicKey[] = "QCWkP5AvecthJ4i8LE3L3RPb1Ji7W0a6cMTtjIY7mIQ=";

// Deleters for the unique_ptr aliases below, each calling the matching OpenSSL free function;
// TPKeyCtxFree is used directly in GenerateUpdateKeyPair.
struct TPKeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct TMdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct TBioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
struct TPKeyCtxFree {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
using TPKey = std::unique_ptr<EVP_PKEY, TPKeyFree>;
using TMdCtx = std::unique_ptr<EVP_MD_CTX, TMdCtxFree>;
using TBio = std::unique_ptr<BIO, TBioFree>;

// OpenSSL takes unsigned char pointers; this views the array's bytes in place.
const unsigned char* Bytes(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }

TPKey ReadPrivateKey(const QByteArray& pem) {
  TBio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
  TPKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  // A PEM key that parses but is not Ed25519, such as an RSA key, is refused here, so every
  // signature made is a 64-byte Ed25519 one.
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
    throw EWebUpdateError(QStringLiteral("Το κλειδί δεν είναι ιδιωτικό κλειδί Ed25519"));
  return key;
}

QByteArray RawPublicKey(EVP_PKEY* key) {
  QByteArray raw(32, 0);
  // len goes in as the buffer size and comes back as the key length; anything but 32 raises
  // instead of returning a short key.
  size_t len = size_t(raw.size());
  if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &len) != 1 || len != 32)
    throw EWebUpdateError(QStringLiteral("Το δημόσιο κλειδί Ed25519 δεν διαβάστηκε"));
  return raw;
}

}  // namespace

TUpdateKeyPair GenerateUpdateKeyPair() {
  std::unique_ptr<EVP_PKEY_CTX, TPKeyCtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
  EVP_PKEY* raw = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
    throw EWebUpdateError(QStringLiteral("Δεν δημιουργήθηκε κλειδί Ed25519"));
  // The key is owned before the PEM write, so it is freed if that write throws.
  TPKey key(raw);
  TBio bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw EWebUpdateError(QStringLiteral("Δεν γράφτηκε το ιδιωτικό κλειδί"));
  char* data = nullptr;
  // BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied into a QByteArray
  // before bio is freed.
  const long len = BIO_get_mem_data(bio.get(), &data);
  return {QByteArray(data, qsizetype(len)), RawPublicKey(key.get())};
}

QByteArray UpdatePublicKeyOf(const QByteArray& PrivateKeyPem) { return RawPublicKey(ReadPrivateKey(PrivateKeyPem).get()); }

QByteArray SignEd25519(const QByteArray& PrivateKeyPem, const QByteArray& Message) {
  TPKey key = ReadPrivateKey(PrivateKeyPem);
  TMdCtx ctx(EVP_MD_CTX_new());
  QByteArray sig(64, 0);
  size_t len = size_t(sig.size());
  // Ed25519 takes no separate digest (nullptr) and signs the whole message in one EVP_DigestSign
  // call; the length must come back as 64.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len, Bytes(Message),
                     size_t(Message.size())) != 1 ||
      len != 64)
    throw EWebUpdateError(QStringLiteral("Η υπογραφή απέτυχε"));
  return sig;
}

bool VerifyEd25519(const QByteArray& PublicKey, const QByteArray& Message, const QByteArray& Signature) {
  // Wrong sizes return false before any OpenSSL call; a base64 setting that decodes to 31 bytes,
  // for example, never reaches EVP_PKEY_new_raw_public_key.
  if (PublicKey.size() != 32 || Signature.size() != 64) return false;
  TPKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(PublicKey), 32));
  TMdCtx ctx(EVP_MD_CTX_new());
  // Only a result of exactly 1 counts; OpenSSL's 0 for a bad signature and its negative error
  // codes both give false.
  return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), Bytes(Signature), 64, Bytes(Message), size_t(Message.size())) == 1;
}

QByteArray BuiltInUpdatePublicKey() { return QByteArray::fromBase64(kBuiltInPublicKey); }

QByteArray UpdatePublicKey() {
  const QString stored =
      Settings(TSettingsScope::Machine).ReadString(QStringLiteral("WebUpdate"), QStringLiteral("PublicKey"), {});
  const QByteArray key = QByteArray::fromBase64(stored.trimmed().toLatin1());
  // An absent, empty or garbled setting, or one not decoding to exactly 32 bytes, falls back to
  // the built-in key.
  return key.size() == 32 ? key : BuiltInUpdatePublicKey();
}
