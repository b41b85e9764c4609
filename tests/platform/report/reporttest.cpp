/*
 * Helpers shared by the report tests: a golden-file comparison that reports the first differing
 * line, the sheet report fixture built over an in-memory dataset, text lookups on prepared pages,
 * PNG dumps of pages and a runner for outside programs. During a run, the fixture's band handlers
 * share its state. The report's BeforePrint resets Sum and SummaryPrinted, and each detail's
 * weight cell adds its row to Sum as it prints. The brought-forward, footer and summary cells show
 * Sum. The summary's AfterPrint sets SummaryPrinted, which then keeps the column header, its child
 * and the page footer from printing.
 */
#include "tests/platform/report/reporttest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "platform/core/format.h"
#include "platform/db/fields.h"
#include "platform/report/pagerender.h"
#include "tests/common/qtprinters.h"
#include "tests/common/testsupport.h"

namespace reporttest {

void ExpectGolden(const QString& relative, const QString& actual) {
  const QString path = testsupport::DataPath(QStringLiteral("report/") + relative);
  // In rewrite mode the actual text is written as UTF-8, folders are created as needed, and
  // nothing is compared.
  if (qEnvironmentVariable("TV_REWRITE_GOLDEN") == QLatin1String("1")) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(actual.toUtf8());
    return;
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no golden file " << path.toStdString()
                                           << " (TV_REWRITE_GOLDEN=1 writes it)";
  const QString expected = QString::fromUtf8(f.readAll());
  if (expected == actual) return;
  // On a mismatch the two texts are compared line by line. A side that runs out reads as <end>,
  // and only the first differing line is reported.
  const QStringList e = expected.split(QLatin1Char('\n')), a = actual.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < qMax(e.size(), a.size()); ++i) {
    const QString el = i < e.size() ? e[i] : QStringLiteral("<end>");
    const QString al = i < a.size() ? a[i] : QStringLiteral("<end>");
    if (el != al) {
      ADD_FAILURE() << relative.toStdString() << " differs at line " << i + 1 << "\n expected: " << el.toStdString()
                    << "\n   actual: " << al.toStdString();
      return;
    }
  }
}

namespace {

// Every label is 14 high, fixed in size and transparent, so the band's frame and rules show
// through it.
TQRLabel* Label(TQRBand* band, const QString& caption, double left, double top, double width,
                TAlignment align = taLeftJustify) {
  auto* l = band->Add<TQRLabel>();
  l->SetCaption(caption);
  l->SetBounds(left, top, width, 14);
  l->SetAlignment(align);
  l->SetAutoSize(false);
  l->SetTransparent(true);
  return l;
}

void Rules(TQRBand* band) {
  // The columns span 0-30, 34-334, 338-418 and 422-522. A rule 3 wide at 31, 335 and 419 sits in
  // each 4-wide gap. band->Height() is read here, so the band's height must be set before Rules is
  // called.
  for (double x : {31.0, 335.0, 419.0}) {
    auto* r = band->Add<TQRShape>();
    r->SetShape(TQRShapeType::qrsVertLine);
    r->SetBounds(x, 0, 3, band->Height());
  }
}

}  // namespace

// Rows are numbered from 1, so 0 rows leaves the dataset empty.
TSheetReport::TSheetReport(int rows, int signatureLines) : Rows(std::make_unique<TClientDataSet>()) {
  Rows->FieldDefs().Add(QStringLiteral("Id"), ftInteger);
  Rows->FieldDefs().Add(QStringLiteral("Descr"), ftString, 60);
  Rows->FieldDefs().Add(QStringLiteral("Length"), ftFloat);
  Rows->FieldDefs().Add(QStringLiteral("Weight"), ftFloat);
  Rows->CreateDataSet();
  for (int i = 1; i <= rows; ++i) {
    Rows->Append();
    Rows->FieldByName(QStringLiteral("Id"))->SetAsInteger(i);
    // Every tenth row gets the long description: rows 10, 20, 30 and so on.
    Rows->FieldByName(QStringLiteral("Descr"))
        ->SetAsString(i % 10 == 0 ? QStringLiteral("Συνδετήρας υποστυλώματος Κ%1 με πολύ μεγάλη περιγραφή").arg(i)
                                  : QStringLiteral("Ράβδος πλάκας Π%1").arg(i));
    Rows->FieldByName(QStringLiteral("Length"))->SetAsFloat(i * 0.5);
    // For example, row 1 weighs 1.25 + 0.5 + 0.01 = 1.76 and row 7 weighs 1.25 + 0 + 0.01 = 1.26.
    // RowsTotal adds up every row, for checking the grand total.
    const double w = 1.25 + (i % 7) * 0.5 + (i % 3) * 0.01;
    Rows->FieldByName(QStringLiteral("Weight"))->SetAsFloat(w);
    RowsTotal += w;
    Rows->Post();
  }
  // Both float fields show two decimals with thousands grouping.
  for (const char* name : {"Length", "Weight"})
    static_cast<TNumericField*>(Rows->FieldByName(QString::fromLatin1(name)))->SetDisplayFormat(QStringLiteral("#,##0.00"));

  Report.SetReportTitle(QStringLiteral("Πίνακας οπλισμού"));
  Report.SetDataSet(Rows.get());
  Report.Page().SetPaperSize(TQRPaperSize::A4);
  // Both values are reset at the start of each run, so preparing the same report again carries
  // neither the last run's sum nor its summary flag.
  Report.BeforePrint = [this](QObject*, bool&) {
    Sum = 0;
    SummaryPrinted = false;
  };

  TQRBand* title = Report.AddBand(rbTitle);
  title->SetHeight(44);
  // The fixture owns the rich text's QTextDocument, so it lives as long as the report that points
  // at it.
  Owner = std::make_unique<QTextDocument>();
  Owner->setHtml(QStringLiteral("<p><b>ΚΥΡΙΟΣ:</b> Δήμος Αθηναίων</p><p><i>Τμήμα Έργων</i></p>"));
  auto* kyrios = title->Add<TQRRichText>();
  kyrios->SetBounds(0, 0, 360, 40);
  kyrios->SetDocument(Owner.get());
  kyrios->SetAutoStretch(true);
  auto* ergo = Label(title, QStringLiteral("ΕΡΓΟ: Σχολείο Παγκρατίου"), 400, 0, 318, taRightJustify);
  QFont bold(QStringLiteral("Arial"), 11);
  bold.setBold(true);
  ergo->SetFont(bold);
  // The title's child holds the centred memo across the full 718 width.
  TQRBand* printTitle = title->AddChild();
  auto* memo = printTitle->Add<TQRMemo>();
  memo->SetBounds(0, 0, 718, 16);
  memo->SetLines({QStringLiteral("Πλάκα ισογείου")});
  memo->SetAlignment(taCenter);
  memo->SetTransparent(true);

  TQRBand* header = Report.AddBand(rbColumnHeader);
  header->SetHeight(24);
  header->Frame().SetAll(true);
  int n = 0;
  for (auto [caption, left, width] : {std::tuple{"Α/Α", 0.0, 30.0}, std::tuple{"Περιγραφή", 34.0, 300.0},
                                      std::tuple{"Μήκος", 338.0, 80.0}, std::tuple{"Βάρος", 422.0, 100.0}}) {
    auto* l = Label(header, QString::fromUtf8(caption), left, 5, width, taCenter);
    l->SetTransparent(n++ % 2 == 0);  // opaque ones hide the rules under them
  }
  Rules(header);
  // Once the summary has printed, later pages get no column header.
  header->BeforePrint = [this](QObject*, bool& print) { print = !SummaryPrinted; };
  TQRBand* brought = header->AddChild();
  brought->SetHeight(18);
  brought->Frame().DrawLeft = brought->Frame().DrawRight = true;
  Label(brought, QStringLiteral("Από μεταφορά"), 34, 2, 300);
  Label(brought, QString(), 422, 2, 100, taRightJustify)->OnPrint = [this](QObject*, QString& v) { v = SumText(); };
  // From page 2 on, and only until the summary prints, this child shows the sum brought from the
  // page before.
  brought->BeforePrint = [this](QObject*, bool& print) { print = Report.PassPageNumber() >= 2 && !SummaryPrinted; };

  TQRBand* detail = Report.AddBand(rbDetail);
  detail->SetHeight(18);
  detail->Frame().DrawLeft = detail->Frame().DrawRight = true;
  for (auto [field, left, width, align] :
       {std::tuple{"Id", 0.0, 30.0, taRightJustify}, std::tuple{"Descr", 34.0, 300.0, taLeftJustify},
        std::tuple{"Length", 338.0, 80.0, taRightJustify}, std::tuple{"Weight", 422.0, 100.0, taRightJustify}}) {
    auto* t = detail->Add<TQRDBText>();
    t->SetDataSet(Rows.get());
    t->SetDataField(QString::fromLatin1(field));
    t->SetBounds(left, 2, width, 14);
    t->SetAlignment(align);
    t->SetAutoSize(false);
    t->SetTransparent(true);
    if (QLatin1String(field) == QLatin1String("Weight"))
      t->OnPrint = [this](QObject*, QString&) {
        Sum += Rows->FieldByName(QStringLiteral("Weight"))->AsFloat();
      };
  }
  Rules(detail);

  TQRBand* footer = Report.AddBand(rbPageFooter);
  footer->SetHeight(22);
  footer->Frame().SetAll(true);
  Label(footer, QStringLiteral("Σε μεταφορά"), 34, 4, 300);
  Label(footer, QString(), 422, 4, 100, taRightJustify)->OnPrint = [this](QObject*, QString& v) { v = SumText(); };
  auto* page = footer->Add<TQRSysData>();
  page->SetText(QStringLiteral("Σελίδα "));
  page->SetBounds(600, 4, 114, 14);
  page->SetAlignment(taRightJustify);
  page->SetTransparent(true);
  footer->BeforePrint = [this](QObject*, bool& print) { print = !SummaryPrinted; };

  TQRBand* summary = Report.AddBand(rbSummary);
  summary->SetHeight(22);
  summary->Frame().SetAll(true);
  auto* total = Label(summary, QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ"), 34, 4, 300);
  total->SetFont(bold);
  Label(summary, QString(), 422, 4, 100, taRightJustify)->OnPrint = [this](QObject*, QString& v) { v = SumText(); };
  // Set once the summary has printed, so pages taken up by the signatures that follow carry no
  // header, brought-forward line or footer.
  summary->AfterPrint = [this](QObject*, bool) { SummaryPrinted = true; };
  TQRBand* signatures = summary->AddChild();
  // The memo starts 10 down and stretches itself, so the child grows with its lines.
  signatures->SetHeight(10);
  auto* sig = signatures->Add<TQRMemo>();
  sig->SetBounds(0, 10, 718, 14);
  sig->SetAutoStretch(true);
  sig->SetTransparent(true);
  QFont mono(QStringLiteral("Courier New"), 10);
  sig->SetFont(mono);
  // Odd lines hold a signature pair numbered i and even lines are blank, so the default 60 lines
  // give 30 of each.
  for (int i = 1; i <= signatureLines; ++i)
    sig->Lines() << (i % 2 ? QStringLiteral("Ο ΣΥΝΤΑΞΑΣ %1                       Ο ΕΛΕΓΞΑΣ").arg(i) : QString());
}

// Sum formatted with two decimals through the Format helper's %n style.
QString TSheetReport::SumText() const { return Format(QStringLiteral("%.2n"), {Sum}); }

QStringList PageTexts(const TReportDocument& doc, int page) {
  QStringList texts;
  // Pages.at throws for a page that is not there.
  for (const TPageItem& it : doc.Pages.at(size_t(page)).Items)
    if (it.Kind == TItemKind::Text) texts << it.Text;
  return texts;
}

QString ValueBeside(const TReportDocument& doc, int page, const QString& label) {
  const TPageItems& items = doc.Pages.at(size_t(page)).Items;
  for (const TPageItem& l : items) {
    if (l.Kind != TItemKind::Text || l.Text != label) continue;
    // Any other text whose top is within half a unit of the label's and which lies to its right
    // qualifies. The first in item order is returned, not the nearest.
    for (const TPageItem& v : items)
      if (v.Kind == TItemKind::Text && &v != &l && qAbs(v.Box.top() - l.Box.top()) < 0.5 && v.Box.left() > l.Box.left())
        return v.Text;
  }
  return QString();
}

void SavePagePictures(const TReportDocument& doc, const QString& name) {
  const QString dir = qEnvironmentVariable("TV_PAGE_PNGS");
  // Without TV_PAGE_PNGS nothing is written.
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  // Files are named name-1.png, name-2.png and so on, counting pages from 1.
  for (int i = 0; i < int(doc.Pages.size()); ++i)
    RenderPageImage(doc, i, 150).save(QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(name).arg(i + 1)));
}

QByteArray RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  // A run longer than 60 seconds, a crash or a non-zero exit fails the test with the program's
  // error output and returns an empty result.
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString()
                  << " (is it installed? scripts/common.sh installs it)";
    return {};
  }
  return p.readAllStandardOutput();
}

}  // namespace reporttest
