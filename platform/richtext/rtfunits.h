#pragma once
// Lengths in RTF are twips (1/1440 inch); a QTextDocument's are pixels at
// 96 per inch, so one pixel is 15 twips. And the characters a text holds.

#include <QtGlobal>

inline qreal TwipsToPixels(int twips) { return twips / 15.0; }
inline int PixelsToTwips(qreal pixels) { return qRound(pixels * 15.0); }

// A character of a text: not a control character (the tab is one of the
// text), DEL, the document's object mark, nor a paragraph or frame mark
// (the document's structure, which \par and the paragraph formats carry).
// The reader takes no other, so the writer writes back all it is given.
inline bool IsRtfTextChar(char16_t c) {
  return (c >= 0x20 || c == u'\t') && c != 0x7F && c != 0xFFFC && c != 0x2029 && c != 0xFDD0 && c != 0xFDD1;
}
