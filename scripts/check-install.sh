#!/usr/bin/env bash
# Installs a configured and built tree into a temporary DESTDIR and checks the files, then builds
# the Debian package and checks its control data and file list.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== cmake --install into a DESTDIR"
DESTDIR="$work/root" cmake --install "$build" --prefix /usr/local >/dev/null
root="$work/root/usr/local"
expected=(
    bin/vardex
    share/applications/vardex.desktop
    share/icons/hicolor/48x48/apps/vardex.png
    share/icons/hicolor/scalable/apps/vardex.svg
    share/man/man1/vardex.1.gz
)
for f in "${expected[@]}"; do
    [ -f "$root/$f" ] || fail "missing $f"
done
[ -x "$root/bin/vardex" ] || fail "bin/vardex is not executable"
extra=$(cd "$work/root" && find . -type f | sed 's|^\./usr/local/||' | sort |
        grep -v -x -F -f <(printf '%s\n' "${expected[@]}") || true)
[ -z "$extra" ] || fail "unexpected files installed: $extra"

desktop-file-validate "$root/share/applications/vardex.desktop" || fail "desktop entry invalid"
grep -q '^Categories=System;Monitor;$' "$root/share/applications/vardex.desktop" ||
    fail "desktop entry categories"
grep -q '^Name\[zh_CN\]=.*[^ -~]' "$root/share/applications/vardex.desktop" ||
    fail "no Chinese name"
grep -q '^Comment\[zh_CN\]=.*[^ -~]' "$root/share/applications/vardex.desktop" ||
    fail "no Chinese comment"
[ "$(file -b --mime-type "$root/share/icons/hicolor/48x48/apps/vardex.png")" = image/png ] ||
    fail "icon is not a PNG"
file -b "$root/share/icons/hicolor/48x48/apps/vardex.png" | grep -q '48 x 48' || fail "icon size"
grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/vardex.svg" || fail "scalable icon"
man_text=$(gzip -dc "$root/share/man/man1/vardex.1.gz")
for word in '\-autorun' '\-\-status' 'XDG_CONFIG_HOME' '.SH FILES'; do
    grep -q -F -- "$word" <<<"$man_text" || fail "man page lacks $word"
done
# The project's one version number, as the build knows it: major.minor.patch.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the build"
grep -q -F "\"Vardex ${version%.*}\"" <<<"$man_text" || fail "man page lacks the version ${version%.*}"
[ "$("$root/bin/vardex" --version)" = "vardex $version" ] || fail "installed vardex --version"

echo "== Debian package"
(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/vardex_*.deb)
control=$(dpkg-deb -f "$deb")
grep -q '^Package: vardex$' <<<"$control" || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6dbus6 libc6 libstdc++6; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
for dev in -dev cmake; do
    ! grep -q -- "$dev" <<<"$depends" || fail "Depends names a build package: $depends"
done
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./||' | sort)
for f in usr/bin/vardex usr/share/applications/vardex.desktop \
         usr/share/icons/hicolor/48x48/apps/vardex.png usr/share/man/man1/vardex.1.gz; do
    grep -q -x "$f" <<<"$files" || fail "package lacks $f"
done
! grep -q -E 'test|bench|/etc/' <<<"$files" || fail "package ships unexpected files: $files"
echo "Depends: $depends"
echo "install layout and package: ok"
