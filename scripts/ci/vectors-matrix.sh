#!/usr/bin/env bash
# deps: clang
# The golden vectors of both libraries (tests/vectors, ext/vectors) on
# three more builds: gcc without optimisation, clang without and with it.
# Stored blocks must locate to the same integers, and the extension's
# calibrations give the same bytes, whatever compiler or optimisation level
# built the libraries. Only the libraries and the vector runners are built.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/vectors-matrix}
jobs=${QZFPTZ_JOBS:-2}

run_build() {
  local name=$1 type=$2 cc=$3 cxx=$4
  shift 4
  echo "== vectors: $name"
  cmake -S "$here" -B "$dir/$name" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_CXX_COMPILER="$cxx" -DQZFPTZ_WERROR=ON -DQZFPTZ_BUILD_EXAMPLES=OFF "$@" >/dev/null
  cmake --build "$dir/$name" -j "$jobs" --target qzfptz_run_vectors qzfptz_run_ext_vectors >/dev/null
  ctest --test-dir "$dir/$name" -R '^(ext_)?vectors$' --output-on-failure
}

run_build gcc-O0 Debug gcc g++
run_build clang-O0 Debug clang clang++
run_build clang-O2 Release clang clang++ -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
