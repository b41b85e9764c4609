#pragma once
// Fonts by the names the stored forms use. Arial is drawn with Liberation
// Sans and Courier New with Liberation Mono (the same widths), and a size in
// points becomes pixels at 96 per inch, so text measures the same on every
// machine and on the offscreen platform.

#include <QFont>
#include <QString>

// The family that draws `name`.
QString SubstituteFontFamily(const QString& name);
// A font of `name` at `pointSize` points on a 96-dpi canvas.
QFont ScreenFont(const QString& name, int pointSize);
// Whether text can be measured and drawn: the fonts need a GUI application
// (the offscreen platform will do); a program without one, a calculation run
// headless, must not touch them.
bool FontsAvailable();
