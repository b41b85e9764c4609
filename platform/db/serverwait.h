#pragma once
// Waiting for an office server's answer without freezing the program: a
// short wait on the socket alone, then, in the program's thread, a wait
// with the event loop running and the wait cursor shown through the window
// layer's hook.
//
// While that loop runs only painting goes on: nothing else may use the
// dataset, cursor or connection that waits. The user's input waits in the
// window system (or, sent straight to a control, is kept here), the
// program's timers, a window's close and the objects given to deleteLater
// are held, and all of it comes in its order once the outermost wait is
// over, back in the event loop. A statement begun meanwhile all the same
// (painting, a queued call) is refused by the driver.

#include <QDeadlineTimer>
#include <functional>

class QObject;

namespace tvdb {

// Shows (true) or takes back (false) the wait cursor while the program waits
// for a server; installed by the window layer, none without it.
using TServerWaitHook = void (*)(bool waiting);
void SetServerWaitHook(TServerWaitHook hook);

// Waits until the socket can be read (or written, when `forWrite`) or the
// deadline passes; false when it passed.
bool WaitForSocket(int socket, bool forWrite, QDeadlineTimer deadline);

// Whether the program waits for a server now with its event loop running:
// whatever runs then runs inside that wait.
bool ServerWaiting();

// Runs `work` now when no wait is in progress, else once the outermost wait
// is over, back in the event loop, in turn with what the wait held; not at
// all when `context` is gone by then. `work` must not throw.
void AfterServerWait(QObject* context, std::function<void()> work);

}  // namespace tvdb
