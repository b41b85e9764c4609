#pragma once
// The numbered texts of the drawing units (kind names, document errors).

#include <QString>

constexpr int sDiagonalLine = 65001;
constexpr int sBackDiagonalLine = 65002;
constexpr int sHorizontalLine = 65003;
constexpr int sVerticalLine = 65004;
constexpr int sReverseDirection = 65005;
constexpr int sAngleLine = 65006;
constexpr int sTangentArc = 65007;
constexpr int sUntitledDrawing = 64983;
constexpr int sInvalidDrawingFile = 64984;
// The value names of the angle units, and a drawing record that is gone.
constexpr int sDegrees = 64976;
constexpr int sRadians = 64977;
constexpr int sRecordNotFound = 65043;

// The text of a drawing resource; other ids come from the message catalogue.
QString DrawingResStr(int id);
