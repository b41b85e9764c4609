/*
 * Turns report elements into page items. TQRPageWriter appends items to the page being laid out
 * and registers fonts, bitmaps and vector pictures with the document, so items refer to them by
 * index. Each element's Print draws itself from the band's origin through the writer and ends with
 * its frame lines on top. NeededHeight, asked before printing, tells the band how tall a
 * stretching element must be. The text elements share TQRCustomLabel's line breaking, auto sizing
 * and figure fitting and differ only in where Value gets the text; images and shapes work out
 * their box and pass it to the writer.
 */
#include "platform/report/qrctrls.h"

#include <cmath>

#include "platform/core/format.h"
#include "platform/core/numtext.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/report/quickrep.h"

namespace {

// taLeftJustify and any other value draw at the left.
TTextAlign TextAlign(TAlignment a) {
  switch (a) {
    case taRightJustify:
      return TTextAlign::Right;
    case taCenter:
      return TTextAlign::Center;
    default:
      return TTextAlign::Left;
  }
}

// Null when there is no dataset, when it is closed or when no field is named; FindField may also
// give null.
TField* BoundField(TDataSet* ds, const QString& name) {
  if (!ds || !ds->Active() || name.isEmpty()) return nullptr;
  return ds->FindField(name);
}

}  // namespace

// ---------------------------------------------------------------- writer

void TQRPageWriter::Text(const QRectF& box, const QString& text, const TPageFont& font, const QColor& color,
                         TTextAlign align, bool clip) {
  // An empty text adds no item and registers no font.
  if (text.isEmpty()) return;
  TPageItem it;
  it.Kind = TItemKind::Text;
  it.Box = box;
  it.Text = text;
  it.Index = FDoc.AddFont(font);
  it.Color = color;
  it.Align = align;
  it.Clip = clip;
  FItems.push_back(std::move(it));
}

void TQRPageWriter::Line(QPointF from, QPointF to, double width, const QColor& color) {
  TPageItem it;
  it.Kind = TItemKind::Line;
  // The end points are kept as the box's corners, which RenderItems reads back as a line.
  it.Box = QRectF(from, to);
  it.PenWidth = width;
  it.Color = color;
  FItems.push_back(std::move(it));
}

void TQRPageWriter::Rect(const QRectF& box, double penWidth, const QColor& pen, const QColor& fill) {
  TPageItem it;
  it.Kind = TItemKind::Rect;
  it.Box = box;
  it.PenWidth = penWidth;
  it.Color = pen;
  it.Fill = fill;
  FItems.push_back(std::move(it));
}

void TQRPageWriter::Ellipse(const QRectF& box, double penWidth, const QColor& pen, const QColor& fill) {
  // Built as a rectangle, then the last item is given the Ellipse kind.
  Rect(box, penWidth, pen, fill);
  FItems.back().Kind = TItemKind::Ellipse;
}

void TQRPageWriter::Image(const QRectF& box, const QImage& image, const QRectF& source) {
  // A null image or an empty box adds nothing, and the image is not registered with the document.
  if (image.isNull() || box.isEmpty()) return;
  TPageItem it;
  it.Kind = TItemKind::Image;
  it.Box = box;
  it.Index = FDoc.AddImage(image);
  it.Source = source;
  FItems.push_back(std::move(it));
}

void TQRPageWriter::Picture(const QRectF& box, const TReportPicturePtr& picture) {
  if (!picture || box.isEmpty()) return;
  TPageItem it;
  it.Kind = TItemKind::Picture;
  it.Box = box;
  it.Index = FDoc.AddPicture(picture);
  FItems.push_back(std::move(it));
}

void TQRPageWriter::Frame(const QRectF& box, const TQRFrame& frame) {
  // Each side is its own full-length line, so where two sides meet the corner is drawn twice.
  if (!frame.Any()) return;
  if (frame.DrawTop) Line(box.topLeft(), box.topRight(), frame.Width, frame.Color);
  if (frame.DrawBottom) Line(box.bottomLeft(), box.bottomRight(), frame.Width, frame.Color);
  if (frame.DrawLeft) Line(box.topLeft(), box.bottomLeft(), frame.Width, frame.Color);
  if (frame.DrawRight) Line(box.topRight(), box.bottomRight(), frame.Width, frame.Color);
}

// ---------------------------------------------------------------- printable

TQRPrintable::TQRPrintable(TQRBand* Band) : QObject(Band) {}

// The parent is always the band given to the constructor.
TQRBand* TQRPrintable::Band() const { return static_cast<TQRBand*>(parent()); }

TQuickRep* TQRPrintable::Report() const { return Band()->Report(); }

// ---------------------------------------------------------------- text elements

TQRCustomLabel::TQRCustomLabel(TQRBand* Band) : TQRPrintable(Band) {}

QStringList TQRCustomLabel::Lines(const QString& text, const TPageFont& font) const {
  // A width of 0 means no breaking; with AutoSize the box follows the text, so it is never
  // wrapped.
  return BreakText(font, text, FWordWrap && !FAutoSize ? Width() : 0);
}

std::vector<TFittedLine> TQRCustomLabel::FittedLines(const QString& text, const TPageFont& font) const {
  // BreakWords is used only when the text wraps at a fixed width.
  if (FShrinkWords && FWordWrap && !FAutoSize) return BreakWords(font, text, Width());
  std::vector<TFittedLine> lines;
  for (const QString& l : Lines(text, font)) lines.push_back({font, l});
  return lines;
}

// The width is that of the widest line and the height is lines times line height: right-aligned in
// a box ending at 200 with a widest line of 50, the box starts at 150.
QRectF TQRCustomLabel::FittedBox(const QRectF& box, const QStringList& lines, const TPageFont& font) const {
  double w = 0;
  for (const QString& l : lines) w = qMax(w, TextWidth(font, l));
  const double h = lines.size() * LineHeight(font);
  if (FAlignment == taRightJustify) return {box.right() - w, box.top(), w, h};
  if (FAlignment == taCenter) return {box.center().x() - w / 2, box.top(), w, h};
  return {box.left(), box.top(), w, h};
}

// How far a figure keeps from a rule: the glyphs neither stand under it nor
// touch it.
constexpr double kRuleClearance = 1.5;

// A rule that reaches into the box's rows and comes within the clearance of its edges trims one
// side: a rule at or right of the centre moves the right edge left, any other moves the left edge
// right. For a box from 0 to 100 and a rule at 80 with half width 0.5, right becomes 78.
QRectF TQRCustomLabel::RoomBesideRules(const QRectF& Box) const {
  double left = Box.left(), right = Box.right();
  // A rule's x, its half width and its top and bottom as drawn (square caps).
  const auto keepClear = [&](double x, double half, double top, double bottom) {
    if (bottom <= Box.top() || top >= Box.bottom()) return;
    if (x + half + kRuleClearance <= left || x - half - kRuleClearance >= right) return;
    if (x >= Box.center().x())
      right = qMin(right, x - half - kRuleClearance);
    else
      left = qMax(left, x + half + kRuleClearance);
  };
  for (TQRPrintable* e : Band()->Elements()) {
    const auto* rule = qobject_cast<const TQRShape*>(e);
    if (!rule || !rule->Enabled() || rule->Shape() != TQRShapeType::qrsVertLine) continue;
    const double half = rule->PenWidth() / 2;
    // The rule runs through the middle of its shape, and its ends reach half a pen width further
    // because of the square caps.
    keepClear(rule->Left() + rule->Width() / 2, half, rule->Top() - half, rule->Top() + rule->Height() + half);
  }
  const TQRFrame& frame = Band()->Frame();
  const double height = Band()->Height();
  // The band's side frame lines stand at x 0 and at the band's width and span the whole band
  // height.
  if (frame.DrawLeft) keepClear(0, frame.Width / 2, 0, height);
  if (frame.DrawRight) keepClear(Band()->Width(), frame.Width / 2, 0, height);
  // Rules that close the box from both sides give a width of 0, never a negative one.
  return {left, Box.top(), qMax(0.0, right - left), Box.height()};
}

void TQRCustomLabel::AdjustSize() {
  // Without AutoSize the box stays as set; with it, the box is fitted to Value before any OnPrint.
  if (!FAutoSize) return;
  const TPageFont font = PageFontOf(FFont);
  const QRectF box = FittedBox(Bounds(), Lines(Value(), font), font);
  SetBounds(box.left(), box.top(), box.width(), box.height());
}

double TQRCustomLabel::NeededHeight() {
  // 0 tells the band this element does not grow it. The height counts from the band's top: top 10
  // with 3 lines of 15 gives 55.
  if (!FAutoStretch) return 0;
  const TPageFont font = PageFontOf(FFont);
  return Top() + double(FittedLines(Value(), font).size()) * LineHeight(font);
}

void TQRCustomLabel::Print(TQRPageWriter& out, QPointF origin) {
  QString value = Value();
  // OnPrint may replace the text that is drawn.
  if (OnPrint) OnPrint(this, value);
  const TPageFont font = PageFontOf(FFont);
  const std::vector<TFittedLine> lines = FittedLines(value, font);
  const double lh = LineHeight(font);
  QRectF box = Bounds().translated(origin);
  if (FAutoSize) {
    QStringList texts;
    for (const TFittedLine& l : lines) texts << l.Text;
    box = FittedBox(box, texts, font);
  } else if (FAutoStretch) {
    // AutoStretch grows the box to the lines but never shrinks it.
    box.setHeight(qMax(box.height(), double(lines.size()) * lh));
  }
  // The background is a rectangle with no outline, filled with the label's colour.
  if (!FTransparent) out.Rect(box, 0, QColor(), FColor);
  const TTextAlign align = TextAlign(FAlignment);
  for (size_t i = 0; i < lines.size(); ++i) {
    const double top = box.top() + double(i) * lh;
    // The first line is drawn even when it is taller than the box; 0.01 absorbs rounding.
    if (i > 0 && top + lh > box.bottom() + 0.01) break;  // lines that do not fit are cut off
    TFittedLine line = lines[i];
    QRectF lineBox(box.left(), top, box.width(), lh);
    // With AutoSize the box already fits the text, so no rule test is needed.
    if (FFigure && !FAutoSize) {
      // Where it stands clear of the rules it stays; else it is fitted to
      // the room they leave, drawn smaller or as asterisks; never cut.
      const QRectF room = RoomBesideRules(lineBox.translated(-origin)).translated(origin);
      const double w = TextWidth(font, line.Text);
      const double left = align == TTextAlign::Left    ? lineBox.left()
                          : align == TTextAlign::Right ? lineBox.right() - w
                                                       : lineBox.center().x() - w / 2;
      // Only a figure that would run into a rule is refitted; one that stands clear keeps its size
      // and place.
      if (left < room.left() - 0.01 || left + w > room.right() + 0.01) {
        lineBox = room;
        line = FitFigure(font, line.Text, lineBox.width());
      }
    }
    // A smaller size stands on the same baseline.
    const double shift = FontAscent(font) - FontAscent(line.Font);
    out.Text(QRectF(lineBox.left(), top + shift, lineBox.width(), LineHeight(line.Font)), line.Text, line.Font,
             FFontColor, align, !FAutoSize && !FFigure);
  }
  out.Frame(box, Frame());
}

TQRMemo::TQRMemo(TQRBand* Band) : TQRCustomLabel(Band) {
  // A memo keeps a fixed box and wraps its text inside it.
  SetAutoSize(false);
  SetWordWrap(true);
}

QString TQRDBText::Value() const {
  TField* f = BoundField(FDataSet, FDataField);
  return f ? f->DisplayText() : QString();
}

QString TQRExpr::Value() const {
  if (!Expression) return QString();
  const QVariant v = Expression();
  if (v.isNull()) return QString();
  // With a mask the value goes through Format as its only argument.
  if (!FMask.isEmpty()) return Format(FMask, {v});
  // Numbers in the format settings' way; masks cover everything else.
  return v.typeId() == QMetaType::Double ? FloatToStr(v.toDouble()) : v.toString();
}

QString TQRSysData::Value() const {
  const QDateTime now = Report()->RunDateTime();
  switch (FData) {
    case TQRSysDataType::qrsPageNumber:
      return FText + IntToStr(Report()->PageNumber());
    case TQRSysDataType::qrsDate:
      return FText + DateToStr(now.date());
    case TQRSysDataType::qrsTime:
      return FText + TimeToStr(now.time());
    case TQRSysDataType::qrsDateTime:
      return FText + DateTimeToStr(now);
  }
  // A value outside the four types prints only the text.
  return FText;
}

// ---------------------------------------------------------------- rich text

TQRRichText::TQRRichText(TQRBand* Band) : TQRPrintable(Band) {}

const TRichLayout& TQRRichText::Layout() {
  // The layout is made once and used by both NeededHeight and Print until Print drops it; without
  // a document it is empty.
  if (!FLayout) FLayout = FDocument ? LayoutRichText(*FDocument, FFont, Width(), FFontColor) : TRichLayout();
  return *FLayout;
}

double TQRRichText::NeededHeight() { return FAutoStretch ? Top() + Layout().Height : 0; }

void TQRRichText::Print(TQRPageWriter& out, QPointF origin) {
  const TRichLayout& layout = Layout();
  // With AutoStretch the box grows to the layout but never becomes shorter than the element.
  const QRectF box(Bounds().translated(origin).topLeft(),
                   QSizeF(Width(), FAutoStretch ? qMax(Height(), layout.Height) : Height()));
  for (const TTextRun& run : layout.Runs) {
    // A run that starts above the cut is drawn whole.
    if (run.Box.top() >= box.height() - 0.01) continue;  // below the cut
    out.Text(run.Box.translated(box.topLeft()), run.Text, run.Font, run.Color, TTextAlign::Left, false);
  }
  out.Frame(box, Frame());
  // Print drops the layout so that the next NeededHeight lays the document out again.
  FLayout.reset();  // the text may change before the next print
}

// ---------------------------------------------------------------- images

void TQRImage::Print(TQRPageWriter& out, QPointF origin) { PrintPicture(out, origin, FPicture, FVector); }

void TQRImage::PrintPicture(TQRPageWriter& out, QPointF origin, const QImage& image,
                            const TReportPicturePtr& vector) {
  const QRectF box = Bounds().translated(origin);
  // A vector picture's size wins over the bitmap's; with neither, only the frame is drawn.
  QSizeF natural;
  if (vector)
    natural = vector->Size;
  else if (!image.isNull())
    natural = image.size();
  if (!natural.isEmpty()) {
    QRectF target = box;
    // Without Stretch the picture keeps its natural size, at the box's top-left or centred in it.
    if (!FStretch) {
      target.setSize(natural);
      if (FCenter) target.moveCenter(box.center());
    }
    if (vector) {
      out.Picture(target, vector);
    } else {
      QRectF source(QPointF(0, 0), natural);
      if (!FStretch) {
        // A bitmap is cut by shrinking the target and the source together: a 300 by 200 image
        // centred in a 100 by 100 box at 0,0 has target -100,-50, so it draws source 100,50 size
        // 100 by 100 into the box.
        const QRectF visible = target.intersected(box);
        source = QRectF(visible.topLeft() - target.topLeft(), visible.size());
        target = visible;
      }
      out.Image(target, image, source);
    }
  }
  out.Frame(box, Frame());
}

void TQRDBImage::Print(TQRPageWriter& out, QPointF origin) {
  TField* f = BoundField(FDataSet, FDataField);
  const QByteArray bytes = f && !f->IsNull() ? f->AsBytes() : QByteArray();
  // No bytes, or a null field, prints only the frame.
  if (bytes.isEmpty()) return PrintPicture(out, origin, QImage(), nullptr);
  // The same picture on many records is decoded once and kept once.
  auto it = FImages.constFind(bytes);
  if (it == FImages.cend()) {
    // The cache holds at most 256 pictures and is emptied whole when full. Bytes that do not
    // decode are kept as a null image, which prints only the frame.
    if (FImages.size() >= 256) FImages.clear();
    it = FImages.insert(bytes, QImage::fromData(bytes));
  }
  PrintPicture(out, origin, *it, nullptr);
}

// ---------------------------------------------------------------- shapes

void TQRShape::Print(TQRPageWriter& out, QPointF origin) {
  const QRectF box = Bounds().translated(origin);
  switch (FShape) {
    case TQRShapeType::qrsRectangle:
      out.Rect(box, FPenWidth, FPenColor, FBrushColor);
      break;
    case TQRShapeType::qrsCircle:
      out.Ellipse(box, FPenWidth, FPenColor, FBrushColor);
      break;
    case TQRShapeType::qrsHorLine:
      // Rules run through the middle of the box, from edge to edge.
      out.Line({box.left(), box.center().y()}, {box.right(), box.center().y()}, FPenWidth, FPenColor);
      break;
    case TQRShapeType::qrsVertLine:
      out.Line({box.center().x(), box.top()}, {box.center().x(), box.bottom()}, FPenWidth, FPenColor);
      break;
  }
  // The frame is drawn last, over the shape.
  out.Frame(box, Frame());
}
