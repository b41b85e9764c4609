# Shared by run.sh and test.sh: install what is missing, then configure and build.
set -euo pipefail

TV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# TV_SANITIZE=1: a second configuration, built with clang and the address and
# undefined-behaviour sanitizers in its own folder.
TV_SANITIZE=${TV_SANITIZE:-0}
if [ "$TV_SANITIZE" = 1 ]; then
  TV_BUILD=${TV_BUILD:-$TV_ROOT/build-sanitize}
else
  TV_BUILD=${TV_BUILD:-$TV_ROOT/build}
fi

TV_PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-5compat-dev qt6-l10n-tools qt6-tools-dev libgl-dev libqt6sql6-sqlite
  libsqlite3-dev libxlsxwriter-dev libssl-dev
  postgresql libpq-dev
  poppler-utils unzip
  dosfstools bindfs acl
  xvfb openbox
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-liberation fonts-dejavu-core
)
[ "$TV_SANITIZE" = 1 ] && TV_PACKAGES+=(clang)

tv_install() {
  local missing=()
  for p in "${TV_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

tv_build() {
  local gen=()
  command -v ninja >/dev/null && gen=(-G Ninja)
  if [ ! -f "$TV_BUILD/CMakeCache.txt" ]; then
    local config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    if [ "$TV_SANITIZE" = 1 ]; then
      config+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTV_SANITIZE=ON -DTV_BUILD_BENCH=OFF)
    fi
    cmake -S "$TV_ROOT" -B "$TV_BUILD" "${gen[@]}" "${config[@]}"
  fi
  # TV_JOBS caps the build's jobs on a machine shared with other builds.
  cmake --build "$TV_BUILD" --parallel "${TV_JOBS:-$(nproc)}"
}
