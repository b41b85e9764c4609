#pragma once
// The page of a report: paper, orientation and margins. Paper sizes and
// margins are in tenths of a millimetre (the unit the report forms give);
// everything laid out on the page is in report pixels, 96 to the inch.

#include <QRectF>
#include <QSizeF>
#include <QString>

// The papers the report forms choose by name. B4 and B5 are the JIS sizes.
enum class TQRPaperSize { A4, A3, A2, A5, B4, B5, Custom };
enum class TQROrientation { poPortrait, poLandscape };

constexpr double ReportPixelsPerInch = 96.0;

inline double TenthsToPixels(double tenths) { return tenths * ReportPixelsPerInch / 254.0; }
inline double PixelsToTenths(double pixels) { return pixels * 254.0 / ReportPixelsPerInch; }

// Portrait width and length of a standard paper in tenths of a millimetre
// (an empty size for Custom).
QSizeF StandardPaperTenths(TQRPaperSize paper);
// The paper of a name "A4", "A3", "A2", "A5", "B4", "B5" (letter case
// ignored); false for any other text.
bool PaperSizeFromName(const QString& name, TQRPaperSize& paper);
QString PaperSizeName(TQRPaperSize paper);
// The Windows paper numbers by which stored settings name the papers
// (A4 9, A3 8, A2 66, A5 11, B4 12, B5 13); false for any other number.
bool PaperSizeFromCode(int code, TQRPaperSize& paper);
int PaperSizeCode(TQRPaperSize paper);

// The page setup. A standard paper is turned by the orientation; a custom
// paper is laid out exactly as wide and as long as given (a form that wants
// it turned exchanges the two itself), the orientation then only tells the
// printer which way the sheet goes.
class TQRPage {
 public:
  TQRPaperSize PaperSize() const { return FPaper; }
  void SetPaperSize(TQRPaperSize paper) { FPaper = paper; }
  TQROrientation Orientation() const { return FOrientation; }
  void SetOrientation(TQROrientation o) { FOrientation = o; }
  // The custom paper's width and length, tenths of a millimetre; setting
  // either makes the paper custom.
  double PaperWidth() const { return FCustom.width(); }
  void SetPaperWidth(double tenths);
  double PaperLength() const { return FCustom.height(); }
  void SetPaperLength(double tenths);

  double TopMargin() const { return FTop; }
  void SetTopMargin(double tenths) { FTop = tenths; }
  double BottomMargin() const { return FBottom; }
  void SetBottomMargin(double tenths) { FBottom = tenths; }
  double LeftMargin() const { return FLeft; }
  void SetLeftMargin(double tenths) { FLeft = tenths; }
  double RightMargin() const { return FRight; }
  void SetRightMargin(double tenths) { FRight = tenths; }

  // The sheet as laid out (orientation applied), tenths of a millimetre.
  QSizeF SheetTenths() const;
  QSizeF SheetPixels() const;
  // The part of the sheet inside the margins, report pixels.
  QRectF BodyPixels() const;

  // The same page turned the other way: width and length exchanged (a
  // custom paper too), margins kept.
  TQRPage Rotated() const;

  bool operator==(const TQRPage& o) const = default;

 private:
  TQRPaperSize FPaper = TQRPaperSize::A4;
  TQROrientation FOrientation = TQROrientation::poPortrait;
  QSizeF FCustom{2100, 2970};
  double FTop = 100, FBottom = 100, FLeft = 100, FRight = 100;
};
