#!/usr/bin/env bash
# deps: g++ googletest
# The decomposition's narrower kernel builds, which the processor never
# picks in the main build: SSE2 pairs without the AVX table, and pairs of
# plain doubles (the form for targets without SSE2). Each must reproduce
# the golden vectors and the linear-algebra tests bit for bit.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/simd-paths}
jobs=${QZFPTZ_JOBS:-2}

for simd in sse2 scalar; do
  echo "== kernels: $simd"
  cmake -S "$here" -B "$dir/$simd" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_WERROR=ON \
    -DQZFPTZ_SIMD="$simd" -DQZFPTZ_BUILD_EXAMPLES=OFF -DQZFPTZ_BUILD_TOOLS=OFF >/dev/null
  cmake --build "$dir/$simd" -j "$jobs" --target qzfptz_run_vectors qzfptz_tests >/dev/null
  ctest --test-dir "$dir/$simd" -R '^vectors$|^Linalg' --output-on-failure -j "$jobs"
  # The table the tests ran must be the pair table alone.
  "$dir/$simd/tests/qzfptz_tests" --gtest_filter='LinalgKernels.ThisProcessors*' |
    grep -q 'kernels on this processor: pairs'
done
