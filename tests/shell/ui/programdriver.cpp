/*
 * These helpers run inside the child program that the whole-program test starts, and they drive
 * its dialogs with no user. Say writes each step as one flushed line on standard output, and the
 * parent turns that output back into steps with StepsOf. Handlers are set up before the program
 * runs: WhenModalShows handlers answer the first-user, login and maintenance dialogs. Timer polls
 * wait for the main window to be free of modal dialogs, or for a task's modal window to appear,
 * and then act on it.
 */
#include "tests/shell/ui/programdriver.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "base/kernel/messages.h"
#include "platform/vcl/application.h"
#include "shell/frmfirstuser.h"
#include "shell/frmhelp.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/frmmaint.h"
#include "tests/common/uitestsupport.h"

using testsupport::WhenModalShows;

namespace programdriver {

namespace {

// Closes the modal window a task opens, saying which it was.
void CloseTheModalWindow() {
  // The function holds a shared pointer to itself, so each timer shot can schedule the next one.
  // Polling goes on every 5 ms until a dialog is the modal widget, and it keeps running inside
  // that dialog's own event loop.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [poll] {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      Say(QStringLiteral("modal ") + modal->objectName());
      modal->reject();
      return;
    }
    QTimer::singleShot(5, *poll);
  };
  QTimer::singleShot(0, *poll);
}

}  // namespace

QString OneLine(const QString& text) {
  // CRLF first becomes LF, then each LF becomes " / ". For example, "a\r\nb" gives "a / b", so a
  // message stays one step for StepsOf.
  return QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\n', QLatin1String(" / "));
}

void Say(const QString& line) {
  // Flushing lets the parent read every step even if it has to kill the program.
  std::fprintf(stdout, "%s\n", OneLine(line).toUtf8().constData());
  std::fflush(stdout);
}

void SayEveryError() {
  Application->OnException = [](const std::exception& e) {
    // An Exception gives its own message; any other exception gives what().
    const auto* ex = dynamic_cast<const Exception*>(&e);
    Say(QStringLiteral("error: ") + (ex ? ex->Message() : QString::fromUtf8(e.what())));
  };
}

void CreateFirstSupervisorWhenAsked() {
  WhenModalShows<TFrmFirstUser>([](TFrmFirstUser* d) {
    Say(QStringLiteral("first user"));
    d->edtLogName->setText(QStringLiteral("Admin"));
    d->edtName->setText(QStringLiteral("Γιώργος Παπαδόπουλος"));
    // Both password fields get the same text, so the new supervisor is accepted.
    d->edtPsw1->setText(QStringLiteral("Κλειδί7"));
    d->edtPsw2->setText(QStringLiteral("Κλειδί7"));
    d->btnbitOk->click();
  });
}

void LogInWhenAsked() {
  WhenModalShows<TFrmLogin>([](TFrmLogin* login) {
    Say(QStringLiteral("login"));
    // The name and password differ only in case from those the supervisor was created with. The
    // expected steps need this login to succeed.
    login->edtLogName->setText(QStringLiteral("ADMIN"));
    login->edtPassword->setText(QStringLiteral("κλειδί7"));
    login->btnBitOk->click();
  });
}

void WhenMainWindowShows(std::function<void(TFrmMain*)> act) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [act, poll] {
    auto* main = qobject_cast<TFrmMain*>(Application->MainForm());
    // The check waits for the login and any other modal dialog to be gone, polling every 10 ms. It
    // then acts once.
    if (main && main->isVisible() && !QApplication::activeModalWidget()) {
      act(main);
      return;
    }
    QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(0, *poll);
}

void OpenEveryTaskAndClose(TFrmMain* Main) {
  Say(QStringLiteral("main window"));
  for (int t = 0; t < kTaskCount; ++t) {
    TAction* task = Main->TaskAction(t);
    // Disabled tasks are skipped, and task 4 closes the program, so it runs only at the end.
    if (!task->Enabled() || t == 4) continue;
    Say(QStringLiteral("task %1").arg(t));
    // The modal windows of the tasks close again.
    if (t != 2) CloseTheModalWindow();
    task->trigger();
    if (t == 2 && FrmHelp) {
      Say(QStringLiteral("help shown"));
      FrmHelp->Close();
    }
    // Modeless windows the task opened close again.
    for (TForm* f : Application->Forms()) {
      if (f == Main || !f->isVisible()) continue;
      Say(QStringLiteral("window ") + f->objectName());
      f->Close();
    }
    // The windows freed on closing are gone before the next task, as they
    // are by the time the user clicks it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  Say(QStringLiteral("closing"));
  Main->TaskAction(4)->trigger();
}

void PackEveryFile(TFrmMaint* Maint) {
  Say(QStringLiteral("maintenance"));
  // The question, then the closing notice; each answered with its first button.
  auto answer = std::make_shared<std::function<void(TMessageForm*)>>();
  *answer = [answer](TMessageForm* box) {
    Say(QStringLiteral("message ") + box->Message());
    // The question arms the handler again for the closing notice that follows it.
    if (box->Message() == LoadStr(65161)) WhenModalShows<TMessageForm>(*answer);
    box->Buttons().first()->click();
  };
  WhenModalShows<TMessageForm>(*answer);
  QListWidget* list = Maint->lstFiles;
  // Clicking the first file selects it.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
  QTest::mouseClick(Maint->chkRecreateIndexes, Qt::LeftButton);
  QTest::mouseClick(Maint->chkPackDB, Qt::LeftButton);
  // This extra step would make the exact step list differ from what the test expects.
  if (!Maint->chkPackDB->isChecked()) Say(QStringLiteral("pack not chosen"));
  QTest::mouseClick(Maint->btnbitRebuild, Qt::LeftButton);
  Say(QStringLiteral("packed"));
  Maint->BitBtn2->click();
}

QStringList StepsOf(const QByteArray& Output) {
  QStringList lines = QString::fromUtf8(Output).split(u'\n', Qt::SkipEmptyParts);
  // Empty lines and lines starting with "[" or "Note" are not steps and are dropped.
  lines.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("[")) || l.startsWith(QStringLiteral("Note")); });
  return lines;
}

}  // namespace programdriver
