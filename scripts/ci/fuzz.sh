#!/usr/bin/env bash
# deps: clang libclang-rt-14-dev
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes each for a bounded time, starting
# from its seed corpus and regression inputs. A crash or a failed check
# fails the stage and leaves the input under $dir/artifacts: add it to
# tests/fuzz/regressions/<target>/ (ext/fuzz/regressions/ for an ext_
# target) with the fix.
# QZFPTZ_FUZZ_SECONDS scales the time per target (default 30; the slow
# calibration target and the extension's targets get twice that).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/fuzz}
seconds=${QZFPTZ_FUZZ_SECONDS:-30}
cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQZFPTZ_SANITIZE=address,undefined -DQZFPTZ_BUILD_FUZZERS=ON \
  -DQZFPTZ_BUILD_TESTS=OFF -DQZFPTZ_BUILD_EXAMPLES=OFF -DQZFPTZ_WERROR=ON
cmake --build "$dir" -j "${QZFPTZ_JOBS:-2}"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/artifacts"
# The core's targets under tests/fuzz, the extension's under ext/fuzz; the
# extension's run twice the base time (about a minute each by default).
# A single input may run up to a minute (the extension's: two, since a
# hundred scattered pairs cost it seconds of leave-one-out refits, which
# the sanitizers stretch tenfold).
fuzz() {
  local target=$1 folder=$2 time=$3 per_input=60
  if [[ $target == ext_* ]]; then per_input=120; fi
  # New inputs go to a scratch corpus; the committed ones are only read.
  local work="$dir/corpus/$target"
  mkdir -p "$work"
  echo "== fuzz $target for ${time}s"
  local log="$dir/$target.log"
  if ! "$dir/$folder/qzfptz_fuzz_$target" -max_total_time="$time" -timeout="$per_input" \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" \
      "$work" "$here/$folder/corpus/$target" "$here/$folder/regressions/$target" \
      >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz $target: failing input(s):"; ls -l "$dir/artifacts/"
    exit 1
  fi
  grep -E '^#[0-9]+ +DONE|stat::number_of_executed_units' "$log"
}
fuzz config tests/fuzz "$seconds"
fuzz locate tests/fuzz "$seconds"
fuzz calibrate tests/fuzz $((2 * seconds))
for target in ext_calibrate ext_core_fit ext_locate ext_check_block; do
  fuzz "$target" ext/fuzz $((2 * seconds))
done
echo "fuzz: no findings"
