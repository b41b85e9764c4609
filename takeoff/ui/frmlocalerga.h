#pragma once
// The window of the program's own works: they are created, edited and
// deleted here (the rules are the works module's), and the texts of the
// current work are opened from here. One window at a time, modeless.

#include "base/controls/uedbgrid.h"
#include "base/data/utables.h"
#include "base/forms/fbasic.h"
#include "platform/vcl/dbctrls.h"

class TDmLocalErga;

class TFrmLocalErga : public TFrmBasic {
  Q_OBJECT
 public:
  explicit TFrmLocalErga(QObject* Owner);
  ~TFrmLocalErga() override;

  TDBNavigator* dnavData;
  TAction* actKeimena;
  TEnhDBGrid* EnhDBGrid1;
  TEnhDataSource* dsData;
  TDmLocalErga* DmLocalErga() const { return FDm; }

  void EnhDBGrid1Enter(QObject* Sender);
  void actKeimenaExecute(QObject* Sender);
  void FormClose(QObject* Sender, TCloseAction& Action);

 protected:
  void GetIniSection(QString& Section) override;

 private:
  TDmLocalErga* FDm;
};

// Makes the window on the first call (owned by the application), then shows
// or restores it.
void ShowLocalErgaWindow();
// The open window, or null.
TFrmLocalErga* LocalErgaWindow();
