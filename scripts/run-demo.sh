#!/usr/bin/env bash
# The main job on a fresh machine: builds the library and the fptz tool and
# runs `fptz demo`, a complete calibration and a few locates for a fisheye
# and a fixed master camera on the bundled example installations.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
build=${QZFPTZ_BUILD_DIR:-$here/build/demo}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target fptz >/dev/null
"$build/tools/fptz/fptz" demo --examples "$here/examples/installations" "$@"
