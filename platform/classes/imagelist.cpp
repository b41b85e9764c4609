/*
 * Keeps icons in the order they were added; each add returns the new index, and Icon gives a null
 * icon for an index outside the list.
 */
#include "platform/classes/imagelist.h"

TImageList::TImageList(QObject* owner, int width, int height) : QObject(owner), FWidth(width), FHeight(height) {}

int TImageList::Add(const QPixmap& image) {
  // A pixmap of another size is fitted inside the list's size with its aspect ratio kept, so 32x16
  // becomes 16x8.
  FIcons << QIcon(image.size() == QSize(FWidth, FHeight)
                      ? image
                      : image.scaled(FWidth, FHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  return Count() - 1;
}

int TImageList::AddIcon(const QIcon& icon) {
  FIcons << icon;
  return Count() - 1;
}

QIcon TImageList::Icon(int index) const { return index >= 0 && index < Count() ? FIcons[index] : QIcon(); }
