#!/usr/bin/env bash
# Installs what is missing, builds Vardex and starts it. Arguments are passed to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVARDEX_BUILD_TESTS=OFF -DVARDEX_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" --target vardex
exec "$root/build/vardex" "$@"
