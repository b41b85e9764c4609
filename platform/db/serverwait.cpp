#include "platform/db/serverwait.h"

#include <poll.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>

namespace tvdb {

namespace {

TServerWaitHook& WaitHook() {
  static TServerWaitHook hook = nullptr;
  return hook;
}

// Most answers come within this: they are waited for without the event loop.
constexpr qint64 kQuietWaitMs = 100;

bool Poll(int socket, bool forWrite, qint64 ms) {
  pollfd p{socket, short(POLLIN | (forWrite ? POLLOUT : 0)), 0};
  for (;;) {
    const int rc = ::poll(&p, 1, int(std::min<qint64>(ms, 1 << 30)));
    if (rc >= 0) return rc > 0;
    if (errno != EINTR) return true;  // the caller's read meets the error
  }
}

}  // namespace

void SetServerWaitHook(TServerWaitHook hook) { WaitHook() = hook; }

bool WaitForSocket(int socket, bool forWrite, QDeadlineTimer deadline) {
  if (Poll(socket, forWrite, std::min(deadline.remainingTime(), kQuietWaitMs))) return true;
  if (deadline.hasExpired()) return false;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return Poll(socket, forWrite, deadline.remainingTime());
  // The program's thread: windows paint and timers run while the server is
  // waited for; what the user types or clicks meanwhile waits for the answer.
  QEventLoop loop;
  QSocketNotifier read(qintptr(socket), QSocketNotifier::Read);
  QObject::connect(&read, &QSocketNotifier::activated, &loop, [&loop] { loop.quit(); });
  std::unique_ptr<QSocketNotifier> write;
  if (forWrite) {
    write = std::make_unique<QSocketNotifier>(qintptr(socket), QSocketNotifier::Write);
    QObject::connect(write.get(), &QSocketNotifier::activated, &loop, [&loop] { loop.quit(); });
  }
  QTimer timeout;
  timeout.setSingleShot(true);
  timeout.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.quit(); });
  timeout.start(int(std::clamp<qint64>(deadline.remainingTime(), 0, 1 << 30)));
  if (WaitHook()) WaitHook()(true);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (WaitHook()) WaitHook()(false);
  return Poll(socket, forWrite, 0) || !deadline.hasExpired();
}

}  // namespace tvdb
