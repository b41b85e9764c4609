// Writes the library of bar shapes of a new data folder: one drawing
// document per shape under resources/initialdata/drawings (named by its
// drawing number), drawn with the program's own segments and length
// formulas, each segment's label beside its line and clear of the shape,
// and resources/initialdata.qrc listing them with the steel table.
// Run by hand after changing a shape; the build only uses the committed files.
//   librarygen <resources folder> [<folder for preview PNGs>]

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "drawing/drawingsurfacecontroller.h"
#include "drawing/drawingthumbnail.h"
#include "platform/core/codepages.h"
#include "shell/data/initialdata.h"

namespace {

// Every document carries the same stamp, so that writing again changes nothing.
class TLibraryController : public TSimpleDrawingSurfaceController {
 public:
  using TSimpleDrawingSurfaceController::TSimpleDrawingSurfaceController;

 protected:
  QDateTime CurrentDateTime() const override { return QDateTime(QDate(2024, 12, 15), QTime(12, 0, 0)); }
};

// Lays segments one after the other, each starting where the last ended.
class TShape {
 public:
  explicit TShape(TDrawingSurface& s) : FSurface(s) {}

  TShape& Line(TLineDirection dir, int length, bool back = false) {
    auto* l = new TLineDraw(&FSurface);
    l->SetLineDirection(dir);
    const bool horizontal = dir == ldHorizontal;
    l->SetBounds(FAt.x(), FAt.y(), horizontal ? length : 13, horizontal ? 13 : length);
    Add(l, back);
    return *this;
  }
  TShape& Angle(double degrees, double length) {
    auto* l = new TAngleLineDraw(&FSurface);
    l->SetAngle(degrees);
    l->SetLength(length);
    l->SetBounds(FAt.x(), FAt.y(), 0, 0);
    Add(l, false);
    return *this;
  }
  TShape& Arc(int radius, double central, bool back = false) {
    auto* a = new TTangentArc(&FSurface);
    a->SetRadius(radius);
    a->SetCentralAngle(central);
    a->SetBounds(FAt.x(), FAt.y(), 0, 0);
    Add(a, back);
    return *this;
  }
  // Moves the whole drawing so that it begins at (Margin, Margin).
  void Settle(int Margin) {
    const TRect r = FSurface.GetDrawingBounds();
    const int dx = Margin - r.Left, dy = Margin - r.Top;
    for (TCustomDrawingObject* o : FSurface.DrawingObjects())
      o->SetBounds(o->Left() + dx, o->Top() + dy, o->Width(), o->Height());
  }

 private:
  void Add(TCustomDrawingObject* o, bool back) {
    o->SetParent(&FSurface);
    o->SetShiftToSibling(FLast != nullptr);
    o->SetDrawBack(back);
    if (FLast) ChainFromObject(&FSurface, FLast);
    FAt = o->GetEndPoint();
    FLast = o;
  }
  TDrawingSurface& FSurface;
  QPoint FAt{20, 20};
  TCustomDrawingObject* FLast = nullptr;
};

// Places every segment's label beside its own line, clear of every line of
// the shape and of the other labels: with the letter the designer shows and
// with the widest values a report writes there, which grow around the
// label's centre (along the line for a straight segment, whose label runs
// along it).
class TLabelPlacer {
 public:
  explicit TLabelPlacer(TDrawingSurface& s) : FSurface(s) {
    FArea = QRect(QPoint(), FSurface.size());
    FLines = QImage(FArea.size(), QImage::Format_RGB32);
    FLines.fill(Qt::white);
    QPainter p(&FLines);
    for (TCustomDrawingObject* o : FSurface.DrawingObjects()) {
      o->PaintTo(p);
      FOwnPixels.push_back(LinePixels(o));
    }
    p.end();
    // Running sums of line pixels: any box is checked at once.
    FSums.assign(size_t((FArea.width() + 1) * (FArea.height() + 1)), 0);
    for (int y = 0; y < FArea.height(); ++y)
      for (int x = 0; x < FArea.width(); ++x)
        Sum(x + 1, y + 1) = Sum(x, y + 1) + Sum(x + 1, y) - Sum(x, y) + (IsLine(FLines, x, y) ? 1 : 0);
    for (const auto& own : FOwnPixels)
      for (const QPoint& q : own) FMiddleOfShape += QPointF(q);
    int count = 0;
    for (const auto& own : FOwnPixels) count += int(own.size());
    if (count) FMiddleOfShape /= count;
  }

  void PlaceAll() {
    // The straight segments take the places beside their middles first;
    // the arcs, which can stand anywhere around their bends, take theirs after.
    const QList<TCustomDrawingObject*> segments = FSurface.DrawingObjects();
    for (bool arcs : {false, true})
      for (int k = 0; k < segments.size(); ++k)
        if (bool(qobject_cast<TCustomTangentArc*>(segments[k])) == arcs) Place(segments[k], k);
  }

  // The values a label is kept clear with besides its letter.
  static QStringList SampleValues() { return {QStringLiteral("3,056"), QStringLiteral("12,345")}; }

 private:
  static bool IsLine(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }
  qint64& Sum(int x, int y) { return FSums[size_t(y * (FArea.width() + 1) + x)]; }

  std::vector<QPoint> LinePixels(const TCustomDrawingObject* o) const {
    QImage own(FArea.size(), QImage::Format_RGB32);
    own.fill(Qt::white);
    {
      QPainter p(&own);
      o->PaintTo(p);
    }
    std::vector<QPoint> pixels;
    for (int y = 0; y < own.height(); ++y)
      for (int x = 0; x < own.width(); ++x)
        if (IsLine(own, x, y)) pixels.emplace_back(x, y);
    return pixels;
  }

  // The middle of a segment's line: its point nearest to the mean of its
  // points (an arc's centre dot left out).
  static QPoint MiddleOf(const TCustomDrawingObject* o, const std::vector<QPoint>& pixels) {
    std::vector<QPoint> line;
    const QPoint centre(o->Left() + o->Width() / 2, o->Top() + o->Height() / 2);
    for (const QPoint& q : pixels)
      if (!qobject_cast<const TCustomTangentArc*>(o) || (q - centre).manhattanLength() > 4) line.push_back(q);
    if (line.empty()) line = pixels;
    QPointF mean;
    for (const QPoint& q : line) mean += QPointF(q);
    mean /= double(line.size());
    QPoint middle = line.front();
    for (const QPoint& q : line)
      if (QPointF::dotProduct(QPointF(q) - mean, QPointF(q) - mean) <
          QPointF::dotProduct(QPointF(middle) - mean, QPointF(middle) - mean))
        middle = q;
    return middle;
  }

  // The box of a label showing `text`, centred at c, as the label lays
  // itself out (its text turned by its angle).
  static QRect BoxAt(const TAngleStaticText* label, const QString& text, QPoint c) {
    const QFontMetrics fm(label->Font());
    const double r = label->Angle() * M_PI / 180;
    const double cs = std::fabs(std::cos(r)), sn = std::fabs(std::sin(r));
    const int tw = fm.horizontalAdvance(text), th = fm.height();
    const int bw = int(cs * tw + sn * th) + 4, bh = int(cs * th + sn * tw) + 4;
    return QRect(c.x() - bw / 2, c.y() - bh / 2, bw, bh);
  }

  bool ClearOfLines(const QRect& box) {
    const QRect grown = box.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    if (!FArea.contains(grown)) return false;
    const int l = grown.left(), t = grown.top(), r = grown.right() + 1, b = grown.bottom() + 1;
    return Sum(r, b) - Sum(l, b) - Sum(r, t) + Sum(l, t) == 0;
  }

  bool ClearOfLabels(const QRect& box) const {
    return std::none_of(FPlaced.begin(), FPlaced.end(), [&](const QRect& r) { return r.intersects(box); });
  }

  // Whether the nearest line to c is segment k's own.
  bool NearestIsOwn(QPoint c, int k) const {
    auto nearest = [c](const std::vector<QPoint>& pixels) {
      double d = 1e18;
      for (const QPoint& q : pixels) d = std::min(d, double(QPoint::dotProduct(q - c, q - c)));
      return d;
    };
    const double own = nearest(FOwnPixels[size_t(k)]);
    for (size_t j = 0; j < FOwnPixels.size(); ++j)
      if (int(j) != k && nearest(FOwnPixels[j]) <= own) return false;
    return true;
  }

  void Place(TCustomDrawingObject* o, int k) {
    TAngleStaticText* label = o->Label();
    const std::vector<QPoint>& own = FOwnPixels[size_t(k)];
    if (!label || own.empty()) return;
    const QPoint middle = MiddleOf(o, own);
    // Nearest to the middle first, the outside of the shape before its inside.
    struct TCandidate {
      double Cost;
      QPoint At;
    };
    std::vector<TCandidate> candidates;
    const QPointF inward = FMiddleOfShape - QPointF(middle);
    for (int dy = -kReach; dy <= kReach; ++dy)
      for (int dx = -kReach; dx <= kReach; ++dx) {
        const QPointF d(dx, dy);
        const bool inside = QPointF::dotProduct(d, inward) > 0;
        candidates.push_back({std::hypot(dx, dy) + (inside ? kInsidePenalty : 0), middle + QPoint(dx, dy)});
      }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TCandidate& a, const TCandidate& b) { return a.Cost < b.Cost; });
    QStringList texts = SampleValues();
    texts.prepend(o->LabelName());
    for (const TCandidate& c : candidates) {
      bool clear = true;
      QRect widest;
      for (const QString& text : texts) {
        const QRect box = BoxAt(label, text, c.At);
        if (!ClearOfLines(box) || !ClearOfLabels(box)) {
          clear = false;
          break;
        }
        widest = widest.united(box);
      }
      if (!clear || !NearestIsOwn(c.At, k)) continue;
      FPlaced.push_back(widest);
      // The label keeps its centre when its text changes: put the centre there.
      o->SetLabelLeft(c.At.x() - label->Width() / 2);
      o->SetLabelTop(c.At.y() - label->Height() / 2);
      return;
    }
    std::fprintf(stderr, "no place for the label of segment %s\n", qPrintable(o->LabelName()));
  }

  // Room kept between a label and any line, pixels.
  static constexpr int kMargin = 2;
  // How far from its segment's middle a label may stand.
  static constexpr int kReach = 70;
  // What standing inside the shape costs against outside it, pixels.
  static constexpr double kInsidePenalty = 12;

  TDrawingSurface& FSurface;
  QRect FArea;
  QImage FLines;
  std::vector<qint64> FSums;
  std::vector<std::vector<QPoint>> FOwnPixels;
  QPointF FMiddleOfShape;
  std::vector<QRect> FPlaced;
};

struct TShapeDef {
  const char16_t* Name;         // the drawing's name (at most 20 characters)
  const char16_t* Description;  // what it is
  const char16_t* Formula;
  std::function<void(TShape&)> Draw;
};

const std::vector<TShapeDef>& Shapes() {
  static const std::vector<TShapeDef> shapes = {
      {u"Ευθύγραμμη ράβδος", u"Ευθύγραμμη ράβδος μήκους a", u"a",
       [](TShape& s) { s.Line(ldHorizontal, 180); }},
      {u"Σχήμα Γ", u"Ράβδος με μία κάμψη 90°: σκέλη a και b", u"a+b",
       [](TShape& s) { s.Line(ldVertical, 90).Line(ldHorizontal, 160); }},
      {u"Σχήμα Π", u"Ράβδος με δύο κάμψεις 90° (αναβολέας): σκέλη a, b, c", u"a+b+c",
       [](TShape& s) { s.Line(ldVertical, 90).Line(ldHorizontal, 160).Line(ldVertical, 90, true); }},
      {u"Σχήμα Ζ", u"Ράβδος με δύο αντίθετες κάμψεις 90°: σκέλη a, b, c", u"a+b+c",
       [](TShape& s) { s.Line(ldHorizontal, 90).Line(ldVertical, 80).Line(ldHorizontal, 90); }},
      {u"Κλειστός συνδετήρας", u"Ορθογωνικός κλειστός συνδετήρας: πλευρές a, b, c, d", u"a+b+c+d",
       [](TShape& s) {
         s.Line(ldHorizontal, 150).Line(ldVertical, 100).Line(ldHorizontal, 150, true).Line(ldVertical, 100, true);
       }},
      {u"Καμπτόμενη ράβδος", u"Ράβδος με λοξό τμήμα 45°: τμήματα a, b, c", u"a+b+c",
       [](TShape& s) { s.Line(ldHorizontal, 80).Angle(45, 70).Line(ldHorizontal, 80); }},
      {u"Ράβδος με άγκιστρα", u"Ευθύγραμμη ράβδος με άγκιστρα 180° στα άκρα: τμήματα a έως e", u"a+b+c+d+e",
       [](TShape& s) { s.Line(ldHorizontal, 25).Arc(12, -180).Line(ldHorizontal, 180, true).Arc(12, -180).Line(ldHorizontal, 25); }},
      {u"Ράβδος με καμπύλη", u"Ράβδος με κυκλική καμπύλη 90° ανάμεσα σε δύο σκέλη a και c", u"a+b+c",
       [](TShape& s) { s.Line(ldHorizontal, 120).Arc(30, 90).Line(ldVertical, 90, true); }},
  };
  return shapes;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: librarygen <resources folder> [<folder for preview PNGs>]\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QString previews = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
  const QString dir = out + QStringLiteral("/initialdata/drawings");
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  if (!previews.isEmpty()) QDir().mkpath(previews);

  QString qrc;
  QTextStream qs(&qrc);
  qs << "<!DOCTYPE RCC>\n<!-- Written by shell/tools/librarygen.cpp. -->\n<RCC version=\"1.0\">\n"
     << "  <qresource prefix=\"/initialdata\">\n"
     << "    <file alias=\"steel.csv\">initialdata/steel.csv</file>\n";
  int id = 0;
  for (const TShapeDef& def : Shapes()) {
    ++id;
    TDrawingSurface surface;
    TLibraryController controller(&surface);
    TShape shape(surface);
    def.Draw(shape);
    // Room on every side for the labels while they find their places.
    surface.resize(800, 600);
    shape.Settle(100);
    TLabelPlacer(surface).PlaceAll();
    shape.Settle(20);
    surface.SetFormula(QString::fromUtf16(def.Formula));
    controller.Params()->SetDrawingName(QString::fromUtf16(def.Name));
    controller.Params()->SetDescription(QString::fromUtf16(def.Description));
    QString document;
    controller.SaveToStream(document, true);
    const QString file = QStringLiteral("%1.xml").arg(id);
    if (!WriteFile(dir + QLatin1Char('/') + file, ToCodePage1253(document))) return 1;
    qs << "    <file alias=\"drawings/" << file << "\">initialdata/drawings/" << file << "</file>\n";
    if (!previews.isEmpty()) {
      const QByteArray bmp = DrawingThumbnail(surface);
      QImage::fromData(bmp, "BMP").scaled(QImage::fromData(bmp, "BMP").size() * 2).save(
          previews + QStringLiteral("/%1.png").arg(id));
    }
  }
  qs << "  </qresource>\n</RCC>\n";
  return WriteFile(out + QStringLiteral("/initialdata.qrc"), qrc.toUtf8()) ? 0 : 1;
}
