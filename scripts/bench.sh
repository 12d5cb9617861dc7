#!/usr/bin/env bash
# Builds the benchmarks (bench/) and runs them on one core, three passes,
# one thread for every peer library. Writes bench/results.json, the table
# bench/results.md and the ratio section of the README. Extra arguments go
# to the benchmark program (e.g. --benchmark_filter=pinv).
#   QZFPTZ_BENCH_CORE   the core to pin to (default: the third this process may use)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QZFPTZ_BUILD_DIR:-$here/build}/bench
# By default the third core this process may run on (the first ones take
# most interrupts), or the last one on a smaller machine or container.
default_core() {
  python3 -c 'import os; c = sorted(os.sched_getaffinity(0)); print(c[2] if len(c) > 2 else c[-1])'
}
"$here/scripts/install-deps.sh" cmake g++ libbenchmark-dev liblapacke-dev libopenblas-dev \
  libeigen3-dev libopencv-dev python3
core=${QZFPTZ_BENCH_CORE:-$(default_core)}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_BUILD_BENCHMARKS=ON \
  -DQZFPTZ_BUILD_TESTS=OFF -DQZFPTZ_BUILD_TOOLS=OFF -DQZFPTZ_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j4 --target qzfptz_bench >/dev/null
OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 taskset -c "$core" "$build/bench/qzfptz_bench" \
  --benchmark_repetitions=3 --benchmark_out="$here/bench/results.json" \
  --benchmark_out_format=json "$@"
python3 "$here/bench/make_tables.py" "$here/bench/results.json" "$here/bench/results.md" \
  --readme "$here/README.md"
echo "bench: wrote bench/results.json, bench/results.md and the README's ratios"
