#pragma once
// The system's page control: it tells its owner which page is about to be
// shown (OnNewTabSheet, before the page changes) and lets the owner refuse
// the change by raising an error; like every page control it switches pages
// by the accelerator letters of their captions (Alt + letter anywhere in the
// window), and a change made from code fires nothing.

#include <functional>

#include "platform/vcl/comctrls.h"

class TEnhPageCtrl : public TPageControl {
  Q_OBJECT
 public:
  explicit TEnhPageCtrl(QWidget* parent = nullptr);

  // The tab index before the change under way.
  int PreviousTabIndex() const { return FPreviousTabIndex; }

  // (Sender, NewTabSheet): raise to keep the previous page.
  std::function<void(QObject* Sender, TTabSheet* NewTabSheet)> OnNewTabSheet;

  bool CanChange() override;
  void Change() override;

 protected:
  // Fires OnNewTabSheet with the page of the current tab.
  virtual void DoNewTabSheet();

 private:
  int FPreviousTabIndex = -1;
};
