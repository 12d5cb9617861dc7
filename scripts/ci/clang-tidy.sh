#!/usr/bin/env bash
# deps: clang-tidy clang
# Static checks of both libraries' sources with the repository's .clang-tidy.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/clang-tidy}
cmake -S "$here" -B "$dir" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DQZFPTZ_BUILD_TESTS=OFF \
  -DQZFPTZ_BUILD_EXAMPLES=OFF -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
run-clang-tidy -p "$dir" -quiet -j "${QZFPTZ_JOBS:-2}" "$here/(src|ext/src)/.*" >"$dir/tidy.log" 2>&1 || true
if grep -E 'warning:|error:' "$dir/tidy.log"; then
  echo "clang-tidy found the problems above"; exit 1
fi
echo "clang-tidy: clean"
