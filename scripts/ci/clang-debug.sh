#!/usr/bin/env bash
# deps: clang
# The whole suite built by clang without optimisation: the results must
# not depend on the compiler or the optimisation level.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/clang-debug}
cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQZFPTZ_WERROR=ON
cmake --build "$dir" -j "${QZFPTZ_JOBS:-2}"
ctest --test-dir "$dir" --output-on-failure -j "${QZFPTZ_JOBS:-2}"
