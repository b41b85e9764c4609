#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on Qt's offscreen platform.
# TV_SANITIZE=1 ./test.sh does the same with clang and the address and
# undefined-behaviour sanitizers, in build-sanitize.
source "$(dirname "$0")/scripts/common.sh"
tv_install
tv_build
export QT_QPA_PLATFORM=offscreen
if [ "$TV_SANITIZE" = 1 ]; then
  # Leaks are not checked: Qt keeps process-wide objects until exit.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
cd "$TV_BUILD"
ctest --output-on-failure --parallel "$(nproc)" "$@"
