#include "takeoff/rowdrawing.h"

// The drawing model is read here once it runs without widgets; until then no
// angle line is known, so stored angle-line lengths stay as they are.
QHash<int, double> AngleLinesOfDrawing(const QString&) { return {}; }
