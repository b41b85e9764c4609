#pragma once
// The wait cursor of the take-off data modules. The modules run without
// widgets, so the window layer installs how the cursor is shown; the scope
// gives the normal cursor back on every way out, refusals included.

using TWaitCursorHook = void (*)(bool Wait);

// Installed once by the window layer (for instance with SetWaitCursor);
// without a hook the modules show nothing.
void SetWaitCursorHook(TWaitCursorHook Hook);

class TWaitCursorScope {
 public:
  TWaitCursorScope();
  ~TWaitCursorScope();
  TWaitCursorScope(const TWaitCursorScope&) = delete;
  TWaitCursorScope& operator=(const TWaitCursorScope&) = delete;
};
