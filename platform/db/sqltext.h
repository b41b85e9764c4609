#pragma once
// The local SQL dialect the system writes: SQLite's SQL in which a table is
// named by its data file ("FDrQuSu.DB", quoted or not) or by its table name
// in any letter case. The tokenizer keeps every character so that a
// statement can be written back with only its table names replaced; values
// always travel as :Name parameters, never in the text.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tvdb {

struct TSqlToken {
  enum Kind { Space, Word, Quoted, String, Number, Param, Symbol } kind;
  QString text;  // as written
  // For Quoted: the identifier without its quotes; for Word: the word; for Param: the name.
  QString value;
};

QList<TSqlToken> TokenizeSql(const QString& sql);

// Names of the :Name parameters in order of first appearance.
QStringList SqlParamNames(const QString& sql);

// The first keyword of a statement, upper case (SELECT, INSERT, CREATE ...).
QString SqlStatementKind(const QList<TSqlToken>& tokens);

// Rewrites the table references of a DML statement (SELECT, INSERT, UPDATE,
// DELETE, WITH). `resolve` gets a table name as written (without quotes) and
// returns its replacement text, or an empty string to leave it alone (an
// alias, a common table expression). Qualified column references that name
// a data file ("FDrQuSu.DB".QsId) are rewritten through `qualifier`.
QString RewriteTableNames(const QList<TSqlToken>& tokens, const std::function<QString(const QString&)>& resolve,
                          const std::function<QString(const QString&)>& qualifier);

}  // namespace tvdb
