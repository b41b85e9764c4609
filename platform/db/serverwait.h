#pragma once
// Waiting for an office server's answer without freezing the program: a
// short wait on the socket alone, then, in the program's thread, a wait
// with the event loop running (timers and painting go on; the user's input
// waits, so that no second statement starts on the connection) and the
// wait cursor shown through the window layer's hook.

#include <QDeadlineTimer>

namespace tvdb {

// Shows (true) or takes back (false) the wait cursor while the program waits
// for a server; installed by the window layer, none without it.
using TServerWaitHook = void (*)(bool waiting);
void SetServerWaitHook(TServerWaitHook hook);

// Waits until the socket can be read (or written, when `forWrite`) or the
// deadline passes; false when it passed.
bool WaitForSocket(int socket, bool forWrite, QDeadlineTimer deadline);

}  // namespace tvdb
