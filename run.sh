#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main program on its
# default data folder (arguments go to the program: -m starts maintenance).
source "$(dirname "$0")/scripts/common.sh"
tv_install
tv_build
exec "$TV_BUILD/shell/Tavrimeko32" "$@"
