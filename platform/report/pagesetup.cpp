/*
 * Looks up standard papers in one table that ties each paper to its name, its Windows paper number
 * and its portrait size in tenths of a millimetre, and converts between these. TQRPage builds the
 * laid-out sheet from that table: a standard paper's size comes from the table and is turned for
 * landscape, while a custom paper's stored size is used as it is. Setting a width or a length
 * first copies the standard size, so when a page becomes custom its other side is kept. Pixel
 * sizes and the body inside the margins are derived from the sheet in tenths on each call.
 */
#include "platform/report/pagesetup.h"

#include <array>

namespace {

struct TPaperInfo {
  TQRPaperSize Paper;
  const char* Name;
  int Code;
  double Width, Length;  // tenths of a millimetre, portrait
};

constexpr std::array<TPaperInfo, 6> Papers{{
    {TQRPaperSize::A4, "A4", 9, 2100, 2970},
    {TQRPaperSize::A3, "A3", 8, 2970, 4200},
    {TQRPaperSize::A2, "A2", 66, 4200, 5940},
    {TQRPaperSize::A5, "A5", 11, 1480, 2100},
    {TQRPaperSize::B4, "B4", 12, 2570, 3640},
    {TQRPaperSize::B5, "B5", 13, 1820, 2570},
}};

// Custom is not in the table and gives null, which callers turn into an empty size, the name
// "Custom" or the number 256.
const TPaperInfo* Find(TQRPaperSize paper) {
  for (const auto& p : Papers)
    if (p.Paper == paper) return &p;
  return nullptr;
}

}  // namespace

QSizeF StandardPaperTenths(TQRPaperSize paper) {
  const TPaperInfo* p = Find(paper);
  return p ? QSizeF(p->Width, p->Length) : QSizeF();
}

// When no name matches, paper is left as it was.
bool PaperSizeFromName(const QString& name, TQRPaperSize& paper) {
  for (const auto& p : Papers)
    if (name.compare(QLatin1String(p.Name), Qt::CaseInsensitive) == 0) {
      paper = p.Paper;
      return true;
    }
  return false;
}

QString PaperSizeName(TQRPaperSize paper) {
  const TPaperInfo* p = Find(paper);
  return p ? QLatin1String(p->Name) : QStringLiteral("Custom");
}

bool PaperSizeFromCode(int code, TQRPaperSize& paper) {
  for (const auto& p : Papers)
    if (p.Code == code) {
      paper = p.Paper;
      return true;
    }
  return false;
}

int PaperSizeCode(TQRPaperSize paper) {
  const TPaperInfo* p = Find(paper);
  return p ? p->Code : 256;  // the Windows number of a user-defined paper
}

void TQRPage::SetPaperWidth(double tenths) {
  // On A4, SetPaperWidth(2500) gives a custom paper of 2500 by 2970; the size copied is the
  // portrait one, whatever the orientation.
  if (FPaper != TQRPaperSize::Custom) FCustom = StandardPaperTenths(FPaper);
  FPaper = TQRPaperSize::Custom;
  FCustom.setWidth(tenths);
}

void TQRPage::SetPaperLength(double tenths) {
  if (FPaper != TQRPaperSize::Custom) FCustom = StandardPaperTenths(FPaper);
  FPaper = TQRPaperSize::Custom;
  FCustom.setHeight(tenths);
}

// A custom size is returned as stored; only standard papers are turned by the orientation.
QSizeF TQRPage::SheetTenths() const {
  if (FPaper == TQRPaperSize::Custom) return FCustom;
  const QSizeF s = StandardPaperTenths(FPaper);
  return FOrientation == TQROrientation::poLandscape ? s.transposed() : s;
}

QSizeF TQRPage::SheetPixels() const {
  const QSizeF t = SheetTenths();
  return {TenthsToPixels(t.width()), TenthsToPixels(t.height())};
}

// Default margins of 100 tenths are 37.8 pixels each, so an A4 portrait body is 718.1 by 1046.9.
// The sizes are not clamped, so margins wider than the sheet give a negative width.
QRectF TQRPage::BodyPixels() const {
  const QSizeF s = SheetPixels();
  const double l = TenthsToPixels(FLeft), t = TenthsToPixels(FTop);
  return {l, t, s.width() - l - TenthsToPixels(FRight), s.height() - t - TenthsToPixels(FBottom)};
}

TQRPage TQRPage::Rotated() const {
  TQRPage r = *this;
  // A standard paper turns by the orientation flip alone, because SheetTenths transposes it; a
  // custom size ignores the orientation, so it must be transposed here.
  if (FPaper == TQRPaperSize::Custom) r.FCustom = FCustom.transposed();
  r.FOrientation =
      FOrientation == TQROrientation::poPortrait ? TQROrientation::poLandscape : TQROrientation::poPortrait;
  return r;
}
