#pragma once
// The application object: the one place that shows an error that escaped an
// event handler, help, the hint pause, the list of windows and the
// idle-time update of actions.
//
// No exception may cross Qt's event loop: every slot is wrapped with Guard()
// (platform/classes/windowhooks.h), and TQtApplication::notify catches what
// escapes an event handler anyway. The application object installs the
// core's window hooks when it is made.

#include <QApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>

#include "platform/classes/windowhooks.h"

class TForm;
class TActionList;

class TApplication : public QObject {
  Q_OBJECT
 public:
  // The process-wide object, made on first use.
  static TApplication* Instance();

  // Shows the error (nothing for EAbort), or passes it to OnException.
  void HandleException(const std::exception& e);
  void HandleUnknownException();
  void ShowException(const std::exception& e);
  std::function<void(const std::exception&)> OnException;

  const QString& Title() const { return FTitle; }
  void SetTitle(const QString& title);
  // Opens help at a context (through HelpHandler); true when someone showed it.
  bool HelpContext(int context);

  // Milliseconds before a hint shows.
  int HintPause() const { return FHintPause; }
  void SetHintPause(int ms);

  void ProcessMessages();
  QWidget* MainForm() const { return FMainForm; }
  void SetMainForm(QWidget* form) { FMainForm = form; }
  void Terminate();
  bool Terminated() const { return FTerminated; }

  // The windows of the program, the most recently active first.
  QList<TForm*> Forms() const;
  // Runs every action list's updates now (it also happens whenever the
  // program goes idle).
  void UpdateActions();

  // Bookkeeping of TForm and TActionList.
  void RegisterForm(TForm* form);
  void UnregisterForm(TForm* form);
  void FormActivated(TForm* form);
  void RegisterActionList(TActionList* list);
  void UnregisterActionList(TActionList* list);

 private:
  TApplication();
  void Idle();
  QString FTitle;
  int FHintPause = 500;
  QPointer<QWidget> FMainForm;
  bool FTerminated = false;
  bool FUpdating = false;
  QList<TForm*> FForms;
  QList<TActionList*> FActionLists;
};

// `Application->X()` reaches the process-wide object.
struct TApplicationRef {
  TApplication* operator->() const { return TApplication::Instance(); }
  operator TApplication*() const { return TApplication::Instance(); }
};
inline constexpr TApplicationRef Application{};

// The QApplication of the system's programs: an exception escaping any event
// handler is handed to the application's exception handler.
class TQtApplication : public QApplication {
 public:
  TQtApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
