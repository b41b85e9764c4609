#pragma once

#include <QtGui/QPixmap>

// The program's shared images, by index as the window layouts name them.
// A QGuiApplication must exist before any of these is asked for a pixmap.

// The toolbar and action glyphs of the windows, 16 x 16 (index 0: close).
QPixmap ButtonGlyph(int index);
int ButtonGlyphCount();

// The tool palette of the drawing designer, 24 x 24, in the order of the
// segment kinds: diagonal, back diagonal, horizontal, vertical, angle line,
// tangent arc.
QPixmap PaletteGlyph(int index);
int PaletteGlyphCount();

// The works-source buttons of the main window's toolbar, 38 x 38: the first
// sibling program's works, the second's, the local works.
QPixmap MainToolBarGlyph(int index);
int MainToolBarGlyphCount();

// The main window's task images by the index its layout gives them: the
// task list's (16 x 16: 0 the group headers, 1 to 10, 63, 64) and the
// outlook bar's (38 x 38: 0 to 9, 22, 23). A null pixmap for any other.
QPixmap TaskListGlyph(int index);
QPixmap OutlookGlyph(int index);

// The program's own icon, Size x Size: a bar bent into a U with a hook on a
// steel-blue tile (the windows' icon, and the one the setup installs for
// the desktop's menu).
QPixmap ProgramIconGlyph(int Size);
