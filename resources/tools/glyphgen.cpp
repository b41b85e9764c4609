// Writes the glyph PNGs under resources/glyphs/ and the resource file that lists them.
// Run by hand after changing a glyph; the build only uses the committed files.
//   glyphgen <Tango icon folder> <resources folder>
// The Tango folder is Debian's tango-icon-theme (/usr/share/icons/Tango).

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <vector>

namespace {

using Painter = std::function<void(QPainter &)>;

// Tango palette colours, so drawn glyphs sit well beside the copied ones.
const QColor kInk(0x2e, 0x34, 0x36);
const QColor kGrey(0x88, 0x8a, 0x85);
const QColor kBlue(0x34, 0x65, 0xa4);
const QColor kDarkBlue(0x20, 0x4a, 0x87);
const QColor kGreen(0x73, 0xd2, 0x16);
const QColor kDarkGreen(0x4e, 0x9a, 0x06);
const QColor kRed(0xcc, 0x00, 0x00);
const QColor kOrange(0xf5, 0x79, 0x00);
const QColor kDarkOrange(0xce, 0x5c, 0x00);

enum class Overlay { None, ArrowIn, ArrowOut };

struct Glyph {
  const char *file;     // name under the set's folder, without extension
  const char *tango;    // Tango icon path below the size folder, or nullptr when drawn
  Overlay overlay = Overlay::None;
  Painter draw = {};    // drawing of our own (over the Tango icon, if any)
};

QString gTango;

QImage Blank(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

QImage LoadTango(int size, const char *name) {
  const QString path = QStringLiteral("%1/%2x%2/%3.png").arg(gTango).arg(size).arg(QLatin1String(name));
  QImage image(path);
  if (image.isNull()) {
    std::fprintf(stderr, "missing Tango icon %s\n", qPrintable(path));
    std::exit(1);
  }
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A small green arrow in the lower right corner: pointing left into the
// document for an import, right out of it for an export.
void DrawArrow(QPainter &p, bool inward) {
  QPainterPath arrow;
  // Drawn pointing right in an 8 x 7 box, mirrored for inward.
  arrow.moveTo(0.5, 2.5);
  arrow.lineTo(3.5, 2.5);
  arrow.lineTo(3.5, 0.5);
  arrow.lineTo(7.5, 3.5);
  arrow.lineTo(3.5, 6.5);
  arrow.lineTo(3.5, 4.5);
  arrow.lineTo(0.5, 4.5);
  arrow.closeSubpath();
  p.save();
  p.translate(8, 9);
  if (inward) {
    p.translate(8, 0);
    p.scale(-1, 1);
  }
  p.setPen(QPen(kDarkGreen, 1));
  p.setBrush(kGreen);
  p.drawPath(arrow);
  p.restore();
}

// tangoSize picks the Tango size folder; a smaller icon is centred on the canvas.
QImage Make(int size, int tangoSize, const Glyph &g) {
  QImage image = g.tango ? LoadTango(tangoSize, g.tango) : Blank(size);
  if (image.width() != size) {
    QImage canvas = Blank(size);
    QPainter p(&canvas);
    p.drawImage((size - image.width()) / 2, (size - image.height()) / 2, image);
    p.end();
    image = canvas;
  }
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (g.overlay != Overlay::None)
    DrawArrow(p, g.overlay == Overlay::ArrowIn);
  if (g.draw)
    g.draw(p);
  p.end();
  return image;
}

// Word wrap: text lines with a return arrow carrying the first line's end
// down to the start of the next.
void DrawWordWrap(QPainter &p) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(1, 2, 12, 2, kGrey);
  p.fillRect(1, 8, 5, 2, kGrey);
  p.fillRect(1, 13, 10, 2, kGrey);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath hook;
  hook.moveTo(12.0, 3.0);
  hook.cubicTo(16.5, 3.0, 16.5, 9.0, 12.0, 9.0);
  hook.lineTo(10.0, 9.0);
  p.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(hook);
  QPolygonF head;
  head << QPointF(6.5, 9.0) << QPointF(10.5, 5.5) << QPointF(10.5, 12.5);
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawPolygon(head);
}

// The palette: each segment kind drawn as it appears on the drawing surface,
// with dots at its start and end.
void Segment(QPainter &p, QPointF from, QPointF to) {
  p.setPen(QPen(kInk, 2.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
  p.setPen(Qt::NoPen);
  p.setBrush(kRed);
  p.drawEllipse(from, 2.0, 2.0);
  p.drawEllipse(to, 2.0, 2.0);
}

void DrawAngleLine(QPainter &p) {
  const QPointF origin(4.0, 19.0);
  p.setPen(QPen(kGrey, 1.0, Qt::DashLine));
  p.drawLine(QPointF(2.0, 19.5), QPointF(22.0, 19.5));
  // The angle's arc between the base line and the segment.
  p.setPen(QPen(kBlue, 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(origin.x() - 9, origin.y() - 9, 18, 18), 0, 45 * 16);
  const double a = std::numbers::pi / 4.0;
  Segment(p, origin, QPointF(origin.x() + 17.0 * std::cos(a), origin.y() - 17.0 * std::sin(a)));
}

void DrawTangentArc(QPainter &p) {
  // A straight segment (the one the arc follows) and the arc leaving it along its direction.
  p.setPen(QPen(kGrey, 2.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(2.0, 19.0), QPointF(11.0, 19.0));
  QPainterPath arc;
  arc.moveTo(11.0, 19.0);
  arc.arcTo(QRectF(2.0, 1.0, 18.0, 18.0), -90.0, 135.0);
  p.setPen(QPen(kInk, 2.0, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arc);
  p.setPen(Qt::NoPen);
  p.setBrush(kRed);
  p.drawEllipse(QPointF(11.0, 19.0), 2.0, 2.0);
  p.drawEllipse(arc.currentPosition(), 2.0, 2.0);
}

// The works-source buttons: a folder of works with a badge naming the source.
Painter Badge(const QColor &fill, const QColor &edge, const QString &letter) {
  return [fill, edge, letter](QPainter &p) {
    const QRectF circle(21.5, 21.5, 15.0, 15.0);
    p.setPen(QPen(edge, 1.0));
    p.setBrush(fill);
    p.drawEllipse(circle);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(circle, Qt::AlignCenter, letter);
  };
}

void DrawLocalBadge(QPainter &p) {
  const QRectF circle(21.5, 21.5, 15.0, 15.0);
  p.setPen(QPen(kDarkOrange, 1.0));
  p.setBrush(kOrange);
  p.drawEllipse(circle);
  // A small house: this machine's own works.
  QPolygonF house;
  house << QPointF(29.0, 24.5) << QPointF(34.0, 29.0) << QPointF(32.5, 29.0) << QPointF(32.5, 33.5)
        << QPointF(25.5, 33.5) << QPointF(25.5, 29.0) << QPointF(24.0, 29.0);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPolygon(house);
}

// Steel types and thicknesses: three bars of growing diameter, drawn to
// the canvas' size.
void DrawBars(QPainter &p) {
  const double size = p.device()->width();
  const double unit = size / 16.0;
  const double heights[] = {1.5, 2.5, 4.0};
  double y = 2.0 * unit;
  for (double h : heights) {
    const QRectF bar(1.5 * unit, y, 13.0 * unit, h * unit);
    QLinearGradient shade(bar.topLeft(), bar.bottomLeft());
    shade.setColorAt(0.0, QColor(0xd3, 0xd7, 0xcf));
    shade.setColorAt(0.5, kGrey);
    shade.setColorAt(1.0, kInk);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(bar, h * unit / 2.0, h * unit / 2.0);
    y += (h + 1.6) * unit;
  }
}

bool Write(const QString &dir, const QString &file, const QImage &image) {
  QDir().mkpath(dir);
  const QString path = dir + QLatin1Char('/') + file + QStringLiteral(".png");
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: glyphgen <Tango icon folder> <resources folder>\n");
    return 2;
  }
  gTango = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);

  // Button glyphs by index; the comment names the action that uses the index.
  const std::vector<Glyph> buttons = {
      {"00-close", "actions/system-log-out"},                 // close
      {"01-new", "actions/document-new"},
      {"02-open", "actions/document-open"},
      {"03-save", "actions/document-save"},
      {"04-paste", "actions/edit-paste"},                     // paste sheet
      {"05-cut", "actions/edit-cut"},
      {"06-delete", "actions/edit-delete"},
      {"07-move-up", "actions/go-up"},
      {"08-move-down", "actions/go-down"},
      {"09-calculate", "apps/accessories-calculator"},
      {"10-recalculate", "actions/view-refresh"},
      {"11-sheet-rows", "mimetypes/x-office-spreadsheet"},    // sheet details
      {"12-copy", "actions/edit-copy"},                       // copy sheet
      {"13-import-file", "mimetypes/text-x-generic", Overlay::ArrowIn},   // import from XML
      {"14-export-file", "mimetypes/text-x-generic", Overlay::ArrowOut},  // export to XML
      {"15-show-drawing", "mimetypes/image-x-generic"},
      {"16-save-as", "actions/document-save-as"},
      {"17-settings", "categories/preferences-system"},
      {"18-texts", "apps/accessories-text-editor"},           // work texts
      {"19-select", "actions/go-jump"},
      {"20-fit", "actions/view-fullscreen"},
      {"21-print", "actions/document-print"},                 // print
      {"22-security-code", "actions/system-lock-screen"},     // security code
      {"23-information", "status/dialog-information"},        // information
      {"24-word-wrap", nullptr, Overlay::None, DrawWordWrap}, // word wrap
      {"25-font", "apps/preferences-desktop-font"},           // text font
      {"26-stay-on-top", "actions/go-top"},
      {"27-import-data", "status/folder-open", Overlay::ArrowIn},  // import work data
      {"28-print-settings", "actions/document-properties"},   // print parameters
  };
  const auto line = [](QPointF a, QPointF b) { return [a, b](QPainter &p) { Segment(p, a, b); }; };
  const std::vector<Glyph> palette = {
      {"0-diagonal", nullptr, Overlay::None, line({4.0, 20.0}, {20.0, 4.0})},
      {"1-back-diagonal", nullptr, Overlay::None, line({4.0, 4.0}, {20.0, 20.0})},
      {"2-horizontal", nullptr, Overlay::None, line({3.0, 12.0}, {21.0, 12.0})},
      {"3-vertical", nullptr, Overlay::None, line({12.0, 3.0}, {12.0, 21.0})},
      {"4-angle-line", nullptr, Overlay::None, DrawAngleLine},
      {"5-tangent-arc", nullptr, Overlay::None, DrawTangentArc},
  };
  const std::vector<Glyph> toolbar = {
      {"0-works-velunor", "places/folder", Overlay::None, Badge(kBlue, kDarkBlue, QStringLiteral("V"))},
      {"1-works-sorbelan", "places/folder", Overlay::None, Badge(kGreen.darker(115), kDarkGreen, QStringLiteral("S"))},
      {"2-works-local", "places/folder", Overlay::None, DrawLocalBadge},
  };

  // The main window's tasks: the task list's images (16 x 16) and the
  // outlook bar's (38 x 38), under the indexes the window's layout gives
  // them (the file name's number).
  const std::vector<Glyph> tasks = {
      {"0-group", "places/folder"},
      {"1-works", "mimetypes/x-office-spreadsheet"},
      {"2-drawings", "mimetypes/x-office-drawing"},
      {"3-help", "apps/help-browser"},
      {"4-about", "status/dialog-information"},
      {"5-close", "actions/system-log-out"},
      {"6-types", nullptr, Overlay::None, DrawBars},
      {"7-users", "apps/system-users"},
      {"8-maintenance", "categories/applications-system"},
      {"9-web-update", "apps/system-software-update"},
      {"10-saved-prints", "actions/document-print-preview"},
      {"63-local-works", "places/user-home"},
      {"64-drawing-groups", "mimetypes/x-office-drawing-template"},
  };
  const std::vector<Glyph> outlook = {
      {"0-works", "mimetypes/x-office-spreadsheet"},
      {"1-drawings", "mimetypes/x-office-drawing"},
      {"2-help", "apps/help-browser"},
      {"3-about", "status/dialog-information"},
      {"4-close", "actions/system-log-out"},
      {"5-types", nullptr, Overlay::None, DrawBars},
      {"6-users", "apps/system-users"},
      {"7-maintenance", "categories/applications-system"},
      {"8-web-update", "apps/system-software-update"},
      {"9-saved-prints", "actions/document-print-preview"},
      {"22-local-works", "places/user-home"},
      {"23-drawing-groups", "mimetypes/x-office-drawing-template"},
  };

  struct Set {
    const char *folder;
    int size;
    int tangoSize;
    const std::vector<Glyph> *glyphs;
    bool numbered;  // the alias is the number the file name begins with, not the position
  };
  const Set sets[] = {{"buttons", 16, 16, &buttons, false}, {"palette", 24, 24, &palette, false},
                      {"toolbar", 38, 32, &toolbar, false}, {"tasks", 16, 16, &tasks, true},
                      {"outlook", 38, 32, &outlook, true}};

  QString qrc;
  QTextStream qs(&qrc);
  qs << "<!DOCTYPE RCC>\n<!-- Written by tools/glyphgen.cpp. -->\n<RCC version=\"1.0\">\n"
     << "  <qresource prefix=\"/glyphs\">\n";
  for (const Set &set : sets) {
    const QString dir = out + QStringLiteral("/glyphs/") + QLatin1String(set.folder);
    QDir(dir).removeRecursively();
    for (std::size_t i = 0; i < set.glyphs->size(); ++i) {
      const Glyph &g = (*set.glyphs)[i];
      if (!Write(dir, QLatin1String(g.file), Make(set.size, set.tangoSize, g)))
        return 1;
      const int alias = set.numbered ? std::atoi(g.file) : int(i);
      qs << "    <file alias=\"" << set.folder << '/' << alias << ".png\">glyphs/" << set.folder << '/' << g.file
         << ".png</file>\n";
    }
  }
  qs << "  </qresource>\n</RCC>\n";
  QFile file(out + QStringLiteral("/glyphs.qrc"));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
    return 1;
  }
  file.write(qrc.toUtf8());
  return 0;
}
