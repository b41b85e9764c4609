// From a new work to the printed reinforcement tables: the work typed in
// the local works window and seen in the works window, a detailed sheet
// made in the sheets grid and opened in the sheet editor, five bar rows of
// the library's shapes typed through the editor's grid and value panels,
// the recalculation with its result window, and both reinforcement tables
// exported to PDF and read back.
//
// The figures, worked out by hand from the row rules (lengths in metres,
// every step rounded to 2 decimals):
//   1 straight a=5.80                      B500C Φ12 (0.888)  UP(5.50/0.20)=28+1=29 × 2
//       length 5.80, total 5.80×29×2 = 336.40 m, weight 336.40×0.888 = 298.7232 → 298.72 kg
//   2 L a=0.40 b=3.20                      B500C Φ10 (0.617)  15 × 4
//       length 3.60, total 216.00 m, weight 216×0.617 = 133.272 → 133.27 kg
//   3 U a=0.30 b=2.45 c=0.25 (typed over 2.50 and 0.30)  B500C Φ10  2.5/0.2=12.5→13, no identicals
//       length 3.00, total 39.00 m, weight 39×0.617 = 24.063 → 24.06 kg
//   4 stirrup a=0.25 b=0.45 c=0.25 d=0.45  S220 Φ8 (0.395)    UP(4.00/0.15)=27+1=28 × 3
//       length 1.40, total 117.60 m, weight 117.6×0.395 = 46.452 → 46.45 kg
//   5 cranked a=1.20 b=0.50 at 45° c=1.20  B500C Φ16 (1.580)  6 × 2
//       b = 0.50/cos 45° = 0.7071 → 0.71, length 3.11, total 37.32 m, weight 58.9656 → 58.97 kg
// Per type and diameter (sums of the rows): B500C Φ10 255.00 m 157.33 kg, Φ12 336.40 m 298.72 kg,
// Φ16 37.32 m 58.97 kg, B500C 628.72 m 515.02 kg; S220 Φ8 117.60 m 46.45 kg; all 746.32 m 561.47 kg.
// The analytic table weighs each diameter's total length: Φ10 255.00×0.617 = 157.335 → 157.34,
// so its B500C total is 157.34 + 298.72 + 58.97 = 515.03.

#include <QAbstractItemView>
#include <QCompleter>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "base/controls/uedbgrid.h"
#include "base/controls/uedit.h"
#include "base/controls/uelv.h"
#include "base/controls/uepc.h"
#include "base/controls/umsgrid.h"
#include "base/controls/ugroupgrid.h"
#include "base/data/ddb.h"
#include "base/data/uglo.h"
#include "drawing/ui/frmselectdrawing.h"
#include "platform/report/ui/qrpreview.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dbctrls.h"
#include "reports/ui/frmprintparams.h"
#include "shell/frmmain.h"
#include "takeoff/ui/fravariable.h"
#include "takeoff/ui/frmanal.h"
#include "takeoff/ui/frmcalcresult.h"
#include "takeoff/ui/frmerga.h"
#include "takeoff/ui/frmlocalerga.h"
#include "tests/common/qtprinters.h"
#include "tests/common/testsupport.h"
#include "tests/common/uitestsupport.h"
#include "tests/road/roadtest.h"
#include "tests/road/worksteps.h"

namespace {

const QString kWork = QStringLiteral("Κτίριο γραφείων Πάτρας");
const QString kSheetCode = QStringLiteral("Π1");
const QString kSheetDescr = QStringLiteral("Πλάκα ισογείου");
const QString kUserName = QStringLiteral("Γιώργος Παπαδόπουλος");

// ---- what the user does ----

bool IsUnder(const QWidget* w, const QWidget* ancestor) {
  for (; w; w = w->parentWidget())
    if (w == ancestor) return true;
  return false;
}

// Brings a window to the front as a click on its title does.
void Activate(QWidget* window) {
  window->activateWindow();
  EXPECT_TRUE(road::WaitUntil([window] { return QApplication::activeWindow() == window; }))
      << window->metaObject()->className();
}

QWidget* Focus() { return QApplication::focusWidget(); }

// What the event loop does between two inputs of the user (the layouts
// show new panels ...).
void Settle() { QApplication::processEvents(); }

// A key pressed where the focus is.
void Key(int key, Qt::KeyboardModifiers mods = {}) {
  Settle();
  QWidget* f = Focus();
  ASSERT_TRUE(f) << "no focus for key " << key;
  QTest::keyClick(f, Qt::Key(key), mods);
}

// Text typed where the focus is, one key after the other.
void Type(const QString& text) {
  for (QChar c : text) {
    Settle();
    QWidget* f = Focus();
    ASSERT_TRUE(f) << "no focus for " << text.toStdString();
    testsupport::TypeText(f, QString(c));
  }
}

void Click(QWidget* w, const QPoint& at = QPoint()) {
  ASSERT_TRUE(w) << "nothing to click";
  Settle();
  ASSERT_TRUE(w->isVisible()) << "a click on a hidden " << w->metaObject()->className();
  QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
}

// A click (or a double click) on a cell of a grid, in raw coordinates (the
// indicator column and the title row count).
void ClickCell(TDBGrid* grid, int rawCol, int rawRow, bool twice = false) {
  Settle();
  const QPoint at = grid->CellRect(rawCol, rawRow).center();
  QWidget* part = grid->childAt(at);
  ASSERT_TRUE(part) << "no cell " << rawCol << "," << rawRow << " in view";
  QTest::mouseClick(part, Qt::LeftButton, {}, part->mapFrom(grid, at));
  if (twice) QTest::mouseDClick(part, Qt::LeftButton, {}, part->mapFrom(grid, at));
}

// The data column of a field in a grid.
int ColumnOf(TDBGrid* grid, const QString& field) {
  for (int c = 0; c < grid->Columns().Count(); ++c)
    if (grid->Columns()[c]->FieldName().compare(field, Qt::CaseInsensitive) == 0) return c;
  ADD_FAILURE() << "no column " << field.toStdString();
  return 0;
}

// A click on the cell of a field in a row of the grid.
void ClickField(TDBGrid* grid, int row, const QString& field) {
  ClickCell(grid, ColumnOf(grid, field) + grid->IndicatorOffset(), row + grid->TitleOffset());
}

// The text a grid shows in a cell.
QString Cell(TDBGrid* grid, int row, const QString& field) {
  return grid->GridModel()->index(row, ColumnOf(grid, field)).data().toString();
}

int Rows(TDBGrid* grid) { return grid->GridModel()->rowCount(); }

// The toolbar button of an action, pressed after its state is brought up to date.
void Press(TToolBar* bar, TAction* action) {
  Application->UpdateActions();
  ASSERT_TRUE(action->Enabled()) << action->objectName().toStdString();
  QWidget* button = bar->widgetForAction(action);
  ASSERT_TRUE(button) << action->objectName().toStdString();
  Click(button);
}

// Runs `act` on the modal window D when it is up; a window that `act` left
// open (an expectation failed on the way) is closed so that the road goes on.
template <typename D>
void OnModal(std::function<void(D*)> act) {
  testsupport::WhenModalShows<D>([act](D* d) {
    act(d);
    if (d->isVisible()) {
      ADD_FAILURE() << d->metaObject()->className() << " left open";
      d->hide();  // ends the modal loop without asking anything
    }
  });
}

// The message box an error raised by `act` shows, answered with OK: its text.
QString MessageOf(const std::function<void()>& act) {
  QString text;
  bool asked = false;
  testsupport::WhenModalShows<TMessageForm>([&text, &asked](TMessageForm* m) {
    asked = true;
    text = m->Message();
    for (TButton* b : m->Buttons())
      if (b->ModalResult() == mrOk) Click(b);
    if (m->isVisible()) m->hide();
  });
  // The program's own display of errors for this step, not the road's.
  const auto failOnError = Application->OnException;
  Application->OnException = nullptr;
  act();
  Application->OnException = failOnError;
  EXPECT_TRUE(asked) << "no message";
  return text;
}

// Runs `act` on the popup menu when it is up.
void OnPopup(std::function<void(QMenu*)> act) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [act, poll] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && menu->isVisible()) {
      act(menu);
      return;
    }
    QTimer::singleShot(5, *poll);
  };
  QTimer::singleShot(0, *poll);
}

// Chooses the item of an open popup menu by its text, with the mouse.
void ChooseMenuItem(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions()) {
    if (a->text() != text) continue;
    EXPECT_TRUE(a->isEnabled()) << text.toStdString();
    Click(menu, menu->actionGeometry(a).center());
    return;
  }
  ADD_FAILURE() << "no menu item " << text.toStdString();
  menu->close();
}

// Opens a task of the main window as the user does: a click on it in the
// task list, then Enter.
void OpenTask(TFrmMain* main, int task) {
  Activate(main);
  QTreeWidgetItem* item = nullptr;
  for (int i = 0; i < main->lvMain->topLevelItemCount() && !item; ++i)
    if (TFrmMain::TaskOfItem(main->lvMain->topLevelItem(i)) == task) item = main->lvMain->topLevelItem(i);
  ASSERT_TRUE(item) << "no task " << task;
  main->lvMain->scrollToItem(item);
  Click(main->lvMain->viewport(), main->lvMain->visualItemRect(item).center());
  ASSERT_TRUE(item->isSelected()) << "task " << task;
  QTest::keyClick(main->lvMain, Qt::Key_Return);
}

// ---- what is printed ----

// The words of the line of a PDF's text (as pdftotext lays it out) that
// holds `marker`, or of the line `below` lines under it.
QStringList Tokens(const QString& text, const QString& marker, int below = 0) {
  const QStringList lines = text.split(u'\n');
  for (int i = 0; i < lines.size(); ++i)
    if (lines[i].contains(marker)) return lines.value(i + below).split(u' ', Qt::SkipEmptyParts);
  return {};
}

// Whether `run` stands in `words` one right after the other.
bool HasRun(const QStringList& words, const QStringList& run) {
  for (qsizetype i = 0; i + run.size() <= words.size(); ++i)
    if (words.mid(i, run.size()) == run) return true;
  return false;
}

// Where `word` ends on the line that holds `marker` (its column in the laid-out text).
int EndOf(const QString& text, const QString& marker, const QString& word) {
  for (const QString& line : text.split(u'\n'))
    if (line.contains(marker)) {
      const qsizetype at = line.indexOf(QLatin1Char(' ') + word);
      EXPECT_GE(at, 0) << word.toStdString() << " beside " << marker.toStdString();
      return int(at + 1 + word.size());
    }
  ADD_FAILURE() << "no line with " << marker.toStdString();
  return -1;
}

// The standard output of a tool of poppler-utils.
QString RunTool(const char* tool, const QStringList& args) {
  QProcess p;
  p.start(QLatin1String(tool), args);
  EXPECT_TRUE(p.waitForFinished(30000)) << tool;
  EXPECT_EQ(p.exitCode(), 0) << tool << " " << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// ---- what is stored ----

// A field of the stored record whose `keyFields` hold `keys`; "<none>" when
// there is no such record.
QVariant Stored(const QString& table, const QString& keyFields, const QVariant& keys, const QString& field) {
  std::unique_ptr<TEnhTable> t = DmDbMain->NewTable(table, true);
  return t->Locate(keyFields, keys) ? t->FieldByName(field)->Value() : QVariant(QStringLiteral("<none>"));
}

struct TStoredRow {
  int Id = 0;
  int DrawingId = 0;
  QString Description;
  QString Type;  // abbreviation
  int Thickness = 0;
  QString FormulaCount;
  QVariant Count, Identicals;
  double Length = 0, TotalLength = 0, TotalWeight = 0;
};

QList<TStoredRow> StoredRows(int qsId) {
  std::unique_ptr<TEnhTable> types = DmDbMain->NewTable(QStringLiteral("FDrType"), true);
  std::unique_ptr<TEnhTable> rows = DmDbMain->NewTable(QStringLiteral("FDrQuSuAna"), false);
  rows->SetIndexName(QStringLiteral("IId"));
  rows->Open();
  rows->SetRange({qsId}, {qsId});
  QList<TStoredRow> list;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    auto f = [&rows](const char* name) { return rows->FieldByName(QLatin1String(name)); };
    TStoredRow r;
    r.Id = f("Id")->AsInteger();
    r.DrawingId = f("DrawingId")->AsInteger();
    r.Description = f("Description")->AsString();
    if (types->FindKey({f("Type")->AsInteger()})) r.Type = types->FieldByName(QStringLiteral("Abbreviation"))->AsString();
    r.Thickness = f("Thickness")->AsInteger();
    r.FormulaCount = f("FormulaCount")->AsString();
    r.Count = f("Count")->Value();
    r.Identicals = f("Identicals")->Value();
    r.Length = f("Length")->AsFloat();
    r.TotalLength = f("TotalLength")->AsFloat();
    r.TotalWeight = f("TotalWeight")->AsFloat();
    list << r;
  }
  return list;
}

// ---- the road ----

class TSheetRoad {
 public:
  // EndKey: the count formula is mended after End rather than after a click.
  TSheetRoad(TFrmMain* main, QString pdfDir, bool endKey) : Main(main), PdfDir(std::move(pdfDir)), EndKey(endKey) {}

  void Walk() {
    MakeWork();
    if (::testing::Test::HasFatalFailure()) return;
    MakeSheet();
    if (::testing::Test::HasFatalFailure()) return;
    EditSheet();
  }

 private:
  // A new work typed in the local works window; the works window, open
  // behind it, shows it when it comes back to the front.
  void MakeWork() {
    OpenTask(Main, 0);
    ASSERT_TRUE(road::WaitUntil([] { return ErgaWindow() && ErgaWindow()->isVisible(); }));
    Works = ErgaWindow();
    EXPECT_EQ(Works->windowTitle(), QStringLiteral("Εργα - Επιμετρήσεις"));
    EXPECT_EQ(Rows(Works->dgrErga), 0);

    OpenTask(Main, 5);
    ASSERT_TRUE(road::WaitUntil([] { return LocalErgaWindow() && LocalErgaWindow()->isVisible(); }));
    TFrmLocalErga* local = LocalErgaWindow();
    Activate(local);
    EXPECT_EQ(local->windowTitle(), QStringLiteral("Εργα εφαρμογής"));
    TEnhDBGrid* grid = local->EnhDBGrid1;
    EXPECT_EQ(Rows(grid), 0);
    Click(grid->viewport());
    ASSERT_TRUE(IsUnder(Focus(), grid));
    Key(Qt::Key_Insert);
    Type(kWork);
    Click(local->dnavData->Button(TNavigateBtn::nbPost));
    ASSERT_EQ(Rows(grid), 1);
    EXPECT_EQ(Cell(grid, 0, "PreDescr"), kWork);
    EXPECT_EQ(Cell(grid, 0, "PreDate"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(Cell(grid, 0, "luUsrName"), kUserName);
    testsupport::SavePicture(local, QStringLiteral("road_sheet_localworks"));
    const QString works = QStringLiteral("FQsErg");
    WorkKey = Stored(works, "PreDescr", kWork, "PreId").toInt();
    EXPECT_GT(WorkKey, 0);
    EXPECT_EQ(Stored(works, "PreId", WorkKey, "UserId"), QVariant(Globals->UserId()));
    EXPECT_EQ(Stored(works, "PreId", WorkKey, "PreDate").toDate(), QDate::currentDate());

    // Back to the works window, through its task as the user does.
    OpenTask(Main, 0);
    ASSERT_TRUE(road::WaitUntil([this] { return Works->isActiveWindow(); }));
    ASSERT_TRUE(road::WaitUntil([this] { return Rows(Works->dgrErga) == 1; }));
    EXPECT_EQ(Cell(Works->dgrErga, 0, "PreDescr"), kWork);
    local->Close();
  }

  // A detailed sheet made in the works window's sheets grid.
  void MakeSheet() {
    Activate(Works);
    ClickCell(Works->dgrErga, 1, Works->dgrErga->TitleOffset(), true);
    ASSERT_EQ(Works->pcErga->ActivePage(), Works->tsQuSu);
    EXPECT_EQ(Works->dtxtPreDescr->text(), kWork);
    TEnhDBGrid* sheets = Works->dgrErgQs;
    EXPECT_EQ(Rows(sheets), 0);
    Application->UpdateActions();
    EXPECT_FALSE(Works->actAnal->Enabled());
    Click(sheets->viewport());
    Key(Qt::Key_Insert);
    Type(kSheetCode);
    Key(Qt::Key_Tab);
    Type(kSheetDescr);
    Click(Works->dnavData->Button(TNavigateBtn::nbPost));
    ASSERT_EQ(Rows(sheets), 1);
    EXPECT_EQ(Cell(sheets, 0, "Code"), kSheetCode);
    EXPECT_EQ(Cell(sheets, 0, "Descr"), kSheetDescr);
    EXPECT_EQ(Cell(sheets, 0, "UserName"), kUserName);
    EXPECT_EQ(Cell(sheets, 0, "DateProcessed"), QString());
    Application->UpdateActions();
    EXPECT_TRUE(Works->actAnal->Enabled());
    EXPECT_TRUE(Works->actCopyQs->Enabled());  // a new sheet is detailed
    testsupport::SavePicture(Works, QStringLiteral("road_sheet_works"));
    const QString sheets_ = QStringLiteral("FDrQuSu");
    const QVariantList key{0, WorkKey, kSheetCode};
    const QString keyFields = QStringLiteral("ErgaKind;PreId;Code");
    EXPECT_EQ(Stored(sheets_, keyFields, key, "Descr"), QVariant(kSheetDescr));
    EXPECT_EQ(Stored(sheets_, keyFields, key, "IsAnal"), QVariant(true));
    EXPECT_EQ(Stored(sheets_, keyFields, key, "UserId"), QVariant(Globals->UserId()));
  }

  // The sheet opened with a double click, edited, and closed again: the
  // works window stamps it as processed today.
  void EditSheet() {
    Activate(Works);
    bool edited = false;
    OnModal<TFrmAnal>([this, &edited](TFrmAnal* e) {
      edited = true;
      Editor = e;
      SheetKey = QsId();
      InEditor();
    });
    ClickCell(Works->dgrErgQs, 1, Works->dgrErgQs->TitleOffset(), true);
    ASSERT_TRUE(edited) << "the sheet did not open";
    EXPECT_EQ(Cell(Works->dgrErgQs, 0, "DateProcessed"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    // The sheet keeps the page settings of both tables (the summary table's
    // list first), its work the table options the previews stored.
    const QString sheets = QStringLiteral("FDrQuSu");
    EXPECT_EQ(Stored(sheets, "QsId", SheetKey, "DateProcessed").toDate(), QDate::currentDate());
    EXPECT_EQ(Stored(sheets, "QsId", SheetKey, "PrnParams").toString(),
              QStringLiteral("0;A4;0;90;100;100;100;100;170;980;0|1;A4;0;90;100;100;100;100;170;980;0"));
    const QStringList options = Stored(QStringLiteral("fqstext"), "PreId;KeimCode",
                                       QVariantList{WorkKey, QStringLiteral("ΕΠΙΛΟΓΕΣ ΟΠΛΙΣΜΟΥ")}, "KeimText")
                                    .toString()
                                    .split(QRegularExpression(QStringLiteral("\\r?\\n")));
    EXPECT_TRUE(options.contains(QStringLiteral("[PStr20]ΓΕΝΙΚΑ ΣΥΝΟΛΑ"))) << options.join(u'|').toStdString();
    EXPECT_TRUE(options.contains(QStringLiteral("[KyrFontName]Courier New"))) << options.join(u'|').toStdString();
    // The summary print's values are not offered for the sheet: they would
    // take the place of its tables' own.
    Application->UpdateActions();
    EXPECT_FALSE(Works->actPrintParams->Enabled()) << "the summary print's values for a detailed sheet";
  }

  void InEditor() {
    EXPECT_EQ(Editor->windowTitle(), QStringLiteral("Πίνακας οπλισμού : ") + kSheetDescr);
    ASSERT_TRUE(road::WaitUntil([] { return DrawingPicker() && DrawingPicker()->isVisible(); }))
        << "the drawing picker beside the editor";
    Grid = Editor->dgrAnal;
    EXPECT_EQ(Rows(Grid), 0);
    Application->UpdateActions();
    EXPECT_FALSE(Editor->actRecalc->Enabled());
    EXPECT_FALSE(Editor->actPrintSynopt->Enabled());
    Activate(Editor);
    Click(Grid->viewport());
    ASSERT_TRUE(IsUnder(Focus(), Grid)) << (Focus() ? Focus()->metaObject()->className() : "none") << " "
                                        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    Key(Qt::Key_Insert);
    StraightRow();
    LRow();
    URow();
    StirrupRow();
    CrankedRow();
    CorrectURow();
    Settle();
    testsupport::SavePicture(Editor, QStringLiteral("road_sheet_editor"));
    CheckRows();
    Recalculate();
    const QString synoptic = PrintTable(QStringLiteral("Εκτύπωση συνοπτικού πίνακα οπλισμού"),
                                        QStringLiteral("Παράμετροι συνοπτικής εκτύπωσης"), QStringLiteral("synoptic.pdf"));
    CheckSynopticTable(synoptic);
    const QString analytic = PrintTable(QStringLiteral("Εκτύπωση αναλυτικού πίνακα οπλισμού"),
                                        QStringLiteral("Παράμετροι αναλυτικής εκτύπωσης"), QStringLiteral("analytic.pdf"));
    CheckAnalyticTable(analytic);
    // Closed with the window's close button: every row is stored already.
    Editor->close();
  }

  // The summary table per type: each row with its pieces, total length,
  // weight per metre and its weight under its type; the grand totals per type.
  static void CheckSynopticTable(const QString& text) {
    SCOPED_TRACE("summary table per type");
    EXPECT_TRUE(HasRun(Tokens(text, QStringLiteral("Συν.Βάρος"), 1), {"B500C", "S220"})) << text.toStdString();
    const QStringList rows[] = {
        {QStringLiteral("Κάτω οπλισμός Χ"), QStringLiteral("Φ12"), "5,80", "29", "2", "58", "336,40", "0,888", "298,72"},
        {QStringLiteral("Αναμονές τοιχίου"), QStringLiteral("Φ10"), "3,60", "15", "4", "60", "216,00", "0,617", "133,27"},
        {QStringLiteral("Πλάκα εξώστη"), QStringLiteral("Φ10"), "3,00", "13", "13", "39,00", "0,617", "24,06"},
        {QStringLiteral("Συνδετήρες δοκών"), QStringLiteral("Φ8"), "1,40", "28", "3", "84", "117,60", "0,395", "46,45"},
        {QStringLiteral("Λοξοί ράβδοι"), QStringLiteral("Φ16"), "3,11", "6", "2", "12", "37,32", "1,580", "58,97"},
    };
    for (const QStringList& row : rows)
      EXPECT_TRUE(HasRun(Tokens(text, row[0]), row.mid(1))) << row[0].toStdString() << "\n" << text.toStdString();
    // The stirrups' weight stands in the second type's column, right of the others.
    EXPECT_GT(EndOf(text, QStringLiteral("Συνδετήρες δοκών"), "46,45"), EndOf(text, QStringLiteral("Λοξοί ράβδοι"), "58,97") + 5);
    EXPECT_TRUE(HasRun(Tokens(text, QStringLiteral("ΓΕΝΙΚΑ ΣΥΝΟΛΑ")), {"515,02", "46,45"})) << text.toStdString();
    EXPECT_TRUE(HasRun(Tokens(text, kSheetDescr), {QStringLiteral("Σελίδα"), "1"})) << text.toStdString();
  }

  // The analytic table per diameter: each row's total length under its
  // diameter, then per diameter the total length, the weight per metre and
  // the weight of that length, and per type the sum of those weights.
  static void CheckAnalyticTable(const QString& text) {
    SCOPED_TRACE("analytic table per diameter");
    EXPECT_TRUE(HasRun(Tokens(text, QStringLiteral("Τεμάχια")), {"B500C", "S220"})) << text.toStdString();
    EXPECT_TRUE(HasRun(Tokens(text, QStringLiteral("Διάμετρ.")),
                       {QStringLiteral("Φ10"), QStringLiteral("Φ12"), QStringLiteral("Φ16"), QStringLiteral("Φ8")}))
        << text.toStdString();
    const QStringList rows[] = {
        {QStringLiteral("Κάτω οπλισμός Χ"), QStringLiteral("Φ12"), "5,80", "29", "2", "58", "336,40"},
        {QStringLiteral("Αναμονές τοιχίου"), QStringLiteral("Φ10"), "3,60", "15", "4", "60", "216,00"},
        {QStringLiteral("Πλάκα εξώστη"), QStringLiteral("Φ10"), "3,00", "13", "13", "39,00"},
        {QStringLiteral("Συνδετήρες δοκών"), QStringLiteral("Φ8"), "1,40", "28", "3", "84", "117,60"},
        {QStringLiteral("Λοξοί ράβδοι"), QStringLiteral("Φ16"), "3,11", "6", "2", "12", "37,32"},
    };
    for (const QStringList& row : rows)
      EXPECT_TRUE(HasRun(Tokens(text, row[0]), row.mid(1))) << row[0].toStdString() << "\n" << text.toStdString();
    // Each length under its own diameter: Φ10, Φ12, Φ16, Φ8 from left to right.
    const int phi10 = EndOf(text, QStringLiteral("Αναμονές τοιχίου"), "216,00");
    const int phi12 = EndOf(text, QStringLiteral("Κάτω οπλισμός Χ"), "336,40");
    const int phi16 = EndOf(text, QStringLiteral("Λοξοί ράβδοι"), "37,32");
    const int phi8 = EndOf(text, QStringLiteral("Συνδετήρες δοκών"), "117,60");
    EXPECT_EQ(EndOf(text, QStringLiteral("Πλάκα εξώστη"), "39,00"), phi10);
    EXPECT_LT(phi10, phi12);
    EXPECT_LT(phi12, phi16);
    EXPECT_LT(phi16, phi8);
    EXPECT_TRUE(HasRun(Tokens(text, QStringLiteral("Ολικό Μήκος")), {"255,00", "336,40", "37,32", "117,60"}))
        << text.toStdString();
    EXPECT_TRUE(HasRun(Tokens(text, QStringLiteral("Βάρος ανά μέτρο")), {"0,617", "0,888", "1,580", "0,395"}))
        << text.toStdString();
    EXPECT_TRUE(HasRun(Tokens(text, QStringLiteral("Βάρος ανά διάμετρο")), {"157,34", "298,72", "58,97", "46,45"}))
        << text.toStdString();
    EXPECT_TRUE(HasRun(Tokens(text, QStringLiteral("Συνολικό βάρος ανά τύπο")), {"515,03", "46,45"}))
        << text.toStdString();
    EXPECT_TRUE(HasRun(Tokens(text, kSheetDescr), {QStringLiteral("Σελίδα"), "1"})) << text.toStdString();
  }

  // A reinforcement table through the editor's print menu: its parameters
  // dialog, the preview, the export to PDF. Gives the text of the PDF.
  QString PrintTable(const QString& menuItem, const QString& caption, const QString& fileName) {
    const QString file = QDir(PdfDir).filePath(fileName);
    bool previewed = false;
    OnPopup([menuItem](QMenu* m) { ChooseMenuItem(m, menuItem); });
    OnModal<TFrmPrintparams>([&](TFrmPrintparams* p) {
      EXPECT_EQ(p->windowTitle(), caption);
      // The summary table starts on an upright page, the analytic one on a
      // landscape page; both on A4.
      EXPECT_EQ(p->rgrpOrientation->ItemIndex(), caption.contains(QStringLiteral("συνοπτικής")) ? 0 : 1);
      EXPECT_EQ(p->cmbPaper->currentText(), "A4");
      // Opened over the editor, with its title bar on the screen.
      EXPECT_TRUE(p->screen()->availableGeometry().contains(WindowFrame(p))) << WindowFrame(p).y();
      testsupport::SavePicture(p, QStringLiteral("road_sheet_") + QFileInfo(fileName).baseName() + QStringLiteral("_params"));
      OnModal<TFrmReportPreview>([&](TFrmReportPreview* v) {
        previewed = true;
        EXPECT_EQ(v->findChild<QLabel*>(QStringLiteral("lblPages"))->text(), QStringLiteral(" από 1 "));
        testsupport::SavePicture(v, QStringLiteral("road_sheet_") + QFileInfo(fileName).baseName() + QStringLiteral("_preview"));
        OnPopup([](QMenu* m) { ChooseMenuItem(m, QStringLiteral("PDF")); });
        OnModal<QFileDialog>([&file](QFileDialog* d) {
          EXPECT_EQ(d->windowTitle(), QStringLiteral("Εξαγωγή εκτύπωσης"));
          auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          ASSERT_TRUE(name);
          Click(name);
          Key(Qt::Key_A, Qt::ControlModifier);
          Type(file);
          // The folder's names come in while the user types; the list of
          // completions they bring goes once none of them fits the new name.
          if (QCompleter* names = name->completer()) {
            EXPECT_TRUE(road::WaitUntil([names] { return !names->popup()->isVisible(); }));
          }
          Key(Qt::Key_Return);
        });
        Click(v->findChild<QToolButton*>(QStringLiteral("tlbtnExport")));
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        Click(v->tlbPreview->widgetForAction(v->actClose));
      });
      Click(p->Button1);
      Click(p->Button2);
    });
    Activate(Editor);
    Application->UpdateActions();
    Click(Editor->tlbtnPrint);
    EXPECT_TRUE(previewed) << menuItem.toStdString();
    // Two steel types turn the summary table's page to landscape.
    EXPECT_TRUE(RunTool("pdfinfo", {file}).contains(QStringLiteral("842 x 595 pts (A4)"))) << fileName.toStdString();
    return RunTool("pdftotext", {QStringLiteral("-layout"), file, QStringLiteral("-")});
  }

  TFraVariable* Panel(int i) {
    EXPECT_LT(i, Editor->Frames().size());
    return i < Editor->Frames().size() ? Editor->Frames()[i] : nullptr;
  }

  // The captions of the row's value panels.
  QStringList PanelTitles() {
    QStringList titles;
    for (TFraVariable* f : Editor->Frames())
      titles << (f->grpLine ? f->grpLine : f->grpAngleLine ? f->grpAngleLine : f->grpTangent)->title();
    return titles;
  }

  // A value typed into an empty edit of a panel, clicked into first.
  void TypeInto(TDBEdit* edit, const QString& value) {
    ASSERT_TRUE(edit);
    Click(edit);
    ASSERT_EQ(Focus(), edit);
    Type(value);
  }

  // The new row brings up the picker beside the editor, and the keys stay
  // with the row, at its thickness; the user types the drawing's number
  // into the row.
  void StartRow(int row, const QString& drawing, const QString& description) {
    ASSERT_TRUE(road::WaitUntil([] { return DrawingPicker()->isVisible(); })) << "the picker for row " << row;
    QApplication::processEvents();
    PickerBesideEditor(row);
    EXPECT_EQ(QApplication::activeWindow(), Editor) << "the picker took the keys of row " << row;
    ASSERT_EQ(Rows(Grid), row + 1);
    ASSERT_TRUE(IsUnder(Focus(), Grid)) << "row " << row;
    EXPECT_EQ(Grid->SelectedField()->FieldName(), "Thickness") << "row " << row;
    Key(Qt::Key_Home);  // the first column after the row number
    ASSERT_EQ(Grid->SelectedField()->FieldName(), "DrawingId");
    // Nothing works on the rows while one is being typed.
    Application->UpdateActions();
    EXPECT_EQ(EnabledActions(), QString()) << "row " << row;
    Type(drawing);
    Key(Qt::Key_Tab);
    Type(description);
    Key(Qt::Key_Tab);  // into the type
  }

  // The picker that came up for the new row leaves the editor's toolbar,
  // its title row and the new row in sight, and both windows lie whole on
  // the screen, title bars included.
  void PickerBesideEditor(int row) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    EXPECT_TRUE(Editor->screen()->availableGeometry().contains(WindowFrame(Editor)));
    worksteps::ExpectPickerClearOfEditor(Editor);
  }

  // Leaves the row typed for a new one at the end: a click on the row in the
  // grid, then the Down key, which stores the row.
  void NextRow(int row) {
    ClickField(Grid, row, "Description");
    Key(Qt::Key_Down);
  }

  // Row 1: a straight bar, everything typed into empty cells.
  void StraightRow() {
    StartRow(0, "1", QStringLiteral("Κάτω οπλισμός Χ"));
    Type("B500C");
    Key(Qt::Key_Tab);
    Type("12");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Cell(Grid, 0, "calcTypeDetTitle"), QStringLiteral("Φ12"));
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    Type("UP(5,50/0,20)");  // the column takes a decimal comma as a point
    Key(Qt::Key_Tab);
    EXPECT_EQ(Cell(Grid, 0, "FormulaCount"), QStringLiteral("UP(5.50/0.20)"));
    EXPECT_EQ(Cell(Grid, 0, "Count"), QStringLiteral("29"));
    Key(Qt::Key_Tab);
    Type("2");
    Key(Qt::Key_Tab);
    EXPECT_EQ(PanelTitles(), QStringList{QStringLiteral("Τμήμα a ")});
    TypeInto(Panel(0)->DBEdit1, "5,80");  // width
    Key(Qt::Key_Tab);
    EXPECT_EQ(Panel(0)->DBEdit3->text(), QStringLiteral("5,80"));
    NextRow(0);
  }

  // Row 2: an L; the thickness shown from the row before is typed over.
  void LRow() {
    StartRow(1, "2", QStringLiteral("Αναμονές τοιχίου"));
    EXPECT_EQ(Cell(Grid, 1, "luTypeAbbreviation"), "B500C");
    EXPECT_EQ(Cell(Grid, 1, "Thickness"), "12");
    Key(Qt::Key_Tab);  // over the type, into the thickness
    Type("10");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Cell(Grid, 1, "calcTypeDetTitle"), QStringLiteral("Φ10"));
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Tab);  // the title, the length, the formula
    Type("15");
    Key(Qt::Key_Tab);
    Type("4");
    Key(Qt::Key_Tab);
    EXPECT_EQ(PanelTitles(), QStringList({QStringLiteral("Τμήμα a "), QStringLiteral("Τμήμα b ")}));
    // Enter goes from field to field as Tab does.
    Click(Panel(0)->DBEdit1);
    ASSERT_EQ(Focus(), Panel(0)->DBEdit1);
    Key(Qt::Key_Return);  // the height of the upright leg
    ASSERT_EQ(Focus(), Panel(0)->DBEdit2);
    Type("0,40");
    Key(Qt::Key_Return);
    Key(Qt::Key_Return);
    ASSERT_EQ(Focus(), Panel(1)->DBEdit1);
    Type("3,20");
    Key(Qt::Key_Return);
    EXPECT_EQ(Panel(0)->DBEdit3->text(), QStringLiteral("0,40"));
    EXPECT_EQ(Panel(1)->DBEdit3->text(), QStringLiteral("3,20"));
    NextRow(1);
  }

  // Row 3: a U with a count formula of a division; no identical members.
  void URow() {
    StartRow(2, "3", QStringLiteral("Πλάκα εξώστη"));
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Tab);  // type, thickness, title, length as shown
    Type("2,5/0,2");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Cell(Grid, 2, "FormulaCount"), QStringLiteral("2.5/0.2"));
    EXPECT_EQ(Cell(Grid, 2, "Count"), QStringLiteral("13"));
    EXPECT_EQ(PanelTitles(), QStringList({QStringLiteral("Τμήμα a "), QStringLiteral("Τμήμα b "),
                                          QStringLiteral("Τμήμα c ")}));
    TypeInto(Panel(0)->DBEdit2, "0,30");
    TypeInto(Panel(1)->DBEdit1, "2,50");
    TypeInto(Panel(2)->DBEdit2, "0,30");
    NextRow(2);
  }

  // Row 4: a stirrup of another steel, typed over the type shown.
  void StirrupRow() {
    StartRow(3, "5", QStringLiteral("Συνδετήρες δοκών"));
    EXPECT_EQ(Cell(Grid, 3, "luTypeAbbreviation"), "B500C");
    Type("S220");
    Key(Qt::Key_Tab);
    Type("8");
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Tab);
    // A bracket forgotten: the error is shown, the text stays in the cell
    // to be mended, and the count is left as it was.
    Type("UP(4,00/0,15");
    EXPECT_EQ(MessageOf([] { Key(Qt::Key_Tab); }), QStringLiteral("Missing brackets in expression (\")\")."));
    Activate(Editor);
    EXPECT_EQ(Grid->SelectedField()->FieldName(), "FormulaCount");
    EXPECT_EQ(Cell(Grid, 3, "Count"), QString());
    QLineEdit* cell = Grid->InplaceEditor();
    ASSERT_TRUE(cell->isVisible());
    EXPECT_EQ(cell->text(), QStringLiteral("UP(4.00/0.15"));
    if (EndKey) {
      Key(Qt::Key_End);
    } else {
      Click(cell, QPoint(cell->width() - 4, cell->height() / 2));  // right of the text
    }
    EXPECT_EQ(cell->cursorPosition(), cell->text().size());
    Type(")");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Cell(Grid, 3, "luTypeAbbreviation"), "S220");
    EXPECT_EQ(Cell(Grid, 3, "calcTypeDetTitle"), QStringLiteral("Φ8"));
    EXPECT_EQ(Cell(Grid, 3, "Count"), QStringLiteral("28"));
    Key(Qt::Key_Tab);
    Type("3");
    Key(Qt::Key_Tab);
    ASSERT_EQ(PanelTitles().size(), 4);
    // A width, then down through the panels typing the lengths alone; down
    // from the last panel goes back to the grid.
    TypeInto(Panel(0)->DBEdit1, "0,25");
    for (int i = 1; i < 4; ++i) {
      Key(Qt::Key_Down);
      ASSERT_EQ(Focus(), Panel(i)->DBEdit3) << "panel " << i;
      Type(i % 2 ? "0,45" : "0,25");
    }
    Key(Qt::Key_Down);
    EXPECT_TRUE(IsUnder(Focus(), Grid));
    EXPECT_EQ(Panel(0)->DBEdit3->text(), QStringLiteral("0,25"));
    EXPECT_EQ(Panel(3)->DBEdit3->text(), QStringLiteral("0,45"));
    NextRow(3);
  }

  // Row 5: a cranked bar, its slanted leg given by its width; stored with
  // the navigator's post button.
  void CrankedRow() {
    StartRow(4, "6", QStringLiteral("Λοξοί ράβδοι"));
    EXPECT_EQ(Cell(Grid, 4, "luTypeAbbreviation"), "S220");
    Type("B500C");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Cell(Grid, 4, "Thickness"), "8");  // B500C has it too
    Type("16");
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Tab);
    Type("6");
    Key(Qt::Key_Tab);
    Type("2");
    Key(Qt::Key_Tab);
    EXPECT_EQ(PanelTitles(), QStringList({QStringLiteral("Τμήμα a "), QStringLiteral("Τμήμα b (γωνία=45,00)"),
                                          QStringLiteral("Τμήμα c ")}));
    TypeInto(Panel(0)->DBEdit1, "1,20");
    ASSERT_TRUE(Panel(1)->grpAngleLine);
    TypeInto(Panel(1)->DBEdit7, "0,50");
    TypeInto(Panel(2)->DBEdit1, "1,20");
    EXPECT_EQ(Panel(1)->DBEdit9->text(), QStringLiteral("0,71"));
    Click(Editor->DBNavigator1->Button(TNavigateBtn::nbPost));
  }

  // The U's middle leg is selected and typed over, and its last leg's
  // height is reached by Tab and typed over.
  void CorrectURow() {
    ClickField(Grid, 2, "Description");
    EXPECT_EQ(DrawingPicker()->CurrentNumber(), 3);  // the picker follows the row
    EXPECT_EQ(Panel(1)->DBEdit1->text(), QStringLiteral("2,50"));
    Click(Panel(1)->DBEdit1);
    Key(Qt::Key_Home);
    Key(Qt::Key_End, Qt::ShiftModifier);
    Type("2,45");
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Tab);  // b's height and length, c's width, c's height
    ASSERT_EQ(Focus(), Panel(2)->DBEdit2);
    EXPECT_EQ(Panel(2)->DBEdit2->selectedText(), QStringLiteral("0,30"));
    Type("0,25");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Panel(2)->DBEdit3->text(), QStringLiteral("0,25"));
    ClickField(Grid, 0, "Description");  // stores the row
    Application->UpdateActions();
    EXPECT_EQ(EnabledActions(), QStringLiteral("Αποκοπή,Αντιγραφή,Διαγραφή επιλεγμένων εγγραφών,Τιμές χρήστη,"
                                               "Επαναϋπολογισμός,Συνοπτική ανά Τύπο,Αναλυτική ανά διάμετρο"));
    EXPECT_EQ(Cell(Grid, 2, "calcVar1"), QStringLiteral("0,3"));
    EXPECT_EQ(Cell(Grid, 2, "calcVar2"), QStringLiteral("2,45"));
    EXPECT_EQ(Cell(Grid, 2, "calcVar3"), QStringLiteral("0,25"));
  }

  // The whole sheet recalculated from the toolbar: the result window shows
  // the totals per type and diameter, the current type's and the grand ones.
  void Recalculate() {
    bool shown = false;
    OnModal<TFrmCalcResult>([&shown](TFrmCalcResult* r) {
      shown = true;
      EXPECT_EQ(r->windowTitle(), QStringLiteral("Συνοπτική κατάσταση υπολογισμού"));
      testsupport::SavePicture(r, QStringLiteral("road_sheet_calcresult"));
      TDBGrid* g = r->grdCalc;
      const QStringList expected[] = {{"B500C", QStringLiteral("Φ10"), "255,00", "157,33"},
                                      {"B500C", QStringLiteral("Φ12"), "336,40", "298,72"},
                                      {"B500C", QStringLiteral("Φ16"), "37,32", "58,97"},
                                      {"S220", QStringLiteral("Φ8"), "117,60", "46,45"}};
      ASSERT_EQ(Rows(g), 4);
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QStringList({Cell(g, i, "Type"), Cell(g, i, "Thickness"), Cell(g, i, "Length"), Cell(g, i, "Weight")}),
                  expected[i])
            << i;
      auto totals = [r] {
        return QStringList({r->grpType->title(), r->edtTypeLength->text(), r->edtTypeWeight->text(),
                            r->grpTotal->title(), r->edtTotalLength->text(), r->edtTotalWeight->text()});
      };
      EXPECT_EQ(totals(), QStringList({QStringLiteral("Σύνολα B500C"), "628,72", "515,02",
                                       QStringLiteral("Γενικά σύνολα"), "746,32", "561,47"}));
      // Down the rows to the other type.
      Activate(r);
      Click(g->viewport(), g->CellRect(1, g->TitleOffset()).center() - g->viewport()->pos());
      for (int i = 0; i < 3; ++i) Key(Qt::Key_Down);
      EXPECT_EQ(totals(), QStringList({QStringLiteral("Σύνολα S220"), "117,60", "46,45",
                                       QStringLiteral("Γενικά σύνολα"), "746,32", "561,47"}));
      Key(Qt::Key_Escape);
    });
    Activate(Editor);
    Press(Editor->tlbStd, Editor->actRecalc);
    EXPECT_TRUE(shown) << "no result window";
    // The rows as the recalculation stored them: the same figures.
    CheckRows();
  }

  // The rows as the grid shows them and as they are stored, against the
  // figures worked out at the top of this file.
  void CheckRows() {
    struct TExpected {
      const char16_t* Description;
      const char* Type;
      int Thickness;
      const char* FormulaCount;
      int Count;
      int Identicals;  // 0: none given
      const char *Length, *TotalLength, *TotalWeight;  // as shown
    };
    const TExpected rows[] = {
        {u"Κάτω οπλισμός Χ", "B500C", 12, "UP(5.50/0.20)", 29, 2, "5,80", "336,40", "298,72"},
        {u"Αναμονές τοιχίου", "B500C", 10, "", 15, 4, "3,60", "216,00", "133,27"},
        {u"Πλάκα εξώστη", "B500C", 10, "2.5/0.2", 13, 0, "3,00", "39,00", "24,06"},
        {u"Συνδετήρες δοκών", "S220", 8, "UP(4.00/0.15)", 28, 3, "1,40", "117,60", "46,45"},
        {u"Λοξοί ράβδοι", "B500C", 16, "", 6, 2, "3,11", "37,32", "58,97"},
    };
    const int drawings[] = {1, 2, 3, 5, 6};
    const QString figure = QStringLiteral("%1");
    auto number = [](const char* shown) { return QString::fromLatin1(shown).replace(u',', u'.').toDouble(); };
    ASSERT_EQ(Rows(Grid), 5);
    const QList<TStoredRow> stored = StoredRows(QsId());
    ASSERT_EQ(stored.size(), 5);
    for (int i = 0; i < 5; ++i) {
      const TExpected& x = rows[i];
      SCOPED_TRACE(i + 1);
      EXPECT_EQ(Cell(Grid, i, "Id"), figure.arg(i + 1));
      EXPECT_EQ(Cell(Grid, i, "DrawingId"), figure.arg(drawings[i]));
      EXPECT_EQ(Cell(Grid, i, "Description"), QString::fromUtf16(x.Description));
      EXPECT_EQ(Cell(Grid, i, "luTypeAbbreviation"), QLatin1String(x.Type));
      EXPECT_EQ(Cell(Grid, i, "Thickness"), figure.arg(x.Thickness));
      EXPECT_EQ(Cell(Grid, i, "calcTypeDetTitle"), QStringLiteral("Φ%1").arg(x.Thickness));
      EXPECT_EQ(Cell(Grid, i, "FormulaCount"), QLatin1String(x.FormulaCount));
      EXPECT_EQ(Cell(Grid, i, "Count"), figure.arg(x.Count));
      EXPECT_EQ(Cell(Grid, i, "Identicals"), x.Identicals ? figure.arg(x.Identicals) : QString());
      EXPECT_EQ(Cell(Grid, i, "Length"), QLatin1String(x.Length));
      EXPECT_EQ(Cell(Grid, i, "TotalLength"), QLatin1String(x.TotalLength));
      EXPECT_EQ(Cell(Grid, i, "TotalWeight"), QLatin1String(x.TotalWeight));

      const TStoredRow& r = stored[i];
      EXPECT_EQ(r.Id, i + 1);
      EXPECT_EQ(r.DrawingId, drawings[i]);
      EXPECT_EQ(r.Description, QString::fromUtf16(x.Description));
      EXPECT_EQ(r.Type, QLatin1String(x.Type));
      EXPECT_EQ(r.Thickness, x.Thickness);
      EXPECT_EQ(r.FormulaCount, QLatin1String(x.FormulaCount));
      EXPECT_EQ(r.Count, QVariant(x.Count));
      EXPECT_EQ(r.Identicals.isNull() ? 0 : r.Identicals.toInt(), x.Identicals);
      EXPECT_DOUBLE_EQ(r.Length, number(x.Length));
      EXPECT_DOUBLE_EQ(r.TotalLength, number(x.TotalLength));
      EXPECT_DOUBLE_EQ(r.TotalWeight, number(x.TotalWeight));
    }
  }

  // The editor's row actions that are enabled, by their captions.
  QString EnabledActions() const {
    QStringList on;
    for (TAction* a : {Editor->actCut, Editor->actCopy, Editor->actPaste, Editor->actDelete, Editor->actUserValues,
                       Editor->actRecalc, Editor->actPrintSynopt, Editor->actPrintAnal})
      if (a->Enabled()) on << a->Caption();
    return on.join(u',');
  }

  int QsId() const { return Editor->Sheet()->FieldByName(QStringLiteral("QsId"))->AsInteger(); }

  TFrmMain* Main;
  QString PdfDir;
  bool EndKey;
  int WorkKey = 0;
  int SheetKey = 0;
  TFrmAnal* Editor = nullptr;
  TDBMSGrid* Grid = nullptr;
  TFrmErga* Works = nullptr;
};

TV_TEST_CHILD(road_sheet) {
  const QString pdfDir = args.value(1);
  const bool endKey = args.value(3) == QLatin1String("end-key");
  return road::Walk(args, [&pdfDir, endKey](TFrmMain* main) { TSheetRoad(main, pdfDir, endKey).Walk(); });
}

class SheetRoad : public road::RoadTest {};

TEST_F(SheetRoad, FromANewWorkToThePrintedReinforcementTables) { Run(QStringLiteral("road_sheet"), {}, 60000); }

// The same road with the forgotten bracket added after the End key, which
// in the grid's cell editor goes to the end of the text. Waits for the cell
// editor to leave Home, End, Left and Right to its text (today the grid
// takes them and moves to another column).
TEST_F(SheetRoad, TheEndKeyInACellGoesToTheEndOfItsText) {
  Run(QStringLiteral("road_sheet"), {QStringLiteral("end-key")}, 60000);
}

}  // namespace
