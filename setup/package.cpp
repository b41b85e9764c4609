/*
 * Reads and writes the fixed 48-byte index records of setup packages, and converts packed MS-DOS
 * timestamps to and from dates. ReadPackageIndex loads the whole index and decodes each record's
 * code page 1253 name and its three little-endian integers. It raises on the first bad name or the
 * first entry reaching past the package's end, so a bad index yields no entries at all.
 * IsPackageFileName is the name rule that reading shares with PackageNameBytes, which is used for
 * writing.
 */
#include "setup/package.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "platform/core/codepages.h"
#include "platform/core/exceptions.h"

namespace {

qint32 ReadInt32(const char* p) { return qFromLittleEndian<qint32>(p); }

// The name as a message may show it: control characters as '?'.
QString Printable(const QString& name) {
  // Used only for a rejected name in an error message, so control characters cannot disturb the
  // text shown.
  QString out = name;
  for (QChar& c : out)
    if (c.category() == QChar::Other_Control) c = u'?';
  return out;
}

}  // namespace

QByteArray EncodePackageEntry(const QByteArray& NameBytes, qint32 FileDate, qint32 Size, qint32 Offset) {
  QByteArray rec(PackageEntrySize, '\0');
  // Byte 0 holds the length after cutting; the unused name bytes stay zero.
  const QByteArray name = NameBytes.left(PackageNameMax);
  rec[0] = static_cast<char>(name.size());
  std::copy(name.begin(), name.end(), rec.begin() + 1);
  qToLittleEndian<qint32>(FileDate, rec.data() + 36);
  qToLittleEndian<qint32>(Size, rec.data() + 40);
  qToLittleEndian<qint32>(Offset, rec.data() + 44);
  return rec;
}

bool IsPackageFileName(const QString& Name) {
  // ".." is refused anywhere in the name, so "a..b" is refused as well.
  if (Name.isEmpty() || Name == u"." || Name.contains(QLatin1String(".."))) return false;
  for (QChar c : Name) {
    if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control) return false;
    if (!IsCodePage1253Char(c)) return false;
  }
  // The 35-byte limit is checked on the encoded bytes, the form the record stores.
  return ToCodePage1253(Name).size() <= PackageNameMax;
}

QByteArray PackageNameBytes(const QString& Name) {
  return IsPackageFileName(Name) ? ToCodePage1253(Name) : QByteArray();
}

std::vector<PackageEntry> ReadPackageIndex(const QString& IndexPath, const QString& PackagePath) {
  QFile index(IndexPath);
  if (!index.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Δεν ήταν δυνατό το άνοιγμα του αρχείου %s (%s)."), {IndexPath, index.errorString()});
  const QByteArray bytes = index.readAll();
  if (index.error() != QFileDevice::NoError)
    throw EInOutError(QStringLiteral("Σφάλμα ανάγνωσης του αρχείου %s (%s)."), {IndexPath, index.errorString()});
  if (bytes.size() % PackageEntrySize != 0)
    throw EInOutError(QStringLiteral("Το αρχείο %s είναι ελλιπές ή κατεστραμμένο."), {IndexPath});
  // A missing package reads as size 0, so every entry with a nonzero size then fails the range
  // check.
  const qint64 packageSize = QFileInfo(PackagePath).size();
  std::vector<PackageEntry> entries;
  entries.reserve(bytes.size() / PackageEntrySize);
  for (qsizetype at = 0; at < bytes.size(); at += PackageEntrySize) {
    const char* rec = bytes.constData() + at;
    // Read as unsigned so that bytes from 128 to 255 stay positive. The name is read cut to 35
    // bytes to stay inside the record, and a longer length is rejected just after.
    const int length = static_cast<unsigned char>(rec[0]);
    PackageEntry e;
    e.Name = FromCodePage1253(QByteArray(rec + 1, qMin(length, PackageNameMax)));
    e.FileDate = ReadInt32(rec + 36);
    e.Size = ReadInt32(rec + 40);
    e.Offset = ReadInt32(rec + 44);
    if (length > PackageNameMax || !IsPackageFileName(e.Name))
      throw EInOutError(QStringLiteral("Το αρχείο %s περιέχει μη αποδεκτό όνομα αρχείου: \"%s\"."),
                        {IndexPath, Printable(e.Name)});
    // The sum is taken in 64 bits so that an offset and size near the 32-bit limit cannot wrap. An
    // empty entry at an offset equal to the package size is accepted.
    if (e.Size < 0 || e.Offset < 0 || qint64(e.Offset) + e.Size > packageSize)
      throw EInOutError(QStringLiteral("Το πακέτο %s δεν περιέχει ολόκληρο το αρχείο %s."), {PackagePath, e.Name});
    entries.push_back(e);
  }
  return entries;
}

qint32 DosDateTimeOf(const QDateTime& Time) {
  const QDateTime local = Time.toLocalTime();
  const QDate d = local.date();
  const QTime t = local.time();
  // The year field has 7 bits, so years 1980 to 2107 fit.
  if (!d.isValid() || d.year() < 1980 || d.year() > 2107) return 0;
  const quint32 date = (quint32(d.year() - 1980) << 9) | (quint32(d.month()) << 5) | quint32(d.day());
  // Seconds are stored halved, so odd seconds are lost: 14:30:46 packs to (14<<11)|(30<<5)|23 =
  // 29655.
  const quint32 time = (quint32(t.hour()) << 11) | (quint32(t.minute()) << 5) | quint32(t.second() / 2);
  return static_cast<qint32>((date << 16) | time);
}

QDateTime DateTimeOfDos(qint32 DosDateTime) {
  // 0 and negative values mean no date.
  if (DosDateTime <= 0) return {};
  const quint32 v = static_cast<quint32>(DosDateTime);
  const quint32 date = v >> 16, time = v & 0xFFFF;
  const QDate d(int(date >> 9) + 1980, int((date >> 5) & 0x0F), int(date & 0x1F));
  const int hour = int(time >> 11), minute = int((time >> 5) & 0x3F), second = int(time & 0x1F) * 2;
  // Rejects fields the packing allows but no clock does, such as month 0, day 31 in a 30-day
  // month, or hour 24.
  if (!d.isValid() || !QTime::isValid(hour, minute, second)) return {};
  return QDateTime(d, QTime(hour, minute, second));
}
