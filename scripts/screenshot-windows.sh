#!/usr/bin/env bash
# Takes the picture of the Windows program's main window for the README: vardex.exe under wine
# on an Xvfb screen, Chinese fonts set up, showing the sample rules of a first start.
#
#     bash scripts/screenshot-windows.sh [build folder]     (default: build-windows)
#
# Needs wine, xvfb, imagemagick, x11-utils and fonts-wqy-microhei. Writes
# docs/win32-main-window.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT

display_file="$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x600x24 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.05; done
export DISPLAY=":$(tr -d '\n' <"$display_file")"

mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 || true
wineboot -i </dev/null >/dev/null 2>&1
python3 "$root/scripts/wine-cjk-fonts.py" "$work/fonts.reg"
wine regedit /S "$work/fonts.reg" </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1

mkdir -p "$work/program"
cp "$build/vardex.exe" "$work/program/"
# A first start writes the sample rules beside the program and shows them.
APPDATA="$work/appdata" wine "$work/program/vardex.exe" </dev/null >"$work/vardex.log" 2>&1 &
program=$!
for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Vardex v' && break
    sleep 0.1
done
# The first look at the processes fills the column "状态".
sleep 12
geometry=$(xwininfo -root -tree | grep '"Vardex v' | head -1 | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -1)
import -window root "$work/screen.png"
convert "$work/screen.png" -crop "$geometry" +repage "$root/docs/win32-main-window.png"
kill "$program" 2>/dev/null || true
echo "docs/win32-main-window.png: $geometry"
