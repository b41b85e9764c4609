#pragma once
// Lengths in RTF are twips (1/1440 inch); a QTextDocument's are pixels at
// 96 per inch, so one pixel is 15 twips.

#include <QtGlobal>

inline qreal TwipsToPixels(int twips) { return twips / 15.0; }
inline int PixelsToTwips(qreal pixels) { return qRound(pixels * 15.0); }
