/*
 * Supplies the fixed drawing text of a U-shaped bar and builds the row-variable stream for a row
 * of that drawing. UStream prepares a client dataset with the drawing's three segments and
 * formula. It then writes the lengths into that dataset and serializes it with SaveRowVariables.
 */
#pragma once
// A U-shaped bar drawing for the benchmarks (two legs and a base, formula
// a+b+c) and the rows' streams for it.

#include <QString>

#include "platform/db/clientdataset.h"
#include "takeoff/rowvariables.h"

// Three line segments labelled a, b and c, two vertical and one horizontal, under the formula
// a+b+c; UStream uses the same labels and formula.
inline const QString kBenchUDrawing = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<DrawingSurfaceDocument Version=\"0.01\">\r\n"
    " <Params DrawingName=\"U\" Description=\"\" CreationDate=\"5/3/2007 14:7:9\" />\r\n"
    " <DrawingSurfaceDesignTime>\r\nobject DrawingSurface: TDrawingSurface\r\n  Formula = 'a+b+c'\r\n"
    "  object TLineDraw\r\n    Left = 20\r\n    Top = 10\r\n    Width = 13\r\n    Height = 100\r\n"
    "    LineDirection = ldVertical\r\n    LabelName = 'a'\r\n  end\r\n"
    "  object TLineDraw\r\n    Left = 20\r\n    Top = 104\r\n    Width = 200\r\n    Height = 13\r\n"
    "    LineDirection = ldHorizontal\r\n    ShiftToSibling = True\r\n    LabelName = 'b'\r\n  end\r\n"
    "  object TLineDraw\r\n    Left = 214\r\n    Top = 10\r\n    Width = 13\r\n    Height = 100\r\n"
    "    LineDirection = ldVertical\r\n    LabelName = 'c'\r\n  end\r\nend\r\n"
    " </DrawingSurfaceDesignTime>\r\n</DrawingSurfaceDocument>\r\n");

// The stream of a U-shaped bar: two legs and a base, in metres.
inline QString UStream(double leg, double base) {
  TClientDataSet vars;
  // Children 0, 2 and 4 carry the labels a, b and c, and the formula passed here matches the
  // drawing's.
  PrepareRowVariables(&vars,
                      {{0, QStringLiteral("a"), QStringLiteral("TLineDraw")},
                       {2, QStringLiteral("b"), QStringLiteral("TLineDraw")},
                       {4, QStringLiteral("c"), QStringLiteral("TLineDraw")}},
                      QStringLiteral("a+b+c"), QString());
  // The values are written while the prepared record is in edit state.
  vars.Edit();
  // Both legs, a and c, get leg. E.g. UStream(1.2, 3) writes 1.2, 3 and 1.2.
  for (const auto& [child, value] : {std::pair{0, leg}, {2, base}, {4, leg}}) {
    // Each segment's value goes into both its field 2 and its field 3.
    vars.FieldByName(SegmentValueFieldName(child, 2))->SetAsFloat(value);
    vars.FieldByName(SegmentValueFieldName(child, 3))->SetAsFloat(value);
  }
  return SaveRowVariables(&vars);
}
