#!/usr/bin/env bash
# Builds the fuzz target with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs it for the given number of seconds (default 300). New inputs go to fuzz/corpus-work (not
# committed), the committed seeds in fuzz/corpus are only read. A failing input is saved there as
# crash-*, leak-* or timeout-*; run the target on that file alone to reproduce it.
#   bash scripts/fuzz.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
bash "$root/scripts/setup.sh"
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DVARDEX_BUILD_FUZZ=ON -DVARDEX_SANITIZE=ON \
      -DVARDEX_BUILD_TESTS=OFF -DVARDEX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target vardex_config_fuzz -j 2
work="$root/fuzz/corpus-work"
mkdir -p "$work"
exec "$build/fuzz/vardex_config_fuzz" "$work" "$root/fuzz/corpus" \
    -dict="$root/fuzz/config.dict" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -artifact_prefix="$work/" -print_final_stats=1
