/*
 * CanChange records the tab being left. Change then runs OnNewTabSheet for the new tab; if the
 * handler throws, Change quietly puts the previous tab back and rethrows, so the base Change never
 * runs.
 */
#include "base/controls/uepc.h"

TEnhPageCtrl::TEnhPageCtrl(QWidget* parent) : TPageControl(parent) {
  setFocusPolicy(Qt::NoFocus);
  TabBar()->setFocusPolicy(Qt::NoFocus);
  SetHotTrack(true);
}

bool TEnhPageCtrl::CanChange() {
  const bool allowed = TPageControl::CanChange();
  if (allowed) FPreviousTabIndex = TabIndex();
  return allowed;
}

void TEnhPageCtrl::DoNewTabSheet() {
  if (OnNewTabSheet) OnNewTabSheet(this, PageOfTab(TabIndex()));
}

void TEnhPageCtrl::Change() {
  try {
    DoNewTabSheet();
  } catch (...) {
    SetTabQuietly(FPreviousTabIndex);
    throw;
  }
  TPageControl::Change();
}
