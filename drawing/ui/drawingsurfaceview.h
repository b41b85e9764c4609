#pragma once
// The window onto a drawing surface (the designer's and the editor's): it
// paints the surface with the sizer's handles, shows the sizing cursors and
// hands the mouse and the keys to the surface, which selects, moves,
// resizes, chains and deletes its segments. It follows the surface's size
// and gives it its own when resized. The view does not own the surface;
// once the surface is gone it shows nothing.

#include <QPointer>
#include <QWidget>

#include "drawing/udrawing.h"

class TDrawingSurfaceView : public QWidget {
  Q_OBJECT
 public:
  explicit TDrawingSurfaceView(TCustomDrawingSurface* ASurface, QWidget* parent = nullptr);

  TCustomDrawingSurface* Surface() const { return FSurface; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  QPointer<TCustomDrawingSurface> FSurface;
};
