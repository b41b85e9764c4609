#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main program on its
# embedded default data folder.
source "$(dirname "$0")/scripts/common.sh"
tv_install
tv_build
program="$TV_BUILD/shell/Tavrimeko32"
if [ -x "$program" ]; then
  exec "$program" "$@"
fi
echo "The main program is not built yet; running the test programs instead."
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cd "$TV_BUILD" && exec ctest --output-on-failure --parallel "$(nproc)"
