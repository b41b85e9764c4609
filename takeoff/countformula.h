#pragma once
// The count formula of a bar row: arithmetic such as a length divided by a
// spacing, where UP(...) counts one bar more and raises a fractional count.

#include <QString>
#include <optional>

// The number of bars the formula gives, or nothing when the formula leaves
// the row's count as it is (an empty formula, or one of only "UP").
// Formula errors and arithmetic faults are raised as EMathParserError.
std::optional<int> CountFromFormula(const QString& Formula);
