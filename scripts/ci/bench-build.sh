#!/usr/bin/env bash
# deps: libbenchmark-dev liblapacke-dev libopenblas-dev libeigen3-dev libopencv-dev
# The benchmarks keep compiling and running: each once, briefly, on this
# machine's cores. No timing is judged here (scripts/bench.sh does that).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/bench-build}
jobs=${QZFPTZ_JOBS:-2}
cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_WERROR=ON \
  -DQZFPTZ_BUILD_BENCHMARKS=ON -DQZFPTZ_BUILD_TESTS=OFF -DQZFPTZ_BUILD_TOOLS=OFF \
  -DQZFPTZ_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target qzfptz_bench
OPENBLAS_NUM_THREADS=1 "$dir/bench/qzfptz_bench" --benchmark_min_time=0.001 >/dev/null
echo "bench-build: ok"
