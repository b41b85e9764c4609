#pragma once
// TImageList: the images that actions and buttons show, all of one size.

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>

class TImageList : public QObject {
  Q_OBJECT
 public:
  explicit TImageList(QObject* owner, int width = 16, int height = 16);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Adds an image (scaled to the list's size); returns its index.
  int Add(const QPixmap& image);
  int AddIcon(const QIcon& icon);
  int Count() const { return static_cast<int>(FIcons.size()); }
  // The image at index, or a null icon when there is none.
  QIcon Icon(int index) const;

 private:
  int FWidth, FHeight;
  QList<QIcon> FIcons;
};
