/*
 * Builds a flat list on a tree widget that paints a centred background picture behind its rows and
 * reports header divider drags through OnTrack. SetBkgndImage keeps the picture, and
 * PrepareBackground turns it into FImage with its key colour cleared. An event filter on the
 * header viewport finds the divider under a left press and asks OnTrack whether the drag may
 * start. It keeps the column in FTracking until the release; a refusal consumes the event, so the
 * header does not resize.
 */
#include "base/controls/uelv.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/classes/windowhooks.h"

TEnhListView::TEnhListView(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  header()->setStretchLastSection(false);
  header()->viewport()->installEventFilter(this);
  viewport()->setAutoFillBackground(true);
}

void TEnhListView::SetBkgndImage(const QImage& picture) {
  FPicture = picture;
  PrepareBackground();
  viewport()->update();
}

void TEnhListView::PrepareBackground() {
  FImage = QPixmap();
  if (FPicture.isNull()) return;
  // The transparent colour is the one of the bottom-left pixel; those pixels
  // are left out.
  const QRgb transparent = FPicture.pixel(0, FPicture.height() - 1);
  QImage image = FPicture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (transparent & 0xFFFFFF)) line[x] = 0;
  }
  FImage = QPixmap::fromImage(image);
}

QPoint TEnhListView::BackgroundPos() const {
  // The picture is centred on the whole widget, not the viewport: a width of 301 and a 100-pixel
  // picture give x 101, and a larger picture gets a negative offset and is cropped evenly.
  return {(width() - FPicture.width() + 1) / 2, (height() - FPicture.height() + 1) / 2};
}

void TEnhListView::PaintBackground(QPainter& p) {
  if (FImage.isNull()) return;
  // mapFrom turns widget coordinates into viewport ones, taking off the header and frame.
  p.drawPixmap(viewport()->mapFrom(this, BackgroundPos()), FImage);
}

void TEnhListView::paintEvent(QPaintEvent* e) {
  {
    QPainter p(viewport());
    PaintBackground(p);
  }
  QTreeWidget::paintEvent(e);
}

void TEnhListView::resizeEvent(QResizeEvent* e) {
  QTreeWidget::resizeEvent(e);
  // The picture stays centred.
  viewport()->update();
}

bool TEnhListView::DoTrack(int Column, TSectionTrackState TrackState) {
  bool allow = true;
  if (OnTrack) OnTrack(this, Column, TrackState, allow);
  return allow;
}

int TEnhListView::DividerAt(int x) const {
  // A divider counts when x lies within the style's grip margin of a visible section's right edge,
  // in header viewport coordinates; with a margin of 4 and an edge at 100, any x from 96 to 104
  // hits, and the first match wins.
  const int grip = header()->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header());
  for (int i = 0; i < header()->count(); ++i) {
    if (header()->isSectionHidden(i)) continue;
    const int edge = header()->sectionViewportPosition(i) + header()->sectionSize(i);
    if (std::abs(x - edge) <= grip) return i;
  }
  return -1;
}

bool TEnhListView::eventFilter(QObject* watched, QEvent* e) {
  if (watched != header()->viewport()) return QTreeWidget::eventFilter(watched, e);
  bool allowed = true;
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(e);
      const int column = DividerAt(int(me->position().x()));
      if (me->button() != Qt::LeftButton || column < 0) break;
      Guard([&] { allowed = DoTrack(column, TSectionTrackState::tsTrackBegin); })();
      // A double click still asks OnTrack, but only a press starts tracking, so a double click
      // gets no move or end reports.
      FTracking = allowed && e->type() == QEvent::MouseButtonPress ? column : -1;
      if (!allowed) return true;
      break;
    }
    case QEvent::MouseMove:
      if (FTracking >= 0) {
        Guard([&] { allowed = DoTrack(FTracking, TSectionTrackState::tsTrackMove); })();
        if (!allowed) return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (FTracking >= 0) {
        const int column = FTracking;
        FTracking = -1;
        // FTracking is cleared first, and the end is reported whatever OnTrack answers, since its
        // answer is not used here.
        Guard([&] { DoTrack(column, TSectionTrackState::tsTrackEnd); })();
      }
      break;
    default:
      break;
  }
  return QTreeWidget::eventFilter(watched, e);
}
