#pragma once
// Fixture of the summary-sheet tests: work 1 with the summary sheet 10 and
// its members 11 (adds), 12 (subtracts) and 13 (only shows), two steel
// types with three thicknesses, bar rows whose totals are stale until they
// are recalculated, and the work's texts. Used by the take-off tests and by
// the print tests of the reports.

#include "tests/takeoff/works/workstest.h"

namespace summarytest {

constexpr int kWork = 1;
constexpr int kSummary = 10;
constexpr int kAdded = 11;
constexpr int kSubtracted = 12;
constexpr int kShown = 13;
constexpr int kOther = 14;         // a detailed sheet of the work, no member
constexpr int kOtherSummary = 15;  // another summary sheet of the work
constexpr int kElsewhere = 20;     // a detailed sheet of another work

class SummaryTest : public workstest::WorksTest {
 protected:
  void SetUp() override;

  void AddSheet(int qsId, int preId, const QString& code, const QString& descr, bool isAnal);
  // A bar of one straight segment a (formula `formula`), count and
  // identicals, with stale totals.
  void AddBar(int qsId, int id, int type, int thickness, double a, int count, int identicals = 1,
              const QString& formula = QStringLiteral("a"));
  // A text row: no drawing, no figures.
  void AddTextRow(int qsId, int id, const QString& text);
  // Member rows of the summary sheet with their AnalId and sign (null when
  // sign is -1).
  void AddMember(int analId, int usedQsId, int sign);
  // The standard members 101 -> 11 (0), 102 -> 12 (1), 103 -> 13 (2).
  void AddStandardMembers();
  // "Type/Thickness: Length, Weight" of the stored totals of a summary sheet.
  QStringList StoredTotals(int qsId = kSummary);
  // "AnalId:UsedQsId:Sign" of the members in AnalId order.
  QStringList Members(int qsId = kSummary);

  int NextAnalId = 1000;
};

}  // namespace summarytest
