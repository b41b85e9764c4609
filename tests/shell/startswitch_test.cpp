// The maintenance switch of the command line.

#include <gtest/gtest.h>

#include "shell/data/startswitch.h"

// A switch is exactly two characters: '-' or '/' followed by 'm' in either case. Longer, shorter,
// space-led or backslash forms are no switch. HasMaintenanceSwitch skips the first argument, the
// program's name, so "-m" alone selects nothing.
TEST(StartSwitch, OnlyTheSwitchCharacterAndTheLetterSelectMaintenance) {
  struct Case {
    const char* argument;
    bool maintenance;
  };
  const Case cases[] = {
      {"-m", true}, {"/m", true},  {"-M", true},   {"/M", true},  {"m", false},  {"M", false}, {"-mx", false},
      {"/mm", false}, {"--m", false}, {"-n", false}, {"-", false}, {"", false}, {" -m", false}, {"\\m", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(IsMaintenanceSwitch(QString::fromUtf8(c.argument)), c.maintenance);
    EXPECT_EQ(HasMaintenanceSwitch({QStringLiteral("Tavrimeko32"), QStringLiteral("x"), QString::fromUtf8(c.argument)}),
              c.maintenance);
  }
  // The program's own name is no switch.
  EXPECT_FALSE(HasMaintenanceSwitch({QStringLiteral("-m")}));
}
