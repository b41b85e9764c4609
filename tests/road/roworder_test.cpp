// The rows of a sheet keep their own values whatever the user does around
// them: three bar rows of different shapes, steels and thicknesses typed
// into the sheet editor, then the rows' order ("Ταξινόμηση") changed from
// every row in turn to every order, a value typed into a row's panel just
// before the order changes, the recalculation and the one the works window
// runs as the sheet closes. The editor opens with the keys in its rows,
// and Tab goes round the rows and their panels, never into the sort box.
//
// The figures (lengths in metres, every step rounded to 2 decimals):
//   1 Γ a=0.40 b=0.80 (a+b)         B500C Φ12 (0.888) × 2   1.20   2.40  2.13
//   2 straight a=3.00 (a)           S220  Φ8  (0.395) × 2   3.00   6.00  2.37
//       a typed over as 3.40:                               3.40   6.80  2.69 (2.686)
//   3 Π a=0.25 b=2.00 c=0.25 (a+b+c) B500A Φ10 (0.617) × 4  2.50  10.00  6.17
// The orders: by drawing 2, 1, 3; by type (B500C, B500A, S220) 1, 3, 2; by
// thickness 2, 3, 1; by entry and by number 1, 2, 3.

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include "base/controls/uedit.h"
#include "base/controls/umsgrid.h"
#include "base/data/ddb.h"
#include "drawing/ui/frmselectdrawing.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dbctrls.h"
#include "shell/frmmain.h"
#include "takeoff/dmanal.h"
#include "takeoff/rowvariables.h"
#include "takeoff/ui/fravariable.h"
#include "takeoff/ui/frmanal.h"
#include "takeoff/ui/frmcalcresult.h"
#include "takeoff/ui/frmerga.h"
#include "tests/common/uitestsupport.h"
#include "tests/road/hands.h"
#include "tests/road/roadtest.h"
#include "tests/road/worksteps.h"

namespace {

const QString kWork = QStringLiteral("Αποθήκη Λάρισας");
const QString kSheet = QStringLiteral("Δ1");

struct TRowTyped {
  const char* Drawing;
  const char16_t* Description;
  const char* Type;
  const char* Thickness;
  const char* Count;
  QStringList Lengths;  // typed into the panels' length edits
};

const TRowTyped kRows[] = {
    {"2", u"Αναμονές πεδίλων", "B500C", "12", "2", {"0,40", "0,80"}},
    {"1", u"Διανομή πλάκας", "S220", "8", "2", {"3,00"}},
    {"3", u"Αναβολείς δοκών", "B500A", "10", "4", {"0,25", "2,00", "0,25"}},
};

// A row as stored: its number, then Length, TotalLength and TotalWeight as
// the grid shows them, then the segment lengths and the formula of its stream.
QString StoredRow(int Sheet, int Id) {
  std::unique_ptr<TEnhTable> t = DmDbMain->NewTable(QStringLiteral("FDrQuSuAna"), true);
  for (t->First(); !t->Eof(); t->Next()) {
    if (t->FieldByName(QStringLiteral("QsId"))->AsInteger() != Sheet ||
        t->FieldByName(QStringLiteral("Id"))->AsInteger() != Id)
      continue;
    QStringList values{QString::number(Id)};
    for (const char* f : {"Length", "TotalLength", "TotalWeight"})
      values << QString::number(t->FieldByName(QLatin1String(f))->AsFloat(), 'f', 2).replace(u'.', u',');
    const TRowVariables stream = ReadRowVariables(t->FieldByName(QStringLiteral("Variables"))->AsString());
    QStringList lengths;
    for (const TSegmentVariables& s : stream.Segments)
      lengths << s.VarName + u'=' + QString::number(s.Values[2].toDouble(), 'f', 2).replace(u'.', u',');
    values << lengths.join(u' ') << stream.Formula.toString();
    return values.join(u'|');
  }
  return QStringLiteral("<no row %1>").arg(Id);
}

QStringList StoredRows(int Sheet) { return {StoredRow(Sheet, 1), StoredRow(Sheet, 2), StoredRow(Sheet, 3)}; }

const QStringList kTyped = {
    QStringLiteral("1|1,20|2,40|2,13|a=0,40 b=0,80|a+b"),
    QStringLiteral("2|3,00|6,00|2,37|a=3,00|a"),
    QStringLiteral("3|2,50|10,00|6,17|a=0,25 b=2,00 c=0,25|a+b+c"),
};
// Row 2's length typed over as 3,40.
const QStringList kRetyped = {kTyped[0], QStringLiteral("2|3,40|6,80|2,69|a=3,40|a"), kTyped[2]};

using hands::ColumnOf;

// What has the keys, for a message.
std::string FocusName() {
  const QWidget* w = QApplication::focusWidget();
  return w ? (w->metaObject()->className() + (u' ' + w->objectName())).toStdString() : "nothing";
}

bool IsUnder(const QWidget* w, const QWidget* ancestor) {
  for (; w; w = w->parentWidget())
    if (w == ancestor) return true;
  return false;
}

class TOrderRoad {
 public:
  TOrderRoad(TFrmAnal* Editor, int Sheet) : Editor(Editor), Grid(Editor->dgrAnal), Sheet(Sheet) {}

  QString Cell(int Row, const char* Field) const {
    return hands::CellText(Grid, Row, ColumnOf(Grid, QLatin1String(Field)));
  }
  void Click(int Row, const char* Field) { hands::ClickDataCell(Grid, Row, ColumnOf(Grid, QLatin1String(Field))); }
  // The row numbers top to bottom.
  QStringList Order() const { return hands::ColumnTexts(Grid, ColumnOf(Grid, QStringLiteral("Id"))); }
  // The grid row that shows the row numbered Id.
  int RowOf(int Id) const { return int(Order().indexOf(QString::number(Id))); }
  // What the current row's panels show in their length edits.
  QStringList PanelLengths() const {
    QStringList shown;
    for (TFraVariable* f : Editor->Frames()) shown << f->LengthEdit()->text();
    return shown;
  }

  // A click into an edit of a panel once the panel is shown.
  void ClickInto(QWidget* Edit) {
    ASSERT_TRUE(Edit);
    ASSERT_TRUE(road::WaitUntil([Edit] { return Edit->isVisible(); })) << "the panel shown";
    hands::Click(Edit);
  }

  void BackToEditor() { worksteps::BackToEditor(Editor); }

  // The rows typed into the empty sheet, each posted as the next begins.
  void TypeRows() {
    BackToEditor();
    ASSERT_TRUE(IsUnder(QApplication::focusWidget(), Grid)) << "the keys are not in the rows";
    hands::Key(Qt::Key_Insert);
    for (int r = 0; r < 3; ++r) {
      const TRowTyped& row = kRows[r];
      SCOPED_TRACE(r + 1);
      ASSERT_TRUE(road::WaitUntil([this] { return Editor->DmAnal()->fDrQuSuAna->State() == dsInsert; }));
      BackToEditor();
      ASSERT_EQ(Grid->SelectedField(), Editor->DmAnal()->fDrQuSuAnaThickness);
      hands::Key(Qt::Key_Home);
      hands::Type(QLatin1String(row.Drawing));
      hands::Key(Qt::Key_Tab);
      hands::Type(QString::fromUtf16(row.Description));
      hands::Key(Qt::Key_Tab);
      hands::Type(QLatin1String(row.Type));
      hands::Key(Qt::Key_Tab);
      hands::Type(QLatin1String(row.Thickness));
      for (int i = 0; i < 4; ++i) hands::Key(Qt::Key_Tab);  // the title, the length, the count's formula
      ASSERT_EQ(Grid->SelectedField(), Editor->DmAnal()->fDrQuSuAnaCount);
      hands::Type(QLatin1String(row.Count));
      hands::Key(Qt::Key_Tab);
      ASSERT_EQ(Editor->Frames().size(), row.Lengths.size());
      for (int i = 0; i < row.Lengths.size(); ++i) {
        ClickInto(Editor->Frames()[i]->LengthEdit());
        hands::Type(row.Lengths[i]);
      }
      if (r < 2) {
        Click(r, "Description");
        hands::Key(Qt::Key_Down);
      } else {
        hands::Press(Editor->DBNavigator1, TNavigateBtn::nbPost);
      }
    }
    EXPECT_EQ(StoredRows(Sheet), kTyped);
  }

  // The order chosen in the sort box: a click opens its list, the arrows
  // go to the order, Enter chooses it.
  void ChooseOrder(const QString& Item) {
    QComboBox* box = Editor->cmbIndexes;
    const int from = box->currentIndex();
    const int to = box->findText(Item);
    ASSERT_GE(to, 0) << Item.toStdString();
    hands::Click(box);
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(road::WaitUntil([list] { return list->isVisible(); })) << "the sort box's list";
    for (int i = from; i != to; i += to > from ? 1 : -1) hands::Key(to > from ? Qt::Key_Down : Qt::Key_Up);
    hands::Key(Qt::Key_Return);
    ASSERT_TRUE(road::WaitUntil([list] { return !list->isVisible(); }));
    EXPECT_EQ(box->currentText(), Item);
    EXPECT_TRUE(IsUnder(QApplication::focusWidget(), Grid)) << "the keys after the order went to " << FocusName();
  }

  // Every order chosen with every row current in turn: the current row
  // stays current and shows its own panels; no stored row changes.
  void EveryOrderFromEveryRow(const QStringList& Stored) {
    const struct {
      const char16_t* Item;
      QStringList Order;
    } orders[] = {{u"Τύπος", {"1", "3", "2"}},
                  {u"Σχέδιο", {"2", "1", "3"}},
                  {u"Πάχος", {"2", "3", "1"}},
                  {u"Σειρά εισαγωγής", {"1", "2", "3"}},
                  {u"Αύξουσα αρίθμηση", {"1", "2", "3"}}};
    for (int id = 1; id <= 3; ++id) {
      for (const auto& o : orders) {
        const QString item = QString::fromUtf16(o.Item);
        SCOPED_TRACE(testing::Message() << "row " << id << ", " << item.toStdString());
        BackToEditor();
        Click(RowOf(id), "Description");
        ASSERT_EQ(Cell(hands::CurrentRow(Grid), "Id"), QString::number(id));
        ChooseOrder(item);
        EXPECT_EQ(Order(), o.Order);
        EXPECT_EQ(Cell(hands::CurrentRow(Grid), "Id"), QString::number(id)) << "the current row";
        EXPECT_EQ(PanelLengths(), kRows[id - 1].Lengths) << "the panels of the current row";
        EXPECT_EQ(StoredRows(Sheet), Stored);
      }
    }
  }

  // A length typed into row 2's panel and left by a click on the sort box:
  // it goes into row 2 alone as the order changes.
  void ATypedLengthGoesWithItsRowAsTheOrderChanges() {
    BackToEditor();
    Click(RowOf(2), "Description");
    ASSERT_EQ(Editor->Frames().size(), 1);
    ClickInto(Editor->Frames()[0]->LengthEdit());
    hands::Type(QStringLiteral("3,40"));
    ChooseOrder(QStringLiteral("Πάχος"));
    EXPECT_EQ(StoredRows(Sheet), kRetyped);
    EXPECT_EQ(Cell(hands::CurrentRow(Grid), "Id"), QStringLiteral("2"));
    EXPECT_EQ(PanelLengths(), QStringList{QStringLiteral("3,40")});
    EXPECT_EQ(Editor->DmAnal()->fDrQuSuAna->State(), dsBrowse);
  }

  // The whole sheet recalculated: the totals of the rows as they are.
  void Recalculate() {
    BackToEditor();
    bool shown = false;
    hands::WithModal<TFrmCalcResult>([this] { hands::Press(Editor->tlbStd, Editor->actRecalc); },
                                     [&shown](TFrmCalcResult* r) {
                                       shown = true;
                                       EXPECT_EQ(r->edtTotalLength->text(), QStringLiteral("19,20"));
                                       EXPECT_EQ(r->edtTotalWeight->text(), QStringLiteral("10,99"));
                                       r->close();
                                     });
    EXPECT_TRUE(shown);
  }

  // The sort box is out of Tab's way: Tab from the last panel goes back to
  // the rows, Shift+Tab from the first panel too, and Shift+Tab from the
  // rows never lands in the sort box.
  void TabGoesRoundTheRowsAndThePanels() {
    BackToEditor();
    Click(RowOf(3), "Description");
    ASSERT_EQ(Editor->Frames().size(), 3);
    const QList<QWidget*> chain = [this] {
      QList<QWidget*> edits;
      for (TFraVariable* f : Editor->Frames())
        for (TDBEdit* e : {f->DBEdit1, f->DBEdit2, f->DBEdit3})
          if (e && e->isVisibleTo(f)) edits << e;
      return edits;
    }();
    ASSERT_EQ(chain.size(), 9);
    ClickInto(chain.last());
    hands::Key(Qt::Key_Tab);
    EXPECT_TRUE(IsUnder(QApplication::focusWidget(), Grid)) << "Tab from the last panel went to " << FocusName();
    EXPECT_EQ(Cell(hands::CurrentRow(Grid), "Id"), QStringLiteral("3"));
    ClickInto(chain.first());
    hands::Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(IsUnder(QApplication::focusWidget(), Grid)) << "Shift+Tab from the first panel went to " << FocusName();
    hands::Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), Editor->cmbIndexes) << "Shift+Tab from the rows";
    EXPECT_TRUE(IsUnder(QApplication::focusWidget(), Grid) || chain.contains(QApplication::focusWidget()))
        << "Shift+Tab from the rows went to " << FocusName();
    EXPECT_EQ(Editor->cmbIndexes->currentIndex(), 1) << "the order changed";
  }

  TFrmAnal* Editor;
  TDBMSGrid* Grid;
  int Sheet;
};

TV_TEST_CHILD(road_row_order) {
  return road::Walk(args, [](TFrmMain* main) {
    worksteps::MakeWorks(main, {kWork});
    TFrmErga* works = worksteps::OpenWorksWindow(main);
    ASSERT_TRUE(works);
    worksteps::ShowSheetsOf(works, kWork);
    worksteps::MakeSheet(works, kSheet, QStringLiteral("Θεμελίωση"), true);
    const int sheet = worksteps::SheetKey(worksteps::WorkKey(kWork), kSheet);
    worksteps::InSheetEditor(works, kSheet, [sheet](TFrmAnal* e) {
      TOrderRoad road(e, sheet);
      road.TypeRows();
      if (::testing::Test::HasFatalFailure()) return;
      road.EveryOrderFromEveryRow(kTyped);
      road.ATypedLengthGoesWithItsRowAsTheOrderChanges();
      road.Recalculate();
      testsupport::SavePicture(e, QStringLiteral("road_roworder_editor"));
      e->close();
    });
    // The works window recalculates the sheet as it closes: each row by
    // its own formula.
    EXPECT_EQ(StoredRows(sheet), kRetyped);

    // Opened again: the keys are in the rows, and the first Down moves to
    // the next row, the order as it was.
    worksteps::InSheetEditor(works, kSheet, [sheet](TFrmAnal* e) {
      TOrderRoad road(e, sheet);
      road.BackToEditor();
      EXPECT_TRUE(IsUnder(QApplication::focusWidget(), e->dgrAnal)) << "the keys start in " << FocusName();
      hands::Key(Qt::Key_Down);
      EXPECT_EQ(e->cmbIndexes->currentIndex(), 1) << "the first Down changed the order";
      EXPECT_EQ(road.Cell(hands::CurrentRow(e->dgrAnal), "Id"), QStringLiteral("2"));
      road.TabGoesRoundTheRowsAndThePanels();
      EXPECT_EQ(StoredRows(sheet), kRetyped);
      e->close();
    });
  });
}

class RowOrderRoad : public road::RoadTest {};

TEST_F(RowOrderRoad, EachRowKeepsItsOwnValuesWhateverTheOrderAndTheKeysStayWithTheRows) {
  Run(QStringLiteral("road_row_order"), {}, 120000);
}

}  // namespace
