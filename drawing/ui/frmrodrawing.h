#pragma once
// The in-use notice ("Πληροφορίες") shown when an opened drawing is used by
// rows of measurement sheets: OK keeps it open with limited changes,
// "Αποθήκευση ως..." saves it under a new number, "Ακυρο" starts a new one.

#include "base/forms/ueform.h"

class TButton;

class TFrmRODrawing : public TEnhanceForm {
  Q_OBJECT
 public:
  explicit TFrmRODrawing(QObject* Owner);

  TButton* btnOK;
  TButton* btnSaveAs;
  TButton* btnCancel;
};

// Shows the notice owned by the designer; returns mrOk (1), mrYes (6, save
// as) or mrCancel (2).
TModalResult ShowRODrawing(QObject* Designer);
