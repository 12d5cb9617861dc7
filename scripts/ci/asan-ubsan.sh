#!/usr/bin/env bash
# deps: g++
# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (gcc; float-to-int conversions checked too), no suppressions: the first
# report stops the test that made it, and the stage fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/asan-ubsan}
cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=gcc \
  -DCMAKE_CXX_COMPILER=g++ -DQZFPTZ_SANITIZE=address,undefined -DQZFPTZ_WERROR=ON
cmake --build "$dir" -j "${QZFPTZ_JOBS:-2}"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j "${QZFPTZ_JOBS:-2}"
