#!/usr/bin/env bash
# Builds the library and runs the example host program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
build=${QZFPTZ_BUILD_DIR:-$here/build/example}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
"$build/examples/qzfptz_example_host"
