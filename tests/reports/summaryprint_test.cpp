// The print file of a summary sheet: both kinds of print compared byte for
// byte with their expected files (TV_REWRITE_GOLDEN=1 writes them), the
// number cells, the signature fallback stored with the work, and a print
// that fails half way.

#include <QBuffer>
#include <QDir>
#include <QFile>

#include "base/data/uglo.h"
#include "platform/core/codepages.h"
#include "reports/printfile.h"
#include "reports/qsgroupprint.h"
#include "takeoff/dmkeimena.h"
#include "takeoff/dmqsgroup.h"
#include "takeoff/dmqsgroupcalc.h"
#include "tests/common/testsupport.h"
#include "tests/reports/summaryprinttest.h"

using namespace summarytest;
using workstest::ErrorOf;

namespace {

// Compares the bytes with tests/data/summary/<name>/expected.txt.
void ExpectGoldenFile(const QString& name, const QByteArray& actual) {
  // Each named case reads and writes its own folder under summary.
  const QString path = testsupport::DataPath(QStringLiteral("summary/%1/expected.txt").arg(name));
  // Rewrite mode creates the folder, writes the bytes and returns without comparing.
  if (qEnvironmentVariable("TV_REWRITE_GOLDEN") == QLatin1String("1")) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(actual);
    return;
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no expected file " << path.toStdString()
                                           << " (TV_REWRITE_GOLDEN=1 writes it)";
  const QByteArray expected = f.readAll();
  // Identical bytes return at once. Otherwise only the first differing LF-separated line is
  // reported, decoded from code page 1253 so the message is readable, and value() gives an empty
  // line where one side has run out.
  if (expected == actual) return;
  const QList<QByteArray> e = expected.split('\n'), a = actual.split('\n');
  for (qsizetype i = 0; i < qMax(e.size(), a.size()); ++i) {
    if (e.value(i) == a.value(i)) continue;
    ADD_FAILURE() << name.toStdString() << " differs at line " << i + 1
                  << "\n expected: " << FromCodePage1253(e.value(i)).toStdString()
                  << "\n   actual: " << FromCodePage1253(a.value(i)).toStdString();
    return;
  }
}

}  // namespace

TEST_F(SummaryPrintTest, TheLengthPrintMatchesItsFile) {
  Globals->PrintParams[9] = 1;  // ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ: missing, so ΥΠΟΓΡΑΦΕΣ
  const QByteArray file = PrintFile(true);
  ExpectGoldenFile(QStringLiteral("length"), file);
  const QStringList lines = DecodePrintLines(file);
  // Every grid line is as long as the rule.
  const qsizetype rule = 4 + 30 + 3 + 4 * 16;
  for (const QString& l : lines) {
    // Only lines that start with | or - are counted as grid lines here.
    if (l.startsWith(u'|') || l.startsWith(u'-')) {
      EXPECT_EQ(l.size(), rule) << l.toStdString();
    }
  }
  // The print must end with two empty lines, which is seen both in the decoded lines and in the
  // raw trailing CRLFs.
  EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{QString(), QString()}));
  EXPECT_TRUE(file.endsWith("\r\n\r\n"));
}

TEST_F(SummaryPrintTest, TheWeightPrintMatchesItsFile) {
  const QByteArray file = PrintFile(false);
  ExpectGoldenFile(QStringLiteral("weight"), file);
  // The weight print has two value columns, so its rule is 4 + 30 + 3 + 32 = 69 characters.
  EXPECT_TRUE(DecodePrintLines(file).contains(Rule(4 + 30 + 3 + 2 * 16)));
}

TEST_F(SummaryPrintTest, NarrowColumnsCutTextsAndStarNumbersThatDoNotFit) {
  // Ten members, so the serial number 10 is cut to its first digit; the
  // first member's 1234,5 m of Φ12 S220 (1227,6 + 6,9); a rich text ΚΥΡΙΟΣ
  // printed as its plain lines.
  for (int i = 0; i < 7; ++i) AddMember(110 + i, kShown, 2);
  AddBar(kAdded, 6, 2, 12, 20.46, 60);
  SetText(QStringLiteral("ΚΥΡΙΟΣ"),
          QStringLiteral("{\\rtf1\\ansi\\ansicpg1253\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
                         "\\b \\'c4\\'c7\\'cc\\'cf\\'d3\\b0  \\'c1\\'e8\\'e7\\'ed\\'e1\\'df\\'f9\\'ed\\par "
                         "\\i \\'d4\\'dd\\'f7\\'ed\\'e9\\'ea\\'e7 \\'d5\\'f0\\'e7\\'f1\\'e5\\'f3\\'df\\'e1\\i0\\par }"));
  // Print parameters 2, 3, 4 and 5 get 3, 1, 8 and 4 respectively.
  for (int i : {2, 3, 4, 5}) Globals->PrintParams[i] = QList<int>{3, 1, 8, 4}[i - 2];
  Globals->PrintParams[9] = 2;  // ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ 1, falling back on ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ
  AddText(kWork, QStringLiteral("ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ"), QStringLiteral("Η ΕΠΙΒΛΕΨΑΣΑ ΥΠΗΡΕΣΙΑ"));
  const QByteArray file = PrintFile(true);
  ExpectGoldenFile(QStringLiteral("narrow"), file);
  const QStringList lines = DecodePrintLines(file);
  EXPECT_TRUE(lines.contains(QStringLiteral("ΔΗΜΟΣ Αθηναίων     ΕΡΓΟ: Αναβάθμιση σχολικού συγκροτήματος")));
  // No backslash survives, so none of the rich text's control words reach the print.
  EXPECT_TRUE(std::none_of(lines.cbegin(), lines.cend(), [](const QString& l) { return l.contains(u'\\'); }));
  // Cells too narrow for their number are filled with stars across their full width.
  EXPECT_TRUE(lines.contains(QStringLiteral("|1|Πλάκα ισ|****|****|    |****|")));
  EXPECT_TRUE(lines.contains(QStringLiteral("|1|Υποστυλώ|    |0,00|0,00|    |")));
}

TEST_F(SummaryPrintTest, ANeverCalculatedSheetHasNoValueColumns) {
  const QStringList length = DecodePrintLines(WrittenFile(true));
  // A never-calculated sheet prints no value columns, so its rule is only 4 + 30 + 3 = 37
  // characters wide.
  EXPECT_TRUE(length.contains(Rule(37)));
  EXPECT_TRUE(length.contains(QStringLiteral("|   1|Πλάκα ισογείου                |")));
  EXPECT_TRUE(length.contains(QStringLiteral("Βάρος ανά τύπο").leftJustified(36) + u'|'));
  EXPECT_TRUE(length.contains(QString(36, u' ') + u'|'));
  const QStringList weight = DecodePrintLines(WrittenFile(false));
  EXPECT_TRUE(weight.contains(QStringLiteral("|   3|Υποστυλώματα                  |")));
}

TEST_F(SummaryPrintTest, NumberCellsFollowTheFormatSettings) {
  const struct {
    int Decimals;
    double Value;
    int Width;
    const char* Cell;
  } cases[] = {{2, 1234.5, 4, "****"},        {2, 1234.5, 8, "1.234,50"},  {2, 1234.5, 10, "  1.234,50"},
               {3, 0, 6, " 0,000"},           {2, -6, 7, "  -6,00"},       {2, -1234567.891, 13, "-1.234.567,89"},
               {2, -1234567.891, 12, "************"}, {3, 0.888, 5, "0,888"}};
  for (const auto& c : cases)
    EXPECT_EQ(FormatQuantity(c.Decimals, c.Value, c.Width), QString::fromUtf8(c.Cell)) << c.Value << " in " << c.Width;
}

TEST_F(SummaryPrintTest, AMissingSignatureTextIsReadFromItsFallbackAndKeptUnderItsCode) {
  const struct {
    int Choice;
    const char* Wanted;
    const char* Fallback;
  } cases[] = {{0, "ΥΠΟΓΡΑΦΕΣ", "ΥΠΟΓΡΑΦΕΣ ΠΡΟΥΠ/ΣΜΟΥ"},
               {1, "ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ", "ΥΠΟΓΡΑΦΕΣ"},
               {2, "ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ 1", "ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ"},
               {3, "ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ 2", "ΥΠΟΓΡΑΦΕΣ ΠΠΑΕ"}};
  auto signatureLines = [](const QByteArray& file) {
    const QStringList lines = DecodePrintLines(file);
    const qsizetype end = lines.lastIndexOf(kEndGridLine);
    return lines.mid(end + 3, lines.size() - end - 5);
  };
  for (const auto& c : cases) {
    const QString wanted = QString::fromUtf8(c.Wanted), fallback = QString::fromUtf8(c.Fallback);
    // The fallback gets two lines and the wanted text is deleted, so the print can only take its
    // lines from the fallback.
    SetText(fallback, QStringLiteral("Από %1\r\nγραμμή 2").arg(fallback));
    DeleteText(wanted);
    Globals->PrintParams[9] = c.Choice;
    const QStringList printed = signatureLines(WrittenFile(false));
    EXPECT_EQ(printed, (QStringList{QStringLiteral("Από ") + fallback, QStringLiteral("γραμμή 2")})) << c.Choice;
    QStringList stored;
    // After the print, the wanted text exists under its own code and holds the fallback's lines.
    ASSERT_TRUE(TDmKeimena::GetText(kWork, wanted, true, stored)) << c.Wanted;
    EXPECT_EQ(stored, printed);
    // From now on the wanted text is there.
    TDmKeimena::SaveText(kSummary, fallback, 0, {QStringLiteral("άλλο")});
    EXPECT_EQ(signatureLines(WrittenFile(false)), printed);
  }
  // An empty fallback is stored as the wanted text too; other choices print none.
  Globals->PrintParams[9] = 0;
  DeleteText(QStringLiteral("ΥΠΟΓΡΑΦΕΣ"));
  DeleteText(QStringLiteral("ΥΠΟΓΡΑΦΕΣ ΠΡΟΥΠ/ΣΜΟΥ"));
  EXPECT_EQ(signatureLines(WrittenFile(false)), QStringList{});
  // stored starts non-empty so that an empty result proves GetText overwrote it.
  QStringList stored{QStringLiteral("x")};
  EXPECT_TRUE(TDmKeimena::GetText(kWork, QStringLiteral("ΥΠΟΓΡΑΦΕΣ"), true, stored));
  EXPECT_EQ(stored, QStringList{});
  // Choice 4 is outside the table above and prints no signature.
  Globals->PrintParams[9] = 4;
  EXPECT_EQ(signatureLines(WrittenFile(false)), QStringList{});
}

TEST_F(SummaryPrintTest, AFailingPrintKeepsTheLinesWrittenAndClosesTheMembers) {
  auto* dm = NewModule<TDmQsGroupCalc>(kSummary);
  // The sheet's work is gone: its texts cannot be read.
  auto sheets = Table(QStringLiteral("FDrQuSu"));
  ASSERT_TRUE(sheets->FindKey({kSummary}));
  // Deleting the sheet record makes the print fail when it reads the work's texts.
  sheets->Delete();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EXPECT_EQ(ErrorOf([&] { WritePrintFile(dm, &buffer, true); }), QStringLiteral("Ergo not found"));
  // The buffer keeps the one line written before the failure.
  EXPECT_EQ(buffer.data(), QByteArray("@BOLDFONT\r\n"));
  // The members dataset is closed even though the print failed.
  EXPECT_FALSE(dm->fDrQuSuGrp->Active());
}
