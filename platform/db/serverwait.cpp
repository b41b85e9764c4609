#include "platform/db/serverwait.h"

#include <poll.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <deque>
#include <memory>

namespace tvdb {

namespace {

TServerWaitHook& WaitHook() {
  static TServerWaitHook hook = nullptr;
  return hook;
}

TServerWaitWindows& Windows() {
  static TServerWaitWindows windows;
  return windows;
}

// When a timer is due next (ms of the steady clock), -1 when it is not
// running; its id may be given anew to a timer started meanwhile.
qint64 TimerDue(int id) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  const int remaining = dispatcher ? dispatcher->remainingTime(id) : -1;
  return remaining < 0 ? -1 : QDeadlineTimer::current(Qt::PreciseTimer).deadline() + remaining;
}

// Two readings of when a timer is due, each to the millisecond.
bool SameDue(qint64 a, qint64 b) { return a >= 0 && b >= 0 && std::abs(a - b) <= 2; }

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

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
      return true;
    default:
      return false;
  }
}

// How deep this thread is in waits for a server (only the program's thread
// waits with its event loop running): asked at every step of a dataset.
int& WaitDepth() {
  thread_local int depth = 0;
  return depth;
}

// What a wait held back, to come in its turn once the wait is over.
struct THeld {
  QPointer<QObject> Receiver;
  bool HasReceiver = false;
  std::unique_ptr<QEvent> Event;  // a timer's turn, a window's close, the user's input
  std::function<void()> Work;
  bool Delete = false;
  // Of a timer's turn: when the timer was due next as its last turn in the
  // wait came. A timer stopped or started again since is due otherwise,
  // and its held turn is no longer its own.
  qint64 TimerDue = -1;
  int TimerId() const {
    return Event && Event->type() == QEvent::Timer ? static_cast<QTimerEvent*>(Event.get())->timerId() : -1;
  }
};

// Holds, while the program waits for a server, what must not run inside
// the wait, and hands it on afterwards in the order it came.
class TWaitGate final : public QObject {
 public:
  static TWaitGate& Get() {
    static QPointer<TWaitGate> gate;
    if (!gate) gate = new TWaitGate(QCoreApplication::instance());
    return *gate;
  }
  int Depth() const { return FDepth; }
  void Enter() {
    ++WaitDepth();
    if (FDepth++ > 0) return;
    QCoreApplication::instance()->installEventFilter(this);
    if (Windows().Begin) Windows().Begin();
  }
  void Leave() {
    --WaitDepth();
    if (--FDepth > 0) return;
    QCoreApplication::instance()->removeEventFilter(this);
    if (std::exchange(FShownEmpty, false) && Windows().Repaint) Windows().Repaint();
    Schedule();
  }
  void NoteShownEmpty() { FShownEmpty = true; }
  // The wait's own timers run inside it.
  void Own(QObject* object) { FOwn.insert(object); }
  void Disown(QObject* object) { FOwn.remove(object); }
  void Later(QObject* context, std::function<void()> work) {
    THeld held;
    held.Receiver = context;
    held.HasReceiver = context != nullptr;
    held.Work = std::move(work);
    FHeld.push_back(std::move(held));
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* e) override {
    if (FDepth == 0) return false;
    const QEvent::Type type = e->type();
    if (type == QEvent::Timer) {
      // A window's update timer paints; the wait's own timer ends it.
      if (receiver->isWindowType() || FOwn.contains(receiver)) return false;
      const int id = static_cast<QTimerEvent*>(e)->timerId();
      const qint64 due = TimerDue(id);
      for (THeld& h : FHeld)
        if (h.Receiver == receiver && h.TimerId() == id) {
          h.TimerDue = due;  // one turn of a timer is enough
          return true;
        }
      Hold(receiver, e);
      FHeld.back().TimerDue = due;
      return true;
    }
    // A modal window opened inside the wait takes its user's input and close.
    if ((type == QEvent::Close || type == QEvent::ShortcutOverride || IsInput(type)) && Windows().Passes &&
        Windows().Passes(receiver))
      return false;
    if (type == QEvent::Close) {
      if (!receiver->isWindowType()) return false;
      Hold(receiver, e);
      return true;
    }
    if (type == QEvent::DeferredDelete) {
      for (const THeld& h : FHeld)
        if (h.Delete && h.Receiver == receiver) return true;
      THeld held;
      held.Receiver = receiver;
      held.HasReceiver = true;
      held.Delete = true;
      FHeld.push_back(std::move(held));
      return true;
    }
    if (type == QEvent::ShortcutOverride) {
      // The key stays a key of the control that has the focus; it comes with its press.
      e->accept();
      return true;
    }
    if (IsInput(type)) {
      Hold(receiver, e);
      return true;
    }
    return false;
  }

 private:
  explicit TWaitGate(QObject* parent) : QObject(parent) {}
  void Hold(QObject* receiver, const QEvent* e) {
    THeld held;
    held.Receiver = receiver;
    held.HasReceiver = true;
    held.Event.reset(e->clone());
    FHeld.push_back(std::move(held));
  }
  void Schedule() {
    if (FHeld.empty() || FScheduled) return;
    FScheduled = true;
    QMetaObject::invokeMethod(this, [this] { Release(); }, Qt::QueuedConnection);
  }
  // Back in the event loop: what was held comes in its order. A wait that
  // one of them begins holds what comes meanwhile behind the rest; a modal
  // window that one of them opens gets none of the rest before it closes.
  void Release() {
    FScheduled = false;
    if (FReleasing || FDepth > 0) return;
    FReleasing = true;
    while (!FHeld.empty() && FDepth == 0) {
      THeld held = std::move(FHeld.front());
      FHeld.pop_front();
      if (held.HasReceiver && !held.Receiver) continue;
      // A timer stopped or started again during the wait: its turn went with it.
      if (held.TimerId() >= 0 && !SameDue(TimerDue(held.TimerId()), held.TimerDue)) continue;
      if (held.Work) held.Work();
      else if (held.Delete) held.Receiver->deleteLater();
      else QCoreApplication::sendEvent(held.Receiver, held.Event.get());
    }
    FReleasing = false;
    if (FDepth == 0) Schedule();
  }

  int FDepth = 0;
  std::deque<THeld> FHeld;
  QSet<QObject*> FOwn;
  bool FScheduled = false;
  bool FReleasing = false;
  bool FShownEmpty = false;
};

// The owners of the works in progress, innermost last.
std::vector<QPointer<QObject>>& WaitOwners() {
  thread_local std::vector<QPointer<QObject>> owners;
  return owners;
}

}  // namespace

TWaitOwner::TWaitOwner(QObject* owner) { WaitOwners().emplace_back(owner); }

TWaitOwner::~TWaitOwner() { WaitOwners().pop_back(); }

void CheckWaitOwners() {
  for (const QPointer<QObject>& owner : WaitOwners())
    if (!owner) throw EFreedDuringWait(QString());
}

void SetServerWaitHook(TServerWaitHook hook) { WaitHook() = hook; }

void SetServerWaitWindows(const TServerWaitWindows& windows) { Windows() = windows; }

void NoteShownEmpty() {
  if (ServerWaiting()) TWaitGate::Get().NoteShownEmpty();
}

bool ServerWaiting() { return WaitDepth() > 0; }

void AfterServerWait(QObject* context, std::function<void()> work) {
  if (!ServerWaiting()) {
    work();
    return;
  }
  TWaitGate::Get().Later(context, std::move(work));
}

bool WaitForSocket(int socket, bool forWrite, QDeadlineTimer deadline) {
  if (Poll(socket, forWrite, std::min(deadline.remainingTime(), kQuietWaitMs))) return true;
  if (deadline.hasExpired()) return false;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return Poll(socket, forWrite, deadline.remainingTime());
  // The program's thread: windows paint while the server is waited for;
  // the rest waits for the answer (TWaitGate).
  QEventLoop loop;
  QSocketNotifier read(qintptr(socket), QSocketNotifier::Read);
  std::unique_ptr<QSocketNotifier> write;
  // Once is enough: a modal window opened inside the wait keeps the loop
  // from ending until it closes, and the socket stays ready meanwhile.
  auto ready = [&] {
    read.setEnabled(false);
    if (write) write->setEnabled(false);
    loop.quit();
  };
  QObject::connect(&read, &QSocketNotifier::activated, &loop, ready);
  if (forWrite) {
    write = std::make_unique<QSocketNotifier>(qintptr(socket), QSocketNotifier::Write);
    QObject::connect(write.get(), &QSocketNotifier::activated, &loop, ready);
  }
  QTimer timeout;
  timeout.setSingleShot(true);
  timeout.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.quit(); });
  timeout.start(int(std::clamp<qint64>(deadline.remainingTime(), 0, 1 << 30)));
  TWaitGate& gate = TWaitGate::Get();
  gate.Own(&timeout);
  gate.Enter();
  if (WaitHook()) WaitHook()(true);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (WaitHook()) WaitHook()(false);
  gate.Leave();
  gate.Disown(&timeout);
  return Poll(socket, forWrite, 0) || !deadline.hasExpired();
}

}  // namespace tvdb
