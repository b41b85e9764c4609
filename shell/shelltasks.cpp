#include "shell/shelltasks.h"

#include "platform/report/ui/frmqrpreview.h"
#include "shell/frmmain.h"

void InstallTaskOpeners() {
  std::array<TTaskOpener, kTaskCount>& open = TaskOpeners();
  open[11] = [] { ShowQrPreview(); };
}
