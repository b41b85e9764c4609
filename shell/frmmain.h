#pragma once
// The main window: the works-source toolbar, the outlook bar and the task
// list with the twelve tasks, the divider that hides the list, and Alt+W,
// the window list.

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>
#include <array>
#include <functional>

#include "platform/vcl/actions.h"
#include "platform/vcl/forms.h"

class TEnhListView;
class TFEGXOutlookBar;
enum class TSectionTrackState;

constexpr int kTaskCount = 12;

// What opens a task that another part of the program provides (the works,
// the designer, ...). A task without an opener is shown disabled.
using TTaskOpener = std::function<void()>;
std::array<TTaskOpener, kTaskCount>& TaskOpeners();
// Whether the works window exists (the works source cannot change while it
// does); none until the works window is part of the program.
std::function<bool()>& WorksWindowExists();

class TFrmMain : public TForm {
  Q_OBJECT
 public:
  explicit TFrmMain(QObject* Owner);
  ~TFrmMain() override;

  TToolBar* ToolBar1;
  QToolButton* ToolButton6;   // the first sibling program's works
  QToolButton* ToolButton10;  // the second's
  QToolButton* ToolButton7;   // the local works
  TFEGXOutlookBar* obMain;
  TEnhListView* lvMain;
  QLabel* pnlDivider;
  TImageList* imgMain;
  TImageList* imglOBar;
  TImageList* ilstToolBar;
  TActionList* aclOBar;
  TActionList* aclErga;
  TAction* actErga;
  TAction* actDesign;
  TAction* actHelp;
  TAction* actAbout;
  TAction* actClose;
  TAction* actLocalErga;
  TAction* actTypes;
  TAction* actDrawingGroup;
  TAction* actUsers;
  TAction* actMaint;
  TAction* actWebUpdate;
  TAction* actPrintPreview;
  TAction* actVelunor;
  TAction* actSorbelan;
  TAction* actLocal;

  // The maintenance start: the maintenance window, then the end of the
  // program; otherwise the window goes to the top left corner and the
  // works-source buttons show the source of Globals.
  void InitMainWindow();
  // Opens what task 0 to 11 opens; any other number does nothing.
  void ExecuteTask(int Task);
  // The task's action (nullptr for a number that is none).
  TAction* TaskAction(int Task) const;
  bool TaskListHidden() const { return FTaskListHidden; }
  void SetTaskListHidden(bool Value);

  void FormShow();
  void FormResize();
  void lvMainSelectItem();
  void lvMainDblClick();
  void lvMainKeyPress(QChar Key);
  void lvMainTrack(QObject* Sender, int Column, TSectionTrackState TrackState, bool& AllowTrack);
  void pnlDividerMouseDown();
  void aclErgaUpdate(QObject* Sender);
  void actVelunorExecute(QObject* Sender);
  void actSorbelanExecute(QObject* Sender);
  void actLocalExecute(QObject* Sender);
  void actHelpExecute(QObject* Sender);
  void actAboutExecute(QObject* Sender);
  void actCloseExecute(QObject* Sender);
  void actMaintExecute(QObject* Sender);

  // The task number of a task list item (-1 for a group header).
  static int TaskOfItem(const QTreeWidgetItem* Item);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildActions();
  void BuildTaskList();
  void LayOut();
  // Enables each task that has something to open.
  void UpdateTaskStates();
  std::array<TAction*, kTaskCount> FTasks{};
  bool FTaskListHidden = false;
  int FShownClientWidth = 0;
};

// The window list for Alt+W over the active window, unless it is the list
// itself or a modal dialog is up.
void ShowWindowListFor(QWidget* Active);
