/*
 * Supplies a test's hostile other user. TLinkSwapper runs a background thread that keeps swapping
 * a name for a symbolic link until Stop sets the shared flag and joins the thread.
 * PutLinkAsOtherUser forks a child that plants a single link under kOtherUser's ids and reports
 * the outcome through its exit code.
 */
#include "tests/common/hostilefolders.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <cstdio>

namespace testsupport {

TLinkSwapper::TLinkSwapper(TKind Kind, const QString& Path, const QString& Target) {
  const QByteArray path = QFile::encodeName(Path), target = QFile::encodeName(Target);
  const QByteArray aside = path + ".real";
  // The lambda holds its own copies of the encoded paths, so the QString arguments may go away
  // once the constructor returns.
  FThread = std::thread([this, Kind, path, target, aside] {
    while (!FStop) {
      if (Kind == TKind::Folder) {
        // When the folder cannot be moved aside, the round is tried again and not counted.
        if (::rename(path.constData(), aside.constData()) != 0) continue;
        ::symlink(target.constData(), path.constData());
        // The yield gives the code under test a chance to meet the link before the real folder
        // comes back.
        std::this_thread::yield();
        ::unlink(path.constData());
        ::rename(aside.constData(), path.constData());
      } else {
        ::unlink(path.constData());
        ::symlink(target.constData(), path.constData());
      }
      ++FRounds;
      std::this_thread::yield();
    }
  });
}

TLinkSwapper::~TLinkSwapper() { Stop(); }

void TLinkSwapper::Stop() {
  FStop = true;
  if (FThread.joinable()) FThread.join();
}

bool PutLinkAsOtherUser(const QString& Path, const QString& Target, const QString& Aside) {
  const QByteArray path = QFile::encodeName(Path), target = QFile::encodeName(Target), aside = QFile::encodeName(Aside);
  const pid_t pid = ::fork();
  // The child reports only through its exit code: 2 when it cannot drop to kOtherUser, 1 when the
  // rename or the link fails.
  if (pid == 0) {
    // Only calls that are safe in a child of a process with threads.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
         ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0))
      ::_exit(2);
    if (!aside.isEmpty() && ::rename(path.constData(), aside.constData()) != 0) ::_exit(1);
    ::_exit(::symlink(target.constData(), path.constData()) == 0 ? 0 : 1);
  }
  int status = 0;
  // A failed fork, a child killed by a signal or any nonzero exit all give false.
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
