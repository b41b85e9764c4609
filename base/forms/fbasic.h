#pragma once
// TFrmBasic: the working window, with a toolbar holding the close button and
// its placement (position, size, state) kept per user in the per-user ini
// file under a section the window names. Holding Shift and Ctrl while it
// opens or closes skips reading or writing the placement.

#include <memory>

#include "base/forms/ueform.h"
#include "platform/core/inifiles.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/dbctrls.h"

// The navigator's buttons that only move (first, prior, next, last).
inline const TNavButtonSet kMoveButtons{TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                        TNavigateBtn::nbLast};

class TFrmBasic : public TEnhanceForm {
  Q_OBJECT
 public:
  explicit TFrmBasic(QObject* Owner);

  void BeforeDestruction() override;

  TToolBar* tlbStd;
  QWidget* tlbtnClose;
  TActionList* aclFormActions;
  TAction* actClose;
  // The window's content goes here, below the toolbar.
  QWidget* ClientArea() const { return FClient; }

 protected:
  // The ini section of the placement; empty keeps none.
  virtual void GetIniSection(QString& Section);
  virtual void LoadPlacement();
  virtual void SavePlacement();
  // A placement is stored (and not skipped with Shift and Ctrl) that lies
  // whole on the free area of the screen, or is a maximized window.
  bool StoredPlacementOnScreen();
  // The ini file of the placement, or none when the window keeps none.
  virtual std::unique_ptr<TIniFile> OpenPlacementIni();
  void DoCreate() override;
  void actCloseExecute(QObject* Sender);
  // A navigator on Source (none yet: set it later) placed on the toolbar
  // after what the toolbar already holds.
  TDBNavigator* AddNavigator(const QString& Name, TDataSource* Source, TNavButtonSet Buttons = TNavButtonSet::All(),
                             bool Flat = false);

 private:
  QWidget* FClient;
};
