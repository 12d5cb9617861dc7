#!/usr/bin/env bash
# deps: python3
# The library against a second model written independently in Python:
# locates integer for integer, calibration blocks within one unit.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/reference-model}
cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_BUILD_TESTS=OFF \
  -DQZFPTZ_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$dir" -j "${QZFPTZ_JOBS:-2}" --target qzfptz >/dev/null
lib=$(ls "$dir"/libqzfptz.so)
python3 "$here/tests/reference/locate_model.py" "$lib" 11 20000 | tee "$dir/locate.log"
python3 "$here/tests/reference/calibrate_model.py" "$lib" 11 60 | tee "$dir/calibrate.log"
grep -q "mismatches 0$" "$dir/locate.log"
grep -q "blocks off by >1: 0 rc differences 0$" "$dir/calibrate.log"
grep -q "within 1e-6: True$" "$dir/calibrate.log"
