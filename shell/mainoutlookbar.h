#pragma once
// The outlook bar of the main window: groups of large buttons with their
// captions below (word-wrapped), one group open at a time, each button
// running the action it is bound to and showing its caption, hint and
// enabled state.

#include <QAbstractButton>
#include <QFrame>
#include <QIcon>
#include <QPointer>

class QAction;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class TOutlookItemButton : public QAbstractButton {
  Q_OBJECT
 public:
  TOutlookItemButton(QWidget* Parent, QAction* Action, const QIcon& Icon);
  QAction* Action() const { return FAction; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int Width) const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void Follow();
  QRect TextRect(int Width) const;
  QPointer<QAction> FAction;
  QIcon FIcon;
  bool FHover = false;
};

// The groups' buttons stand above and below the open group, which fills
// the rest of the bar with its items.
class TMainOutlookBar : public QFrame {
  Q_OBJECT
 public:
  explicit TMainOutlookBar(QWidget* Parent);
  // A new group; returns its index. The first group is open.
  int AddGroup(const QString& Caption);
  TOutlookItemButton* AddItem(int Group, QAction* Action, const QIcon& Icon);
  // The buttons of a group, in order.
  QList<TOutlookItemButton*> Items(int Group) const;
  int count() const { return int(FGroups.size()); }
  QString itemText(int Group) const;
  int currentIndex() const { return FCurrent; }
  void setCurrentIndex(int Group);
  QPushButton* GroupButton(int Group) const;

 private:
  struct TGroup {
    QPushButton* Button;
    QScrollArea* Area;
    QWidget* Page;
  };
  QList<TGroup> FGroups;
  QVBoxLayout* FLayout;
  int FCurrent = -1;
};
