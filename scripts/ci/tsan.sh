#!/usr/bin/env bash
# deps: clang libclang-rt-14-dev
# The whole suite under ThreadSanitizer (clang), the thread test above
# all: instances on separate threads must share nothing. Any report fails
# the test that made it.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/tsan}
cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQZFPTZ_SANITIZE=thread -DQZFPTZ_WERROR=ON
cmake --build "$dir" -j "${QZFPTZ_JOBS:-2}"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir "$dir" --output-on-failure -j "${QZFPTZ_JOBS:-2}"
