/*
 * A single process-wide hook: each scope calls it with true when built and false when destroyed.
 */
#include "takeoff/waitcursor.h"

namespace {
TWaitCursorHook gHook = nullptr;
}

void SetWaitCursorHook(TWaitCursorHook Hook) { gHook = Hook; }

TWaitCursorScope::TWaitCursorScope() {
  if (gHook) gHook(true);
}

TWaitCursorScope::~TWaitCursorScope() {
  if (gHook) gHook(false);
}
