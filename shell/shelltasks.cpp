#include "shell/shelltasks.h"

#include "shell/frmmain.h"

void InstallTaskOpeners() {
  std::array<TTaskOpener, kTaskCount>& open = TaskOpeners();
  (void)open;
}
