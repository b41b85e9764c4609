/*
 * Converts colours stored as TColor (red in the low byte, then green, then blue, plus a flag for
 * system colours and the special values clNone and clDefault) to QColor and back, and maps colours
 * to and from their identifier names. Colour text goes through kColorNames; painting resolves
 * system colours through the fixed kSystemColors table.
 */
#include "platform/classes/colors.h"

#include <iterator>

#include "platform/classes/identtable.h"

namespace {

// The names that ColorToIdent and IdentToColor use.
const TIdentEntry<TColor> kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuText, "clMenuText"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

// The classic desktop scheme, $00BBGGRR by system colour index.
const TColor kSystemColors[] = {
    0xC8D0D4, 0x000000, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
    0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4, 0x808080, 0x808080,
    0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000, 0xE1FFFF,
};

// Unpacks the bytes: 0x0000FF gives red 255, green 0, blue 0.
QColor FromBgr(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

QColor ColorToQColor(TColor color) {
  // clNone is fully transparent, and clDefault takes table entry 5. A system colour looks up its
  // low byte and falls back to black when that byte is past the table.
  if (color == clNone) return QColor(Qt::transparent);
  if (color == clDefault) return FromBgr(kSystemColors[5]);
  if (color & clSystemColor) {
    const unsigned index = static_cast<unsigned>(color) & 0xFF;
    return index < std::size(kSystemColors) ? FromBgr(kSystemColors[index]) : QColor(Qt::black);
  }
  return FromBgr(color);
}

TColor QColorToColor(const QColor& color) {
  // Alpha is dropped and no flag bit is set, so a system colour comes back as its plain RGB value.
  return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

bool ColorToIdent(TColor color, QString& ident) { return ValueToIdent(kColorNames, color, ident); }

bool IdentToColor(const QString& ident, TColor& color) { return IdentToValue(kColorNames, ident, color); }
