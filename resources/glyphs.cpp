#include "resources/glyphs.h"

#include <QtCore/QFile>
#include <QtCore/QString>

#include <mutex>

// Resources compiled into a static library are registered only when their
// initialiser runs; it must be called from outside any namespace.
static void InitGlyphResources() {
  static std::once_flag once;
  std::call_once(once, [] { Q_INIT_RESOURCE(glyphs); });
}

namespace {

constexpr int kButtonCount = 29;
constexpr int kPaletteCount = 6;
constexpr int kMainToolBarCount = 3;

QPixmap Load(const char *set, int count, int index) {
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
  return QFile::exists(path) ? QPixmap(path) : QPixmap();
}

}  // namespace

QPixmap TaskListGlyph(int index) { return LoadNumbered("tasks", index); }
QPixmap OutlookGlyph(int index) { return LoadNumbered("outlook", index); }
