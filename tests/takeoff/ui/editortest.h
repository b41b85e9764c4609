#pragma once
// Fixture of the sheet editor's tests: the program on fresh folders with a
// type, drawings of each segment kind and a detailed sheet, the editor
// shown modeless and active, and typing as a user types: into the focused
// control, leaving it by moving the focus.

#include <QApplication>
#include <QTest>
#include <functional>

#include "platform/vcl/application.h"
#include "platform/vcl/dbctrls.h"
#include "takeoff/dmanal.h"
#include "takeoff/rowvariables.h"
#include "takeoff/ui/fravariable.h"
#include "takeoff/ui/frmanal.h"
#include "tests/common/uitestsupport.h"
#include "tests/takeoff/data/takeofftest.h"

namespace editortest {

using namespace takeofftest;

constexpr int kSheet = 7;
// Drawings: three lines with a formula in metres; one angle line at 30
// degrees; one arc; a line, an angle line and an arc without a formula.
constexpr int kLines = 5;
constexpr int kAngle = 6;
constexpr int kArc = 8;
constexpr int kMixed = 9;

// A stream of a drawing's segments with their values (first, second, length).
QString StreamOf(const QList<TSegmentInfo>& segments, const QList<QVariantList>& values, const QString& formula);

class EditorTest : public RowsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A row of the sheet with these values.
  void AddRow(int analId, int id, const QList<std::pair<QString, QVariant>>& values = {});
  // The editor on the sheet, shown and active.
  TFrmAnal* OpenEditor();
  // Closes and frees the editor (the question of unsaved changes answered
  // with `answer` when it comes).
  void CloseEditor();
  TDmAnal* Dm() const { return Editor->DmAnal(); }
  // Types into a control as a user does (it takes the focus first).
  void Type(QWidget* control, const QString& text);
  // Moves the focus to the grid, so that the control typed into is left.
  void LeaveToGrid();
  // A field of a stored row.
  QVariant Stored(int analId, const QString& field);
  // Goes to a row of the editor's grid as the grid does.
  void GotoRow(int analId);
  // Errors shown while `act` runs.
  QStringList ErrorsOf(const std::function<void()>& act);

  std::unique_ptr<TEnhTable> Sheet;
  TFrmAnal* Editor = nullptr;
};

}  // namespace editortest
