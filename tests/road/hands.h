#pragma once
// What a user's hands do on the roads of the works, the summary sheets and
// the maintenance: open a task from the task list, press a toolbar button,
// click or double-click a grid cell, type, answer a message; and what the
// user reads back (a grid's cell texts, a message's text) beside what is
// stored.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/vcl/vcltypes.h"
#include "tests/common/qtprinters.h"

class QAbstractButton;
class QDialog;
class QWidget;
class TAction;
class TPageControl;
class TTabSheet;
class TDBGrid;
class TDBNavigator;
class TFrmMain;
class TToolBar;
enum class TNavigateBtn;

namespace hands {

// A double click on the task's item in the main window's task list.
void OpenTask(TFrmMain* Main, int Task);

// A press on a grid cell (raw coordinates: the title row and the indicator
// column count), and a second one for a double click when `Twice`.
void ClickCell(TDBGrid* Grid, int RawCol, int RawRow, bool Twice = false);
// A press (or double press) on a data cell: row and column of the data, from 0.
void ClickDataCell(TDBGrid* Grid, int Row, int Col, bool Twice = false);
// The data column of a field (fails the step when the grid has none).
int ColumnOf(TDBGrid* Grid, const QString& Field);
// The text a data cell shows.
QString CellText(TDBGrid* Grid, int Row, int Col);
// The texts of a data column, top to bottom.
QStringList ColumnTexts(TDBGrid* Grid, int Col);
// The texts of a data row, cell by cell, joined by "|".
QString RowText(TDBGrid* Grid, int Row);
// The data row that holds the grid's current record.
int CurrentRow(TDBGrid* Grid);

// Presses the button of an action on a toolbar once the action is up to
// date; the step fails when the action is not enabled.
void Press(TToolBar* Bar, TAction* Action);
// Presses a navigator's button.
void Press(TDBNavigator* Navigator, TNavigateBtn Button);
// Gives a widget the focus, as a click into it does.
void Focus(QWidget* Widget);
// Types into the widget that has the focus.
void Type(const QString& Text);
// A key as the keyboard gives it, to the window of the widget that has
// the focus.
void Key(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);

// A click on a page's tab.
void ClickTab(TPageControl* Pages, TTabSheet* Page);
// A click on a button (or any widget) where the user sees it.
void Click(QWidget* Widget);
// Chooses the item of the next pop-up menu whose text (without "&") is
// `Item`; the menu comes from the click or key that follows.
void ChooseInNextMenu(const QString& Item);

// In a file dialog: the name typed over the proposed one (when given), then
// its accepting button ("Save" or "Open") clicked.
void AcceptFileDialog(QDialog* Dialog, const QString& Name = QString());
// In a file dialog: a click on the file `Name` where its list shows it,
// then on the accepting button; fails when the list does not show it.
void PickInFileDialog(QDialog* Dialog, const QString& Name);

// Runs `Steps` on the modal window of type D that `Open` brings up; when
// the steps leave it open (a failed step), it is closed so the road goes
// on to its end. Fails when no such window came up.
template <typename D>
void WithModal(const std::function<void()>& Open, const std::function<void(D*)>& Steps);

// Answers the message boxes that come up while it lives, one after the
// other, each with the button of its result; their texts go to `Asked`.
class Answers {
 public:
  Answers(const QList<TModalResult>& Results, QStringList* Asked = nullptr);
  ~Answers();
  Answers(const Answers&) = delete;
  Answers& operator=(const Answers&) = delete;

 private:
  std::shared_ptr<bool> FAlive;
};
// The errors the program shows in its error box while `Act` runs (each
// box answered with OK).
QStringList ErrorsShown(const std::function<void()>& Act);

// The stored rows of a data file whose `Field` holds `Value` (all rows when
// `Field` is empty), each as the values of `Fields` joined by "|".
QStringList Stored(const QString& Table, const QString& Field, const QVariant& Value, const QStringList& Fields);

namespace detail {
// Waits for a modal window `Is` accepts, runs `Steps`, and closes what is left open.
void WithModal(const std::function<void()>& Open, const std::function<bool(QWidget*)>& Is,
               const std::function<void(QWidget*)>& Steps, const char* Name);
}  // namespace detail

template <typename D>
void WithModal(const std::function<void()>& Open, const std::function<void(D*)>& Steps) {
  detail::WithModal(
      Open, [](QWidget* w) { return dynamic_cast<D*>(w) != nullptr; },
      [Steps](QWidget* w) { Steps(dynamic_cast<D*>(w)); }, D::staticMetaObject.className());
}

}  // namespace hands
