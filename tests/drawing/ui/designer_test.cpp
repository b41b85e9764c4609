// The drawing designer on a real data folder: segments from the palette,
// the inspector's edits, saving, opening, the in-use restrictions and the
// questions that keep unsaved work.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>

#include "base/controls/uedit.h"
#include "base/data/uglo.h"
#include "drawing/dmdrawing.h"
#include "drawing/ui/drawinginspector.h"
#include "drawing/ui/drawingsurfaceview.h"
#include "drawing/ui/frmrodrawing.h"
#include "drawing/ui/frmsaveasdrawing.h"
#include "drawing/ui/frmselectdrawing.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/menus.h"
#include "tests/common/uitestsupport.h"
#include "tests/drawing/ui/designerfixture.h"

using namespace programtest;
using testsupport::AnswerNextMessage;
using testsupport::SavePicture;
using testsupport::WhenModalShows;

namespace {

// The order must match the palette rows, because Insert uses the value as the row index and a drop
// sends it as the palette item's data.
enum PaletteItem { Diagonal, BackDiagonal, Horizontal, Vertical, AngleLine, Arc };

class DesignerWindow : public DesignerTest {
 protected:
  // Double-clicks a palette item: it goes in at 0,0 or after the last segment.
  void Insert(PaletteItem item) {
    // Selecting the row and then emitting the double-click signal directly inserts the segment
    // without a real mouse click.
    Designer->lvPalette->setCurrentRow(item);
    emit Designer->lvPalette->itemDoubleClicked(Designer->lvPalette->currentItem());
  }
  // A missing property fails the test but still returns null to the caller.
  TInspectorItem* Row(const char* property) {
    TInspectorItem* row = Designer->DrawingInspector->FindProperty(QString::fromLatin1(property));
    EXPECT_NE(row, nullptr) << property;
    return row;
  }
  // Returns the inspector's verdict, which is false when the value is refused and the error has
  // been reported.
  bool Edit(const char* property, const QVariant& value) {
    return Designer->DrawingInspector->SetValue(Row(property), value);
  }
  // Saves under a number through the save-as dialog.
  void SaveAs(int number) {
    // The handler is armed for the next save-as dialog of this type, so it must be set before the
    // action that shows it, as the tests do.
    WhenModalShows<TFrmSaveAsDrawing>([number](TFrmSaveAsDrawing* f) {
      f->edtId->SetValue(number);
      f->actOK->Execute();
    });
  }
  // Chooses a drawing in the picker of Open.
  static void Choose(int number) {
    WhenModalShows<TFrmSelectDrawing>([number](TFrmSelectDrawing* p) {
      p->GotoNumber(number);
      p->actSelect->Execute();
    });
  }
  // The surface's written form of the drawing, compared as a whole to show that nothing changed.
  QString Text() const { return Designer->DrawingSurface->WriteDrawing(); }
  int Segments() const { return int(Designer->DrawingSurface->DrawingObjects().size()); }
  TCustomDrawingObject* Segment(int k) const { return Designer->DrawingSurface->DrawingObjects().value(k); }
  void Key(int key) {
    // Sends the key press straight to the view and then processes events, so that any queued work
    // has run before the test checks the result.
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(Designer->DrawingSurfaceView, &e);
    QCoreApplication::processEvents();
  }
};

// A fresh designer has an untitled caption, help context 1200, a surface of at least 1280×800 that
// the view matches in size, names shown on labels, and the six palette items of PaletteItem. It is
// unmodified and has no stored target yet.
TEST_F(DesignerWindow, StartsWithAnUntitledDrawingOnALargeSurface) {
  TFrmDBDesigner* d = Open();
  EXPECT_EQ(d->Caption(), QStringLiteral("Σχεδιαστής (Ατιτλο)"));
  EXPECT_EQ(d->HelpContext(), 1200);
  EXPECT_GE(d->DrawingSurface->size().width(), 1280);
  EXPECT_GE(d->DrawingSurface->size().height(), 800);
  EXPECT_EQ(d->DrawingSurfaceView->size(), d->DrawingSurface->size());
  EXPECT_TRUE(d->DrawingSurface->ShowNames());
  EXPECT_EQ(d->lvPalette->count(), 6);
  EXPECT_EQ(d->lvPalette->item(5)->text(), QStringLiteral("Εφαπτομενικό τόξο"));
  EXPECT_EQ(d->actNewDrawing->ShortCut(), QKeySequence(Qt::CTRL | Qt::Key_N));
  EXPECT_EQ(d->actOpenDrawing->ShortCut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_FALSE(d->Controller()->IsModified());
  EXPECT_FALSE(d->Controller()->HasTarget());
}

TEST_F(DesignerWindow, PaletteSegmentsChainAndAnArcMayNotComeFirst) {
  Open();
  Insert(Arc);
  // An arc is tangent to the segment before it, so with no segment it is refused with an error and
  // nothing is added.
  EXPECT_EQ(TakeErrors(), QStringList{QStringLiteral("Δεν επιτρέπεται το εφαπτομενικό τόξο να είναι πρώτο στοιχείο του σχήματος")});
  EXPECT_EQ(Segments(), 0);

  Insert(Horizontal);
  ASSERT_EQ(Segments(), 1);
  EXPECT_EQ(Segment(0)->Left(), 0);
  EXPECT_EQ(Segment(0)->Top(), 0);
  // The arc starts at the line's end. It becomes the selected segment, gets the next free name,
  // and gets a tree node that becomes the current one.
  Insert(Arc);
  ASSERT_EQ(Segments(), 2);
  EXPECT_EQ(Segment(1)->GetStartPoint(), Segment(0)->GetEndPoint());  // tangent to the line
  EXPECT_EQ(Designer->DrawingSurface->Sizer()->Control(), Segment(1));
  EXPECT_EQ(Segment(1)->LabelName(), QStringLiteral("b"));
  ASSERT_EQ(Designer->ObjTree->topLevelItemCount(), 2);
  EXPECT_EQ(Designer->ObjTree->topLevelItem(0)->text(0), QStringLiteral("Οριζόντια γραμμή"));
  EXPECT_EQ(Designer->ObjTree->currentItem(), Designer->ObjTree->topLevelItem(1));

  // A segment dropped from the palette anywhere chains to the last one.
  QMimeData mime;
  // The palette drag data carries the item index. The drop point (600,500) is not used for
  // placement, because the new angle line chains to the last segment and starts with a 45° angle.
  mime.setData(QStringLiteral("application/x-tavrimeko-palette-item"), QByteArray::number(AngleLine));
  QDragEnterEvent enter(QPoint(600, 500), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Designer->DrawingSurfaceView, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(600, 500), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Designer->DrawingSurfaceView, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(TakeErrors(), QStringList());
  ASSERT_EQ(Segments(), 3);
  EXPECT_EQ(Segment(2)->GetStartPoint(), Segment(1)->GetEndPoint());
  EXPECT_EQ(qobject_cast<TAngleLineDraw*>(Segment(2))->Angle(), 45);
  EXPECT_TRUE(Designer->Controller()->IsModified());
}

TEST_F(DesignerWindow, TheInspectorShowsTheSegmentsRowsAndItsEditsMoveTheSegment) {
  Open();
  Insert(Horizontal);
  Insert(Vertical);
  // The inspector has one category. It holds the formula row first and the selected segment's rows
  // second, so Children[1] is the vertical line inserted last.
  TInspectorModel* m = Designer->DrawingInspector->Model();
  const auto& categories = m->Root()->Children;
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(categories[0]->Caption, QStringLiteral("Σχέδιο"));
  EXPECT_EQ(categories[0]->Children[0]->Caption, QStringLiteral("Υπολογισμός"));
  TInspectorItem* segment = categories[0]->Children[1].get();
  EXPECT_EQ(segment->Caption, QStringLiteral("Κατακόρυφη γραμμή"));
  QStringList captions;
  for (const auto& r : segment->Children) captions << r->Caption;
  EXPECT_EQ(captions, (QStringList{"Αντίθετη φορά", "Ενωση με προηγούμενο", "Δεξιά", "Επάνω", "Πλάτος", "Υψος",
                                   "Κατεύθυνση", "Προαιρετική", "Λεζάντα"}));
  EXPECT_EQ(TInspectorModel::DisplayText(Row("LineDirection")), QStringLiteral("Κατακόρυφη γραμμή"));

  // Moving the first segment through the inspector drags the chain along.
  TCustomDrawingObject* first = Segment(0);
  // Choosing a tree node selects its segment in the sizer, and the inspector then edits that
  // segment.
  Designer->ObjTree->setCurrentItem(Designer->ObjTree->topLevelItem(0));
  EXPECT_EQ(Designer->DrawingSurface->Sizer()->Control(), first);
  EXPECT_TRUE(Edit("Left", 40));
  EXPECT_EQ(first->Left(), 40);
  EXPECT_EQ(Segment(1)->GetStartPoint(), first->GetEndPoint());
  // The Top row accepts text as well as a number. The following segment's start keeps tracking the
  // first one's end.
  EXPECT_TRUE(Edit("Top", QStringLiteral("25")));
  EXPECT_EQ(first->Top(), 25);
  EXPECT_EQ(Segment(1)->GetStartPoint(), first->GetEndPoint());
  // The view paints it there.
  QImage shot = Designer->DrawingSurfaceView->grab().toImage();
  // A grab of the view checks that the segment's middle pixel is painted at the new position.
  const QPoint mid(first->Left() + first->Width() / 2, first->Top() + first->Height() / 2);
  EXPECT_NE(shot.pixelColor(mid), QColor(Qt::white));

  // Direction and the reverse flag rename the category and the tree node.
  EXPECT_TRUE(Edit("LineDirection", int(ldDiagonal)));
  EXPECT_EQ(Designer->ObjTree->topLevelItem(0)->text(0), QStringLiteral("Διαγώνιος γραμμή"));
  EXPECT_TRUE(Edit("DrawBack", true));
  EXPECT_EQ(Designer->DrawingInspector->Model()->Root()->Children[0]->Children[1]->Caption,
            QStringLiteral("Διαγώνιος γραμμή με αντίθετη φορά"));
  EXPECT_EQ(Designer->ObjTree->topLevelItem(0)->text(0), QStringLiteral("Διαγώνιος γραμμή με αντίθετη φορά"));

  // A name another segment has is refused with the error shown.
  EXPECT_FALSE(Edit("LabelName", QStringLiteral("b")));
  EXPECT_EQ(first->LabelName(), QStringLiteral("a"));
  EXPECT_EQ(TakeErrors().size(), 1);
}

TEST_F(DesignerWindow, AngleLinesAndArcsShowTheirOwnRowsWithGreekUnitNames) {
  Open();
  Insert(Horizontal);
  Insert(AngleLine);
  // An angle line has no reverse-direction row.
  EXPECT_EQ(Designer->DrawingInspector->FindProperty(QStringLiteral("DrawBack")), nullptr);
  EXPECT_EQ(TInspectorModel::DisplayText(Row("AngleUnits")), QStringLiteral("Μοίρες"));
  EXPECT_EQ(Row("AngleUnits")->Names, (QStringList{"Μοίρες", "Ακτίνια"}));
  // The length text uses a decimal comma, so "100,5" becomes 100.5.
  EXPECT_TRUE(Edit("Length", QStringLiteral("100,5")));
  EXPECT_EQ(qobject_cast<TAngleLineDraw*>(Segment(1))->Length(), 100.5);
  // Switching the units converts the stored angle, so the default 45° becomes π/4.
  EXPECT_TRUE(Edit("AngleUnits", int(auRadians)));
  EXPECT_NEAR(qobject_cast<TAngleLineDraw*>(Segment(1))->Angle(), M_PI / 4, 1e-12);
  Insert(Arc);
  EXPECT_EQ(Row("Optional")->Caption, QStringLiteral("Προαιρετικό"));
  // An arc's width is twice its radius, so a radius of 45 gives a width of 90.
  EXPECT_TRUE(Edit("Radius", 45));
  EXPECT_EQ(qobject_cast<TTangentArc*>(Segment(2))->Radius(), 45);
  EXPECT_EQ(Segment(2)->Width(), 90);
}

TEST_F(DesignerWindow, TheFormulaIsCheckedWhenEnteredAndARefusedOneIsNotKept) {
  QStringList seen;
  // The formula check is replaced for this test. It records the segment letters it is given and
  // refuses any formula containing 'x'.
  DrawingFormulaCheck() = [&seen](const QString& formula, const QStringList& letters) {
    seen = letters;
    if (formula.contains(QLatin1Char('x'))) throw Exception(QStringLiteral("Syntax error"));
  };
  Open();
  Insert(Horizontal);
  Insert(Vertical);
  EXPECT_EQ(Row("Formula")->Hint.left(24), QStringLiteral("Οταν ορίσετε Υπολογισμό,"));
  EXPECT_TRUE(Edit("Formula", QStringLiteral("a+b")));
  // The letters passed are the names of the two segments, a and b.
  EXPECT_EQ(seen, (QStringList{"a", "b"}));
  EXPECT_EQ(Designer->DrawingSurface->Formula(), QStringLiteral("a+b"));
  // A refused formula shows the check's error, and the previous formula stays on the surface.
  EXPECT_FALSE(Edit("Formula", QStringLiteral("a+x")));
  EXPECT_EQ(TakeErrors(), QStringList{QStringLiteral("Syntax error")});
  EXPECT_EQ(Designer->DrawingSurface->Formula(), QStringLiteral("a+b"));
  EXPECT_TRUE(Edit("Formula", QString()));  // no formula: nothing to check
}

TEST_F(DesignerWindow, TheFormulasHintShowsBelowItsEditorOnTwoLines) {
  Open();
  Insert(Horizontal);
  TDrawingInspector* ins = Designer->DrawingInspector;
  // Editing the value column of the Formula row shows its hint as a tooltip.
  const QModelIndex value = ins->Model()->IndexOf(Row("Formula"), 1);
  ins->setCurrentIndex(value);
  ins->edit(value);
  QLabel* tip = nullptr;
  // Waits up to 50×10 ms for a visible tooltip window to appear among the top-level widgets.
  for (int i = 0; i < 50 && !tip; ++i) {
    QTest::qWait(10);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QTipLabel") && w->isVisible()) tip = qobject_cast<QLabel*>(w);
  }
  ASSERT_TRUE(tip);
  SavePicture(Designer.get(), QStringLiteral("designer-formula-hint"));
  SavePicture(tip, QStringLiteral("designer-formula-hint-tip"));
  EXPECT_EQ(tip->text(), QStringLiteral("Οταν ορίσετε Υπολογισμό, οι τιμές των επιμετρήσεων θα είναι σε μέτρα.\n"
                                        "Στην αντίθετη περίπτωση θα είναι σε εκατοστά και θα μετατραπούν αυτόματα σε μέτρα"));
  // Two lines: as wide as the longer sentence, twice a line high.
  const QFontMetrics fm(tip->font());
  // The tip must be no wider than the second sentence plus 40 pixels, so it has wrapped at the
  // line break instead of running as one line.
  EXPECT_LT(tip->width(), fm.horizontalAdvance(tip->text().section(QLatin1Char('\n'), 1)) + 40);
  EXPECT_GE(tip->height(), 2 * fm.height());
}

// Saving under a number writes the drawing and clears the modified flag. Reopening the same number
// restores exactly the written text.
TEST_F(DesignerWindow, ADrawingSavedAsANumberOpensAgainAsItWasStored) {
  Open();
  Insert(Horizontal);
  Insert(Arc);
  Designer->ObjTree->setCurrentItem(Designer->ObjTree->topLevelItem(0));
  EXPECT_TRUE(Edit("Width", 120));
  EXPECT_TRUE(Edit("LabelCaption", QStringLiteral("L=@μ")));
  EXPECT_TRUE(Edit("Formula", QStringLiteral("a+b")));
  Designer->Controller()->Params()->SetDrawingName(QStringLiteral("Γάντζος με πολύ μακρύ όνομα"));
  SaveAs(5);
  Designer->actSaveAsDrawing->trigger();
  EXPECT_TRUE(TakeErrors().isEmpty());
  EXPECT_FALSE(Designer->Controller()->IsModified());
  EXPECT_EQ(Designer->DBController()->DrawingId(), 5);
  const QString stored = Text();

  auto t = Table(QStringLiteral("FDrawing"));
  ASSERT_TRUE(t->FindKey({5}));
  // The description column keeps only the first 20 characters of the name. The caption after
  // reopening still shows the full name, so the name must come back from the Data column.
  EXPECT_EQ(t->FieldByName(QStringLiteral("Description"))->AsString(), QStringLiteral("Γάντζος με πολύ μακρ"));
  // The picture is stored as a bitmap, which starts with "BM".
  EXPECT_TRUE(t->FieldByName(QStringLiteral("Image"))->AsBytes().startsWith("BM"));
  EXPECT_TRUE(t->FieldByName(QStringLiteral("Data"))->AsString().contains(QStringLiteral("CreationDate=")));

  Designer->actNewDrawing->trigger();
  EXPECT_EQ(Segments(), 0);
  EXPECT_FALSE(Designer->Controller()->HasTarget());
  Choose(5);
  Designer->actOpenDrawing->trigger();
  EXPECT_EQ(Text(), stored);
  EXPECT_EQ(Designer->Caption(), QStringLiteral("Σχεδιαστής (Γάντζος με πολύ μακρύ όνομα)"));
  EXPECT_TRUE(Designer->Controller()->HasTarget());
  EXPECT_FALSE(Designer->Controller()->InUse());
  EXPECT_EQ(Designer->ObjTree->topLevelItemCount(), 2);

  // Saving again stores over the same record with a modification date.
  Designer->ObjTree->setCurrentItem(Designer->ObjTree->topLevelItem(0));
  // Save without Save As writes over record 5. It adds a modification date and the new Top, and
  // the table still holds one record.
  EXPECT_TRUE(Edit("Top", 30));
  Designer->actSaveDrawing->trigger();
  t = Table(QStringLiteral("FDrawing"));
  ASSERT_TRUE(t->FindKey({5}));
  EXPECT_TRUE(t->FieldByName(QStringLiteral("Data"))->AsString().contains(QStringLiteral("ModificationDate=")));
  EXPECT_TRUE(t->FieldByName(QStringLiteral("Data"))->AsString().contains(QStringLiteral("Top = 30")));
  EXPECT_EQ(t->RecordCount(), 1);
}

// A sheet row in FDrQuSuAna that names drawing 5 makes the drawing in use, as UsageCount shows: 1
// for drawing 5 and 0 for an unused number.
TEST_F(DesignerWindow, ADrawingUsedByASheetRowRefusesDeletionAndInsertion) {
  AddDrawing(5, QStringLiteral("a+b"), {{"line", "a"}, {"line", "b"}});
  AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", 1}, {"AnalId", 1}, {"Id", 1}, {"DrawingId", 5}});
  Open();
  EXPECT_EQ(TDBDrawingSurcafeController::UsageCount(5), 1);
  EXPECT_EQ(TDBDrawingSurcafeController::UsageCount(6), 0);
  Choose(5);
  bool noticed = false;
  // Opening an in-use drawing shows the read-only notice first, and OK goes on to open the drawing
  // in in-use mode.
  WhenModalShows<TFrmRODrawing>([&noticed](TFrmRODrawing* f) {
    noticed = true;
    f->btnOK->click();
  });
  Designer->actOpenDrawing->trigger();
  ASSERT_TRUE(noticed);
  EXPECT_TRUE(Designer->Controller()->InUse());
  EXPECT_TRUE(Row("Formula")->ReadOnly);

  Designer->ObjTree->setCurrentItem(Designer->ObjTree->topLevelItem(1));
  // In use, the rows that would change the formula or a segment's kind or name are read-only,
  // while position rows stay editable.
  EXPECT_TRUE(Row("LineDirection")->ReadOnly);
  EXPECT_TRUE(Row("LabelName")->ReadOnly);
  EXPECT_FALSE(Row("Left")->ReadOnly);
  EXPECT_FALSE(Edit("LabelName", QStringLiteral("z")));
  // The Delete key acts on the focused segment. In use, it is refused with an error and both
  // segments remain.
  Segment(1)->SetFocus();
  Key(Qt::Key_Delete);
  EXPECT_EQ(TakeErrors(),
            QStringList{QStringLiteral("Δεν επιτρέπεται η διαγραφή στοιχείων σε σχέδιο που είναι μόνο για διάβασμα")});
  EXPECT_EQ(Segments(), 2);
  Insert(Horizontal);
  EXPECT_EQ(TakeErrors(),
            QStringList{QStringLiteral("Δεν επιτρέπεται η εισαγωγή στοιχείων σε σχέδιο που είναι μόνο για διάβασμα")});
  EXPECT_EQ(Segments(), 2);

  // Moving stays allowed and the drawing can be saved; a new one is free again.
  EXPECT_TRUE(Edit("Left", 300));
  // Moves are saved without error, and a new drawing clears the in-use state.
  Designer->actSaveDrawing->trigger();
  EXPECT_TRUE(TakeErrors().isEmpty());
  Designer->actNewDrawing->trigger();
  EXPECT_FALSE(Designer->Controller()->InUse());
}

// Cancel in the in-use notice does not load the chosen drawing. The designer is left with an empty
// drawing and no target.
TEST_F(DesignerWindow, CancelInTheInUseNoticeStartsANewDrawing) {
  AddDrawing(5, QString(), {{"line", "a"}});
  AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", 1}, {"AnalId", 1}, {"Id", 1}, {"DrawingId", 5}});
  Open();
  Choose(5);
  WhenModalShows<TFrmRODrawing>([](TFrmRODrawing* f) { f->btnCancel->click(); });
  Designer->actOpenDrawing->trigger();
  EXPECT_EQ(Segments(), 0);
  EXPECT_FALSE(Designer->Controller()->InUse());
  EXPECT_FALSE(Designer->Controller()->HasTarget());
}

TEST_F(DesignerWindow, YesThenCancelInTheSaveAsDialogKeepsTheEditsAndTheWindow) {
  Open();
  Insert(Horizontal);
  const QString drawn = Text();
  // For both New and Open, Yes to the save question followed by Cancel in the save-as dialog
  // (Button2) keeps the drawing and its modified flag, and the action does not go on.
  for (TAction* act : {Designer->actNewDrawing, Designer->actOpenDrawing}) {
    QString question;
    AnswerNextMessage(mrYes, &question);
    WhenModalShows<TFrmSaveAsDrawing>([](TFrmSaveAsDrawing* f) { f->Button2->click(); });
    act->trigger();
    EXPECT_EQ(question, QStringLiteral("Αποθήκευση αλλαγών στο σχέδιο \"Ατιτλο\";"));
    EXPECT_EQ(Text(), drawn) << act->objectName().toStdString();
    EXPECT_TRUE(Designer->Controller()->IsModified());
  }
  AnswerNextMessage(mrYes);
  WhenModalShows<TFrmSaveAsDrawing>([](TFrmSaveAsDrawing* f) { f->Button2->click(); });
  // On closing, Yes then Cancel, or Cancel at the question itself, both keep the window open.
  EXPECT_FALSE(Designer->CloseQuery());
  AnswerNextMessage(mrCancel);
  EXPECT_FALSE(Designer->CloseQuery());
  EXPECT_EQ(Text(), drawn);
  EXPECT_TRUE(TakeErrors().isEmpty());

  // Yes then a number stores it and goes on; No goes on without saving.
  AnswerNextMessage(mrYes);
  // Yes followed by a number stores the drawing as 7 and lets the window close.
  SaveAs(7);
  EXPECT_TRUE(Designer->CloseQuery());
  EXPECT_TRUE(Table(QStringLiteral("FDrawing"))->FindKey({7}));
  Insert(Vertical);
  // No discards the edits, and New goes ahead with an empty drawing.
  AnswerNextMessage(mrNo);
  Designer->actNewDrawing->trigger();
  EXPECT_EQ(Segments(), 0);
}

TEST_F(DesignerWindow, ADamagedStoredDrawingIsRefusedAndTheDrawingShownStays) {
  // Drawing 5 is valid. Record 8 names a class that does not exist, and record 9 holds cut-off
  // data and is also used by a sheet row.
  AddDrawing(5, QString(), {{"line", "a"}, {"line", "b"}});
  AddRecord(QStringLiteral("FDrawing"),
            {{"ID", 8}, {"Description", QStringLiteral("χαλασμένο")},
             {"Data", DrawingDocument(QString(), {{"line", "a"}}).replace(QStringLiteral("TLineDraw"), QStringLiteral("TNoSuchDraw"))}});
  AddRecord(QStringLiteral("FDrawing"), {{"ID", 9}, {"Description", QStringLiteral("κομμένο")}, {"Data", QStringLiteral("<DrawingSurfaceDocument><Params")}});
  AddRecord(QStringLiteral("FDrQuSuAna"), {{"QsId", 1}, {"AnalId", 1}, {"Id", 1}, {"DrawingId", 9}});
  Open();
  Choose(5);
  Designer->actOpenDrawing->trigger();
  const QString shown = Text();
  // Each damaged drawing fails with a single error and leaves drawing 5 shown, its number kept,
  // and not modified. Record 9's in-use state is not taken over either.
  for (int damaged : {8, 9}) {
    Choose(damaged);
    Designer->actOpenDrawing->trigger();
    EXPECT_EQ(TakeErrors().size(), 1) << damaged;
    EXPECT_EQ(Text(), shown);
    EXPECT_EQ(Designer->DBController()->DrawingId(), 5);
    EXPECT_FALSE(Designer->Controller()->InUse());
    EXPECT_FALSE(Designer->Controller()->IsModified());
  }
  // Save still goes to drawing 5, never over the damaged record.
  Designer->ObjTree->setCurrentItem(Designer->ObjTree->topLevelItem(0));
  EXPECT_TRUE(Edit("Top", 90));
  // Save still targets drawing 5, so record 9 keeps its damaged data untouched and record 5 gets
  // the new Top.
  Designer->actSaveDrawing->trigger();
  auto t = Table(QStringLiteral("FDrawing"));
  ASSERT_TRUE(t->FindKey({9}));
  EXPECT_EQ(t->FieldByName(QStringLiteral("Data"))->AsString(), QStringLiteral("<DrawingSurfaceDocument><Params"));
  ASSERT_TRUE(t->FindKey({5}));
  EXPECT_TRUE(t->FieldByName(QStringLiteral("Data"))->AsString().contains(QStringLiteral("Top = 90")));
}

TEST_F(DesignerWindow, AFailedStoreLeavesTheDrawingChanged) {
  Open();
  Insert(Horizontal);
  SaveAs(5);
  Designer->actSaveAsDrawing->trigger();
  // The record went away meanwhile: Save finds nothing to store over.
  auto t = Table(QStringLiteral("FDrawing"));
  ASSERT_TRUE(t->FindKey({5}));
  t->Delete();
  Insert(Vertical);
  Designer->actSaveDrawing->trigger();
  // The store fails with a not-found error, and the drawing stays marked modified so the edits are
  // not taken as saved.
  EXPECT_EQ(TakeErrors(), QStringList{QStringLiteral("Δεν βρέθηκε η εγγραφή")});
  EXPECT_TRUE(Designer->Controller()->IsModified());
}

// Saves a picture of the shown window with three segments and a status text, then checks the title
// of the first menu.
TEST_F(DesignerWindow, LooksRightOnTheScreen) {
  Open();
  Insert(Horizontal);
  Insert(Vertical);
  Insert(Arc);
  Designer->Show();
  QCoreApplication::processEvents();
  Designer->StatusBar1->SetSimpleText(QStringLiteral("Δημιουργία νέου σχεδίου"));
  SavePicture(Designer.get(), QStringLiteral("designer"));
  EXPECT_EQ(Designer->MainMenu1->actions().first()->text(), QStringLiteral("Σχέδιο"));
  Designer->Hide();
}

}  // namespace
