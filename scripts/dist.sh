#!/usr/bin/env bash
# Builds what Windows users download into dist/: the release vardex.exe (cross-built with
# mingw-w64, stripped, one static file) and its installer, dist/vardex-<version>-setup.exe.
# Installs the Debian packages it needs first, and only when they are missing.
#
#     bash scripts/dist.sh [build folder]      (default: build-dist)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-dist}
dist=$root/dist

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix nsis)
bash "$root/scripts/install-packages.sh" "${packages[@]}"

# The same optimisation as the build that scripts/test-windows.sh tests; the toolchain strips
# release builds.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DVARDEX_BUILD_TESTS=OFF -DVARDEX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target vardex_setup

# The project's one version number, as the build knows it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
setup=vardex-$version-setup.exe
[ -f "$build/$setup" ] || { echo "dist: the build made no $setup" >&2; exit 1; }

mkdir -p "$dist"
rm -f "$dist/vardex.exe" "$dist"/vardex-*-setup.exe
cp "$build/vardex.exe" "$build/$setup" "$dist/"
ls -l "$dist/vardex.exe" "$dist/$setup"
