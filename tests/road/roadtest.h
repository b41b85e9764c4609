#pragma once
// The user's roads through the whole program.
//
// A road is a child routine (TV_TEST_CHILD) that calls Walk: the real main
// program started on a new data folder, its first supervisor made when it
// asks, the login, and then the road's own steps on the main window, driven
// through the windows the tasks open with QTest keys and mouse. Expectations
// fail inside the child; the test in the parent (RoadTest::Run) fails with
// the child's whole output when the child does.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

class TFrmLogin;
class TFrmMain;
class QWidget;

namespace road {

// The user the first start makes and every road logs in as.
inline const QString kUser = QStringLiteral("Admin");
inline const QString kPassword = QStringLiteral("Κλειδί7");

// In the child: starts the main program on the folders RoadTest::Run gave
// (args 0-2: settings folder, folder beside the program, data folder; an
// empty data folder keeps the alias stored in the settings),
// makes the first supervisor when asked, logs in, runs `walk` on the main
// window once it shows, then closes the main window. An error that reaches
// the program's display of errors fails the road. Returns the child's exit
// code: 0 when the program ended well and no expectation failed.
int Walk(const QStringList& args, const std::function<void(TFrmMain*)>& walk);
// The same with the login's own steps (`login` types the user's codes and
// presses OK) instead of the right codes typed at once.
int Walk(const QStringList& args, const std::function<void(TFrmMain*)>& walk,
         const std::function<void(TFrmLogin*)>& login);

// Processes events until `done` holds or `ms` pass; whether it held.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000);

// The visible top-level window of class T opened last (nullptr if none).
template <typename T>
T* OpenWindow();

class RoadTest : public ::testing::Test {
 protected:
  // Runs the child routine `name` on this test's folders (and `extra`
  // arguments after them); the test fails with the child's output when the
  // child fails or does not end within `ms`.
  void Run(const QString& name, const QStringList& extra = {}, int ms = 240000);

  QTemporaryDir Config, Program, Data;
};

}  // namespace road

#include <QApplication>

template <typename T>
T* road::OpenWindow() {
  T* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) found = t;
  return found;
}
