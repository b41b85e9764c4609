// The PrnParams text of a summary sheet's ten print values.

#include <gtest/gtest.h>

#include "takeoff/prnparams.h"
#include "tests/common/qtprinters.h"

namespace {

// These are per-position fallbacks: an item that is missing or does not parse takes the value at
// its own position here.
constexpr int kDefaults[kPrintParamCount] = {1, 10, 10, 4, 30, 15, 10, 10, 0, 0};

TEST(PrnParams, EachItemMissingOrNotANumberTakesItsDefault) {
  struct Case {
    const char* Text;
    TPrintParams Expected;
  };
  // Empty items and "x" fall back to their defaults, and an eleventh item is dropped. "2,5" is not
  // an integer, so the first slot keeps 1, while "-4" is taken as it stands.
  const Case cases[] = {
      {"", {1, 10, 10, 4, 30, 15, 10, 10, 0, 0}},
      {"0;12", {0, 12, 10, 4, 30, 15, 10, 10, 0, 0}},
      {"0;x;;7", {0, 10, 10, 7, 30, 15, 10, 10, 0, 0}},
      {"1;8;5;3;40;12;20;15;1;3", {1, 8, 5, 3, 40, 12, 20, 15, 1, 3}},
      {"1;8;5;3;40;12;20;15;1;3;99", {1, 8, 5, 3, 40, 12, 20, 15, 1, 3}},
      {"2,5;-4", {1, -4, 10, 4, 30, 15, 10, 10, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePrnParams(QString::fromUtf8(c.Text), kDefaults), c.Expected) << c.Text;
}

TEST(PrnParams, TheTextHoldsAllTenValues) {
  // Even all-default values are written as ten semicolon-separated items, and any written text
  // parses back to the same values.
  EXPECT_EQ(PrnParamsText(ParsePrnParams(QString(), kDefaults)), "1;10;10;4;30;15;10;10;0;0");
  const TPrintParams v = {0, 12, 1, 2, 3, 4, 5, 6, 1, 2};
  EXPECT_EQ(ParsePrnParams(PrnParamsText(v), kDefaults), v);
  EXPECT_EQ(PrintParamNames()[ppPPAEtext], "PPAEtext");
}

}  // namespace
