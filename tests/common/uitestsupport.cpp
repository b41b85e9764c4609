#include "tests/common/uitestsupport.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPixmap>

namespace testsupport {

void TypeText(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

namespace {
int& Round() {
  static int round = 0;
  return round;
}
}  // namespace

int ModalWaitRound() { return Round(); }

void StopModalWaits() { ++Round(); }

void AnswerNextMessage(TModalResult result, QString* message) {
  WhenModalShows<TMessageForm>([result, message](TMessageForm* dlg) {
    if (message) *message = dlg->Message();
    for (TButton* b : dlg->Buttons())
      if (b->ModalResult() == result) {
        b->click();
        return;
      }
    dlg->reject();
  });
}

void SavePicture(QWidget* widget, const QString& name) {
  const QString dir = qEnvironmentVariable("TV_PNG_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

void Look(QWidget* widget, const QString& name) {
  widget->show();
  QApplication::processEvents();
  SavePicture(widget, name);
}

}  // namespace testsupport
