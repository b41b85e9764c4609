// The sheet editor on a real rows module: the value panels and their rules,
// typed values kept whichever way the user leaves them, the changed flag,
// the clipboard actions, the order and the drawing picker beside it.

#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>

#include "base/controls/umsgrid.h"
#include "base/kernel/messages.h"
#include "drawing/drawingsurfacecontroller.h"
#include "drawing/drawingthumbnail.h"
#include "drawing/ui/frmselectdrawing.h"
#include "base/data/uglo.h"
#include "platform/core/inifiles.h"
#include "platform/db/clientdataset.h"
#include "platform/vcl/dialogs.h"
#include "takeoff/analclipboard.h"
#include "takeoff/dmqusu.h"
#include "takeoff/dmerga.h"
#include "takeoff/ui/frmerga.h"
#include "base/controls/uepc.h"
#include "tests/common/pgtestserver.h"
#include "takeoff/rowvariables.h"
#include "takeoff/dmtypes.h"
#include "takeoff/ui/frmcalcresult.h"
#include "takeoff/ui/frmselecttypedet.h"
#include "tests/takeoff/ui/editortest.h"

using namespace editortest;
using testsupport::AnswerNextMessage;
using testsupport::WhenModalShows;

namespace {

// A null value, for segment values left empty.
const QVariant kNull;

// Value 1, 2 or 3 of the panel's segment, read from the panel's variables dataset by the field
// name built from the panel's number.
double ValueOf(TFraVariable* f, int value) {
  return f->dsVariable->DataSet()->FieldByName(SegmentValueFieldName(f->Number(), value))->AsFloat();
}

// Walks up the parents, so it is true for the grid itself or any widget inside it, and false for
// null.
bool IsInsideGrid(QWidget* w, QWidget* grid) {
  for (; w; w = w->parentWidget())
    if (w == grid) return true;
  return false;
}

bool IsNullValue(TFraVariable* f, int value) {
  return f->dsVariable->DataSet()->FieldByName(SegmentValueFieldName(f->Number(), value))->IsNull();
}

}  // namespace

// ---- opening, the panels of a row ----

TEST_F(EditorTest, OpensOnTheSheetWithItsCaptionAndTheFirstRowsPanels) {
  // Row 11's drawing has one segment of each kind, and row 12 is a text row without a drawing.
  AddRow(11, 1, {{"DrawingId", kMixed}, {"Type", 1}, {"Thickness", 10}});
  AddRow(12, 2, {{"Description", QStringLiteral("Σημείωση")}});
  OpenEditor();
  EXPECT_EQ(Editor->Caption(), QStringLiteral("Πίνακας οπλισμού : Πλάκα οροφής"));
  EXPECT_EQ(Editor->cmbIndexes->currentIndex(), 1);
  ASSERT_EQ(Editor->Frames().size(), 3);
  QStringList numbers, groups;
  for (TFraVariable* f : Editor->Frames()) {
    // The numbers come from the segments' child indices 0, 2 and 4.
    numbers << SegmentFieldNumber(f->Number());
    // Each panel has exactly one of the three group boxes set, depending on its segment's kind.
    groups << (f->grpLine ? f->grpLine : f->grpAngleLine ? f->grpAngleLine : f->grpTangent)->title();
  }
  EXPECT_EQ(numbers, QStringList({"00", "02", "04"}));
  EXPECT_EQ(groups, QStringList({QStringLiteral("Τμήμα a "), QStringLiteral("Τμήμα b (γωνία=30,00)"),
                                 QStringLiteral("Τμήμα c ")}));
  // A text row shows no panels; its variables stay closed, so nothing is stored for it.
  GotoRow(12);
  EXPECT_TRUE(Editor->Frames().isEmpty());
  EXPECT_FALSE(Editor->cdsVariables->Active());
  // StoreVariables on the text row writes nothing, so its Variables stay null.
  Editor->StoreVariables();
  EXPECT_TRUE(Stored(12, "Variables").isNull());
}

TEST_F(EditorTest, StoredValuesOfSegmentsTheDrawingStillHasAreShownTheNewOneEmpty) {
  // The stream holds only a and b, while the drawing has a, b and c, so c's panel comes up with
  // all three values null.
  const QString stream = StreamOf({{0, "a", "TLineDraw"}, {2, "b", "TAngleLineDraw"}},
                                  {{30.0, 40.0, 50.0}, {86.6, kNull, 100.0}}, QString());
  AddRow(11, 1, {{"DrawingId", kMixed}, {"Type", 1}, {"Thickness", 10}, {"Variables", stream}});
  OpenEditor();
  ASSERT_EQ(Editor->Frames().size(), 3);
  EXPECT_EQ(ValueOf(Editor->Frames()[0], 3), 50.0);
  EXPECT_EQ(ValueOf(Editor->Frames()[1], 1), 86.6);
  for (int v = 1; v <= 3; ++v) EXPECT_TRUE(IsNullValue(Editor->Frames()[2], v)) << v;
  // The length shows with two decimals and a comma.
  EXPECT_EQ(Editor->Frames()[0]->DBEdit3->text(), QStringLiteral("50,00"));
}

// ---- typing into the panels ----

TEST_F(EditorTest, WidthAndHeightOfALineGiveItsLength) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  AddRow(12, 2, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  TFraVariable* a = Editor->Frames()[0];
  // Width 30 and height 40 give the length √(30²+40²) = 50.
  Type(a->DBEdit1, "30");
  Type(a->DBEdit2, "40");
  LeaveToGrid();
  EXPECT_EQ(ValueOf(a, 3), 50.0);
  EXPECT_EQ(a->DBEdit3->text(), QStringLiteral("50,00"));
  // The typed values go with the row when the user moves on.
  GotoRow(12);
  EXPECT_EQ(Stored(11, "Length"), 50.0);  // a+b+c in metres
  const TRowVariables stored = ReadRowVariables(Stored(11, "Variables").toString());
  ASSERT_EQ(stored.Segments.size(), 3);
  EXPECT_EQ(stored.Segments[0].Values[2], QVariant(50.0));
  EXPECT_TRUE(Editor->Changed());
}

// The five backspaces clear the shown "50,00" before 60 is typed. With width and height set, the
// rule gives 50 again. Panel b, with both empty, keeps its typed 60 and its width stays null.
TEST_F(EditorTest, ATypedLengthGivesWayToTheRuleUnlessBothValuesAreEmpty) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  TFraVariable* a = Editor->Frames()[0];
  TFraVariable* b = Editor->Frames()[1];
  Type(a->DBEdit1, "30");
  Type(a->DBEdit2, "40");
  Type(a->DBEdit3, "\b\b\b\b\b60");
  LeaveToGrid();
  EXPECT_EQ(ValueOf(a, 3), 50.0);
  Type(b->DBEdit3, "60");
  LeaveToGrid();
  EXPECT_EQ(ValueOf(b, 3), 60.0);
  EXPECT_TRUE(IsNullValue(b, 1));
}

TEST_F(EditorTest, AnAngleLineTakesAWidthOrAHeightNeverBoth) {
  AddRow(11, 1, {{"DrawingId", kAngle}, {"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  TFraVariable* b = Editor->Frames()[0];
  ASSERT_TRUE(b->grpAngleLine);
  // The first value at 30 degrees: 86.60 / cos 30° = 100.
  Type(b->DBEdit7, "86,60");
  LeaveToGrid();
  EXPECT_EQ(ValueOf(b, 3), 100.0);
  const QStringList errors = ErrorsOf([&] {
    // Typing the second value as well raises the message loaded for 65147. The second value stays
    // null and the length stays 100.
    Type(b->DBEdit8, "5");
    LeaveToGrid();
  });
  EXPECT_EQ(errors, QStringList{LoadStr(65147)});
  EXPECT_TRUE(IsNullValue(b, 2));
  EXPECT_EQ(ValueOf(b, 3), 100.0);
}

TEST_F(EditorTest, AnArcsRadiusAndCentralAngleGiveItsLength) {
  AddRow(11, 1, {{"DrawingId", kArc}, {"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  TFraVariable* c = Editor->Frames()[0];
  ASSERT_TRUE(c->grpTangent);
  // Radius 10 and central angle 90 give 10 × π / 2 ≈ 15.708, stored as 15.71.
  Type(c->DBEdit4, "10");
  Type(c->DBEdit5, "90");
  LeaveToGrid();
  EXPECT_EQ(ValueOf(c, 3), 15.71);
}

// ---- typed values are never lost ----

TEST_F(EditorTest, AValueStillInItsEditGoesWithTheRowWhenTheRowChanges) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  AddRow(12, 2, {{"DrawingId", kArc}, {"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  TFraVariable* c = Editor->Frames()[2];
  Type(c->DBEdit3, "125");  // the focus stays in the edit
  // Leaving the row stores the value still in the edit. With a+b+c and only c set, the row's
  // length is 125.
  GotoRow(12);
  const TRowVariables stored = ReadRowVariables(Stored(11, "Variables").toString());
  ASSERT_EQ(stored.Segments.size(), 3);
  EXPECT_EQ(stored.Segments[2].Values[2], QVariant(125.0));
  EXPECT_EQ(Stored(11, "Length"), 125.0);
}

// A row the user only passes over is left as it is stored, even where its
// panels would write its stream anew (a segment its drawing gained since):
// its length and its user total stay.
TEST_F(EditorTest, ARowPassedOverIsLeftAsStored) {
  // The stored stream lacks segment c and the stored length 2.0 matches no formula, yet three
  // passes over the row leave the stream unchanged, the length and the user totals as stored, row
  // 12's variables null and the editor unchanged.
  const QString stream = StreamOf({{0, "a", "TLineDraw"}, {2, "b", "TAngleLineDraw"}},
                                  {{30.0, 40.0, 50.0}, {86.6, kNull, 100.0}}, QString());
  AddRow(11, 1, {{"DrawingId", kMixed}, {"Type", 1}, {"Thickness", 10}, {"Variables", stream}, {"Length", 2.0},
                 {"Count", 3}, {"TotalLength", 99.0}, {"TotalWeight", 61.08}, {"UserValues", 1}});
  AddRow(12, 2, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  ASSERT_EQ(Editor->Frames().size(), 3);
  GotoRow(12);
  GotoRow(11);
  GotoRow(12);
  EXPECT_EQ(Stored(11, "Variables").toString(), stream);
  EXPECT_EQ(Stored(11, "Length"), 2.0);
  EXPECT_EQ(Stored(11, "TotalLength"), 99.0);
  EXPECT_EQ(Stored(11, "TotalWeight"), 61.08);
  EXPECT_TRUE(Stored(12, "Variables").isNull());
  EXPECT_FALSE(Editor->Changed());
}

TEST_F(EditorTest, ClosingWithATypedValueAsksAndKeepsItUnlessDiscarded) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  AddRow(12, 2, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  // The typed 200 stays in its edit, so closing finds an unstored value. The question is the text
  // loaded for 65258, and answering No keeps the editor open.
  Type(Editor->Frames()[0]->DBEdit3, "200");
  QString asked;
  AnswerNextMessage(mrNo, &asked);
  Editor->Close();
  EXPECT_EQ(asked, LoadStr(65258));
  ASSERT_TRUE(Editor->isVisible());
  GotoRow(12);
  // Moving on stores the 200 that was still on screen.
  EXPECT_EQ(Stored(11, "Length"), 200.0);
}

TEST_F(EditorTest, PastingAfterTypingStoresTheTypedRowFirst) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  AddRow(12, 2, {{"DrawingId", kArc}, {"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  Editor->actCopy->Execute();  // row 11
  // Frame 1 is segment b of row 11; with a+b+c and only b set, the length becomes 70. Paste then
  // stores that row before it adds the copied one, which makes three rows.
  Type(Editor->Frames()[1]->DBEdit3, "70");
  Guard([&] { Editor->actPaste->Execute(); })();
  EXPECT_EQ(Stored(11, "Length"), 70.0);
  EXPECT_EQ(SheetColumn(kSheet, QStringLiteral("AnalId")).size(), 3);
}

// The editor on the office server.
class EditorOnServerTest : public EditorTest {
 protected:
  // Runs the fixture on the PostgreSQL engine.
  QString Engine() const override { return QStringLiteral("POSTGRES"); }
};

TEST_F(EditorOnServerTest, ASheetAnotherUserTookWhileTheConnectionWasAwaySaysWhoAndKeepsTheTypedValue) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  AddRow(12, 2, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  Sheet->Edit();  // the works window's lock of the sheet
  OpenEditor();
  // Another program, under the given user name, takes the sheet while the editor holds typed
  // values.
  auto other = TakeSheetMeanwhile(kSheet, QStringLiteral("Μαρία"));
  Type(Editor->Frames()[0]->DBEdit3, "200");
  // Storing the row on leaving it is refused with a single error that names the other user. The
  // row stays in edit on row 11.
  const QStringList errors = ErrorsOf([&] { GotoRow(12); });
  ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
  EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Ο πίνακας πάρθηκε από άλλο χρήστη όσο είχε χαθεί η σύνδεση"))) << errors[0].toStdString();
  EXPECT_TRUE(errors[0].endsWith(QStringLiteral("\nΧρήστης: Μαρία."))) << errors[0].toStdString();
  // Nothing stored; the typed value stays on screen.
  EXPECT_NE(Stored(11, "Length"), 200.0);
  EXPECT_EQ(Dm()->fDrQuSuAna->State(), dsEdit);
  EXPECT_EQ(Dm()->fDrQuSuAna->FieldByName(QStringLiteral("AnalId"))->AsInteger(), 11);
  EXPECT_EQ(Editor->Frames()[0]->DBEdit3->text(), QStringLiteral("200"));
  // A recalculation is refused the same way.
  EXPECT_EQ(ErrorsOf([&] { Guard([&] { Editor->actRecalc->Execute(); })(); }).size(), 1);
  // The user can close it, leaving the typed value.
  AnswerNextMessage(mrYes);
  Editor->Close();
  EXPECT_FALSE(Editor->isVisible());
  // Releases the other program's hold on the sheet.
  other->Sheets->Cancel();
}

// The editor on a server of the test's own, which restarts, opened from the
// works window under the sheet's lock as the program opens it.
class EditorOnRestartedServerTest : public EditorTest {
 protected:
  QString Engine() const override { return QStringLiteral("POSTGRES"); }
  // The test's own server, so that it can restart without touching others.
  bool OwnServer() const override { return true; }
  void SetUp() override {
    EditorTest::SetUp();
    if (IsSkipped()) return;
    AddRecord(QStringLiteral("FQsErg"), {{"PreId", 1}, {"PreDescr", QStringLiteral("Κτίριο")}});
    // Makes the works window open the real editor.
    SheetWindows().AnalEditor = ShowAnalEditor;
  }
  void TearDown() override {
    // Deletes the works window and clears the sheet window hooks, so that neither is left for the
    // next test.
    if (TFrmErga* w = ErgaWindow()) delete w;
    SheetWindows() = {};
    EditorTest::TearDown();
  }
  // The works window on the sheet; `act` runs in its editor once it shows,
  // which the test closes; the error the works window meets after, if any.
  QString OpenSheet(const std::function<void(TFrmAnal*)>& act) {
    // Opens the works window, places it on work 1, builds the sheets tab, shows it and places the
    // sheets module on kSheet, the way a user reaches the sheet.
    ShowErgaWindow();
    TFrmErga* w = ErgaWindow();
    w->DmErga()->FData->Locate(QStringLiteral("PreId"), 1);
    w->pcErgaNewTabSheet(w->pcErga, w->tsQuSu);
    w->pcErga->SetActivePage(w->tsQuSu);
    EXPECT_TRUE(w->DmQuSU()->fDrQuSu->Locate(QStringLiteral("QsId"), kSheet));
    // Editor is set only while act runs, so the fixture's helpers work inside it. It is cleared
    // afterwards because the works window owns this editor, and TearDown must not free it.
    testsupport::WhenModalShows<TFrmAnal>([this, act](TFrmAnal* editor) {
      Editor = editor;
      act(editor);
      Editor = nullptr;
    });
    // OpenQs shows the editor modally, and the handler above runs inside that call.
    return MessageOf([w] { w->OpenQs(); });
  }
  // The sheet's message when it was changed while the connection was lost.
  static bool SaysSheetTaken(const QString& text) {
    // Compares the full text exactly, not a prefix.
    return text == QStringLiteral("Ο πίνακας, όπως διαβάστηκε πριν χαθεί η σύνδεση με τον διακομιστή, άλλαξε στο "
                                  "μεταξύ, και οι αλλαγές του δεν καταχωρούνται. Κλείστε τον πίνακα και ανοίξτε τον "
                                  "ξανά.");
  }
};

TEST_F(EditorOnRestartedServerTest, ARowAnotherUserChangedWhileTheServerRestartedIsNotWrittenOverAndTheEditorSaysSoOnce) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  AddRow(12, 2, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  QStringList errors;
  QString asked;
  const QString after = OpenSheet([&](TFrmAnal* editor) {
    // A row posted before: the editor has changed the sheet.
    GotoRow(12);
    Type(editor->Frames()[0]->DBEdit3, "150");
    GotoRow(11);
    Type(editor->Frames()[0]->DBEdit3, "200");
    // Another user changes row 11 while the server restarts, leaving the editor's copy of the
    // sheet out of date.
    ChangeSheetRowWhileRestarted(kSheet, 11, QStringLiteral("Μαρία"), QStringLiteral("της Μαρίας"));
    // The post on leaving row 11 is refused. Together with the refused recalculation, this makes
    // the two errors checked after the editor closes.
    errors << ErrorsOf([&] { GotoRow(12); });
    // Nothing stored; the typed value stays on screen.
    EXPECT_EQ(Dm()->fDrQuSuAna->State(), dsEdit);
    EXPECT_EQ(Dm()->fDrQuSuAna->FieldByName(QStringLiteral("AnalId"))->AsInteger(), 11);
    EXPECT_EQ(editor->Frames()[0]->DBEdit3->text(), QStringLiteral("200"));
    // Every other change of the sheet is refused the same way.
    errors << ErrorsOf([&] { Guard([&] { editor->actRecalc->Execute(); })(); });
    // Closed: the question of the typed value, and nothing more.
    testsupport::AnswerNextMessage(mrYes, &asked);
    editor->Close();
    EXPECT_FALSE(editor->isVisible());
  });
  EXPECT_EQ(after, QStringLiteral("<no error>"));
  ASSERT_EQ(errors.size(), 2) << errors.join(u'|').toStdString();
  for (const QString& e : errors) EXPECT_TRUE(SaysSheetTaken(e)) << e.toStdString();
  EXPECT_EQ(asked, LoadStr(65258));
  // The other user's change is kept, row 11's typed 200 is not written over it, and row 12's
  // earlier 150 stays.
  EXPECT_EQ(Stored(11, "Description"), QVariant(QStringLiteral("της Μαρίας")));
  EXPECT_NE(Stored(11, "Length"), QVariant(200.0));
  EXPECT_EQ(Stored(12, "Length"), QVariant(150.0));
  // Neither stamped as processed nor recalculated, and let go.
  auto sheet = Table(QStringLiteral("FDrQuSu"));
  ASSERT_TRUE(sheet->Locate(QStringLiteral("QsId"), kSheet));
  // The refused sheet gets no processed date; a sheet that is stored gets today's.
  EXPECT_TRUE(sheet->FieldByName(QStringLiteral("DateProcessed"))->IsNull());
  sheet->Edit();
  sheet->Cancel();
}

TEST_F(EditorOnRestartedServerTest, ASheetAnotherUserHoldsIsToldOnceAndTheCloseAsksNothingMore) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  AddRow(12, 2, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  QStringList errors;
  QString asked;
  std::unique_ptr<TOtherProgram> other;
  const QString after = OpenSheet([&](TFrmAnal* editor) {
    // Here the sheet is taken by another program after the editor opened under the works window's
    // lock. Only the move is tried, so a single error is expected, and the close asks only the
    // question about the typed value.
    other = TakeSheetMeanwhile(kSheet, QStringLiteral("Μαρία"));
    Type(editor->Frames()[0]->DBEdit3, "200");
    errors << ErrorsOf([&] { GotoRow(12); });
    testsupport::AnswerNextMessage(mrYes, &asked);
    editor->Close();
  });
  EXPECT_EQ(after, QStringLiteral("<no error>"));
  ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
  EXPECT_TRUE(errors[0].endsWith(QStringLiteral("\nΧρήστης: Μαρία."))) << errors[0].toStdString();
  EXPECT_EQ(asked, LoadStr(65258));
  other->Sheets->Cancel();
}

TEST_F(EditorOnRestartedServerTest, ADeleteOfARowAnotherUserChangedWhileTheServerRestartedIsRefused) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  AddRow(12, 2, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  QStringList errors;
  const QString after = OpenSheet([&](TFrmAnal* editor) {
    GotoRow(12);
    // Row 12 changes on the server after the editor read it. Deleting it is refused, and both the
    // editor's row count and the other user's description stay.
    ChangeSheetRowWhileRestarted(kSheet, 12, QStringLiteral("Μαρία"), QStringLiteral("της Μαρίας"));
    errors << ErrorsOf([&] { Guard([&] { editor->actDelete->Execute(); })(); });
    EXPECT_EQ(Dm()->fDrQuSuAna->RecordCount(), 2);
    editor->Close();
  });
  EXPECT_EQ(after, QStringLiteral("<no error>"));
  ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
  EXPECT_TRUE(SaysSheetTaken(errors[0])) << errors[0].toStdString();
  EXPECT_EQ(Stored(12, "Description"), QVariant(QStringLiteral("της Μαρίας")));
}

TEST_F(EditorOnRestartedServerTest, ARowAnotherUserAddedWhileTheServerRestartedRefusesTheEditorsChanges) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  AddRow(12, 2, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  QStringList errors;
  const QString after = OpenSheet([&](TFrmAnal* editor) {
    Type(editor->Frames()[0]->DBEdit3, "200");
    // A row added by another user during the restart is enough to refuse the editor's post of row
    // 11. The sheet keeps rows 11, 12 and 13 and not the typed 200.
    ChangeSheetWhileRestarted(kSheet, QStringLiteral("Μαρία"), [](TTable& rows) {
      rows.Append();
      rows.FieldByName(QStringLiteral("QsId"))->SetAsInteger(kSheet);
      rows.FieldByName(QStringLiteral("AnalId"))->SetAsInteger(13);
      rows.FieldByName(QStringLiteral("Id"))->SetAsInteger(3);
      rows.FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("της Μαρίας"));
      rows.Post();
    });
    errors << ErrorsOf([&] { GotoRow(12); });
    EXPECT_EQ(editor->Frames()[0]->DBEdit3->text(), QStringLiteral("200")) << "the typed value stays";
    testsupport::AnswerNextMessage(mrYes);
    editor->Close();
  });
  EXPECT_EQ(after, QStringLiteral("<no error>"));
  ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
  EXPECT_TRUE(SaysSheetTaken(errors[0])) << errors[0].toStdString();
  EXPECT_NE(Stored(11, "Length"), QVariant(200.0));
  EXPECT_EQ(SheetColumn(kSheet, QStringLiteral("AnalId")), QVariantList({11, 12, 13}));
}

TEST_F(EditorOnRestartedServerTest, ASheetNobodyChangedWhileTheServerRestartedTakesTheTypedRow) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  AddRow(12, 2, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  QStringList errors;
  const QString after = OpenSheet([&](TFrmAnal* editor) {
    Type(editor->Frames()[0]->DBEdit3, "200");
    // A restart with no other changes. The post goes through on the new connection, and closing
    // gives the sheet today's processed date.
    Server()->Restart();
    errors << ErrorsOf([&] { GotoRow(12); });
    editor->Close();
  });
  EXPECT_EQ(after, QStringLiteral("<no error>"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
  EXPECT_EQ(Stored(11, "Length"), QVariant(200.0));
  auto sheet = Table(QStringLiteral("FDrQuSu"));
  ASSERT_TRUE(sheet->Locate(QStringLiteral("QsId"), kSheet));
  EXPECT_EQ(sheet->FieldByName(QStringLiteral("DateProcessed"))->AsDateTime().date(), QDate::currentDate());
}

// ---- the changed flag ----

TEST_F(EditorTest, OnlyPostsDeletesCutsAndPastesCountAsChanges) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  AddRow(12, 2, {{"DrawingId", kArc}, {"Type", 1}, {"Thickness", 10}});
  // Opening and closing.
  WhenModalShows<TFrmAnal>([](TFrmAnal* f) { f->Close(); });
  // ShowAnalEditor returns whether the sheet changed. Opening and closing gives false.
  EXPECT_FALSE(ShowAnalEditor(nullptr, Sheet.get()));
  // A recalculation alone.
  WhenModalShows<TFrmAnal>([](TFrmAnal* f) {
    // The nested handler closes the result dialog that the recalculation shows modally.
    WhenModalShows<TFrmCalcResult>([](TFrmCalcResult* r) { r->Close(); });
    f->actRecalc->Execute();
    f->Close();
  });
  EXPECT_FALSE(ShowAnalEditor(nullptr, Sheet.get()));
  // A post.
  WhenModalShows<TFrmAnal>([](TFrmAnal* f) {
    TDmAnal* dm = f->DmAnal();
    dm->fDrQuSuAna->Edit();
    dm->fDrQuSuAnaDescription->SetAsString(QStringLiteral("Δοκός"));
    dm->fDrQuSuAna->Post();
    f->Close();
  });
  // A posted row counts as a change.
  EXPECT_TRUE(ShowAnalEditor(nullptr, Sheet.get()));
}

TEST_F(EditorTest, PastedRowsBecomeTheMarkedRows) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  AddRow(12, 2, {{"DrawingId", kArc}, {"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  // Assigning the selected list marks rows 11 and 12.
  Editor->dgrAnal->SelectedList() = QStringList{"11", "12"};
  Editor->actCopy->Execute();
  // Copying keeps the marks and does not count as a change.
  EXPECT_EQ(Editor->dgrAnal->SelectedList(), QStringList({"11", "12"}));
  EXPECT_FALSE(Editor->Changed());
  Editor->actPaste->Execute();
  QStringList selected = Editor->dgrAnal->SelectedList();
  // The new rows' ids come back in no fixed order, so the list is sorted before it is compared.
  selected.sort();
  EXPECT_EQ(selected, QStringList({"101", "102"}));
  EXPECT_TRUE(Editor->Changed());
}

TEST_F(EditorTest, CutAsksForTheCurrentRowOrTheMarkedOnes) {
  for (int i = 1; i <= 4; ++i) AddRow(10 + i, i, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  QString asked;
  // With no rows marked, cut asks about the current row with the text loaded for 65174. Answering
  // No leaves the sheet unchanged.
  AnswerNextMessage(mrNo, &asked);
  Editor->actCut->Execute();
  EXPECT_EQ(asked, LoadStr(65174));
  EXPECT_FALSE(Editor->Changed());
  Editor->dgrAnal->SelectedList() = QStringList{"12", "13", "14"};
  AnswerNextMessage(mrYes, &asked);
  Editor->actCut->Execute();
  // With rows marked, the question counts them. Yes removes rows 12 to 14, leaving only row 11,
  // and clears the marks.
  EXPECT_EQ(asked, QStringLiteral("Αποκοπή 3 εγγραφών;"));
  EXPECT_EQ(SheetColumn(kSheet, QStringLiteral("AnalId")), QVariantList{11});
  EXPECT_TRUE(Editor->dgrAnal->SelectedList().isEmpty());
  EXPECT_TRUE(Editor->Changed());
}

// ---- the grid ----

TEST_F(EditorTest, ChangingTheOrderKeepsTheCurrentRow) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 12}});
  AddRow(12, 2, {{"DrawingId", kArc}, {"Type", 1}, {"Thickness", 8}});
  AddRow(13, 3, {{"DrawingId", kAngle}, {"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  GotoRow(12);
  // Thicknesses are 12, 8 and 10, so in thickness order row 12 with thickness 8 comes first, which
  // is why RecNo is 1.
  Editor->cmbIndexes->setCurrentIndex(4);  // Πάχος
  EXPECT_EQ(Dm()->fDrQuSuAna->IndexName(), QStringLiteral("IThickness"));
  EXPECT_EQ(Dm()->fDrQuSuAnaAnalId->AsInteger(), 12);
  EXPECT_EQ(Dm()->fDrQuSuAna->RecNo(), 1);
  Editor->cmbIndexes->setCurrentIndex(0);
  EXPECT_EQ(Dm()->fDrQuSuAnaAnalId->AsInteger(), 12);
  EXPECT_EQ(Dm()->fDrQuSuAna->RecordCount(), 3);
}

TEST_F(EditorTest, ACommaTypedIntoTheCountFormulaIsAPoint) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  TDBMSGrid* grid = Editor->dgrAnal;
  grid->setFocus();
  // Column 7 of the grid is the count formula.
  grid->SetSelectedIndex(7);  // FormulaCount
  ASSERT_EQ(grid->SelectedField(), Dm()->fDrQuSuAnaFormulaCount);
  testsupport::TypeText(grid, QStringLiteral("2,5/0,2"));
  Guard([&] { Dm()->fDrQuSuAna->Post(); })();
  // Commas typed into the formula are stored as points. The formula 2.5/0.2 gives 12.5, stored as
  // a count of 13.
  EXPECT_EQ(Stored(11, "FormulaCount"), QStringLiteral("2.5/0.2"));
  EXPECT_EQ(Stored(11, "Count"), 13);
}

// The count formulas' column grows to the longest formula once it is
// stored, never beyond the grid.
TEST_F(EditorTest, TheCountFormulasColumnGrowsToItsLongestFormula) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}, {"FormulaCount", "2*4"}});
  OpenEditor();
  TDBMSGrid* grid = Editor->dgrAnal;
  TColumn* column = grid->ColumnByFieldName(QStringLiteral("FormulaCount"));
  QApplication::processEvents();
  // The width from the design, read once the layout has run.
  const int designed = column->Width();
  const QString formula = QStringLiteral("2*(4500-2*25)/150+1+10/5");
  grid->setFocus();
  grid->SetSelectedIndex(7);
  ASSERT_EQ(grid->SelectedField(), Dm()->fDrQuSuAnaFormulaCount);
  testsupport::TypeText(grid, formula);
  EXPECT_EQ(column->Width(), designed) << "not while it is typed";
  Guard([&] { Dm()->fDrQuSuAna->Post(); })();
  QApplication::processEvents();
  EXPECT_EQ(Stored(11, "FormulaCount"), formula);
  // After the post the column takes the width the formula needs, but no more than the grid's
  // visible width.
  EXPECT_EQ(column->Width(), std::min(column->WidthFor(formula), grid->viewport()->width()));
  EXPECT_GT(column->Width(), designed);
  // FitFaults lists the controls whose content does not fit, and none are expected.
  EXPECT_TRUE(testsupport::FitFaults(Editor).isEmpty()) << testsupport::FitFaults(Editor).join(u'\n').toStdString();
}

// ---- the drawing picker beside the editor ----

TEST_F(EditorTest, ThePickerWritesAnotherDrawingIntoTheRowAfterAskingAndDoesNotPost) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  AddRow(12, 2, {{"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  // The picker opens on the current row's drawing.
  Editor->actImage->Execute();
  TFrmSelectDrawing* picker = DrawingPicker();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->CurrentNumber(), kLines);
  // The same drawing: nothing.
  picker->actSelect->Execute();
  EXPECT_EQ(Dm()->fDrQuSuAna->State(), dsBrowse);
  // Another one: the question, No keeps the row.
  ASSERT_TRUE(picker->GotoNumber(kArc));
  QString asked;
  AnswerNextMessage(mrNo, &asked);
  picker->actSelect->Execute();
  // Choosing another drawing asks first, naming the new drawing and the current one. No leaves the
  // row's drawing as it is.
  EXPECT_EQ(asked, QStringLiteral("Με την επιλογή του σχεδίου 8 θα χαθούν τα δεδομένα του σχεδίου 5. Συνέχεια;"));
  EXPECT_EQ(Dm()->fDrQuSuAnaDrawingId->AsInteger(), kLines);
  AnswerNextMessage(mrYes);
  picker->actSelect->Execute();
  // Yes writes the new drawing into the row in edit. The table keeps the old one until the row is
  // posted.
  EXPECT_EQ(Dm()->fDrQuSuAnaDrawingId->AsInteger(), kArc);
  EXPECT_EQ(Dm()->fDrQuSuAna->State(), dsEdit);
  EXPECT_EQ(Stored(11, "DrawingId"), kLines);
  // The panels are those of the new drawing.
  QApplication::processEvents();
  ASSERT_EQ(Editor->Frames().size(), 1);
  EXPECT_TRUE(Editor->Frames()[0]->grpTangent);
  // A row without a drawing takes one without a question.
  Guard([&] { Dm()->fDrQuSuAna->Post(); })();
  GotoRow(12);
  EXPECT_EQ(picker->CurrentNumber(), kArc);  // the picker stays where it was
  ASSERT_TRUE(picker->GotoNumber(kAngle));
  // Row 12 has no drawing, so the choice is written without a question.
  picker->actSelect->Execute();
  EXPECT_EQ(Dm()->fDrQuSuAnaDrawingId->AsInteger(), kAngle);
}

TEST_F(EditorTest, ThePickerFollowsTheCurrentRow) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  AddRow(12, 2, {{"DrawingId", kArc}, {"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  Editor->actImage->Execute();
  TFrmSelectDrawing* picker = DrawingPicker();
  ASSERT_TRUE(picker);
  GotoRow(12);
  EXPECT_EQ(picker->CurrentNumber(), kArc);
  GotoRow(11);
  EXPECT_EQ(picker->CurrentNumber(), kLines);
  // Closing the editor closes its picker too.
  CloseEditor();
  EXPECT_FALSE(DrawingPicker());
}

// A look at the window: TV_PNG_DIR=<folder> saves the editor and the picker.
TEST_F(EditorTest, RendersTheRowsThePanelsAndThePicker) {
  const QString stream = StreamOf({{0, "a", "TLineDraw"}, {2, "b", "TAngleLineDraw"}, {4, "c", "TTangentArc"}},
                                  {{30.0, 40.0, 50.0}, {86.6, kNull, 100.0}, {10.0, 90.0, 15.71}}, QString());
  AddRow(11, 1, {{"DrawingId", kMixed}, {"Description", QStringLiteral("Συνδετήρας δοκού Δ1")}, {"Type", 1},
                  {"Thickness", 10}, {"Variables", stream}, {"Length", 1.66}, {"FormulaCount", "2*4"}, {"Count", 8},
                  {"TotalLength", 13.28}, {"TotalWeight", 8.19}, {"UserValues", 0}});
  AddRow(12, 2, {{"DrawingId", kLines}, {"Description", QStringLiteral("Ράβδοι πλάκας")}, {"Type", 1},
                  {"Thickness", 12}, {"Length", 6.5}, {"Count", 20}, {"Identicals", 2}, {"TotalLength", 300.0},
                  {"TotalWeight", 266.4}, {"UserValues", 1}});
  AddRow(13, 3, {{"Description", QStringLiteral("Οπλισμός υποστυλωμάτων")}});
  // The drawings' thumbnails, as the designer stores them.
  auto drawings = Table(QStringLiteral("FDrawing"));
  // Each drawing's thumbnail is built from its stored Data and written into Image.
  for (drawings->First(); !drawings->Eof(); drawings->Next()) {
    TDrawingSurface surface;
    TSimpleDrawingSurfaceController(&surface).LoadFromStream(drawings->FieldByName("Data")->AsString());
    drawings->Edit();
    drawings->FieldByName("Image")->SetValue(DrawingThumbnail(surface));
    drawings->Post();
  }
  OpenEditor();
  Editor->resize(1100, 520);
  // Marking row 12 shows a marked row in the picture.
  Editor->dgrAnal->SelectedList() = QStringList{"12"};
  QApplication::processEvents();
  testsupport::SavePicture(Editor, QStringLiteral("editor"));
  TFrmSelectDrawing* picker = DrawingPicker();
  ASSERT_TRUE(picker);
  testsupport::SavePicture(picker, QStringLiteral("editor_picker"));
  EXPECT_EQ(Editor->Frames().size(), 3);
}

// ---- keys ----

TEST_F(EditorTest, UpAndDownMoveBetweenTheLengthsOfTheSegmentsThatMatter) {
  // Segment b is optional: the arrows pass over it.
  QString document = DrawingDocument(QString(), {{"line", "a"}, {"line", "b"}, {"line", "c"}, {"line", "d"}});
  // Marks b optional by inserting a line before its label line. This relies on the exact
  // indentation and CRLF line ends of DrawingDocument's text, and changes nothing if they differ.
  document.replace(QStringLiteral("    LabelName = 'b'"), QStringLiteral("    Optional = True\r\n    LabelName = 'b'"));
  AddRecord(QStringLiteral("FDrawing"), {{"ID", 20}, {"Data", document}});
  AddRow(11, 1, {{"DrawingId", 20}, {"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  const QList<TFraVariable*> frames = Editor->Frames();
  ASSERT_EQ(frames.size(), 4);
  EXPECT_TRUE(frames[1]->Optional());
  // An optional panel is painted in another colour.
  EXPECT_NE(frames[0]->palette().color(QPalette::Window), frames[1]->palette().color(QPalette::Window));
  auto press = [](int key) {
    // Sends the key to whatever has the focus and returns the widget that has it afterwards.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    return QApplication::focusWidget();
  };
  frames[0]->DBEdit1->setFocus();
  QApplication::processEvents();
  // Down from a's first value goes to c's length, passing over optional b. Down from d, the last
  // panel, goes into the grid.
  EXPECT_EQ(press(Qt::Key_Down), frames[2]->DBEdit3);
  EXPECT_EQ(press(Qt::Key_Down), frames[3]->DBEdit3);
  EXPECT_TRUE(IsInsideGrid(press(Qt::Key_Down), Editor->dgrAnal));
  frames[2]->DBEdit3->setFocus();
  QApplication::processEvents();
  // Up from c's length goes back to a's length, again passing over b. Up from a goes into the
  // grid.
  EXPECT_EQ(press(Qt::Key_Up), frames[0]->DBEdit3);
  EXPECT_TRUE(IsInsideGrid(press(Qt::Key_Up), Editor->dgrAnal));
}

TEST_F(EditorTest, ThePlacementIsKeptPerUserInTheProgramIni) {
  // Placements are kept under a section named after the user, here FanalUser3.
  Globals->SetUserId(3);
  OpenEditor();
  Editor->move(60, 70);
  Editor->resize(900, 500);
  CloseEditor();
  TIniFile ini(Globals->ProgramIniFileName());
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("FanalUser3"), QStringLiteral("Width"), 0), 900);
  OpenEditor();
  // Reopening restores the stored size.
  EXPECT_EQ(Editor->Width(), 900);
  EXPECT_EQ(Editor->Height(), 500);
}

// The editor and its picker share the screen, neither over the other,
// unless the user stored placements of them that lie on the screen; a
// placement beyond the screen is the default's again.
TEST_F(EditorTest, TheEditorAndItsPickerShareTheScreenUnlessAPlacementOnItWasStored) {
  Globals->SetUserId(3);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char* Name;
    QRect Editor, Picker;  // stored (Left, Top, Width, Height); empty: none
    bool Stored;
  } cases[] = {
      {"nothing stored", QRect(), QRect(), false},
      {"stored on the screen", QRect(100, 300, 900, 400), QRect(300, 40, 800, 250), true},
      {"stored beyond the screen", QRect(100, 5000, 900, 400), QRect(300, -900, 800, 250), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      TIniFile ini(Globals->ProgramIniFileName());
      // Both the editor's section and the picker's are erased, then rewritten from the case. An
      // empty rectangle writes nothing for its window.
      ini.EraseSection(QStringLiteral("FanalUser3"));
      ini.EraseSection(QStringLiteral("FDrSelect3"));
      for (const auto& [section, r] : {std::pair{QStringLiteral("FanalUser3"), c.Editor},
                                       std::pair{QStringLiteral("FDrSelect3"), c.Picker}}) {
        if (r.isNull()) continue;
        ini.WriteInteger(section, QStringLiteral("Left"), r.x());
        ini.WriteInteger(section, QStringLiteral("Top"), r.y());
        ini.WriteInteger(section, QStringLiteral("Width"), r.width());
        ini.WriteInteger(section, QStringLiteral("Height"), r.height());
      }
    }
    OpenEditor();
    TFrmSelectDrawing* picker = DrawingPicker();
    ASSERT_TRUE(picker && picker->isVisible());
    const QRect editor = WindowFrame(Editor), beside = WindowFrame(picker);
    // Whatever the case, both window frames must lie within the screen's available area.
    EXPECT_TRUE(area.contains(editor)) << editor.y() << " " << editor.height();
    EXPECT_TRUE(area.contains(beside)) << beside.y() << " " << beside.height();
    if (c.Stored) {
      // A placement stored on the screen is restored exactly.
      EXPECT_EQ(QRect(Editor->Left(), Editor->Top(), Editor->Width(), Editor->Height()), c.Editor);
      EXPECT_EQ(QRect(picker->Left(), picker->Top(), picker->Width(), picker->Height()), c.Picker);
    } else {
      // Without a usable placement, the picker starts 20 pixels from the left and is 1000 wide,
      // and the two windows do not overlap.
      EXPECT_FALSE(editor.intersects(beside));
      EXPECT_EQ(beside.left(), 20);
      EXPECT_EQ(picker->width(), 1000);
      // Each has its share of the screen's height.
      EXPECT_GT(Editor->height(), area.height() / 3);
      EXPECT_GT(picker->height(), area.height() / 3);
      EXPECT_TRUE(testsupport::FitFaults(picker).isEmpty()) << testsupport::FitFaults(picker).join(u'\n').toStdString();
      testsupport::SavePicture(Editor, QStringLiteral("editor_below"));
      testsupport::SavePicture(picker, QStringLiteral("picker_above"));
    }
    CloseEditor();
  }
}

TEST_F(EditorTest, TheThicknessEllipsisWritesThePickedThicknessIntoTheRow) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 8}});
  OpenEditor();
  // Column 4 of the grid is the thickness.
  Editor->dgrAnal->SetSelectedIndex(4);  // Thickness
  WhenModalShows<TFrmSelectTypeDet>([](TFrmSelectTypeDet* f) {
    // The picker starts on the row's thickness, 8. Last picks 12, the highest of type 1.
    EXPECT_EQ(f->ChosenThickness(), QVariant(8));
    f->DmTypes->fDrTypeDet->Last();
    f->actSelect->Execute();
  });
  Editor->dgrAnalEditButtonClick();
  // The picked thickness goes into the row in edit, unposted.
  EXPECT_EQ(Dm()->fDrQuSuAna->State(), dsEdit);
  EXPECT_EQ(Dm()->fDrQuSuAnaThickness->AsInteger(), 12);
}

TEST_F(EditorTest, AUserTotalIsPaintedOnRed) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 8}, {"TotalLength", 5.0}, {"UserValues", 1}});
  AddRow(12, 2, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 8}, {"TotalLength", 5.0}, {"UserValues", 0}});
  OpenEditor();
  Editor->resize(1500, 500);
  QApplication::processEvents();
  TDBMSGrid* grid = Editor->dgrAnal;
  const QImage image = grid->grab().toImage();
  // The grid column of TotalLength, shifted by the indicator column.
  const int col = 10 + grid->IndicatorOffset();  // TotalLength
  auto colourAt = [&](int row) {
    const QRect cell = grid->CellRect(col, row + grid->TitleOffset());
    // Samples a pixel 3 pixels inside the cell's top-left corner, off the cell's border.
    return image.pixelColor(cell.topLeft() + QPoint(3, 3)).rgb();
  };
  // Only the row with user values has its total painted red.
  EXPECT_EQ(colourAt(0), QColor(Qt::red).rgb());
  EXPECT_NE(colourAt(1), QColor(Qt::red).rgb());
}

TEST_F(EditorTest, ANewRowTakesItsDrawingFromThePickerAndKeepsItsTypedValues) {
  AddRow(11, 1, {{"DrawingId", kLines}, {"Type", 1}, {"Thickness", 10}});
  OpenEditor();
  // New rows take their type and thickness from these values.
  TDmAnal::LastType = 1;  // as a row posted before gives them
  TDmAnal::LastThickness = 10;
  // As the grid's Down on the last row: past the end, then a new row.
  Guard([&] {
    // Moving past the end and then appending is what the grid does on Down from the last row.
    Dm()->fDrQuSuAna->Next();
    Dm()->fDrQuSuAna->Append();
  })();
  TFrmSelectDrawing* picker = DrawingPicker();
  ASSERT_TRUE(picker);
  // A new row shows the picker without being asked.
  EXPECT_TRUE(picker->isVisible());
  ASSERT_TRUE(picker->GotoNumber(kArc));
  picker->actSelect->Execute();  // no question for a row without a drawing
  QApplication::processEvents();
  ASSERT_EQ(Editor->Frames().size(), 1);
  TFraVariable* c = Editor->Frames()[0];
  Type(c->DBEdit4, "10");
  Type(c->DBEdit5, "90");
  // Leaving the new row posts it with the next Id, 2.
  GotoRow(11);
  const QVariantList ids = SheetColumn(kSheet, QStringLiteral("AnalId"));
  ASSERT_EQ(ids.size(), 2);
  const int added = ids[1].toInt();
  EXPECT_EQ(Stored(added, "Id"), 2);
  EXPECT_EQ(Stored(added, "DrawingId"), kArc);
  // Radius 10 and angle 90 give 15.71 with no formula; the row's length is 0.16.
  EXPECT_EQ(Stored(added, "Length"), 0.16);  // 15.71 cm without a formula
  EXPECT_TRUE(Editor->Changed());
}
