#pragma once
// The packages of the setup program: a package file (".pak") holds the bytes
// of its files one after another, and an index file of the same name (".INF")
// lists them in fixed records of 48 bytes, without header or trailer:
//
//   0   1  name length (0..35)
//   1  35  name in code page 1253 (a bare file name); bytes after the length unused
//  36   4  FileDate: packed MS-DOS date (high 16 bits) and time; <= 0: no date
//  40   4  Size in bytes
//  44   4  Offset of the first byte in the package
//
// Integers are signed 32-bit little-endian. Nothing else is stored: no
// compression, no checksum, no permissions.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <vector>

constexpr int PackageEntrySize = 48;
constexpr int PackageNameMax = 35;

struct PackageEntry {
  QString Name;
  qint32 FileDate = 0;
  qint32 Size = 0;
  qint32 Offset = 0;
};

// One index record with the name bytes as given (cut to 35 bytes); the
// writer of packages and the tests build indexes with it.
QByteArray EncodePackageEntry(const QByteArray& NameBytes, qint32 FileDate, qint32 Size, qint32 Offset);

// The name of an entry in its stored form, or an empty array when the name
// cannot be stored (empty, longer than 35 bytes, or not in code page 1253).
QByteArray PackageNameBytes(const QString& Name);

// Reads every record of an index and checks it against its package: a name
// that is not a bare file name, a file reaching outside the package, or a
// partial last record raise an error before anything is extracted.
std::vector<PackageEntry> ReadPackageIndex(const QString& IndexPath, const QString& PackagePath);

// A name that may only stand for a file of the target folder: not empty, at
// most 35 bytes in code page 1253, no folder separator, ':', "..", or
// control character.
bool IsPackageFileName(const QString& Name);

// The packed MS-DOS date and time of a local date and time (0 before 1980 or
// after 2107), and back (invalid for 0 or less or an impossible date).
qint32 DosDateTimeOf(const QDateTime& Time);
QDateTime DateTimeOfDos(qint32 DosDateTime);
