#pragma once
// Globals: the program-wide state (the user, the works source, the current
// work, the in-program clipboards, the catalogue of data files, the print
// values of summary sheets, the ini file names) and two checks windows make
// before they act.

#include <QString>
#include <QStringList>

#include "base/data/datafiles.h"

class QObject;

constexpr int kPrintParamCount = 10;

class TGlobalData {
 public:
  TGlobalData();
  ~TGlobalData();

  int UserId() const { return FUserId; }
  // A second login with another user raises "Globals.UserId already defined"; 0 is always accepted.
  void SetUserId(int Id);
  // Bit 0 own works (always), bit 1 the first sibling program's, bit 2 the second's.
  quint8 SourceFlags() const { return FSourceFlags; }
  // 0 own works, 1 and 2 the sibling programs' works.
  quint8 ProjectSource() const { return FProjectSource; }
  void SetProjectSource(quint8 Source) { FProjectSource = Source; }
  void DetectProjectSources();

  int CurrentPreId = 0;
  int LastDrawingId = 0;
  QString QsClipboard;
  QString AnalClipboard;
  TDataFileInfo TableList[kDataFileCount];
  bool MaintenanceMode = false;
  int DefaultPrintParams[kPrintParamCount] = {};
  int PrintParams[kPrintParamCount] = {};
  bool IsSupervisor = false;
  QStringList TextBuffer;

  void FillTableList();
  void FillDefaultPrintParams();

  // Switches the separators to thousands '.' and decimal ',' around the XML
  // documents; pushes do not nest.
  void PushRegionalOptions();
  void PopRegionalOptions();

  QString MainIniFileName() const;
  QString ProgramIniFileName() const;
  QString UserIniFileName() const;

  // Raises message 65155 when a window other than Form holds a table, its
  // own or one of the data modules it owns.
  void CheckNoDataWindows(const QObject* Form) const;
  bool CanEditOwnedBy(int OwnerId) const;

 private:
  QChar FSavedThousandSeparator;
  QChar FSavedDecimalSeparator;
  int FPushCount = 0;
  int FUserId = 0;
  quint8 FSourceFlags = 1;
  quint8 FProjectSource = 0;
};

extern TGlobalData* Globals;
void CreateGlobals();
void FreeGlobals();
