#pragma once
// The start-up check of the data files, run right after a successful login:
// it brings the files of an older version to the current shape (missing
// files made, a server's numbering function made, the sheets' IsAnal and
// RecalcNeeded and the rows' UserValues added, the sheets' Code widened to
// 20 characters), asking once before the first change. Only definitions are read while nothing needs converting.
// Each step runs in one transaction (the widening on a copy that takes the
// file's place at the end), so a step that fails leaves the files as they
// were.

#include <QString>
#include <functional>

#include "base/data/datafiles.h"

class TDatabase;

class TDataFileCheck {
 public:
  TDataFileCheck(TDatabase& Database, bool IsSupervisor);

  // The question before the first change, by the page of the file-check
  // dialog: 0 for a user who is not a supervisor (who can only stop), 1 for
  // a supervisor. 1 goes on; anything else stops the check.
  std::function<int(int Page)> OnConfirm;
  // The line of the notice: 65162 while checking, 65163 while converting.
  std::function<void(const QString& Text)> OnNotify;

  // 1 go on, 2 stop. Errors: message 65165 for a file that cannot be
  // examined, the engine's error for a conversion that fails.
  int Run();

  // The three steps, each 1 (done, or nothing to do) or 2 (stopped).
  // Missing files of the catalogue (the drawing groups and their members in
  // files of older versions) are made with their indexes and initial data.
  int CheckMissingFiles();
  // On a server, its numbering function spAutoInc (made when missing); an
  // embedded store has nothing of the kind.
  void CheckServerNumbering();
  int CheckNewFields();
  int CheckCodeWidth();

  // Whether the file has the field (65165 when it cannot be examined).
  bool HasField(TDataFile File, const QString& FieldName);

 private:
  int ConfirmConversion();
  void Notify(int MessageId);
  // Adds the fields of the file's definition that it lacks, each filled with
  // Fill, in one transaction.
  void AddFields(TDataFile File, const QStringList& Fields, const QVariantList& Fill);
  void WidenCode(int FieldIndex);

  TDatabase& FDatabase;
  bool FIsSupervisor;
  bool FConversionConfirmed = false;
};
