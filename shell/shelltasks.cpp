#include "shell/shelltasks.h"

#include "base/forms/ueform.h"
#include "platform/report/ui/frmqrpreview.h"
#include "shell/frmmain.h"
#include "shell/frmusers.h"
#include "takeoff/ui/frmlocalerga.h"
#include "takeoff/ui/frmtypes.h"

void InstallTaskOpeners() {
  std::array<TTaskOpener, kTaskCount>& open = TaskOpeners();
  open[5] = [] { ShowLocalErgaWindow(); };
  open[6] = [] { ShowAppModalForm<TFrmTypes>(); };
  open[8] = [] { ShowUsersWindow(); };
  open[11] = [] { ShowQrPreview(); };
}
