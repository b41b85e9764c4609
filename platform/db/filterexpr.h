#pragma once
// The expressions of a dataset's Filter property: comparisons of fields with
// literals joined by AND, OR, NOT and parentheses, for example
// "Type=3 and Thickness=12", "Flags=0", "Code='Α*'", "Descr is null".
// Strings follow the filter options: case-insensitive with foCaseInsensitive,
// and a trailing '*' compares the beginning unless foNoPartialCompare.

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/db/dbtypes.h"

class TField;

namespace tvdb {

class TFilterExpression {
 public:
  // Parses the text; raises EDatabaseError on a syntax error.
  static std::shared_ptr<TFilterExpression> Parse(const QString& text);
  // Evaluates against the record whose fields `resolve` gives (by name).
  bool Evaluate(const std::function<TField*(const QString&)>& resolve, TFilterOptions options) const;
  ~TFilterExpression();

  struct Node;

 private:
  std::unique_ptr<Node> FRoot;
};

}  // namespace tvdb
