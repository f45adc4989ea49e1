#!/usr/bin/env bash
# Builds Tarnel on Debian. `./build.sh run` builds only the game and its data and starts it;
# `./build.sh test` builds and runs every test, then again under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake pkg-config libsdl2-dev libopenal-dev libode-dev libpng-dev
  zlib1g-dev libgl-dev libgl1-mesa-dri libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  xvfb xauth xdotool x11-utils x11-apps gzip netpbm povray)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

jobs=$(nproc)

build() { # build dir, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_tests() { # build dir, ASan options for the tests that draw
  # Tests that draw open a real window, so the whole run has a virtual display. Every test must
  # pass the first time. No test may wait for a click on a fatal path's message box.
  TARNEL_NO_MESSAGE_BOX=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh -c "
    ctest --test-dir '$1' -j $jobs --output-on-failure --no-tests=error -LE gl &&
    ASAN_OPTIONS='${2:-}' ctest --test-dir '$1' -j $jobs --output-on-failure --no-tests=error -L gl"
}

case "${1:-}" in
  run)
    install_packages
    # The game and its data folder only; the test command builds the tests and benchmarks.
    cmake -S . -B build >/dev/null
    cmake --build build -j "$jobs" --target tarnel game_data
    if [ -x build/tarnel ]; then
      ZR_HOME="$PWD/build/data" exec build/tarnel "${@:2}"
    fi
    echo "Game data written to build/data"
    ;;
  test)
    install_packages
    build build
    run_tests build
    build build-asan -DTARNEL_SANITIZE=ON
    # The leak checker's thread walk can crash on Mesa's render threads at exit, so the tests
    # that draw run without it; the same code paths are leak-checked headless.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      run_tests build-asan detect_leaks=0:abort_on_error=1
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
