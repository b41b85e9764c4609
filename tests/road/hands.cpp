/*
 * Carries out a user's actions on real widgets and reads back what they show. Each click or key
 * first brings the target's window to the front. Keys go through the window handle, so they reach
 * what the focused control or an open list would get. Menus, modal windows and message boxes open
 * inside their own nested event loop, so the call that opens them does not return until they
 * close. For these, a polling timer is started before the opening action and does the work from
 * inside that loop. Answers and AnswerInTurn share a flag, so polls still waiting stop once the
 * Answers object is gone.
 */
#include "tests/road/hands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QStyleOption>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "base/controls/uelv.h"
#include "base/data/ddb.h"
#include "base/data/utables.h"
#include "platform/vcl/actions.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dbctrls.h"
#include "platform/vcl/dbgrids.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/stdctrls.h"
#include "shell/frmmain.h"
#include "tests/common/uitestsupport.h"

namespace hands {

// Scrolls the first item whose task matches into view, then clicks it and double-clicks it at its
// centre; the loop ends at the first match, and the failure is reported only when no item holds
// the task.
void OpenTask(TFrmMain* Main, int Task) {
  QTreeWidget* list = Main->lvMain;
  for (QTreeWidgetItemIterator it(list); *it; ++it) {
    if (TFrmMain::TaskOfItem(*it) != Task) continue;
    list->scrollToItem(*it);
    const QPoint at = list->visualItemRect(*it).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    return;
  }
  ADD_FAILURE() << "no task " << Task << " in the task list";
}

namespace {

// The window of the widget comes to the front, as a click on it brings it.
void Activate(QWidget* Widget) {
  // Returns at once when the window is already active; otherwise it waits up to 2 s, ignores the
  // outcome and leaves the checks that follow to fail.
  QWidget* window = Widget->window();
  if (QApplication::activeWindow() == window) return;
  window->activateWindow();
  (void)QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 2000);
}

}  // namespace

// The click goes to the child widget under the cell's centre, in that child's coordinates; a cell
// scrolled out of view has no such child and fails the step.
void ClickCell(TDBGrid* Grid, int RawCol, int RawRow, bool Twice) {
  Activate(Grid);
  const QPoint at = Grid->CellRect(RawCol, RawRow).center();
  QWidget* part = Grid->childAt(at);
  ASSERT_TRUE(part) << "no cell " << RawCol << "," << RawRow << " shown";
  QTest::mouseClick(part, Qt::LeftButton, {}, part->mapFrom(Grid, at));
  if (Twice) QTest::mouseDClick(part, Qt::LeftButton, {}, part->mapFrom(Grid, at));
}

// With one title row and one indicator column, data cell row 0, column 2 is raw column 3, row 1.
void ClickDataCell(TDBGrid* Grid, int Row, int Col, bool Twice) {
  ClickCell(Grid, Col + Grid->IndicatorOffset(), Row + Grid->TitleOffset(), Twice);
}

// Returns 0 after the failure, so a missing field is treated as the first column by the steps that
// follow.
int ColumnOf(TDBGrid* Grid, const QString& Field) {
  for (int c = 0; c < Grid->Columns().Count(); ++c)
    if (Grid->Columns()[c]->FieldName() == Field) return c;
  ADD_FAILURE() << "no column " << Field.toStdString();
  return 0;
}

// Reads the grid model's display text, which can differ from the stored field value; compare with
// Stored for that.
QString CellText(TDBGrid* Grid, int Row, int Col) {
  return Grid->GridModel()->index(Row, Col).data().toString();
}

QStringList ColumnTexts(TDBGrid* Grid, int Col) {
  QStringList texts;
  for (int r = 0; r < Grid->GridModel()->rowCount(); ++r) texts << CellText(Grid, r, Col);
  return texts;
}

QString RowText(TDBGrid* Grid, int Row) {
  QStringList cells;
  for (int c = 0; c < Grid->GridModel()->columnCount(); ++c) cells << CellText(Grid, Row, c);
  return cells.join(u'|');
}

// Row() counts the title rows: with one title row, grid row 3 is data row 2.
int CurrentRow(TDBGrid* Grid) { return Grid->Row() - Grid->TitleOffset(); }

// Update runs before Enabled is read, so the check sees the state the idle update would give; the
// button may appear only after the toolbar's layout, hence the wait of up to 2 s.
void Press(TToolBar* Bar, TAction* Action) {
  // The action's state as the idle update gives it, its button as the toolbar then lays it out.
  Action->Update();
  QWidget* button = Bar->widgetForAction(Action);
  (void)QTest::qWaitFor([button] { return button && button->isVisible(); }, 2000);
  ASSERT_TRUE(Action->Enabled()) << Action->objectName().toStdString() << " is not enabled";
  ASSERT_TRUE(button && button->isVisible()) << Action->objectName().toStdString() << " has no button shown";
  Activate(button);
  QTest::mouseClick(button, Qt::LeftButton);
}

void Press(TDBNavigator* Navigator, TNavigateBtn Button) {
  QWidget* b = Navigator->Button(Button);
  ASSERT_TRUE(b && b->isEnabled()) << "navigator button " << int(Button) << " is not enabled";
  Activate(b);
  QTest::mouseClick(b, Qt::LeftButton);
}

void Focus(QWidget* Widget) {
  Activate(Widget);
  Widget->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
}

void Type(const QString& Text) {
  QWidget* w = QApplication::focusWidget();
  ASSERT_TRUE(w) << "nothing has the focus to type into";
  testsupport::TypeText(w, Text);
}

void Key(int Key, Qt::KeyboardModifiers Modifiers) {
  QWidget* w = QApplication::focusWidget();
  ASSERT_TRUE(w) << "nothing has the focus for the key";
  // As the keyboard gives it: through the window system to the window,
  // which hands it to its focused control, or to a list open over it.
  QTest::keyClick(w->window()->windowHandle(), Qt::Key(Key), Modifiers);
}

void ClickTab(TPageControl* Pages, TTabSheet* Page) {
  QTabBar* tabs = Pages->TabBar();
  Activate(tabs);
  ASSERT_GE(Page->TabIndex(), 0) << Page->Caption().toStdString() << " has no tab shown";
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(Page->TabIndex()).center());
}

// Refuses hidden or disabled widgets, because a real click on them would do nothing.
void Click(QWidget* Widget) {
  ASSERT_TRUE(Widget->isVisible() && Widget->isEnabled())
      << Widget->objectName().toStdString() << " is not shown enabled";
  Activate(Widget);
  // A radio button or a check box takes a click on its mark, not on the
  // room its layout gives it beside its text.
  QPoint at = Widget->rect().center();
  const bool radio = qobject_cast<QRadioButton*>(Widget) != nullptr;
  if (radio || qobject_cast<QCheckBox*>(Widget)) {
    QStyleOption option;
    option.initFrom(Widget);
    at = Widget->style()
             ->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, Widget)
             .center();
  }
  QTest::mouseClick(Widget, Qt::LeftButton, {}, at);
}

// Polls every 5 ms for the active pop-up, since the menu's own loop blocks the click that opens
// it; it must therefore be called before that click.
void ChooseInNextMenu(const QString& Item) {
  auto waited = std::make_shared<int>(0);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [Item, waited, poll] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu && menu->isVisible()) {
      for (QAction* a : menu->actions())
        if (a->isVisible() && a->text().remove(u'&') == Item) {
          EXPECT_TRUE(a->isEnabled()) << Item.toStdString() << " is not enabled";
          QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
          return;
        }
      ADD_FAILURE() << "the menu has no item " << Item.toStdString();
      menu->close();
      return;
    }
    // Stops after 2000 polls, at least about 10 s, without a failure of its own; the caller's
    // later checks show it.
    if (++*waited < 2000) QTimer::singleShot(5, *poll);
  };
  QTimer::singleShot(0, *poll);
}

// Finds the name field by its object name "fileNameEdit"; an empty Name keeps the name the dialog
// proposes. The first button with the accepting role is clicked.
void AcceptFileDialog(QDialog* Dialog, const QString& Name) {
  auto* name = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_TRUE(name) << "no file name in the dialog";
  if (!Name.isEmpty()) {
    Focus(name);
    name->selectAll();
    Type(Name);
  }
  auto* buttons = Dialog->findChild<QDialogButtonBox*>();
  ASSERT_TRUE(buttons);
  for (QAbstractButton* b : buttons->buttons())
    if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) {
      Click(b);
      return;
    }
  ADD_FAILURE() << "the file dialog has no accepting button";
}

// Polls for up to 10 s, because the folder's rows arrive later. When several rows in column 0
// carry Name, the last one is clicked.
void PickInFileDialog(QDialog* Dialog, const QString& Name) {
  auto* list = Dialog->findChild<QListView*>(QStringLiteral("listView"));
  ASSERT_TRUE(list) << "no file list in the dialog";
  // The folder's files are read in the background.
  QModelIndex item;
  const bool shown = QTest::qWaitFor(
      [&] {
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < list->model()->rowCount(root); ++r)
          if (list->model()->index(r, 0, root).data().toString() == Name) item = list->model()->index(r, 0, root);
        return item.isValid();
      },
      10000);
  ASSERT_TRUE(shown) << "the file dialog does not show " << Name.toStdString();
  list->scrollTo(item);
  Activate(list);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
  AcceptFileDialog(Dialog);
}

namespace detail {

// The poll is scheduled before Open, because Open may block in the window's modal loop; the poll
// then runs inside that loop. Among visible modal top-level windows that Is accepts, the last one
// listed is used.
void WithModal(const std::function<void()>& Open, const std::function<bool(QWidget*)>& Is,
               const std::function<void(QWidget*)>& Steps, const char* Name) {
  auto shown = std::make_shared<bool>(false);
  auto done = std::make_shared<bool>(false);
  auto poll = std::make_shared<std::function<void()>>();
  const std::string name = Name;
  *poll = [=] {
    // Set once the outer call returns, so a poll still queued does nothing afterwards.
    if (*done) return;
    // The window may already have brought up one of its own on top of it.
    QWidget* modal = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->isModal() && Is(w)) modal = w;
    if (modal) {
      *shown = true;
      // QPointer becomes null if the steps delete the window; the window is closed here only if it
      // still exists and is still shown.
      QPointer<QWidget> window(modal);
      Steps(modal);
      if (window && window->isVisible()) {
        ADD_FAILURE() << name << " was left open by its steps";
        if (auto* d = qobject_cast<QDialog*>(window.data()))
          d->reject();
        else
          window->close();
      }
      return;
    }
    QTimer::singleShot(5, *poll);
  };
  QTimer::singleShot(0, *poll);
  Open();
  // A window the program opens by a message it posts comes a little later.
  if (!*shown) (void)QTest::qWaitFor([shown] { return *shown; }, 10000);
  *done = true;
  EXPECT_TRUE(*shown) << "no " << name << " came up";
}

}  // namespace detail

namespace {

// Each call answers one box and, before clicking, schedules the poll for the next. That way the
// next box is already being watched for, whichever event loop brings it up. With {mrYes, mrOk},
// the first box gets Yes and the second gets OK.
void AnswerInTurn(const QList<TModalResult>& Results, QStringList* Asked, const std::shared_ptr<bool>& Alive) {
  if (Results.isEmpty()) return;
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [Results, Asked, Alive, poll] {
    // False once the Answers object is destroyed; waiting polls stop and no longer write to Asked.
    if (!*Alive) return;
    auto* box = qobject_cast<TMessageForm*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
      QTimer::singleShot(5, *poll);
      return;
    }
    if (Asked) *Asked << box->Message();
    // The next box is waited for once this one is answered.
    AnswerInTurn(Results.mid(1), Asked, Alive);
    for (TButton* b : box->Buttons())
      if (b->ModalResult() == Results.first()) {
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
    // With no button of the wanted result, the box is rejected so its loop ends and the walk goes
    // on.
    ADD_FAILURE() << "the message has no such button: " << box->Message().toStdString();
    box->reject();
  };
  QTimer::singleShot(0, *poll);
}

}  // namespace

Answers::Answers(const QList<TModalResult>& Results, QStringList* Asked) : FAlive(std::make_shared<bool>(true)) {
  AnswerInTurn(Results, Asked, FAlive);
}

// Only clears the flag; timers already queued still run once, then see it and stop.
Answers::~Answers() { *FAlive = false; }

// For the duration of Act, each exception shown gets its own Answers answering one box with OK,
// and the box's text is collected. The previous handler is put back once Act returns.
QStringList ErrorsShown(const std::function<void()>& Act) {
  QStringList shown;
  const auto saved = Application->OnException;
  // The program's own display of errors: its error box, answered as it shows.
  Application->OnException = [&shown](const std::exception& e) {
    Answers ok({mrOk}, &shown);
    Application->ShowException(e);
  };
  Act();
  Application->OnException = saved;
  return shown;
}

// Opens a new table object on each call, so the result shows what is stored rather than what a
// form holds open. Rows are kept when Field is empty or when the field's value equals Value as a
// QVariant.
QStringList Stored(const QString& Table, const QString& Field, const QVariant& Value, const QStringList& Fields) {
  QStringList rows;
  std::unique_ptr<TEnhTable> t = DmDbMain->NewTable(Table, true);
  for (t->First(); !t->Eof(); t->Next()) {
    if (!Field.isEmpty() && t->FieldByName(Field)->Value() != Value) continue;
    QStringList values;
    for (const QString& f : Fields) values << t->FieldByName(f)->AsString();
    rows << values.join(u'|');
  }
  return rows;
}

}  // namespace hands
