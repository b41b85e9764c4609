// Writes the library of bar shapes of a new data folder: one drawing
// document per shape under resources/initialdata/drawings (named by its
// drawing number), drawn with the program's own segments and length
// formulas, and resources/initialdata.qrc listing them with the steel table.
// Run by hand after changing a shape; the build only uses the committed files.
//   librarygen <resources folder> [<folder for preview PNGs>]

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <vector>

#include "drawing/drawingsurfacecontroller.h"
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
