// The kernel helpers: rounding, tokens, lists, paths and the scrambler.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/kernel/kernel.h"
#include "base/kernel/numstrutils.h"
#include "platform/core/random.h"
#include "platform/core/settingsstore.h"

namespace {

// Each case is decimals, half-up flag, input and expected value. With halfUp, 1.005 at 2 decimals
// gives 1.01 and 2.675 gives 2.68, and negative halves go away from zero (-2.5 gives -3). With
// halfUp false, 2.59 gives 2 while 2.6 gives 3.
TEST(Rounding, RoundValue) {
  const struct {
    int decimals;
    bool halfUp;
    double x, expected;
  } cases[] = {
      {0, true, 0.49995, 1},    {0, true, 2.4998, 2},    {2, true, 1.005, 1.01},   {2, true, 2.675, 2.68},
      {0, true, -2.5, -3},      {0, false, 2.59, 2},     {0, false, 2.6, 3},       {3, true, 0, 0},
      {2, true, 1.2349991, 1.24}, {2, true, 1.2349, 1.23}, {2, true, -1.005, -1.01}, {3, true, 7.8945, 7.895},
      {9, true, 0.1234567894, 0.123456789}, {2, true, 123456.785, 123456.79},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(RoundValue(static_cast<unsigned char>(c.decimals), c.halfUp, c.x), c.expected)
        << c.decimals << " " << c.halfUp << " " << c.x;
}

// The digit count comes first, and negative counts round to tens or hundreds: 1234 at -2 gives
// 1200, and -1250 gives -1300. Unlike RoundValue, -2.5 at 0 gives -2 while 2.5 gives 3. A huge
// value such as 1e20 must come back unchanged.
TEST(Rounding, RoundToThroughText) {
  const struct {
    int n;
    double x, expected;
  } cases[] = {{0, -2.5, -2}, {2, 2.345, 2.35}, {-2, 1234, 1200}, {0, 2.5, 3},     {1, 0.05, 0.1},
               {3, 1.0005, 1.001}, {-1, 15, 20}, {-2, -1250, -1300}, {2, 1e20, 1e20}, {4, 1.23456, 1.2346}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundTo(c.n, c.x), c.expected) << c.n << " " << c.x;
}

TEST(Rounding, IsZeroValueAndMinMax) {
  // The zero band lies between these sizes: -0.0000009 counts as zero, but 0.000001 does not.
  EXPECT_FALSE(IsZeroValue(0.000001));
  EXPECT_TRUE(IsZeroValue(-0.0000009));
  EXPECT_TRUE(IsZeroValue(0));
  EXPECT_EQ(IntMin(3, -2), -2);
  EXPECT_EQ(IntMax(3, -2), 3);
}

// The text before the first delimiter goes into token, and the rest stays in s with that delimiter
// dropped. With no delimiter or an empty one, the whole string moves into token and s becomes
// empty. Matching is case-sensitive, so "x" does not cut "aXb", and a leading delimiter gives an
// empty token.
TEST(Text, CutToken) {
  const struct {
    const char *s, *delim, *token, *rest;
  } cases[] = {{"a;b;", ";", "a", "b;"}, {"abc", ";", "abc", ""},   {";x", ";", "", "x"},
               {"a--b", "--", "a", "b"}, {"abc", "", "abc", ""},    {"aXb", "x", "aXb", ""}};
  for (const auto& c : cases) {
    QString s = QString::fromUtf8(c.s), token;
    CutToken(s, QString::fromUtf8(c.delim), token);
    EXPECT_EQ(token, QString::fromUtf8(c.token)) << c.s;
    EXPECT_EQ(s, QString::fromUtf8(c.rest)) << c.s;
  }
}

TEST(Text, ListsFromText) {
  // Empty items in the middle are kept, but one trailing ';' makes no empty last item.
  // FillListFromText replaces the old contents and does nothing on null. SplitText trims the whole
  // input but not each item, and blank input gives an empty list.
  EXPECT_EQ(*NewListFromText("a;;b"), (QStringList{"a", "", "b"}));
  EXPECT_EQ(*NewListFromText("a;b;"), (QStringList{"a", "b"}));
  EXPECT_TRUE(NewListFromText("")->isEmpty());
  QStringList list{"old"};
  FillListFromText(&list, "x;y");
  EXPECT_EQ(list, (QStringList{"x", "y"}));
  FillListFromText(nullptr, "x");  // nothing happens
  EXPECT_EQ(*SplitText(" \t a, b ,c\r\n", ","), (QStringList{"a", " b ", "c"}));
  EXPECT_TRUE(SplitText("  ", ",")->isEmpty());
  EXPECT_EQ(VarChoose(true, 1, "b"), QVariant(1));
  EXPECT_EQ(VarChoose(false, 1, "b"), QVariant("b"));
}

// The return value is the count of replacements. Matches are taken left to right without overlap,
// so "aaa" with "aa" gives one replacement and "ba". Inserted text is not searched again, so "X"
// to "XX" counts 2. An empty old text replaces nothing, and matching is case-sensitive.
TEST(Text, ReplaceAllText) {
  const struct {
    const char *s, *old, *neu, *result;
    int count;
  } cases[] = {{"aXbXc", "X", "XX", "aXXbXXc", 2}, {"aXbXc", "X", "", "abc", 2}, {"abc", "", "z", "abc", 0},
               {"aaa", "aa", "b", "ba", 1},         {"abc", "x", "y", "abc", 0}, {"xAx", "a", "b", "xAx", 0}};
  for (const auto& c : cases) {
    QString s = QString::fromUtf8(c.s);
    EXPECT_EQ(ReplaceAllText(s, QString::fromUtf8(c.old), QString::fromUtf8(c.neu)), c.count) << c.s;
    EXPECT_EQ(s, QString::fromUtf8(c.result)) << c.s;
  }
}

TEST(Text, PathsAndFileNames) {
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_EQ(AddTrailingBackslash("C:\\"), "C:\\");
  EXPECT_EQ(AddTrailingBackslash("C:\\data"), "C:\\data\\");
  EXPECT_EQ(DropTrailingBackslash("C:\\data\\\\"), "C:\\data\\");
  EXPECT_EQ(DropTrailingBackslash("C:\\data"), "C:\\data");
  const struct {
    const char *name, *clean;
  } cases[] = {{" A/B:  C? ", "A_B_ C_"},
               {"Επιμέτρηση \"Α\" <1>|2*", "Επιμέτρηση _Α_ _1__2_"},
               {"\t a\tb\x01 \r\n", "a_b"}, {"a\x01" "b", "a_b"},
               {"", "_"},
               {"   ", "_"},
               {".", "_"},
               {"..", "_"},
               {"...", "..."},
               {"a\\b", "a_b"}};
  // Forbidden characters such as / : ? " < > | * and backslash become underscores, and outer
  // blanks are trimmed. A result that is empty, blank, "." or ".." becomes a single underscore,
  // while "..." is kept as it is.
  for (const auto& c : cases) EXPECT_EQ(CleanFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.clean)) << c.name;
}

// The text is trimmed first. The odd extra space goes to the right, so "ab" in 5 gets one space
// left and two right. Text longer than the width is cut from the right, and width 0 gives empty.
TEST(Text, CenterText) {
  const struct {
    const char* s;
    int width;
    const char* result;
  } cases[] = {{"ab", 5, " ab  "}, {"abcdef", 4, "abcd"}, {"  ab \r\n", 4, " ab "}, {"", 3, "   "},
               {"abc", 3, "abc"},  {"a", 0, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(CenterText(QString::fromUtf8(c.s), c.width), QString::fromUtf8(c.result)) << c.s;
  EXPECT_EQ(ReplicateChar(3, 'x'), "xxx");
  EXPECT_EQ(ReplicateChar(-1, 'x'), "");
  EXPECT_EQ(TrimRightCopy(" a \t"), " a");
}

// Each test gets a fresh temporary folder as config home, and the store is reset so machine
// settings such as the scramble seed go there. TearDown removes the variable and resets again, so
// later tests do not use the deleted folder.
class ScrambleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("TAVRIMEKO_CONFIG_HOME", Dir.path().toUtf8());
    ResetSettingsStore();
  }
  void TearDown() override {
    qunsetenv("TAVRIMEKO_CONFIG_HOME");
    ResetSettingsStore();
  }
  QTemporaryDir Dir;
};

// first is the draw after seed 12345, and before is the seed after one such draw. Scrambling and
// unscrambling must leave RandSeed where it was and keep the same sequence. Each text scrambles to
// the same length, longer ones must change, and scrambling twice gives the text back, the empty
// string and a leading NUL included.
TEST_F(ScrambleTest, RoundTripLeavesTheGeneratorAlone) {
  RandSeed() = 12345;
  const int first = Random(1000);
  RandSeed() = 12345;
  (void)Random(1000);
  const quint32 before = RandSeed();
  for (const QString& text : {QStringLiteral("secret"), QStringLiteral("Κωδικός ασφαλείας 1"), QString(),
                              QStringLiteral("\u0000x")}) {
    QString scrambled, back;
    ScrambleText(text, scrambled);
    EXPECT_EQ(scrambled.size(), text.size());
    if (text.size() > 3) {
      EXPECT_NE(scrambled, text);
    }
    ScrambleText(scrambled, back);
    EXPECT_EQ(back, text);
  }
  EXPECT_EQ(RandSeed(), before);
  RandSeed() = 12345;
  EXPECT_EQ(Random(1000), first);
}

// The seed is the same on repeated calls. Writing "42" to Kernel/ScrambleSeed in the machine scope
// makes it 42, and the same text then scrambles differently.
TEST_F(ScrambleTest, SeedIsAMachineSettingKeptOnce) {
  const quint32 seed = ScrambleSeed();
  EXPECT_EQ(ScrambleSeed(), seed);
  QString a;
  ScrambleText("abc", a);
  Settings(TSettingsScope::Machine).WriteString("Kernel", "ScrambleSeed", "42");
  EXPECT_EQ(ScrambleSeed(), 42u);
  QString b;
  ScrambleText("abc", b);
  EXPECT_NE(a, b);
}

// Only rough bounds can be checked for memory: total above 1 MB, and free positive but not above
// total.
TEST(Kernel, MonthNamesAndMemory) {
  ASSERT_EQ(MonthNames.size(), 12);
  EXPECT_EQ(MonthNames[0], QStringLiteral("Ιανουαρίου"));
  EXPECT_EQ(MonthNames[4], QStringLiteral("Μαίου"));
  EXPECT_EQ(MonthNames[11], QStringLiteral("Δεκεμβρίου"));
  EXPECT_GT(TSystemInfo::TotalMemoryKB(), 1024.0);
  EXPECT_GT(TSystemInfo::FreeMemoryKB(), 0.0);
  EXPECT_LE(TSystemInfo::FreeMemoryKB(), TSystemInfo::TotalMemoryKB());
  EXPECT_EQ(TextToOem(QStringLiteral("ab1")), QStringLiteral("ab1"));
}

}  // namespace
