#pragma once
// Shared vocabulary of the dataset framework: field types, dataset states,
// options, and the two error families (the framework's own EDatabaseError
// and the storage engine's EDBEngineError with its error codes).

#include <QList>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/core/exceptions.h"

enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftDate,
  ftTime,
  ftDateTime,
  ftAutoInc,
  ftLargeint,
  ftMemo,
  ftBlob,
  ftGraphic
};

// Name of a field type as the messages show it ("String", "Integer" ...).
QString FieldTypeName(TFieldType type);
bool IsIntegerFieldType(TFieldType type);  // smallint, integer, word, autoinc, largeint
bool IsBlobFieldType(TFieldType type);     // memo, blob, graphic

enum TFieldKind { fkData, fkCalculated, fkLookup };

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter };

enum class TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  deFocusControl
};

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = unsigned;

enum TIndexOption { ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8 };
using TIndexOptions = unsigned;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Errors of the dataset framework (wrong state, missing field, required value ...).
TV_DECLARE_EXCEPTION(EDatabaseError, Exception)

// Raises EDatabaseError. The message is the user's: it names no component.
[[noreturn]] void DatabaseError(const QString& message);

// The storage engine's error codes. The numbers follow the old engine where
// the system's code compares them (maintenance and packing).
namespace DbiErr {
enum : int {
  OK = 0,
  RecDeleted = 8708,      // the record was deleted by another program
  EndOfTable = 8705,
  KeyViol = 9729,         // a unique index already holds the key
  RequiredValue = 9732,   // a required field is empty
  InvalidParam = 9986,
  InvalidHandle = 9990,
  UnknownTableType = 9991,
  NoSuchIndex = 9997,
  FileNotFound = 10022,
  NoSuchTable = 10024,
  TableExists = 10030,
  RecLocked = 10241,      // a record lock of another cursor or program
  TableBusy = 10243,      // the table is in use in a way that excludes this one
  NeedExclAccess = 10253, // the operation needs the table opened exclusively
  ReadOnly = 10498,
  InvalidQuery = 13059,
  NotSupported = 12289,
  TooManyFiles = 10246,
  CorruptFile = 8962,
  General = 13057,
  ServerNoAnswer = 13070,  // the server did not answer within the bound
  ConnectionLost = 13071,  // the connection to the server broke
  ServerBusy = 13072,      // a statement still waits for the server on that connection
  LockLost = 13073,        // a lock the cursor held did not come back with the connection
  ConnectCancelled = 13074,  // the user cancelled the server's password prompt
  InvalidPassword = 10754,     // no password of the session opens the table
  InsufficientRights = 10755,  // the password opens the table but not for this
};
}

struct TDBError {
  int ErrorCode = 0;
  QString Message;
};

// An error of the storage engine: one or more errors, the first being the main one.
class EDBEngineError : public EDatabaseError {
 public:
  EDBEngineError(int errorCode, const QString& message);
  EDBEngineError(const QList<TDBError>& errors);
  int ErrorCode() const { return FErrors.isEmpty() ? 0 : FErrors.first().ErrorCode; }
  int ErrorCount() const { return int(FErrors.size()); }
  const TDBError& Errors(int i) const { return FErrors.at(i); }
  const QList<TDBError>& ErrorList() const { return FErrors; }

 private:
  QList<TDBError> FErrors;
};

// "A;B;C" -> {"A","B","C"} with blanks trimmed and empty items dropped.
QStringList SplitFieldNames(const QString& names);

// The key under which names meet that QString::compare finds equal without
// regard to case (each code point case-folded), for hashing field names.
QString CaseKey(QStringView name);

// Names (of fields, definitions, slots) to the position of the first of
// each, found as written or without regard to case in constant time, so
// that thousands of names cost time in proportion.
class TNameIndex {
 public:
  void Clear();
  // Keeps the position of the first name that matches.
  void Add(const QString& name, int position);
  // -1 when no name matches.
  int IndexOf(const QString& name) const;

 private:
  QHash<QString, int> FExact;
  QHash<QString, int> FFolded;  // by CaseKey
};
