#pragma once
// The system's list view: a report-style list that can show a picture
// centred behind its items (the picture's transparent colour, that of its
// bottom-left pixel, left see-through), and that lets its owner forbid the
// resizing of its columns (OnTrack).

#include <QBitmap>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QTreeWidget>
#include <functional>

enum class TSectionTrackState { tsTrackBegin, tsTrackMove, tsTrackEnd };

class TEnhListView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TEnhListView(QWidget* parent = nullptr);

  const QImage& BkgndImage() const { return FPicture; }
  // Copies the picture and prepares its mask.
  void SetBkgndImage(const QImage& picture);
  // The picture's top-left corner in the control's coordinates.
  QPoint BackgroundPos() const;
  // The picture with its transparent pixels cleared.
  const QPixmap& BackgroundImage() const { return FImage; }

  // (Sender, Column, TrackState, AllowTrack): AllowTrack false stops the
  // divider of that column.
  std::function<void(QObject* Sender, int Column, TSectionTrackState TrackState, bool& AllowTrack)> OnTrack;

  // Asks OnTrack; true when the divider may move.
  bool DoTrack(int Column, TSectionTrackState TrackState);

 protected:
  void PrepareBackground();
  virtual void PaintBackground(QPainter& p);
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The column whose divider is at x of the header, or -1.
  int DividerAt(int x) const;
  QImage FPicture;
  QPixmap FImage;
  int FTracking = -1;
};
