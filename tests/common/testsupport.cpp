#include "tests/common/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QHash>

namespace testsupport {

static QHash<QString, ChildMain>& Children() {
  static QHash<QString, ChildMain> children;
  return children;
}

bool RegisterChild(const QString& name, ChildMain main) {
  Children().insert(name, std::move(main));
  return true;
}

int RunChildIfAsked(int argc, char** argv) {
  if (argc < 3 || QString::fromLocal8Bit(argv[1]) != QLatin1String("--tv-child")) return -1;
  const QString name = QString::fromLocal8Bit(argv[2]);
  QStringList args;
  for (int i = 3; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  auto it = Children().constFind(name);
  if (it == Children().constEnd()) return 125;
  return (*it)(args);
}

void TypeText(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

void RunEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QString ProgramPath() { return QCoreApplication::applicationFilePath(); }

QStringList ChildArguments(const QString& name, const QStringList& args) {
  return QStringList{QStringLiteral("--tv-child"), name} + args;
}

QString DataPath(const QString& relative) {
  QString root = qEnvironmentVariable("TV_TEST_DATA");
  if (root.isEmpty()) root = QStringLiteral(TV_SOURCE_DIR "/tests/data");
  return relative.isEmpty() ? root : QDir(root).filePath(relative);
}

}  // namespace testsupport
