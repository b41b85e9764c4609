#pragma once
// The X server the program shows on, as its window manager keeps it: the
// stacking of the program's windows, the active one and their frames, read
// from the server itself; real clicks and keys given through the server's
// test extension, so the window manager sees them as a user's; and a wait
// until the window manager has dealt with all that was asked of it so far.
// For the roads the program walks under Xvfb with a window manager.

#include <QList>
#include <Qt>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace xserver {

// Empty when the checks can run; else why they cannot.
QString Unavailable();

// Waits until the program's requests so far have reached the server and
// the window manager has dealt with them (and with the input given before),
// then lets the program handle what came back.
void Settle();

// Waits until `Done` holds, asking it again at each change the window
// manager makes to the active window or the stacking (at most a minute);
// whether it held. What the window manager does in answer to an event it
// dealt with may come after Settle.
bool WaitFor(const std::function<bool()>& Done);

// The program's shown top-level windows, from the bottom to the top as the
// window manager stacks them.
QList<QWidget*> Stacking();
// Whether `Upper` lies above `Lower` in that stacking.
bool Above(QWidget* Upper, QWidget* Lower);
// The window the window manager holds active (null: none of the program's).
QWidget* ActiveWindow();
// A window's frame on the screen as the window manager gave it.
QRect Frame(QWidget* Window);

// A real press and release of the left button at `At` on the screen
// (twice for a double click).
void Click(QPoint At, bool Twice = false);
// The same in the middle of a widget.
void Click(QWidget* Widget, bool Twice = false);
// A real key with the modifiers held down (Qt's key codes for the keys the
// roads use: letters, digits, Enter, Escape, Tab, End and the arrows).
void Key(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);

}  // namespace xserver
