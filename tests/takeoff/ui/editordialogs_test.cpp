// The editor's dialogs: the calculation result, the thickness picker and
// the user values of a row.

#include <QCheckBox>
#include <QGroupBox>
#include <QTest>

#include "platform/db/clientdataset.h"
#include "takeoff/dmtypes.h"
#include "takeoff/ui/frmcalcresult.h"
#include "takeoff/ui/frmselecttypedet.h"
#include "takeoff/ui/frmuservalues.h"
#include "base/controls/uedit.h"
#include "base/controls/ugroupgrid.h"
#include "tests/takeoff/ui/editortest.h"

using namespace editortest;
using testsupport::Look;
using testsupport::WhenModalShows;

namespace {

// A totals stream as the recalculation returns it.
QString Totals(const QList<QVariantList>& rows) {
  // Builds an in-memory dataset with the totals fields and returns its XML. Each row must give the
  // first four fields in field order, which the expectations below read as type, thickness, weight
  // and length.
  TClientDataSet cds;
  DefineTotalsFields(cds.FieldDefs());
  cds.CreateDataSet();
  for (const QVariantList& r : rows) {
    cds.Append();
    for (int i = 0; i < 4; ++i) cds.Fields(i)->SetValue(r[i]);
    cds.Post();
  }
  return cds.XMLData();
}

class EditorDialogsTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Type 2 has a single thickness, 10, at 0.617 per unit of length. Type 3 has no thickness, for
    // the picker's empty case.
    AddType(2, QStringLiteral("S220"), {{10, 0.617}});
    AddType(3, QStringLiteral("Κενός"), {});
  }
};

TEST_F(EditorDialogsTest, TheResultShowsTheTotalsOfTheCurrentTypeAndOfAll) {
  // Rows are given as type, thickness, weight and length. The form's order puts the B500C rows
  // first and the S220 row last. B500C totals are length 10+2=12 and weight 3.95+1.234=5.184,
  // shown as 5,18. The totals of all are 10+10+2=22 and 6.17+3.95+1.234=11.354, shown as 11,35.
  TFormPtr<TFrmCalcResult> form(CreateForm<TFrmCalcResult>(
      nullptr, Totals({{2, 10, 6.17, 10.0}, {1, 8, 3.95, 10.0}, {1, 10, 1.234, 2.0}})));
  TDataSet* cds = form->cdsCalc;
  EXPECT_EQ(cds->RecordCount(), 3);
  EXPECT_EQ(cds->FieldByName("Type")->DisplayText(), QStringLiteral("B500C"));
  EXPECT_EQ(form->grpType->title(), QStringLiteral("Σύνολα B500C"));
  EXPECT_DOUBLE_EQ(form->edtTypeLength->Value(), 12.0);
  EXPECT_EQ(form->edtTypeWeight->text(), QStringLiteral("5,18"));
  EXPECT_DOUBLE_EQ(form->edtTotalLength->Value(), 22.0);
  EXPECT_EQ(form->edtTotalWeight->text(), QStringLiteral("11,35"));
  // Moving to the last record switches the type box to S220 with its own length of 10, while the
  // totals of all stay 22.
  cds->Last();
  EXPECT_EQ(form->grpType->title(), QStringLiteral("Σύνολα S220"));
  EXPECT_DOUBLE_EQ(form->edtTypeLength->Value(), 10.0);
  EXPECT_DOUBLE_EQ(form->edtTotalLength->Value(), 22.0);
  EXPECT_EQ(cds->FieldByName("Length")->DisplayText(), QStringLiteral("10,00"));
}

TEST_F(EditorDialogsTest, TheRecalculationShowsItsRowsAndEscClosesIt) {
  {
    auto t = Table(QStringLiteral("FDrTypeDet"));
    for (t->First(); !t->Eof(); t->Next()) {
      t->Edit();
      // Each thickness row gets a title such as Φ10, so the result grid shows it.
      t->FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("Φ%1").arg(t->FieldByName("Thickness")->AsInteger()));
      t->Post();
    }
  }
  const QVariant null;
  const QList<TSegmentInfo> lines{{0, "a", "TLineDraw"}, {2, "b", "TLineDraw"}, {4, "c", "TLineDraw"}};
  // Each row's drawing has the formula a+b+c with only a's length set, so a row's length is the
  // argument of bar.
  auto bar = [&](double a) { return StreamOf(lines, {{null, null, a}, {null, null, null}, {null, null, null}}, "a+b+c"); };
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 2}, {"Thickness", 10}, {"Variables", bar(5)}, {"Count", 1}});
  AddRow(12, 2, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}, {"Variables", bar(10)}, {"Count", 2}});
  AddRow(13, 3, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 8}, {"Variables", bar(4)}, {"Count", 3}});
  OpenEditor();
  QStringList shown;
  bool closedByEsc = false;
  WhenModalShows<TFrmCalcResult>([&](TFrmCalcResult* r) {
    Look(r, QStringLiteral("calcresult"));
    QAbstractItemModel* rows = r->grdCalc->GridModel();
    for (int row = 0; row < rows->rowCount(); ++row) {
      QStringList cells;
      for (int col = 0; col < rows->columnCount(); ++col) cells << rows->index(row, col).data().toString();
      shown << cells.join(u'|');
    }
    QTest::keyClick(r->grdCalc, Qt::Key_Escape);
    // If Esc did not close the dialog, it is closed here so that the modal call returns and the
    // test can go on.
    closedByEsc = !r->isVisible();
    if (!closedByEsc) r->Close();
  });
  QTest::mouseClick(Editor->tlbStd->widgetForAction(Editor->actRecalc), Qt::LeftButton);
  // Each line is length × count, then weight per unit of length. B500C Φ8: 4×3=12 and
  // 12×0.395=4.74. B500C Φ10: 10×2=20 and 20×0.617=12.34. S220 Φ10: 5×1=5 and 5×0.617=3.085, shown
  // as 3,09. The lines come ordered by type, then by thickness.
  EXPECT_EQ(shown, (QStringList{"B500C|Φ8|12,00|4,74", "B500C|Φ10|20,00|12,34", "S220|Φ10|5,00|3,09"}));
  EXPECT_TRUE(closedByEsc);
}

TEST_F(EditorDialogsTest, AnEmptyResultShowsNoRowsAndZeros) {
  // An empty totals stream and an empty string both give an empty dataset.
  for (const QString& result : {Totals({}), QString()}) {
    TFormPtr<TFrmCalcResult> form(CreateForm<TFrmCalcResult>(nullptr, result));
    EXPECT_EQ(form->cdsCalc->RecordCount(), 0);
    for (TNumEdit* e : {form->edtTypeLength, form->edtTypeWeight, form->edtTotalLength, form->edtTotalWeight})
      EXPECT_EQ(e->Value(), 0.0);
  }
}

TEST_F(EditorDialogsTest, TheThicknessPickerStartsOnTheRowsThicknessAndHandsBackTheChosenOne) {
  WhenModalShows<TFrmSelectTypeDet>([](TFrmSelectTypeDet* f) {
    EXPECT_EQ(f->Caption(), QStringLiteral("Πάχοι τύπου B500C"));
    // The picker starts on the thickness passed in, 10. Next moves to 12, which follows it among
    // type 1's thicknesses 8, 10 and 12.
    EXPECT_EQ(f->ChosenThickness(), QVariant(10));
    f->DmTypes->fDrTypeDet->Next();
    f->actSelect->Execute();
  });
  QVariant thickness = 10;
  ASSERT_TRUE(ShowSelectThickness(nullptr, 1, thickness));
  EXPECT_EQ(thickness, QVariant(12));
  // Cancel returns false and leaves the thickness as it was.
  WhenModalShows<TFrmSelectTypeDet>([](TFrmSelectTypeDet* f) { f->Button2->click(); });
  EXPECT_FALSE(ShowSelectThickness(nullptr, 1, thickness));
  EXPECT_EQ(thickness, QVariant(12));
}

TEST_F(EditorDialogsTest, ATypeWithoutThicknessesCannotBeChosenFromAndAMissingTypeAbortsSilently) {
  WhenModalShows<TFrmSelectTypeDet>([](TFrmSelectTypeDet* f) {
    // With no thickness rows the select action stays disabled, so only cancel is left.
    f->actSelect->Update();
    EXPECT_FALSE(f->actSelect->Enabled());
    EXPECT_FALSE(f->Button1->isEnabled());
    f->Button2->click();
  });
  QVariant thickness;
  EXPECT_FALSE(ShowSelectThickness(nullptr, 3, thickness));
  // A type that does not exist raises EAbort, the silent abort.
  EXPECT_THROW(ShowSelectThickness(nullptr, 99, thickness), EAbort);
}

TEST_F(EditorDialogsTest, AUserTotalIsKeptByTheTotalsUpdateAndUnmarkingGivesTheComputedOne) {
  const QVariant null;
  const QString stream = StreamOf({{0, "a", "TLineDraw"}, {2, "b", "TLineDraw"}, {4, "c", "TLineDraw"}},
                                  {{null, null, 10.0}, {null, null, null}, {null, null, null}}, "a+b+c");
  // Row 11 stores a computed total length of 10 × 2 = 20, with no user values.
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}, {"Variables", stream}, {"Length", 10.0},
                  {"Count", 2}, {"TotalLength", 20.0}, {"TotalWeight", 12.34}, {"UserValues", 0}});
  OpenEditor();
  WhenModalShows<TFrmUserValues>([](TFrmUserValues* f) {
    // The total edits stay disabled until their check box is ticked.
    EXPECT_FALSE(f->edtTotalLength->isEnabled());
    EXPECT_FALSE(f->edtTotalWeight->isEnabled());
    f->chkTotalLength->click();
    EXPECT_TRUE(f->edtTotalLength->isEnabled());
    f->edtTotalLength->selectAll();
    // A comma decimal, as the edits display their numbers.
    testsupport::TypeText(f->edtTotalLength, QStringLiteral("125,5"));
    f->Button1->click();
  });
  Editor->actUserValues->Execute();
  TDmAnal* dm = Dm();
  // The dialog leaves the row in edit. Post keeps the user length and derives the weight from it
  // at 0.617, the rate for thickness 10.
  dm->fDrQuSuAna->Post();
  EXPECT_EQ(Stored(11, "TotalLength"), 125.5);
  EXPECT_EQ(Stored(11, "UserValues"), 1);
  EXPECT_NEAR(Stored(11, "TotalWeight").toDouble(), 125.5 * 0.617, 1e-9);
  WhenModalShows<TFrmUserValues>([](TFrmUserValues* f) {
    EXPECT_TRUE(f->chkTotalLength->isChecked());
    // Unticking drops the user total. The next post gives back the computed 10 × 2 = 20 and clears
    // the mark.
    f->chkTotalLength->click();
    f->Button1->click();
  });
  Editor->actUserValues->Execute();
  dm->fDrQuSuAna->Post();
  EXPECT_EQ(Stored(11, "TotalLength"), 20.0);
  EXPECT_EQ(Stored(11, "UserValues"), 0);
}

}  // namespace
