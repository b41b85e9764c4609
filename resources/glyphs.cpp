/*
 * Serves the program's images from compiled-in resources, one folder per set with files named by
 * their index, registering the resources once before the first load. The fixed sets check the
 * index against their count. The numbered sets have gaps in their indexes, so a file's existence
 * decides instead. The program icon is painted at the size asked rather than loaded.
 */
#include "resources/glyphs.h"

#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <mutex>

// Resources compiled into a static library are registered only when their
// initialiser runs; it must be called from outside any namespace.
static void InitGlyphResources() {
  static std::once_flag once;
  // call_once registers the resources exactly once, even when the first lookups come from several
  // threads.
  std::call_once(once, [] { Q_INIT_RESOURCE(glyphs); });
}

namespace {

constexpr int kButtonCount = 29;
constexpr int kPaletteCount = 6;
constexpr int kMainToolBarCount = 3;

QPixmap Load(const char *set, int count, int index) {
  // An index outside the set gives a null pixmap without touching the resources; for example,
  // ButtonGlyph(29) with 29 button glyphs.
  if (index < 0 || index >= count)
    return QPixmap();
  InitGlyphResources();
  return QPixmap(QStringLiteral(":/glyphs/%1/%2.png").arg(QLatin1String(set)).arg(index));
}

}  // namespace

QPixmap ButtonGlyph(int index) { return Load("buttons", kButtonCount, index); }
int ButtonGlyphCount() { return kButtonCount; }

QPixmap PaletteGlyph(int index) { return Load("palette", kPaletteCount, index); }
int PaletteGlyphCount() { return kPaletteCount; }

QPixmap MainToolBarGlyph(int index) { return Load("toolbar", kMainToolBarCount, index); }
int MainToolBarGlyphCount() { return kMainToolBarCount; }

namespace {

QPixmap LoadNumbered(const char *set, int index) {
  InitGlyphResources();
  const QString path = QStringLiteral(":/glyphs/%1/%2.png").arg(QLatin1String(set)).arg(index);
  // The task images jump from 10 to 63, so existence rather than a count decides, and a missing
  // number gives a null pixmap.
  return QFile::exists(path) ? QPixmap(path) : QPixmap();
}

}  // namespace

QPixmap TaskListGlyph(int index) { return LoadNumbered("tasks", index); }
QPixmap OutlookGlyph(int index) { return LoadNumbered("outlook", index); }

namespace {

const QColor kIconSteel(0x20, 0x4a, 0x87);
const QColor kIconSky(0x72, 0x9f, 0xcf);
const QColor kIconBarDark(0x55, 0x57, 0x53);

}  // namespace

QPixmap ProgramIconGlyph(int Size) {
  QPixmap pixmap(Size, Size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Every coordinate is on a 32-unit grid scaled by s; for Size 64, s is 2 and the tile runs from
  // 2 to 62.
  const double s = Size / 32.0;
  QLinearGradient sky(0, 0, Size, Size);
  sky.setColorAt(0.0, kIconSky);
  sky.setColorAt(1.0, kIconSteel);
  p.setPen(Qt::NoPen);
  p.setBrush(sky);
  p.drawRoundedRect(QRectF(1 * s, 1 * s, 30 * s, 30 * s), 5 * s, 5 * s);
  // A bar bent into a U with a hook: the bar shapes the program draws.
  QPainterPath bar;
  bar.moveTo(8 * s, 7 * s);
  bar.lineTo(8 * s, 20 * s);
  bar.quadTo(8 * s, 25 * s, 13 * s, 25 * s);
  bar.lineTo(19 * s, 25 * s);
  bar.quadTo(24 * s, 25 * s, 24 * s, 20 * s);
  bar.lineTo(24 * s, 9 * s);
  bar.quadTo(24 * s, 6 * s, 21 * s, 6 * s);
  bar.quadTo(18 * s, 6 * s, 18 * s, 9 * s);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kIconBarDark, 4.2 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(bar);
  // The narrower white pass over the dark one leaves a dark outline around a light bar.
  p.setPen(QPen(Qt::white, 2.0 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(bar);
  p.end();
  return pixmap;
}
