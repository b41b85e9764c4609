/*
 * Draws the program's banner and icon, and builds the main window's image lists from glyph
 * functions. NumberedImages keeps each glyph at its own index and fills gaps with empty icons, so
 * the indices the layout uses stay valid.
 */
#include "shell/shellimages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "platform/classes/imagelist.h"
#include "resources/glyphs.h"

namespace {

const QColor kSteel(0x20, 0x4a, 0x87);
const QColor kSky(0x72, 0x9f, 0xcf);
const QColor kBar(0xd3, 0xd7, 0xcf);
const QColor kBarDark(0x55, 0x57, 0x53);

// A bar seen from the side: a rounded band shaded like a cylinder.
void DrawBar(QPainter& p, const QRectF& r) {
  // The shade runs from top to bottom, and a radius of half the height makes both ends fully
  // round.
  QLinearGradient shade(r.topLeft(), r.bottomLeft());
  shade.setColorAt(0.0, kBar);
  shade.setColorAt(0.45, Qt::white);
  shade.setColorAt(1.0, kBarDark);
  p.setPen(Qt::NoPen);
  p.setBrush(shade);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

TImageList* NumberedImages(QObject* Owner, int Size, QPixmap (*Glyph)(int), int Last) {
  auto* list = new TImageList(Owner, Size, Size);
  // Glyph is called for 0 to Last inclusive, giving 65 images for the task list and 24 for the
  // outlook bar.
  for (int i = 0; i <= Last; ++i) {
    const QPixmap glyph = Glyph(i);
    if (glyph.isNull())
      list->AddIcon(QIcon());  // an index the layout does not use
    else
      list->Add(glyph);
  }
  return list;
}

}  // namespace

QPixmap ProgramBanner(int Width, int Height) {
  QPixmap pixmap(Width, Height);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, Width, Height);
  sky.setColorAt(0.0, kSteel);
  sky.setColorAt(1.0, kSky);
  p.fillRect(pixmap.rect(), sky);
  // A cage seen from the side: two long bars held by stirrups.
  const double top = Height * 0.28, bottom = Height * 0.62, bar = std::max(3.0, Height * 0.09);
  p.setPen(QPen(QColor(255, 255, 255, 150), std::max(1.5, Height * 0.035)));
  // With Width 400 and Height 100, stirrups start at x 168, 213, 258, 303 and 348; 393 fails the x
  // < 392 test.
  for (double x = Width * 0.42; x < Width - 8; x += Height * 0.45)
    p.drawRoundedRect(QRectF(x, top - bar * 0.8, Height * 0.16, bottom - top + bar * 2.6), 3, 3);
  DrawBar(p, QRectF(Width * 0.38, top, Width * 0.6, bar));
  DrawBar(p, QRectF(Width * 0.38, bottom, Width * 0.6, bar));
  p.end();
  return pixmap;
}

QPixmap ProgramIconPixmap(int Size) { return ProgramIconGlyph(Size); }

QIcon ProgramIcon() {
  QIcon icon;
  // QIcon picks the closest of these five sizes when it is drawn.
  for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(ProgramIconPixmap(size));
  return icon;
}

TImageList* NewTaskListImages(QObject* Owner) { return NumberedImages(Owner, 16, &TaskListGlyph, 64); }

TImageList* NewOutlookImages(QObject* Owner) { return NumberedImages(Owner, 38, &OutlookGlyph, 23); }

TImageList* NewToolBarImages(QObject* Owner) {
  auto* list = new TImageList(Owner, 38, 38);
  // Toolbar glyphs have no gaps, so each index comes straight from its glyph's position.
  for (int i = 0; i < MainToolBarGlyphCount(); ++i) list->Add(MainToolBarGlyph(i));
  return list;
}
