#pragma once
// The about box: the program's name and version, and the machine's physical
// memory.

#include <QLabel>

#include "base/forms/ueform.h"
#include "platform/vcl/stdctrls.h"

class TFrmAbout : public TEnhanceForm {
  Q_OBJECT
 public:
  explicit TFrmAbout(QObject* Owner);

  QLabel* Panel2;  // the banner
  QLabel* Image1;  // the icon
  QLabel* Label1;
  QLabel* Label11;
  QLabel* Label4;  // the version
  QLabel* Label5;
  QLabel* lblAvailMemory;
  QLabel* Label6;
  QLabel* lblFreeMemory;
  QLabel* Label2;  // the maker's web address
  TButton* BitBtn1;

  void Label2Click();
};

// A figure of kilobytes with thousands separators and no decimals, and " KB".
QString MemoryText(double KB);
// The maker's web address shown by the about box.
QString MakerWebAddress();
