/*
 * Provides a page control whose tab bar lists only pages with a visible tab, so a page's tab index
 * and page index can differ, plus a status bar of panels. Every change the user makes, by click,
 * arrow key or accelerator, goes through SelectTab, which lets OnChanging refuse it and then runs
 * OnChange. SetActivePage and SetTabIndex move without either handler. Any change to a page's
 * caption, tab visibility or presence rebuilds all tabs from FPages.
 */
#include "platform/vcl/comctrls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QVBoxLayout>

#include "platform/classes/windowhooks.h"

// ---------------------------------------------------------------------------
// TTabSheet

TTabSheet::TTabSheet(TPageControl* pageControl, const QString& caption)
    : QWidget(pageControl), FPageControl(pageControl), FCaption(caption) {
  pageControl->AddPage(this);
}

void TTabSheet::SetCaption(const QString& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  FPageControl->PageChanged(this);
}

void TTabSheet::SetTabVisible(bool value) {
  if (value == FTabVisible) return;
  FTabVisible = value;
  FPageControl->PageChanged(this);
}

int TTabSheet::PageIndex() const {
  for (int i = 0; i < FPageControl->PageCount(); ++i)
    if (FPageControl->Pages(i) == this) return i;
  return -1;
}

// Counts only the visible tabs before this page: with pages A, B (tab hidden) and C, C has page
// index 2 but tab index 1. A hidden page has no tab index.
int TTabSheet::TabIndex() const {
  if (!FTabVisible) return -1;
  int n = 0;
  for (int i = 0; i < FPageControl->PageCount(); ++i) {
    TTabSheet* p = FPageControl->Pages(i);
    if (p == this) return n;
    if (p->TabVisible()) ++n;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// The tab bar: every change the user asks for goes through the page
// control, which may refuse it.

class TPageControl::TTabs : public QTabBar {
 public:
  explicit TTabs(TPageControl* owner) : QTabBar(owner), FOwner(owner) {
    setDrawBase(true);
    setFocusPolicy(Qt::TabFocus);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    const int tab = tabAt(e->position().toPoint());
    // Only a left click on another tab is taken over; the bar never switches by itself, so the
    // page control can refuse the change.
    if (e->button() != Qt::LeftButton || tab < 0 || tab == FOwner->TabIndex()) {
      QTabBar::mousePressEvent(e);
      return;
    }
    Select(tab);
  }
  void keyPressEvent(QKeyEvent* e) override {
    int step = 0;
    if (e->key() == Qt::Key_Left) step = -1;
    if (e->key() == Qt::Key_Right) step = 1;
    if (!step) {
      QTabBar::keyPressEvent(e);
      return;
    }
    // Steps from the control's tab index, not the bar's. At either end the key does nothing, and
    // with no current tab (-1) Right picks tab 0.
    const int tab = FOwner->TabIndex() + step;
    if (tab >= 0 && tab < count()) Select(tab);
  }
  // Ignored so that the wheel over the tabs never switches pages and reaches the parent instead.
  void wheelEvent(QWheelEvent* e) override { e->ignore(); }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Shortcut) {
      const QKeyCombination key = static_cast<QShortcutEvent*>(e)->key()[0];
      const QString text = QKeySequence(key.key()).toString();
      // Only the first character of the shortcut's first key goes to DialogChar; the event counts
      // as handled either way.
      if (!text.isEmpty()) Guard([&] { FOwner->DialogChar(text[0]); })();
      return true;
    }
    return QTabBar::event(e);
  }

 private:
  void Select(int tab) {
    Guard([&] { FOwner->SelectTab(tab); })();
  }
  TPageControl* FOwner;
};

// ---------------------------------------------------------------------------
// TPageControl

TPageControl::TPageControl(QWidget* parent) : QWidget(parent) {
  FTabBar = new TTabs(this);
  FTabBar->setExpanding(false);
  FStack = new QStackedWidget(this);
  FStack->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FTabBar);
  layout->addWidget(FStack, 1);
  // Stays hidden until some page has a visible tab; RebuildTabs shows it whenever the bar holds at
  // least one tab.
  FTabBar->hide();
}

TPageControl::~TPageControl() {
  // The pages go after the tab bar: they no longer report.
  for (TTabSheet* p : FPages) disconnect(p, nullptr, this, nullptr);
}

QTabBar* TPageControl::TabBar() const { return FTabBar; }

void TPageControl::AddPage(TTabSheet* page) {
  FPages << page;
  FStack->addWidget(page);
  // Clears every pointer to the page so none dangles once it is gone, then rebuilds the tabs.
  connect(page, &QObject::destroyed, this, [this, page] {
    FPages.removeAll(page);
    if (FActive == page) FActive = nullptr;
    if (FChangingTo == page) FChangingTo = nullptr;
    RebuildTabs();
  });
  if (!FActive) FActive = page;
  RebuildTabs();
}

void TPageControl::PageChanged(TTabSheet*) { RebuildTabs(); }

void TPageControl::RebuildTabs() {
  // Signals stay blocked while tabs are removed and added, so the bar reports no change; the
  // earlier blocking state is restored afterwards.
  const bool blocked = FTabBar->blockSignals(true);
  while (FTabBar->count()) FTabBar->removeTab(0);
  int current = -1;
  // While the user's change is under way the tab chosen stays current, also
  // when the page being left hides its tab.
  TTabSheet* currentPage = FChangingTo ? FChangingTo : FActive;
  for (TTabSheet* p : FPages) {
    if (!p->TabVisible()) continue;
    // Takes the position among visible tabs. If the current page hides its tab, TabIndex becomes
    // -1 while the stack still shows FActive.
    if (p == currentPage) current = FTabBar->count();
    FTabBar->addTab(p->Caption());
  }
  if (current >= 0) FTabBar->setCurrentIndex(current);
  FTabBar->blockSignals(blocked);
  FTabBar->setVisible(FTabBar->count() > 0);
  FTabIndex = current;
  ShowActivePage();
}

void TPageControl::ShowActivePage() {
  if (FActive) FStack->setCurrentWidget(FActive);
}

TTabSheet* TPageControl::ActivePage() const { return FActive; }

void TPageControl::SetActivePage(TTabSheet* page) {
  // A page of another control is ignored. Null clears the active page, but the stack keeps showing
  // the last page.
  if (page && page->PageControl() != this) return;
  FActive = page;
  SetTabQuietly(page ? page->TabIndex() : -1);
  ShowActivePage();
}

int TPageControl::ActivePageIndex() const { return FActive ? FActive->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index) { SetActivePage(Pages(index)); }

int TPageControl::TabIndex() const { return FTabIndex; }

void TPageControl::SetTabIndex(int index) {
  TTabSheet* page = PageOfTab(index);
  // An index below 0 or past the visible tabs is ignored.
  if (!page) return;
  FActive = page;
  SetTabQuietly(index);
  ShowActivePage();
}

TTabSheet* TPageControl::PageOfTab(int tabIndex) const {
  if (tabIndex < 0) return nullptr;
  int n = 0;
  for (TTabSheet* p : FPages) {
    if (!p->TabVisible()) continue;
    if (n == tabIndex) return p;
    ++n;
  }
  return nullptr;
}

void TPageControl::SetTabQuietly(int tabIndex) {
  FTabIndex = tabIndex;
  // With -1 only the index is kept; the bar goes on highlighting the tab it had.
  if (tabIndex < 0) return;
  const bool blocked = FTabBar->blockSignals(true);
  FTabBar->setCurrentIndex(tabIndex);
  FTabBar->blockSignals(blocked);
}

void TPageControl::SetStyle(TTabStyle style) {
  FStyle = style;
  FTabBar->setShape(style == TTabStyle::tsTabs ? QTabBar::RoundedNorth : QTabBar::TriangularNorth);
  FStack->setFrameShape(style == TTabStyle::tsTabs ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TPageControl::SetHotTrack(bool value) {
  FHotTrack = value;
  FTabBar->setAttribute(Qt::WA_Hover, value);
}

bool TPageControl::CanChange() {
  bool allow = true;
  // OnChanging vetoes a change by setting allow to false; with no handler every change is allowed.
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TPageControl::Change() {
  FActive = PageOfTab(FTabIndex);
  ShowActivePage();
  if (OnChange) OnChange(this);
}

bool TPageControl::SelectTab(int tabIndex) {
  TTabSheet* page = PageOfTab(tabIndex);
  if (!page || !CanChange()) return false;
  FChangingTo = page;
  // Clears FChangingTo on every exit, also when OnChange throws. While it is set, a rebuild caused
  // inside OnChange keeps the chosen tab current.
  struct TChanging {
    TTabSheet*& To;
    ~TChanging() { To = nullptr; }
  } changing{FChangingTo};
  SetTabQuietly(tabIndex);
  Change();
  return true;
}

bool TPageControl::DialogChar(QChar letter) {
  if (!isEnabled()) return false;
  const int current = TabIndex();
  int tab = 0;
  for (TTabSheet* p : FPages) {
    if (!p->TabVisible()) continue;
    const QChar acc = AcceleratorOf(p->Caption());
    // Skips the current tab and matches case-insensitively. The first match is selected, and true
    // is returned even when OnChanging refuses it.
    if (tab != current && !acc.isNull() && acc.toUpper() == letter.toUpper()) {
      SelectTab(tab);
      return true;
    }
    ++tab;
  }
  return false;
}

QChar AcceleratorOf(const QString& caption) {
  // "&&" is a literal ampersand and is skipped, so "Save && &Print" yields 'P'. A trailing "&" or
  // no accelerator yields a null QChar.
  for (int i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] != QLatin1Char('&')) return caption[i + 1];
    ++i;
  }
  return QChar();
}

// ---------------------------------------------------------------------------
// TStatusBar

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  FSimple = new QLabel(this);
  FSimple->hide();
}

void TStatusBar::SetPanels(const QList<int>& widths) {
  // The old panels are deleted, not reused; each call builds the panels anew from widths.
  qDeleteAll(FLabels);
  FLabels.clear();
  for (int i = 0; i < widths.size(); ++i) {
    auto* label = new QLabel(this);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    FLabels << label;
    addWidget(label, i + 1 == widths.size() ? 1 : 0);
    SetPanelWidth(i, widths[i]);
  }
  // Reapplies simple mode so that new panels stay hidden while it is on.
  SetSimplePanel(FSimplePanel);
}

QString TStatusBar::PanelText(int index) const {
  return index >= 0 && index < FLabels.size() ? FLabels[index]->text() : QString();
}

void TStatusBar::SetPanelText(int index, const QString& text) {
  if (index >= 0 && index < FLabels.size()) FLabels[index]->setText(text);
}

int TStatusBar::PanelWidth(int index) const {
  return index >= 0 && index < FLabels.size() ? FLabels[index]->width() : 0;
}

void TStatusBar::SetPanelWidth(int index, int width) {
  if (index < 0 || index >= FLabels.size()) return;
  if (index + 1 == FLabels.size()) {  // the last panel takes the rest of the bar
    FLabels[index]->setMinimumWidth(width);
    FLabels[index]->setMaximumWidth(QWIDGETSIZE_MAX);
  } else {
    FLabels[index]->setFixedWidth(width);
  }
}

void TStatusBar::SetSimplePanel(bool value) {
  FSimplePanel = value;
  for (QLabel* l : FLabels) l->setVisible(!value);
  // Simple mode hides all panels and shows one stretched label. Leaving it takes that label off
  // the bar without deleting it.
  if (value) {
    addWidget(FSimple, 1);
    FSimple->show();
  } else {
    removeWidget(FSimple);
  }
}

void TStatusBar::SetSimpleText(const QString& text) {
  FSimpleText = text;
  FSimple->setText(text);
}
