#pragma once
// Widget helpers of the widget test programs.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/vcl/dialogs.h"
#include "tests/common/testsupport.h"

namespace testsupport {

// Types any text (Greek included, which QTest::keyClicks refuses) into a widget.
void TypeText(QWidget* widget, const QString& text);

// The count of StopModalWaits calls: a wait started before the last one ends.
int ModalWaitRound();

// Ends the waits of WhenModalShows (and AnswerNextMessage) whose window has
// not come, so that none acts on a window of a later step. The end of each
// test ends them too (the widget test main sees to it).
void StopModalWaits();

// Runs `act` on the modal window of type D as soon as it is up (call it
// before the code that opens the window). It polls until that window comes
// or StopModalWaits ends the wait.
template <typename D>
void WhenModalShows(std::function<void(D*)> act) {
  const int round = ModalWaitRound();
  // Each timer holds the poll; the poll holds only itself weakly, so a wait
  // that ends frees it.
  auto poll = std::make_shared<std::function<void()>>();
  std::weak_ptr<std::function<void()>> self = poll;
  *poll = [act, self, round] {
    if (ModalWaitRound() != round) return;
    auto* dlg = dynamic_cast<D*>(QApplication::activeModalWidget());
    if (dlg && dlg->isVisible()) {
      act(dlg);
      return;
    }
    if (auto next = self.lock()) QTimer::singleShot(5, [next] { (*next)(); });
  };
  QTimer::singleShot(0, [poll] { (*poll)(); });
}

// Answers the next message dialog with its button of `result`; `message`,
// when given, receives the dialog's text (call before the code that asks).
void AnswerNextMessage(TModalResult result, QString* message = nullptr);

// Saves a picture of a widget to $TV_PNG_DIR/<name>.png when that variable
// is set (for a look at it); does nothing otherwise.
void SavePicture(QWidget* widget, const QString& name);

// Shows the widget, lets its pending layouts run as a user would see them,
// then saves its picture as SavePicture does.
void Look(QWidget* widget, const QString& name);

}  // namespace testsupport

namespace testsupport {

// What a user cannot see whole in a shown window, one line a fault (empty
// when all of it shows): the window's frame beyond the free area of its
// screen, a title wider than the window's title bar, and every text of a
// visible label, button, check box, radio button, group box, tab, grid title
// or header section that its control cuts, measured with the control's own
// font against the rectangle the text is drawn in; numbers in edits and
// combo boxes too (a value that loses digits reads as another value), the
// texts of grid cells (numbers only in a column whose width the window
// fixed) and of a grid's list editor. Texts covered by a control stacked
// above them count as cut.
enum class TFitCheck { All, TitleMayBeCut };
QStringList FitFaults(QWidget* window, TFitCheck check = TFitCheck::All);

}  // namespace testsupport

namespace testsupport {

// Checks that a shown window fits (FitFaults finds nothing) and saves its
// picture as <name>.png into the folder $TV_SHELL_PICTURES when that is set.
// TitleMayBeCut: a window narrowed on purpose (the main window down to its
// bar) need not show its whole title.
void ExpectWindowFits(QWidget* window, const QString& name, TFitCheck check = TFitCheck::All);

}  // namespace testsupport
