// The stored settings of the reinforcement tables and the labels: option
// lines in a work text or the user's ini section, and the two page lists of
// a sheet's print parameters.

#include "base/data/uglo.h"
#include "platform/core/inifiles.h"
#include "reports/labeloptions.h"
#include "reports/tableoptions.h"
#include "takeoff/dmkeimena.h"
#include "tests/reports/reportstest.h"

using namespace reportstest;

TEST(OptionLines, ReadAndWrite) {
  QStringList lines = {"κείμενο", "[KyrFontName]Arial", "[kyrfontname]Times", "[KyrFontName]Courier", "[Α]"};
  EXPECT_EQ(OptionValue(lines, "KyrFontName"), "Arial");
  EXPECT_EQ(OptionValue(lines, "kyrfontname"), "Times");
  EXPECT_EQ(OptionValue(lines, "Α"), "");
  EXPECT_EQ(OptionValue(lines, "Λείπει"), "");
  SetOptionValue(lines, "KyrFontName", "Courier New");
  SetOptionValue(lines, "Νέο", "1");
  EXPECT_EQ(lines, (QStringList{"κείμενο", "[KyrFontName]Courier New", "[kyrfontname]Times", "[KyrFontName]Courier",
                                "[Α]", "[Νέο]1"}));
  SetOptionValue(lines, "Long", QString(300, u'x'));
  EXPECT_EQ(OptionValue(lines, "Long"), QString(255, u'x'));
}

TEST(OptionLines, IniEntries) {
  QTemporaryDir dir;
  TIniFile ini(dir.filePath("user.ini"));
  WriteIniOptionLines(ini, kTableOptionsCode,
                      {"[KyrFontName]Arial", "χωρίς αγκύλη", "[PStr1]" + QString(150, u'α'), "[Κενό]"});
  EXPECT_EQ(ini.ReadString(kTableOptionsCode, "{KyrFontName", ""), "Arial");
  EXPECT_EQ(ReadIniOptionLines(ini, kTableOptionsCode),
            (QStringList{"[KyrFontName]Arial", "[PStr1]" + QString(100, u'α'), "[Κενό]"}));
}

TEST(PageParams, Lists) {
  const struct {
    QString PrnParams;
    bool Synoptic;
    QString Parsed;  // as written back
  } cases[] = {
      {"1;A3;1;120;50;50;50;50;200;900;255|", true, "1;A3;1;120;50;50;50;50;200;900;255"},
      {"1;A3;1;120;50;50;50;50;200;900;255|", false, "1;A4;0;90;100;100;100;100;170;980;0"},
      {"1;A3;1;120;50;50;50;50;200;900;255", true, "0;A4;0;90;100;100;100;100;170;980;0"},
      {"", false, "1;A4;0;90;100;100;100;100;170;980;0"},
      // A paper not offered, a height below its range, items missing or not numbers.
      {"0;A5;1;20|", true, "0;A4;1;70;100;100;100;100;170;980;0"},
      {"x;B5;;9999;1;1;900;y|0;A2", true, "0;B5;0;500;8;3;500;100;170;980;0"},
      {"x;B5;;9999;1;1;900;y|0;A2", false, "0;A2;0;90;100;100;100;100;170;980;0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PageParamsText(ParsePageParams(PageParamsList(c.PrnParams, c.Synoptic), c.Synoptic)), c.Parsed)
        << c.PrnParams.toStdString() << (c.Synoptic ? " summary" : " analytic");
}

TEST(PageParams, SavingOneKindKeepsTheOther) {
  const struct {
    QString Old;
    bool Synoptic;
    QString Saved;
  } cases[] = {
      {"1;A3;1|0;B4", true, "N|0;B4"},
      {"1;A3;1|0;B4", false, "1;A3;1|N"},
      {"1;A3;1|0;B4|x", true, "N|0;B4|x"},
      {"1;A3;1|0;B4|x", false, "1;A3;1|N"},
      // Without "|" the whole old value is the summary list.
      {"1;A3;1", false, "1;A3;1|N"},
      {"1;A3;1", true, "N|"},
      // Saving with Shift and Ctrl held starts from nothing.
      {"", true, "N|"},
      {"", false, "|N"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReplacePageParamsList(c.Old, c.Synoptic, "N"), c.Saved) << c.Old.toStdString();
}

TEST(TableOptions, ReadAndWrite) {
  const struct {
    QStringList Lines;
    bool CenterTitle;
    QString Caption1;
    QStringList Bad;
  } cases[] = {
      {{}, true, "Α/Α", {}},
      {{"[CenterTitle]0"}, false, "Α/Α", {}},
      {{"[CenterTitle]2"}, false, "Α/Α", {}},
      {{"[PStr1]"}, true, "Α/Α", {}},
      {{"[PStr1]Νο"}, true, "Νο", {}},
      // A hand-edited value that is no whole number counts as unset and is named.
      {{"[KyrFontsize]12,5", "[ErgoWidth]abc", "[LineColor]255"}, true, "Α/Α", {"KyrFontsize", "ErgoWidth"}},
      // So does a check box's: the box keeps its default.
      {{"[CenterTitle]x"}, true, "Α/Α", {"CenterTitle"}},
      {{"[CenterTitle]1", "[ChkPrintAA]ναι"}, true, "Α/Α", {"ChkPrintAA"}},
  };
  for (const auto& c : cases) {
    TTableOptions o;
    QStringList bad;
    ReadTableOptions(c.Lines, o, bad);
    EXPECT_EQ(o.CenterTitle, c.CenterTitle) << c.Lines.join('|').toStdString();
    EXPECT_EQ(o.PStr[0], c.Caption1);
    EXPECT_EQ(bad, c.Bad);
    EXPECT_EQ(o.KyrFont.Size, 10);
    EXPECT_EQ(o.ErgoWidth, 980);
  }
  TTableOptions o;
  o.PStr[19] = "ΣΥΝΟΛΑ";
  QStringList lines = {"σχόλιο", "[PStr20]παλιό", "[Άγνωστο]1"};
  WriteTableOptions(o, lines);
  EXPECT_EQ(lines.mid(0, 4), (QStringList{"σχόλιο", "[PStr20]ΣΥΝΟΛΑ", "[Άγνωστο]1", "[KyrFontName]Courier New"}));
  EXPECT_EQ(lines.size(), 3 + 16 + 7 + 19);
  EXPECT_EQ(lines.last(), "[PStr19]Σελίδα ");
  TTableOptions back;
  QStringList bad;
  ReadTableOptions(lines, back, bad);
  EXPECT_EQ(back.PStr, o.PStr);
  EXPECT_TRUE(bad.isEmpty());
}

TEST(LabelsOptions, ReadAndWrite) {
  TLabelsOptions o;
  QStringList bad;
  ReadLabelsOptions({"[PaperSize]Χρήστη;1050", "[PaperWidth]99999", "[PageTop]1", "[ChkAA]0", "[LStr1]μ",
                     "[ShapeWidth]x", "[CenterTitle]x", "[ChkShape]-"},
                    o, bad);
  EXPECT_TRUE(o.CenterTitle);
  EXPECT_TRUE(o.Shape);
  EXPECT_EQ(o.Paper, kUserPaper);
  EXPECT_EQ(o.PaperWidth, 2000);
  EXPECT_EQ(o.TopMargin, 8);
  EXPECT_FALSE(o.AA);
  EXPECT_EQ(o.Units[0], "μ");
  EXPECT_EQ(o.ShapeWidth, 600);
  EXPECT_EQ(bad, (QStringList{"CenterTitle", "ShapeWidth", "ChkShape"}));
  ReadLabelsOptions({"[PaperSize]Letter"}, o, bad);
  EXPECT_EQ(o.Paper, "A5");
  QStringList lines;
  o.LengthTot = false;
  WriteLabelsOptions(o, lines);
  TLabelsOptions back;
  ReadLabelsOptions(lines, back, bad);
  EXPECT_FALSE(back.LengthTot);
  EXPECT_EQ(back.TopMargin, 8);
  EXPECT_EQ(lines.indexOf("[PaperSize]A5") + 1, lines.indexOf("[ChkKyrios]1"));
}

namespace {

class StoredOptionsTest : public ReportsTest {
 protected:
  QString Ini() const { return Globals->UserIniFileName(); }
};

}  // namespace

TEST_F(StoredOptionsTest, WorkTextOrUserDefaults) {
  StoreOptionLines(kSheet, kTableOptionsCode, Ini(), true, {"[PStr1]Ini", "[PStr2]Ini2"});
  // Without a work text the user's defaults apply; the work text is not made.
  EXPECT_EQ(LoadOptionLines(kSheet, kTableOptionsCode, Ini(), false), (QStringList{"[PStr1]Ini", "[PStr2]Ini2"}));
  QStringList text;
  EXPECT_FALSE(TDmKeimena::GetText(kSheet, kTableOptionsCode, false, text));
  // A work text replaces the defaults entirely, even for keys it lacks.
  const QString longCaption(150, u'β');
  StoreOptionLines(kSheet, kTableOptionsCode, Ini(), false, {"[PStr1]Έργο", "[PStr3]" + longCaption, "σημείωση"});
  const QStringList work = LoadOptionLines(kSheet, kTableOptionsCode, Ini(), false);
  EXPECT_EQ(work, (QStringList{"[PStr1]Έργο", "[PStr3]" + longCaption, "σημείωση"}));
  EXPECT_EQ(OptionValue(work, "PStr2"), "");
  // Shift and Ctrl held: the work text is passed over.
  EXPECT_EQ(LoadOptionLines(kSheet, kTableOptionsCode, Ini(), true), (QStringList{"[PStr1]Ini", "[PStr2]Ini2"}));
  // Storing the work's lines as defaults cuts long values and keeps keys of others.
  StoreOptionLines(kSheet, kTableOptionsCode, Ini(), true, work);
  const QStringList defaults = LoadOptionLines(kSheet, kTableOptionsCode, Ini(), true);
  EXPECT_EQ(OptionValue(defaults, "PStr3"), QString(100, u'β'));
  EXPECT_EQ(OptionValue(defaults, "PStr2"), "Ini2");
  EXPECT_EQ(LoadOptionLines(kSheet, kTableOptionsCode, Ini(), false), work);
}
