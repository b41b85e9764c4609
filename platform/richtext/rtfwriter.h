#pragma once
// Writing a QTextDocument as RTF, in the form the reader takes back without
// loss: code page 1253 (\'hh for Greek, \uN for characters 1253 lacks),
// a font and a colour table, the character formats (font, size, bold,
// italic, underline, strike-out, super- and subscript, text and background
// colour) and the paragraph formats (alignment, indents, spacing, tab
// stops). A property a fragment leaves unset is written as the document's
// default font has it. Every paragraph ends with \par and a line break.

#include <QString>

class QTextDocument;

QString WriteRtf(const QTextDocument* Doc);
