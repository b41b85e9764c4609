/*
 * Builds the shared fixture for the report tests and the helpers that read laid-out report pages.
 * SetUp seeds steel types with a weight per diameter, drawing 5, the work kWork with its texts,
 * and the sheet kSheet. AddBar and AddTextRow append rows to that sheet, each taking the next
 * AnalId from a counter that starts at 500. Recalculate then computes the rows, and
 * FillStandardSheet runs these steps in that order. The free functions pull the text boxes from a
 * page, gather one line of them, pick the text under an x position, compare output with golden
 * files, and parse numbers in the reports' format.
 */
#include "tests/reports/reportstest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "platform/db/clientdataset.h"
#include "tests/common/testsupport.h"
#include "takeoff/dmanal.h"
#include "takeoff/rowvariables.h"

namespace reportstest {

namespace {

// A row's stream of three straight segments a, b, c and the formula a+b+c.
QString Stream(double a, double b, double c) {
  // The dataset is local, so only the stream saved from it at the end reaches the caller.
  TClientDataSet vars;
  // Segments a, b and c take child indices 0, 2 and 4, which are the indices the loop below writes
  // to.
  PrepareRowVariables(&vars,
                      {{0, QStringLiteral("a"), QStringLiteral("TLineDraw")},
                       {2, QStringLiteral("b"), QStringLiteral("TLineDraw")},
                       {4, QStringLiteral("c"), QStringLiteral("TLineDraw")}},
                      QStringLiteral("a+b+c"), QString());
  vars.Edit();
  int child = 0;
  // Each length goes into value fields 1 and 3 of its segment, and child steps by two to reach 0,
  // 2 and 4; for example, b is written to child 2.
  for (double v : {a, b, c}) {
    vars.FieldByName(SegmentValueFieldName(child, 1))->SetValue(v);
    vars.FieldByName(SegmentValueFieldName(child, 3))->SetValue(v);
    child += 2;
  }
  return SaveRowVariables(&vars);
}

}  // namespace

void ReportsTest::SetUp() {
  // The base setup runs first so the tables exist before any AddRecord call.
  RowsTest::SetUp();
  // Each steel type gets one record plus one detail record per diameter, holding its weight and a
  // title such as Φ8; for example, type 7 gets Φ10 at 0.617 and Φ16 at 1.578.
  for (const auto& [code, abbreviation, sizes] :
       {std::tuple<int, QString, QList<std::pair<int, double>>>{3, "S500", {{8, 0.395}, {10, 0.617}, {12, 0.888}}},
        {7, "B500C", {{10, 0.617}, {16, 1.578}}},
        {12, "S220", {{8, 0.395}, {20, 2.466}}}}) {
    AddRecord(QStringLiteral("FDrType"), {{"Code", code}, {"Abbreviation", abbreviation}});
    for (const auto& [thickness, weight] : sizes)
      AddRecord(QStringLiteral("FDrTypeDet"), {{"Code", code},
                                               {"Thickness", thickness},
                                               {"Weight", weight},
                                               {"Title", QStringLiteral("Φ%1").arg(thickness)}});
  }
  // Every bar that AddBar creates points to this drawing through DrawingId 5.
  AddDrawing(5, QStringLiteral("a+b+c"), {{"line", "a"}, {"angle", "b", 60}, {"line", "c"}});
  AddRecord(QStringLiteral("FQsErg"), {{"PreId", kWork}, {"PreDescr", QStringLiteral("Σχολείο")}, {"UserId", 0}});
  // The PrnTitle holds CRLF-separated lines that start with #, start with @, are empty, or are
  // plain, so the report's title handling meets each kind.
  AddRecord(QStringLiteral("FDrQuSu"),
            {{"QsId", kSheet},
             {"ErgaKind", 0},
             {"PreId", kWork},
             {"Code", QStringLiteral("Α1")},
             {"Descr", QStringLiteral("Πλάκα ισογείου")},
             {"IsAnal", true},
             {"PrnTitle", QStringLiteral("ΠΙΝΑΚΑΣ ΟΠΛΙΣΜΟΥ ΠΛΑΚΑΣ\r\n#σημείωση\r\n@άλλη\r\n\r\nΙσόγειο")}});
  // Three work texts, each stored under its own KeimCode.
  AddRecord(QStringLiteral("fqstext"), {{"PreId", kWork}, {"KeimCode", QStringLiteral("ΚΥΡΙΟΣ")},
                                        {"KeimText", QStringLiteral("ΚΥΡΙΟΣ ΤΟΥ ΕΡΓΟΥ: Δήμος Αθηναίων")}});
  AddRecord(QStringLiteral("fqstext"), {{"PreId", kWork}, {"KeimCode", QStringLiteral("ΕΡΓΟ")},
                                        {"KeimText", QStringLiteral("ΕΡΓΟ: Ανέγερση σχολείου")}});
  AddRecord(QStringLiteral("fqstext"), {{"PreId", kWork}, {"KeimCode", QStringLiteral("ΥΠΟΓΡΑΦΕΣ")},
                                        {"KeimText", QStringLiteral("Ο ΣΥΝΤΑΞΑΣ                 Ο ΕΛΕΓΞΑΣ")}});
}

TEnhTable* ReportsTest::Sheet() {
  // The table is opened and positioned only on the first call; later calls skip Locate and return
  // the cursor wherever callers left it.
  if (!FSheet) {
    FSheet = Table(QStringLiteral("FDrQuSu"));
    FSheet->Locate(QStringLiteral("QsId"), kSheet);
  }
  return FSheet.get();
}

void ReportsTest::AddBar(int id, int type, int thickness, double a, double b, double c, int count, int identicals,
                         const QString& description, const QString& formulaCount) {
  // AnalId comes from the counter rather than from id, so two rows given the same id still get
  // distinct AnalIds.
  QList<std::pair<QString, QVariant>> values = {{"QsId", kSheet},     {"AnalId", FNextAnalId++},
                                                {"Id", id},           {"DrawingId", 5},
                                                {"Type", type},       {"Thickness", thickness},
                                                {"Variables", Stream(a, b, c)},
                                                {"Description", description}};
  // Zero counts and an empty formula leave their fields unset instead of storing 0 or an empty
  // string.
  if (count) values.append({"Count", count});
  if (identicals) values.append({"Identicals", identicals});
  if (!formulaCount.isEmpty()) values.append({"FormulaCount", formulaCount});
  AddRecord(QStringLiteral("FDrQuSuAna"), values);
}

void ReportsTest::AddTextRow(int id, const QString& description) {
  AddRecord(QStringLiteral("FDrQuSuAna"),
            {{"QsId", kSheet}, {"AnalId", FNextAnalId++}, {"Id", id}, {"Description", description}});
}

void ReportsTest::Recalculate() {
  // RecalcSheets fills totals, but this fixture discards it; only the rows' recalculated values
  // are used.
  QString totals;
  TDmAnal::RecalcSheets(kSheet, totals);
}

void ReportsTest::FillStandardSheet() {
  ReportsTest& t = *this;
  int id = 1;
  // k = i % 3 picks type 12, 3 or 7 in turn, together with that type's pair of diameters.
  const int types[] = {12, 3, 7};
  const int thicknesses[3][2] = {{8, 20}, {8, 12}, {10, 16}};
  t.AddTextRow(id++, QStringLiteral("ΠΛΑΚΑ Π1 - ΚΑΤΩ ΟΠΛΙΣΜΟΣ ΜΕ ΠΟΛΥ ΜΑΚΡΥ ΤΙΤΛΟ ΠΟΥ ΣΠΑΕΙ ΣΕ ΓΡΑΜΜΕΣ"));
  for (int i = 0; i < 26; ++i) {
    // The text rows fall before bars 10 and 19, so after the title row at Id 1, bars 1 to 9 take
    // Ids 2 to 10.
    if (i == 9) t.AddTextRow(id++, QStringLiteral("ΠΛΑΚΑ Π2"));
    if (i == 18) t.AddTextRow(id++, QStringLiteral("ΔΟΚΟΙ"));
    const int k = i % 3;
    // The diameter alternates every three bars; for example, i = 4 gives k = 1 and (4/3)%2 = 1, so
    // type 3 at 12.
    const int thickness = thicknesses[k][(i / 3) % 2];
    // The lengths cycle with periods 7, 5 and 3; for example, i = 4 gives a = 2.53, b = 0.77 and c
    // = 0.5.
    const double a = 1.05 + 0.37 * (i % 7), b = 0.33 + 0.11 * (i % 5), c = 0.25 * (1 + i % 3);
    // Counts run from 1 to 13; for example, i = 4 gives 1 + 28 % 13 = 3.
    const int count = 1 + (i * 7) % 13;
    // Every fourth bar leaves Identicals unset; for example, i = 5 gives 1 + 2 = 3.
    const int identicals = i % 4 == 0 ? 0 : 1 + i % 3;
    QString formula;
    // Bar 6 carries the formula 2*6 and is given count 12, the formula's product, in place of the
    // cycled count.
    if (i == 5) formula = QStringLiteral("2*6");
    t.AddBar(id++, types[k], thickness, a, b, c, i == 5 ? 12 : count, identicals,
             QStringLiteral("Ράβδος %1 Φ%2").arg(i + 1).arg(thickness), formula);
  }
  // The last row is written directly because AddBar cannot set UserValues or the stored totals.
  AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", kSheet},
                                           {"AnalId", FNextAnalId++},
                                           {"Id", id++},
                                           {"DrawingId", 5},
                                           {"Type", 3},
                                           {"Thickness", 12},
                                           {"Variables", Stream(2, 1, 1)},
                                           {"Description", QStringLiteral("Τιμές χρήστη")},
                                           {"UserValues", 3},
                                           {"TotalLength", 123.45},
                                           {"TotalWeight", 109.62}});
  t.Recalculate();
}

QList<PageText> PageTexts(const TReportDocument& doc, int page) {
  QList<PageText> out;
  // page is a zero-based index into Pages, and only Text items are kept.
  for (const TPageItem& item : doc.Pages[size_t(page)].Items)
    if (item.Kind == TItemKind::Text) out.append({item.Text, item.Box.left(), item.Box.top(), item.Box.right()});
  return out;
}

QList<PageText> LineOf(const TReportDocument& doc, int page, const QString& caption) {
  const QList<PageText> texts = PageTexts(doc, page);
  // The first text equal to caption sets the line; the code returns at that match, so any later
  // text with the same caption is ignored.
  for (const PageText& c : texts) {
    if (c.Text != caption) continue;
    QList<PageText> line;
    for (const PageText& t : texts)
      // A figure drawn smaller stands a little lower, on the same baseline.
      if (qAbs(t.Top - c.Top) < 4 && !(t.Text == caption && t.Left == c.Left)) line.append(t);
    return line;
  }
  return {};
}

QString TextAt(const QList<PageText>& line, double x) {
  for (const PageText& t : line)
    if (t.Left - 0.5 <= x && x <= t.Right + 0.5) return t.Text;
  return QStringLiteral("<none>");
}

void ExpectGolden(const QString& relative, const QString& actual) {
  const QString path = testsupport::DataPath(QStringLiteral("reports/") + relative);
  QFile f(path);
  // Rewrite mode creates the folder, writes actual and returns without comparing.
  if (qEnvironmentVariable("TV_REWRITE_GOLDEN") == QLatin1String("1")) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(actual.toUtf8());
    return;
  }
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no golden file " << path.toStdString();
  // The comparison goes line by line, so a failure names the first differing 1-based line, and a
  // line present on only one side shows as <end>.
  const QStringList e = QString::fromUtf8(f.readAll()).split(u'\n'), a = actual.split(u'\n');
  for (qsizetype i = 0; i < qMax(e.size(), a.size()); ++i) {
    const QString el = i < e.size() ? e[i] : QStringLiteral("<end>");
    const QString al = i < a.size() ? a[i] : QStringLiteral("<end>");
    ASSERT_EQ(el.toStdString(), al.toStdString()) << relative.toStdString() << " line " << i + 1;
  }
}

double Number(const QString& text) {
  QString s = text;
  // Dots are removed as thousands separators, then the comma becomes the decimal point; "1.234,56"
  // becomes "1234.56", which parses to 1234.56. Unparsable text gives 0.
  s.remove(u'.');
  s.replace(u',', u'.');
  return s.toDouble();
}

}  // namespace reportstest
