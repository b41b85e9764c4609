#pragma once
// Faults of the office server as the tests make them: a port on the network
// that goes away and comes back, or never answers, and server processes
// that hang.

#include <signal.h>

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// A TCP port on 127.0.0.1 that leads to the test server's socket, as a
// server on the office network is reached. Stop cuts every connection and
// leaves nothing listening, as a server that went away; Start listens on the
// same port again. A deaf port takes connections and never answers. A port
// told to hold new connections passes them on only after that long, as a
// slow network or a busy server makes a connection wait.
class TServerPort {
 public:
  explicit TServerPort(QString unixSocket = {}) : FTarget(std::move(unixSocket)) { Start(); }
  ~TServerPort() { Stop(); }
  int Port() const { return FPort; }
  int Accepted() const { return FAccepted; }
  void HoldNewConnections(int ms) { FHoldMs = ms; }
  void Start();
  void Stop();

 private:
  int ConnectTarget() const;
  void Serve();
  static bool WriteAll(int fd, const char* data, size_t n);

  QString FTarget;
  int FPort = 0;
  int FListener = -1;
  int FWake[2] = {-1, -1};
  std::thread FThread;
  std::atomic<int> FAccepted{0};
  std::atomic<int> FHoldMs{0};
};

// Stops processes and lets them go on again when it goes, whatever the test did.
class TStopped {
 public:
  explicit TStopped(QList<qint64> pids) : FPids(std::move(pids)) {
    for (qint64 pid : FPids) kill(pid_t(pid), SIGSTOP);
  }
  ~TStopped() { Resume(); }
  void Resume() {
    for (qint64 pid : FPids) kill(pid_t(pid), SIGCONT);
    FPids.clear();
  }

 private:
  QList<qint64> FPids;
};

// Lets stopped processes go on again once `ready` holds: asked on the
// program's thread, again and again, as its event loop runs (the wait for a
// server runs queued calls), so that the test goes on by events, never by
// a time.
class TResumeWhen {
 public:
  TResumeWhen(TStopped& stopped, std::function<bool()> ready) : FStopped(stopped), FReady(std::move(ready)) { Ask(); }
  TResumeWhen(const TResumeWhen&) = delete;
  TResumeWhen& operator=(const TResumeWhen&) = delete;

 private:
  void Ask() {
    QMetaObject::invokeMethod(
        &FContext,
        [this] {
          if (FReady()) {
            FStopped.Resume();
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          Ask();
        },
        Qt::QueuedConnection);
  }
  TStopped& FStopped;
  std::function<bool()> FReady;
  QObject FContext;  // goes first: a question still queued goes with it
};

}  // namespace testsupport
