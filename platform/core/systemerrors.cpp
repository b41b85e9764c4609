/*
 * Turns an errno value into a fixed message in the user's language. Several related codes share
 * one text, zero has a text of its own, and any code not listed gets a generic text built from its
 * number and the C library's description.
 */
#include "platform/core/systemerrors.h"

#include <cerrno>
#include <cstring>

// Pairs and triples of codes share one message: EACCES with EPERM, EBUSY with ETXTBSY, EMFILE with
// ENFILE, and ESTALE, ENOTCONN and EHOSTDOWN together.
QString SystemErrorText(int Code) {
  switch (Code) {
    case ENOSPC:
      return QStringLiteral("ο δίσκος είναι γεμάτος");
    case EDQUOT:
      return QStringLiteral("ο χώρος του χρήστη στο δίσκο έχει εξαντληθεί");
    case EFBIG:
      return QStringLiteral("το αρχείο είναι πολύ μεγάλο για το δίσκο");
    case EROFS:
      return QStringLiteral("ο φάκελος είναι μόνο για ανάγνωση");
    case EACCES:
    case EPERM:
      return QStringLiteral("δεν υπάρχει δικαίωμα πρόσβασης");
    case ENOENT:
      return QStringLiteral("το αρχείο ή ο φάκελος δεν υπάρχει");
    case ENOTDIR:
      return QStringLiteral("μέρος της διαδρομής δεν είναι φάκελος");
    case EISDIR:
      return QStringLiteral("στη θέση του αρχείου υπάρχει φάκελος");
    case ELOOP:
      return QStringLiteral("στη διαδρομή υπάρχει σύνδεσμος (symbolic link)");
    case EEXIST:
      return QStringLiteral("το αρχείο υπάρχει ήδη");
    case ENAMETOOLONG:
      return QStringLiteral("το όνομα είναι πολύ μεγάλο");
    case EBUSY:
    case ETXTBSY:
      return QStringLiteral("το αρχείο είναι σε χρήση");
    case EMFILE:
    case ENFILE:
      return QStringLiteral("υπάρχουν πάρα πολλά ανοιχτά αρχεία");
    case ENOMEM:
      return QStringLiteral("δεν υπάρχει αρκετή μνήμη");
    case EIO:
      return QStringLiteral("σφάλμα ανάγνωσης ή εγγραφής του δίσκου");
    case EXDEV:
      return QStringLiteral("τα δύο αρχεία βρίσκονται σε διαφορετικούς δίσκους");
    case ENOTEMPTY:
      return QStringLiteral("ο φάκελος δεν είναι άδειος");
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
      return QStringLiteral("ο δίσκος του δικτύου δεν είναι διαθέσιμος");
    // Zero means no cause was recorded. It gets a fixed text instead of whatever strerror(0) would
    // give.
    case 0:
      return QStringLiteral("άγνωστη αιτία");
    default:
      // Any unlisted code N is shown with N itself and strerror(N)'s text, which is decoded from
      // the local 8-bit encoding because that is the encoding the C library uses.
      return QStringLiteral("σφάλμα συστήματος %1: %2").arg(Code).arg(QString::fromLocal8Bit(std::strerror(Code)));
  }
}
