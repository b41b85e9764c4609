#pragma once
// Code page 1253 (the Windows Greek code page of the old stored texts) and
// the Greek OEM code page 737.

#include <QByteArray>
#include <QString>

QByteArray ToCodePage1253(const QString& text);
QString FromCodePage1253(const QByteArray& bytes);
// True when `c` has a character of its own in code page 1253.
bool IsCodePage1253Char(QChar c);

QByteArray ToCodePage737(const QString& text);
QString FromCodePage737(const QByteArray& bytes);

// The Windows-to-OEM conversion of a text: the same length, each character
// replaced by the 1253 reading of its OEM byte ('?' where OEM has none).
QString TextToOem(const QString& text);

// Text of a file or field: UTF-8 (a byte-order mark is dropped) when the bytes
// are valid UTF-8, else code page 1253.
QString DecodeText(const QByteArray& bytes);
