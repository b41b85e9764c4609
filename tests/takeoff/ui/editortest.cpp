/*
 * Supplies the sheet editor tests with a sheet on fresh data: type B500C, four drawings and sheet
 * kSheet in detail, with rows added to it on demand. It also builds row-variables streams from
 * segment values, opens the editor as the active window, types and moves the focus as a user
 * would, reads stored rows back, and collects the errors raised while an action runs. Editor is
 * set by OpenEditor and cleared by CloseEditor and TearDown, so any editor a test leaves open is
 * freed before the rows fixture tears down.
 */
#include "tests/takeoff/ui/editortest.h"

#include "base/controls/umsgrid.h"
#include "drawing/ui/frmselectdrawing.h"
#include "platform/db/clientdataset.h"

namespace editortest {

// Sets values only for segments that have an entry, stopping at the shorter of the two lists. Each
// entry needs three values: first, second and length. Each value's field name derives from the
// segment's child index and the value's number, 1 to 3.
QString StreamOf(const QList<TSegmentInfo>& segments, const QList<QVariantList>& values, const QString& formula) {
  TClientDataSet vars;
  PrepareRowVariables(&vars, segments, formula, QString());
  // The prepared dataset must be in edit before the fields take values.
  vars.Edit();
  for (int i = 0; i < segments.size() && i < values.size(); ++i)
    for (int v = 0; v < 3; ++v)
      vars.FieldByName(SegmentValueFieldName(segments[i].ChildIndex, v + 1))->SetValue(values[i][v]);
  return SaveRowVariables(&vars);
}

void EditorTest::SetUp() {
  RowsTest::SetUp();
  // Thickness and weight per unit of length: 8 at 0.395, 10 at 0.617, 12 at 0.888.
  AddType(1, QStringLiteral("B500C"), {{8, 0.395}, {10, 0.617}, {12, 0.888}});
  AddDrawing(kLines, QStringLiteral("a+b+c"), {{"line", "a"}, {"line", "b"}, {"line", "c"}});
  AddDrawing(kAngle, QString(), {{"angle", "b", 30}});
  AddDrawing(kArc, QString(), {{"arc", "c"}});
  AddDrawing(kMixed, QString(), {{"line", "a"}, {"angle", "b", 30}, {"arc", "c"}});
  AddRecord(QStringLiteral("FDrQuSu"), {{"QsId", kSheet},
                                        {"ErgaKind", 0},
                                        {"PreId", 1},
                                        {"Code", QStringLiteral("Α1")},
                                        {"Descr", QStringLiteral("Πλάκα οροφής")},
                                        {"IsAnal", true}});
  // The sheet's own table, kept on kSheet, is what OpenEditor hands to the editor.
  Sheet = Table(QStringLiteral("FDrQuSu"));
  ASSERT_TRUE(Sheet->Locate(QStringLiteral("QsId"), kSheet));
}

void EditorTest::TearDown() {
  if (Editor) {
    Editor->Free();
    Editor = nullptr;
  }
  // The failing handler is put back so that a handler set during a test does not outlive it.
  Application->OnException = testsupport::FailOnException;
  RowsTest::TearDown();
}

void EditorTest::AddRow(int analId, int id, const QList<std::pair<QString, QVariant>>& values) {
  // The key fields come first, followed by the caller's values.
  AddRecord(QStringLiteral("FDrQuSuAna"), QList<std::pair<QString, QVariant>>{{"QsId", kSheet}, {"AnalId", analId}, {"Id", id}} + values);
}

TFrmAnal* EditorTest::OpenEditor() {
  Editor = CreateForm<TFrmAnal>(nullptr, Sheet.get());
  Editor->Show();
  Editor->activateWindow();
  // Typing and key clicks reach only an active window, so the test waits for it.
  EXPECT_TRUE(QTest::qWaitForWindowActive(Editor));
  return Editor;
}

void EditorTest::CloseEditor() {
  Editor->Free();
  Editor = nullptr;
}

void EditorTest::Type(QWidget* control, const QString& text) {
  control->setFocus(Qt::OtherFocusReason);
  // Lets the focus change land before the keys are sent.
  QApplication::processEvents();
  testsupport::TypeText(control, text);
}

void EditorTest::LeaveToGrid() {
  Editor->dgrAnal->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
}

QVariant EditorTest::Stored(int analId, const QString& field) {
  auto t = Table(QStringLiteral("FDrQuSuAna"));
  // A missing row reads as the text "<no row>", so a comparison with a number fails instead of
  // matching a null.
  if (!t->Locate(QStringLiteral("AnalId"), analId)) return QStringLiteral("<no row>");
  return t->FieldByName(field)->Value();
}

void EditorTest::GotoRow(int analId) {
  Guard([&] { Dm()->fDrQuSuAna->Locate(QStringLiteral("AnalId"), analId); })();
}

QStringList EditorTest::ErrorsOf(const std::function<void()>& act) {
  QStringList errors;
  // Collects every exception that reaches the application's handler, taking the message of an
  // Exception and the UTF-8 what() of any other.
  Application->OnException = [&errors](const std::exception& e) {
    const auto* ex = dynamic_cast<const Exception*>(&e);
    errors << (ex ? ex->Message() : QString::fromUtf8(e.what()));
  };
  act();
  Application->OnException = testsupport::FailOnException;
  return errors;
}

}  // namespace editortest
