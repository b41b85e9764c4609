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

#include "platform/core/exceptions.h"

class QObject;

namespace tvdb {

// Shows (true) or takes back (false) the wait cursor while the program waits
// for a server; installed by the window layer, none without it.
using TServerWaitHook = void (*)(bool waiting);
void SetServerWaitHook(TServerWaitHook hook);

// The window layer's part in a wait, installed by it: Begin notes, as the
// outermost wait begins, what is open then; Passes tells whether the user's
// input to `receiver` goes on during the wait (to a modal window opened
// inside it, which must be answered before the wait can end); Repaint shows
// the windows anew after a wait during which something painted empty.
struct TServerWaitWindows {
  void (*Begin)() = nullptr;
  bool (*Passes)(QObject* receiver) = nullptr;
  void (*Repaint)() = nullptr;
};
void SetServerWaitWindows(const TServerWaitWindows& windows);

// A row or a value was painted empty because the server is waited for:
// the windows are painted anew once the wait is over.
void NoteShownEmpty();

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

// A dataset freed while its own statement waited (by a call queued during
// the wait): the statement, its answer in, raises this instead of going
// back into the dataset. Silent: the window it belonged to is gone.
TV_DECLARE_EXCEPTION(EFreedDuringWait, EAbort)

// Marks the work of `owner` (a dataset) that may wait for the server, for
// the length of a scope; the statements made meanwhile check it.
class TWaitOwner {
 public:
  explicit TWaitOwner(QObject* owner);
  ~TWaitOwner();
  TWaitOwner(const TWaitOwner&) = delete;
  TWaitOwner& operator=(const TWaitOwner&) = delete;
};

// Raises EFreedDuringWait when the owner of a work in progress was freed:
// the driver asks once a statement's answer is in, so that nothing of the
// freed owner is used again.
void CheckWaitOwners();

}  // namespace tvdb
