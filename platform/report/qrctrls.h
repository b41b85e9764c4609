#pragma once
// The elements a report band prints: labels, memos, rich text, images,
// shapes, system data and the field-bound texts and images. Positions are
// in report pixels from the band's top-left corner. An element is owned by
// its band (made with TQRBand::Add<T>()), may be made or removed between
// runs, and prints in the order it was made (later ones on top).

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QTextDocument>
#include <QVariant>
#include <functional>
#include <optional>

#include "platform/db/dbtypes.h"
#include "platform/report/reportpages.h"
#include "platform/report/textmetrics.h"

#include "platform/db/dataset.h"
class TField;
class TQRBand;
class TQuickRep;

// Lines drawn on the sides of a band or an element.
struct TQRFrame {
  bool DrawTop = false;
  bool DrawBottom = false;
  bool DrawLeft = false;
  bool DrawRight = false;
  QColor Color = Qt::black;
  double Width = 1;
  void SetAll(bool on) { DrawTop = DrawBottom = DrawLeft = DrawRight = on; }
  bool Any() const { return DrawTop || DrawBottom || DrawLeft || DrawRight; }
};

// Adds items to the page being laid out.
class TQRPageWriter {
 public:
  TQRPageWriter(TReportDocument& doc, TPageItems& items) : FDoc(doc), FItems(items) {}
  void Text(const QRectF& box, const QString& text, const TPageFont& font, const QColor& color, TTextAlign align,
            bool clip);
  void Line(QPointF from, QPointF to, double width, const QColor& color);
  void Rect(const QRectF& box, double penWidth, const QColor& pen, const QColor& fill);
  void Ellipse(const QRectF& box, double penWidth, const QColor& pen, const QColor& fill);
  void Image(const QRectF& box, const QImage& image, const QRectF& source);
  void Picture(const QRectF& box, const TReportPicturePtr& picture);
  void Frame(const QRectF& box, const TQRFrame& frame);

 private:
  TReportDocument& FDoc;
  TPageItems& FItems;
};

class TQRPrintable : public QObject {
  Q_OBJECT
 public:
  explicit TQRPrintable(TQRBand* Band);
  TQRBand* Band() const;
  TQuickRep* Report() const;

  double Left() const { return FBounds.left(); }
  void SetLeft(double v) { FBounds.moveLeft(v); }
  double Top() const { return FBounds.top(); }
  void SetTop(double v) { FBounds.moveTop(v); }
  double Width() const { return FBounds.width(); }
  void SetWidth(double v) { FBounds.setWidth(v); }
  double Height() const { return FBounds.height(); }
  void SetHeight(double v) { FBounds.setHeight(v); }
  void SetBounds(double left, double top, double width, double height) { FBounds = {left, top, width, height}; }
  QRectF Bounds() const { return FBounds; }

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool on) { FEnabled = on; }
  int Tag() const { return FTag; }
  void SetTag(int tag) { FTag = tag; }
  TQRFrame& Frame() { return FFrame; }
  const TQRFrame& Frame() const { return FFrame; }

  // The height the element needs from the band's top when it makes the band
  // grow; 0 when it never does. Asked before the element prints.
  virtual double NeededHeight() { return 0; }
  // Prints the element with the band's top-left corner at origin.
  virtual void Print(TQRPageWriter& out, QPointF origin) = 0;

 private:
  QRectF FBounds{0, 0, 65, 17};
  bool FEnabled = true;
  int FTag = 0;
  TQRFrame FFrame;
};

// A text element: its value is made when it prints, passed through OnPrint,
// and drawn in its font and alignment. AutoSize fits the box to the text
// (kept at the side the alignment names), when the text or font is set and
// again as it prints; WordWrap breaks the text at the width; AutoStretch lets
// a wrapped text grow the band. A figure (Figure on) is never cut at its
// box: one too wide is drawn smaller until it fits, or as asterisks filling
// the box below a readable size (FitFigure); a text is cut at its box. A
// figure keeps clear of the vertical rules of its band (shapes, the band's
// side frame): it is fitted to the part of its box that no rule covers or
// touches, so that no digit hides under a rule.
class TQRCustomLabel : public TQRPrintable {
  Q_OBJECT
 public:
  explicit TQRCustomLabel(TQRBand* Band);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment a) { FAlignment = a; }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool on) {
    FAutoSize = on;
    AdjustSize();
  }
  bool AutoStretch() const { return FAutoStretch; }
  void SetAutoStretch(bool on) { FAutoStretch = on; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool on) { FWordWrap = on; }
  // With WordWrap: lines break only between words, and a word wider than
  // the box is drawn smaller on a line of its own (BreakWords).
  bool ShrinkWords() const { return FShrinkWords; }
  void SetShrinkWords(bool on) { FShrinkWords = on; }
  bool Figure() const { return FFigure; }
  void SetFigure(bool on) { FFigure = on; }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool on) { FTransparent = on; }
  QColor Color() const { return FColor; }
  void SetColor(const QColor& c) { FColor = c; }
  const QFont& Font() const { return FFont; }
  void SetFont(const QFont& f) {
    FFont = f;
    AdjustSize();
  }
  QColor FontColor() const { return FFontColor; }
  void SetFontColor(const QColor& c) { FFontColor = c; }

  // The text as it prints, before OnPrint.
  virtual QString Value() const = 0;
  std::function<void(QObject* Sender, QString& Value)> OnPrint;

  double NeededHeight() override;
  void Print(TQRPageWriter& out, QPointF origin) override;

 protected:
  // With AutoSize, fits the box to the text.
  void AdjustSize();
  // The part of a box (band coordinates) that the band's vertical rules
  // leave free, a little away from each rule beside or over it.
  QRectF RoomBesideRules(const QRectF& Box) const;

 private:
  QStringList Lines(const QString& text, const TPageFont& font) const;
  // The lines with the font each is drawn in.
  std::vector<TFittedLine> FittedLines(const QString& text, const TPageFont& font) const;
  // The box of the text's lines, kept at the side the alignment names.
  QRectF FittedBox(const QRectF& box, const QStringList& lines, const TPageFont& font) const;
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  bool FAutoStretch = false;
  bool FWordWrap = false;
  bool FShrinkWords = false;
  bool FFigure = false;
  bool FTransparent = false;
  QColor FColor = Qt::white;
  QFont FFont;
  QColor FFontColor = Qt::black;
};

class TQRLabel : public TQRCustomLabel {
  Q_OBJECT
 public:
  explicit TQRLabel(TQRBand* Band) : TQRCustomLabel(Band) {}
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& c) {
    FCaption = c;
    AdjustSize();
  }
  QString Value() const override { return FCaption; }

 private:
  QString FCaption;
};

// Lines of text, broken at the width, cut at the height unless AutoStretch.
class TQRMemo : public TQRCustomLabel {
  Q_OBJECT
 public:
  explicit TQRMemo(TQRBand* Band);
  QStringList& Lines() { return FLines; }
  const QStringList& Lines() const { return FLines; }
  void SetLines(const QStringList& lines) { FLines = lines; }
  QString Value() const override { return FLines.join(QLatin1Char('\n')); }

 private:
  QStringList FLines;
};

// A field's text as its field shows it (display format, OnGetText).
class TQRDBText : public TQRCustomLabel {
  Q_OBJECT
 public:
  explicit TQRDBText(TQRBand* Band) : TQRCustomLabel(Band) {}
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* ds) { FDataSet = ds; }
  QString DataField() const { return FDataField; }
  void SetDataField(const QString& name) { FDataField = name; }
  QString Value() const override;

 private:
  QPointer<TDataSet> FDataSet;
  QString FDataField;
};

// The value of an expression, written with Mask (a Format pattern such as
// "%.2n") when one is given.
class TQRExpr : public TQRCustomLabel {
  Q_OBJECT
 public:
  explicit TQRExpr(TQRBand* Band) : TQRCustomLabel(Band) {}
  std::function<QVariant()> Expression;
  QString Mask() const { return FMask; }
  void SetMask(const QString& m) { FMask = m; }
  QString Value() const override;

 private:
  QString FMask;
};

enum class TQRSysDataType { qrsPageNumber, qrsDate, qrsTime, qrsDateTime };

// The page number, date or time of the run, after the text Text.
class TQRSysData : public TQRCustomLabel {
  Q_OBJECT
 public:
  explicit TQRSysData(TQRBand* Band) : TQRCustomLabel(Band) {}
  TQRSysDataType Data() const { return FData; }
  void SetData(TQRSysDataType d) { FData = d; }
  QString Text() const { return FText; }
  void SetText(const QString& t) { FText = t; }
  QString Value() const override;

 private:
  TQRSysDataType FData = TQRSysDataType::qrsPageNumber;
  QString FText;
};

// Rich text from a QTextDocument that the element shows but does not own;
// AutoStretch lets it grow the band, else it is cut at its height.
class TQRRichText : public TQRPrintable {
  Q_OBJECT
 public:
  explicit TQRRichText(TQRBand* Band);
  const QTextDocument* Document() const { return FDocument; }
  void SetDocument(const QTextDocument* doc) { FDocument = doc; }
  // The font and colour of text that names none.
  const QFont& Font() const { return FFont; }
  void SetFont(const QFont& f) { FFont = f; }
  QColor FontColor() const { return FFontColor; }
  void SetFontColor(const QColor& c) { FFontColor = c; }
  bool AutoStretch() const { return FAutoStretch; }
  void SetAutoStretch(bool on) { FAutoStretch = on; }

  double NeededHeight() override;
  void Print(TQRPageWriter& out, QPointF origin) override;

 private:
  const TRichLayout& Layout();
  QPointer<const QTextDocument> FDocument;
  QFont FFont;
  QColor FFontColor = Qt::black;
  bool FAutoStretch = false;
  std::optional<TRichLayout> FLayout;
};

// A picture: a bitmap, or a vector picture (sharp at any scale) when one is
// set. Stretch fills the element's box; Center puts an unscaled picture in
// its middle; otherwise it stands unscaled at the top-left, cut at the box.
class TQRImage : public TQRPrintable {
  Q_OBJECT
 public:
  explicit TQRImage(TQRBand* Band) : TQRPrintable(Band) {}
  const QImage& Picture() const { return FPicture; }
  void SetPicture(const QImage& image) { FPicture = image; }
  const TReportPicturePtr& VectorPicture() const { return FVector; }
  void SetVectorPicture(const TReportPicturePtr& picture) { FVector = picture; }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool on) { FStretch = on; }
  bool Center() const { return FCenter; }
  void SetCenter(bool on) { FCenter = on; }

  void Print(TQRPageWriter& out, QPointF origin) override;

 protected:
  void PrintPicture(TQRPageWriter& out, QPointF origin, const QImage& image, const TReportPicturePtr& vector);

 private:
  QImage FPicture;
  TReportPicturePtr FVector;
  bool FStretch = false;
  bool FCenter = false;
};

// The picture held in a field (PNG, JPEG, BMP bytes).
class TQRDBImage : public TQRImage {
  Q_OBJECT
 public:
  explicit TQRDBImage(TQRBand* Band) : TQRImage(Band) {}
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* ds) { FDataSet = ds; }
  QString DataField() const { return FDataField; }
  void SetDataField(const QString& name) { FDataField = name; }

  void Print(TQRPageWriter& out, QPointF origin) override;

 private:
  QPointer<TDataSet> FDataSet;
  QString FDataField;
  QHash<QByteArray, QImage> FImages;
};

enum class TQRShapeType { qrsRectangle, qrsHorLine, qrsVertLine, qrsCircle };

// A rectangle or ellipse in the box, or a rule through the middle of it.
class TQRShape : public TQRPrintable {
  Q_OBJECT
 public:
  explicit TQRShape(TQRBand* Band) : TQRPrintable(Band) {}
  TQRShapeType Shape() const { return FShape; }
  void SetShape(TQRShapeType s) { FShape = s; }
  double PenWidth() const { return FPenWidth; }
  void SetPenWidth(double w) { FPenWidth = w; }
  QColor PenColor() const { return FPenColor; }
  void SetPenColor(const QColor& c) { FPenColor = c; }
  // The fill of a rectangle or ellipse; none when invalid.
  QColor BrushColor() const { return FBrushColor; }
  void SetBrushColor(const QColor& c) { FBrushColor = c; }

  void Print(TQRPageWriter& out, QPointF origin) override;

 private:
  TQRShapeType FShape = TQRShapeType::qrsRectangle;
  double FPenWidth = 1;
  QColor FPenColor = Qt::black;
  QColor FBrushColor;
};
