#!/usr/bin/env bash
# deps: clang
# The whole suite built by clang with optimisation, as a user building the
# release with clang would run it: clang's optimiser removes calls that
# gcc's keeps, and the tests must not rest on them.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/clang-release}
cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQZFPTZ_WERROR=ON
cmake --build "$dir" -j "${QZFPTZ_JOBS:-2}"
ctest --test-dir "$dir" --output-on-failure -j "${QZFPTZ_JOBS:-2}"
