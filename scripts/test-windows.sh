#!/usr/bin/env bash
# Cross-builds Vardex for Windows with mingw-w64 (warnings as errors) and runs the whole test
# suite under wine. Installs the Debian packages it needs first, and only when they are missing.
#
#     bash scripts/test-windows.sh [build folder]      (default: build-windows)
#
# wine runs in a prefix of its own inside the build folder, with one wineserver kept up for the
# whole run and stopped on the way out. Tests run without a display, except those labelled
# "display", which get an Xvfb server of their own; among them the installer's check, which
# installs the installer this build makes (when NSIS is there) and uninstalls it again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)
jobs=$(nproc)

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64 xvfb nsis)
bash "$root/scripts/install-packages.sh" "${packages[@]}"

export WINEPREFIX="$build/wine-prefix" WINEARCH=win64 WINEDEBUG=-all
# No prompts to install Mono or Gecko, which nothing here needs.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

xvfb_pid=
wine_up=0

# The first wine call starts long-lived helpers (services, the desktop's explorer) that inherit
# its streams: a pipe they hold never closes, and whoever reads it waits forever. They are
# started here with every stream on /dev/null, before any test runs.
start_wine() {
    # Persistent: each test program then starts in a fraction of the time. The server is up
    # before the prefix is made, so that the one that makes it is this one.
    mkdir -p "$WINEPREFIX"
    # Fails when a server for this prefix already runs, which is as good.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i </dev/null >/dev/null 2>&1
    fi
    # Without a window manager, every hide of a window waits for one for two seconds; wine's
    # own frames make the windows unmanaged and the hides immediate.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    wine_up=1
}

stop_wine() {
    if [ "$wine_up" = 1 ]; then
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
        wine_up=0
    fi
}

stop_display() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    fi
    unset DISPLAY
}

cleanup() {
    stop_wine
    stop_display
}
trap cleanup EXIT

run_tests() {
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 "$@"
}

# A release build, optimised as the Linux one (-O2): the exe as it ships, stripped; without debug
# information the build takes a third less time.
echo "== Windows cross-build (mingw-w64, release, warnings as errors)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DVARDEX_WERROR=ON \
      >/dev/null
cmake --build "$build" -j "$jobs"

status=0
echo "== Windows tests under wine"
start_wine
run_tests -LE display || status=1
stop_wine

# The listing is read whole: grep -q would stop reading early, and under pipefail ctest's broken
# pipe would then count as "no display tests".
display_tests=$(ctest --test-dir "$build" -N -L display)
if grep -q "Test *#" <<<"$display_tests"; then
    echo "== Windows tests that need a display (Xvfb)"
    display_file=$(mktemp)
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        sleep 0.05
    done
    export DISPLAY=":$(tr -d '\n' <"$display_file")"
    rm -f "$display_file"
    # A wineserver started now gives the desktop (and its shell) this display.
    start_wine
    run_tests -L display || status=1
    stop_wine
    stop_display
fi
exit $status
