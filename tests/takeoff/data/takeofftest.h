#pragma once
// Fixture of the take-off data-module tests: the program on fresh folders
// (tests/drawing/data/programtest.h) with the take-off's own fixture records.

#include <functional>

#include "tests/drawing/data/programtest.h"

namespace takeofftest {

using namespace programtest;

class TakeoffTest : public ProgramTest {
 protected:
  // A type with its thicknesses (thickness, weight per metre).
  void AddType(int code, const QString& abbreviation, const QList<std::pair<int, double>>& thicknesses);
  // The values of a column of a sheet's rows in Id order.
  QVariantList SheetColumn(int qsId, const QString& field);

  // Another program on the same office server, whose user edits (so holds
  // locked) a sheet.
  struct TOtherProgram {
    TSession Session;
    std::unique_ptr<TDatabase> Db;
    std::unique_ptr<TTable> Sheets;
  };
  // The server ends this program's session from outside, as its restart
  // does (the locks go with it), and `user` of another program takes the
  // sheet `qsId` meanwhile. Only on the server.
  std::unique_ptr<TOtherProgram> TakeSheetMeanwhile(int qsId, const QString& user);
  // Another program whose user `user` holds the sheet `qsId` in edit.
  std::unique_ptr<TOtherProgram> OtherProgramOnSheet(int qsId, const QString& user);
  // The server restarts (a server of the test's own, OwnServer) and `user`
  // of another program opens the sheet `qsId` under its lock, makes
  // `change` on the rows table and lets the sheet go. Only on the server.
  void ChangeSheetWhileRestarted(int qsId, const QString& user, const std::function<void(TTable& rows)>& change);
  // ... giving the row `analId` that description.
  void ChangeSheetRowWhileRestarted(int qsId, int analId, const QString& user, const QString& description);
};

// Tests of a sheet's rows: the defaults of new rows as at program start and
// the rows' numbering counter at 100, so new rows take AnalId 101 on.
class RowsTest : public TakeoffTest {
 protected:
  void SetUp() override;
};

}  // namespace takeofftest
