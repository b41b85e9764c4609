#pragma once
// TQuery: SQL on a database, with :Name parameters that are always bound
// (a value never becomes part of the SQL text). Open runs a SELECT and
// shows its rows (read-only); ExecSQL runs any other statement. Tables are
// named by their data file ("FDrQuSu.DB", quoted or not) or their table
// name in any letter case. Besides SQLite's SELECT, INSERT, UPDATE and
// DELETE the dialect has the statements the start-up check and maintenance
// use: CREATE TABLE (a new data file; PRIMARY KEY makes its primary index),
// CREATE [UNIQUE] [DESC] INDEX name ON table (fields), DROP INDEX
// table.name (table.PRIMARY for the primary index), ALTER TABLE table ADD
// field type [, ADD field type ...] and DROP TABLE.

#include <QStringList>

#include "platform/db/dbdataset.h"

class TParam {
 public:
  explicit TParam(const QString& name = {}) : FName(name) {}
  const QString& Name() const { return FName; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType t) { FDataType = t; }
  const QVariant& Value() const { return FValue; }
  void SetValue(const QVariant& v);
  bool IsNull() const { return FValue.isNull(); }
  // Null as the parameter's value (an assigned value, unlike a parameter never set).
  void Clear();
  bool Bound() const { return FBound; }

  QString AsString() const { return FValue.toString(); }
  void SetAsString(const QString& v) { SetValue(v); }
  int AsInteger() const { return FValue.toInt(); }
  void SetAsInteger(int v) { SetValue(v); }
  double AsFloat() const { return FValue.toDouble(); }
  void SetAsFloat(double v) { SetValue(v); }
  bool AsBoolean() const { return FValue.toBool(); }
  void SetAsBoolean(bool v) { SetValue(v); }
  QDateTime AsDateTime() const { return FValue.toDateTime(); }
  void SetAsDateTime(const QDateTime& v) { SetValue(v); }
  void SetAsDate(const QDate& v) { SetValue(v); }
  void SetAsBytes(const QByteArray& v) { SetValue(v); }

 private:
  QString FName;
  TFieldType FDataType = ftUnknown;
  QVariant FValue;
  bool FBound = false;
};

class TParams {
 public:
  int Count() const { return int(FItems.size()); }
  TParam& Items(int i) { return FItems[i]; }
  const TParam& Items(int i) const { return FItems.at(i); }
  TParam* FindParam(const QString& name);
  TParam& ParamByName(const QString& name);  // raises "Parameter 'X' not found"
  void Clear() { FItems.clear(); }
  // The parameters of an SQL text; values of names kept are kept.
  void ParseSQL(const QString& sql);

 private:
  QList<TParam> FItems;
};

class TQuery : public TDBDataSet<TDataSet> {
 public:
  explicit TQuery(QObject* owner = nullptr);
  ~TQuery() override;

  // The statement, as lines or as one text.
  QStringList SQL() const { return FSql; }
  void SetSQL(const QStringList& lines);
  QString SQLText() const { return FSql.join(u'\n'); }
  void SetSQLText(const QString& text) { SetSQL(text.split(u'\n')); }

  TParams& Params() { return FParams; }
  TParam& ParamByName(const QString& name) { return FParams.ParamByName(name); }

  void Prepare() { FPrepared = true; }
  void UnPrepare() { FPrepared = false; }
  bool Prepared() const { return FPrepared; }

  // Runs a statement that returns no rows (or discards them).
  void ExecSQL();
  int RowsAffected() const { return FRowsAffected; }

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void InternalLoad(std::vector<TRecordPtr>& rows) override;
  bool InternalCanModify() const override { return false; }

 private:
  struct TResult;
  // Translates and runs the statement; rows (native values) go to `result` when given.
  void Run(TResult* result);
  void RunDdl(TDatabase* db, const QString& text);

  QStringList FSql;
  TParams FParams;
  bool FPrepared = false;
  int FRowsAffected = 0;
  std::unique_ptr<TResult> FPending;
};
