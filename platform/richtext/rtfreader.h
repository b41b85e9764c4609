#pragma once
// Reading RTF into a QTextDocument: the texts users keep, as the old
// rich-edit control wrote them. Understood: code pages (\ansicpg, the
// fonts' \fcharset and \cpg) for \'hh and 8-bit characters, \uN with its
// \ucN fallback, the font and colour tables, bold, italic, underline,
// strike-out, super- and subscript, size, font, text and background colour,
// paragraphs and line breaks, alignment, indents, spacing and tab stops.
// Pictures, objects, headers, style sheets, document information and every
// unknown \* destination are skipped. Characters that are no text (control
// characters but the tab, DEL, the object mark, paragraph and frame marks)
// are not taken, whether raw, as \'hh or as \uN, so that all that is read
// is written back.
//
// Hostile input is bounded: a text larger than kRtfMaxInput or nested deeper
// than kRtfMaxDepth is refused, numbers are clamped, and the time and memory
// used grow with the length of the input only.

#include <QByteArray>
#include <QString>

#include "platform/core/exceptions.h"

class QTextDocument;

// An RTF text that cannot be read.
TV_DECLARE_EXCEPTION(ERtfError, Exception)

constexpr int kRtfMaxDepth = 200;
constexpr qsizetype kRtfMaxInput = 64 * 1024 * 1024;

// True when the first 20 characters of Text hold "{\rtf": the test by which
// the system tells a rich text from a plain one.
bool IsRtfText(const QString& Text);

// Replaces the content of Doc with the RTF Text. Characters above 0x7F in
// Text are taken as they are (a text kept as Unicode); raises ERtfError
// when Text is not RTF or is refused.
void ReadRtf(const QString& Text, QTextDocument* Doc);
// The same for RTF as bytes: bytes above 0x7F are read in the code page in
// force where they stand, like \'hh.
void ReadRtf(const QByteArray& Bytes, QTextDocument* Doc);
