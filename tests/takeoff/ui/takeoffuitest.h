#pragma once
// Fixture of the take-off's window tests: the program on fresh folders, the
// message boxes answered, and a look at a window.

#include <QWidget>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/stdctrls.h"
#include "tests/common/uitestsupport.h"
#include "tests/takeoff/data/takeofftest.h"

namespace takeofftest {

class TakeoffUiTest : public TakeoffTest {
 protected:
  // Answers the next message box with the button of `result`; notes its text.
  void AnswerNextMessage(TModalResult result) {
    testsupport::WhenModalShows<TMessageForm>([this, result](TMessageForm* dlg) {
      Asked << dlg->Message();
      for (TButton* b : dlg->Buttons())
        if (b->ModalResult() == result) b->click();
    });
  }
  // A look at a window, for the eye (not compared).
  static void Look(QWidget* w, const QString& name) { testsupport::Look(w, name); }
  QStringList Asked;
};

}  // namespace takeofftest
