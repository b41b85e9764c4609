#pragma once
// Common controls: the page control with its tab sheets, and the status bar
// with panels.
//
// TPageControl: pages are TTabSheets made with the control as their page
// control; a page whose tab is hidden (TabVisible false) keeps its place
// among the pages but has no tab. TabIndex counts the visible tabs only, as
// the class library did; ActivePageIndex counts every page. A change the
// user makes (a click on a tab, the keys of the tab bar, Alt with a
// caption's accelerator) asks CanChange (OnChanging may refuse it), sets the
// tab and runs Change (the page is shown, OnChange). Setting the active page
// or the tab index from code fires none of these.

#include <QLabel>
#include <QList>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QWidget>
#include <functional>

class TPageControl;

class TTabSheet : public QWidget {
  Q_OBJECT
 public:
  // A new page at the end of `pageControl`'s pages.
  TTabSheet(TPageControl* pageControl, const QString& caption = QString());

  TPageControl* PageControl() const { return FPageControl; }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool value);
  // Position among all pages.
  int PageIndex() const;
  // Position among the visible tabs; -1 when the tab is hidden.
  int TabIndex() const;

 private:
  TPageControl* FPageControl;
  QString FCaption;
  bool FTabVisible = true;
};

enum class TTabStyle { tsTabs, tsButtons, tsFlatButtons };

class TPageControl : public QWidget {
  Q_OBJECT
 public:
  explicit TPageControl(QWidget* parent = nullptr);
  ~TPageControl() override;

  int PageCount() const { return int(FPages.size()); }
  TTabSheet* Pages(int index) const { return FPages.value(index); }
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  // The current tab among the visible tabs (-1 when the active page has no tab).
  int TabIndex() const;
  void SetTabIndex(int index);
  // The page of the visible tab at `tabIndex`, or null.
  TTabSheet* PageOfTab(int tabIndex) const;
  TTabStyle Style() const { return FStyle; }
  void SetStyle(TTabStyle style);
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool value);
  QTabBar* TabBar() const;

  // May the tab change? OnChanging decides (true when unassigned).
  virtual bool CanChange();
  // The tab has changed: shows its page, then OnChange.
  virtual void Change();
  // A user's change to the visible tab `tabIndex`: CanChange, the tab, Change.
  // False when refused.
  bool SelectTab(int tabIndex);

  std::function<void(QObject* Sender, bool& AllowChange)> OnChanging;
  std::function<void(QObject* Sender)> OnChange;

  // Bookkeeping of TTabSheet.
  void AddPage(TTabSheet* page);
  void PageChanged(TTabSheet* page);

 protected:
  // Alt with a letter: a tab whose caption has it as its accelerator.
  // Returns true when the letter was taken.
  virtual bool DialogChar(QChar letter);
  // Sets the tab without any event.
  void SetTabQuietly(int tabIndex);

 private:
  class TTabs;
  friend class TTabs;
  void RebuildTabs();
  void ShowActivePage();
  TTabs* FTabBar;
  QStackedWidget* FStack;
  QList<TTabSheet*> FPages;
  TTabSheet* FActive = nullptr;
  // The page of the tab the user chose, while his change runs.
  TTabSheet* FChangingTo = nullptr;
  int FTabIndex = -1;  // the tab control's index, even while the active page has no tab
  TTabStyle FStyle = TTabStyle::tsTabs;
  bool FHotTrack = false;
};

// The character after the "&" of a caption (null when none; "&&" is a plain "&").
QChar AcceleratorOf(const QString& caption);

class TStatusPanel {
 public:
  QString Text;
  int Width = 50;
};

// A status bar of panels of given widths (the last one also takes what is
// left of the bar), or of one simple text.
class TStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit TStatusBar(QWidget* parent = nullptr);
  // Sets the panels' widths; their texts start empty.
  void SetPanels(const QList<int>& widths);
  int PanelCount() const { return int(FLabels.size()); }
  QString PanelText(int index) const;
  void SetPanelText(int index, const QString& text);
  int PanelWidth(int index) const;
  void SetPanelWidth(int index, int width);
  // With SimplePanel the bar shows SimpleText instead of the panels.
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool value);
  QString SimpleText() const { return FSimpleText; }
  void SetSimpleText(const QString& text);

 private:
  QList<QLabel*> FLabels;
  QLabel* FSimple;
  bool FSimplePanel = false;
  QString FSimpleText;
};
