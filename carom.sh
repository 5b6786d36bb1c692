#!/usr/bin/env bash
# One-command set-up for a Debian 12 machine.
#   ./carom.sh [ARGS...]    install what is missing, build, and start the game
#   ./carom.sh test         install what is missing, build, and run the whole test suite
#   ./carom.sh style        install clang-format if missing and check the house style of every C++ file
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config git
  libsdl2-dev libx11-dev libxext-dev libepoxy-dev libfreetype-dev libfontconfig-dev libvorbis-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libstb-dev libboost-dev libssl-dev libsodium-dev libsqlite3-dev
  fonts-nanum fonts-dejavu-core fonts-noto-color-emoji
  libgl1-mesa-dri libegl-mesa0 xvfb xauth sox)

install_missing() {
  local missing=()
  for p in "$@"; do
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

# The house style (.clang-format) of every tracked C++ file; a file that differs is named with the first
# lines clang-format would change, and the check fails. Debian 12's clang-format 14 is the reference.
check_style() {
  install_missing clang-format
  local out
  if out=$(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc' |
           xargs -0 -P "$(nproc)" -n 32 clang-format --dry-run --Werror 2>&1); then
    echo "[모양] 모든 C++ 파일이 집 모양을 따라요"
    return 0
  fi
  printf '%s\n' "$out" | sed -nE 's/^([^:]+):[0-9]+:[0-9]+: (warning|error):.*/[모양] \1: clang-format -i 로 고쳐 주세요/p' | sort -u
  printf '%s\n' "$out" | head -n 12
  return 1
}

if [ "${1:-}" = "style" ]; then
  check_style
  exit $?
fi

install_missing "${PACKAGES[@]}"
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
