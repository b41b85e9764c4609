#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on Qt's offscreen platform.
source "$(dirname "$0")/scripts/common.sh"
tv_install
tv_build
export QT_QPA_PLATFORM=offscreen
cd "$TV_BUILD"
ctest --output-on-failure --parallel "$(nproc)" "$@"
