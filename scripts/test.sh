#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds Vardex with warnings as errors and runs
# the whole test suite, then builds it again with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs it again, then cross-builds it for Windows and runs the suite under wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

run_suite() {
    local dir=$1; shift
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}

echo "== formatting (clang-format)"
(cd "$root" && git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
    'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' |
    xargs -0 clang-format --dry-run --Werror)

echo "== release build (warnings as errors)"
run_suite "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDEX_WERROR=ON
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVARDEX_WERROR=ON -DVARDEX_SANITIZE=ON \
              -DVARDEX_BUILD_BENCH=OFF
echo "== Windows: mingw-w64 cross-build, tests under wine"
bash "$root/scripts/test-windows.sh" "$root/build-windows-test"
