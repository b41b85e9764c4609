#pragma once
// "Επιλογή πολλαπλών επιμετρήσεων": picks sheets of a work (detailed and
// summary alike, in code order) as new members of a summary sheet. The
// sheets already listed are left out.

#include <QStringList>

#include "base/forms/ueform.h"

class TAction;
class TActionList;
class TButton;
class TDBMSGrid;
class TEnhClientDataset;
class TEnhDataSource;

class TFrmSelectQS : public TEnhanceForm {
  Q_OBJECT
 public:
  // The sheets of work PreId in the current works source whose QsId (as
  // text) is not in ExcludedIds.
  TFrmSelectQS(QObject* Owner, int PreId, const QStringList& ExcludedIds);

  TDBMSGrid* dgrQS;
  TButton* Button1;
  TButton* Button2;
  TEnhDataSource* dsQuSu;
  TEnhClientDataset* cdsQuSu;
  TActionList* aclSelectQS;
  TAction* actOK;

  int PreId() const { return FPreId; }
  void FillSheetList();
  // The chosen sheets: the selected rows, else the current row alone.
  QStringList Choice() const;

  void aclSelectQSUpdate(QObject* Sender);
  void actOKExecute(QObject* Sender);
  void dgrQSDblClick(QObject* Sender);

 private:
  int FPreId;
  QStringList FExcludedIds;
};

// Shows the dialog with List as the sheets to leave out; on OK replaces List
// with the chosen QsId texts and returns true; on cancel leaves List alone.
bool ShowSelectQS(QObject* Owner, int PreId, QStringList& List);
