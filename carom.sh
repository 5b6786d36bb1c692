#!/usr/bin/env bash
# One-command set-up for a Debian 12 machine.
#   ./carom.sh [ARGS...]    install what is missing, build, and start the game
#   ./carom.sh test         install what is missing, build, and run the whole test suite
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config git
  libsdl2-dev libx11-dev libxext-dev libepoxy-dev libfreetype-dev libfontconfig-dev libvorbis-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libstb-dev libboost-dev libssl-dev libsodium-dev libsqlite3-dev
  fonts-nanum fonts-dejavu-core fonts-noto-color-emoji
  libgl1-mesa-dri libegl-mesa0 xvfb xauth sox)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "[설치] ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)"
}

install_missing
build

if [ "${1:-}" = "test" ]; then
  shift
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
  # Pixel tests need a display: use the real one if there is one, else a virtual one.
  # As many tests at once as the machine has cores (the preset's fixed count is for a plain ctest).
  if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset release -j "$(nproc)" "$@"
  fi
  exec ctest --preset release -j "$(nproc)" "$@"
fi

bin=build/release/app/carom
if [ -x "$bin" ]; then
  exec "$bin" "$@"
fi
exec build/release/tools/carom-sim/carom-sim --layout break --cue 0 --aim-deg -74.6 --speed 4.0 "$@"
