// Salted hashes of secrets.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "platform/core/secrets.h"

namespace {

TEST(Secrets, Pbkdf2KnownAnswers) {
  // RFC 7914, section 11.
  EXPECT_EQ(Pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
            QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
  EXPECT_EQ(Pbkdf2Sha256("Password", "NaCl", 80000, 64).toHex(),
            QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"));
}

TEST(Secrets, HashesVerifyOnlyTheirSecret) {
  const QString stored = HashSecret(QStringLiteral("Κωδικός 1"), 1000);
  EXPECT_TRUE(IsSecretHash(stored));
  EXPECT_FALSE(stored.contains(QStringLiteral("Κωδικός")));
  EXPECT_TRUE(VerifySecret(QStringLiteral("Κωδικός 1"), stored));
  EXPECT_FALSE(VerifySecret(QStringLiteral("κωδικός 1"), stored));
  EXPECT_FALSE(VerifySecret(QString(), stored));
  EXPECT_NE(HashSecret("same", 1000), HashSecret("same", 1000));  // fresh salt each time
  for (const char* bad : {"", "plain text", "pbkdf2-sha256$x$a$b", "pbkdf2-sha256$1000$$", "md5$1$a$b",
                          "pbkdf2-sha256$999999999$AAAA$AAAA"})
    EXPECT_FALSE(VerifySecret("plain text", QString::fromUtf8(bad))) << bad;
  EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "ab"));
}

// A stored value naming its own rounds: correct for "κωδικός", whatever the count.
QString StoredWithRounds(int iterations) {
  const QByteArray salt("0123456789abcdef");
  return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
      .arg(iterations)
      .arg(QString::fromLatin1(salt.toBase64()),
           QString::fromLatin1(Pbkdf2Sha256(QStringLiteral("κωδικός").toUtf8(), salt, iterations, 32).toBase64()));
}

TEST(Secrets, AHashNamingMoreRoundsThanTheProgramWritesIsDamaged) {
  EXPECT_TRUE(VerifySecret(QStringLiteral("κωδικός"), StoredWithRounds(kSecretIterations)));
  EXPECT_TRUE(VerifySecret(QStringLiteral("κωδικός"), StoredWithRounds(kMaxSecretIterations)));
  // Right for its secret, but over the cap: refused, and still a hash (never
  // read as a code of the old form).
  const QString over = StoredWithRounds(kMaxSecretIterations + 1);
  EXPECT_FALSE(VerifySecret(QStringLiteral("κωδικός"), over));
  EXPECT_TRUE(IsSecretHash(over));
  // A count written into a data file is refused before any round is run.
  EXPECT_FALSE(VerifySecret(QStringLiteral("κωδικός"), QStringLiteral("pbkdf2-sha256$10000000$AAAA$AAAA")));
}

// A stored hash of another length than the 32 bytes written is damaged: one
// of 1,024 bytes would run every round 32 times over. It is refused before
// any round, even when it is right for its secret.
TEST(Secrets, AStoredHashOfAnotherLengthIsRefusedAtOnce) {
  const QByteArray salt("0123456789abcdef");
  auto stored = [&salt](int iterations, const QByteArray& hash) {
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
  };
  const QByteArray secret = QStringLiteral("κωδικός").toUtf8();
  for (const int length : {1024, 64, 31, 33}) {
    SCOPED_TRACE(length);
    const QString right = stored(1000, Pbkdf2Sha256(secret, salt, 1000, length));
    EXPECT_TRUE(IsSecretHash(right));  // still a hash, never read as a code of the old form
    EXPECT_FALSE(VerifySecret(QStringLiteral("κωδικός"), right));
  }
  EXPECT_TRUE(VerifySecret(QStringLiteral("κωδικός"), stored(1000, Pbkdf2Sha256(secret, salt, 1000, 32))));
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(VerifySecret(QStringLiteral("κωδικός"), stored(kSecretIterations, QByteArray(1024, 'x'))));
  EXPECT_LT(clock.elapsed(), 5000) << "every round was run";
}

}  // namespace
