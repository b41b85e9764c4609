/*
 * Maps three common font families, without regard to case, to Liberation families and builds
 * screen fonts with a pixel size; other names pass unchanged.
 */
#include "platform/classes/fontsubst.h"

#include <QGuiApplication>

QString SubstituteFontFamily(const QString& name) {
  if (name.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Sans");
  if (name.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Mono");
  if (name.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("Liberation Serif");
  return name;
}

QFont ScreenFont(const QString& name, int pointSize) {
  QFont font(SubstituteFontFamily(name));
  // Points to pixels as the old canvases did: rounded, 96 pixels an inch.
  font.setPixelSize(qMax(1, (pointSize * 96 + 36) / 72));
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

// True only when the application object is a QGuiApplication, so false with a plain
// QCoreApplication or with none.
bool FontsAvailable() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
