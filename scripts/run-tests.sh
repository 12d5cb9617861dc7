#!/usr/bin/env bash
# Builds the library and runs every test. Usable on a fresh Debian machine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh" base
build=${QZFPTZ_BUILD_DIR:-$here/build/tests}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_WERROR=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
