#!/usr/bin/env bash
# deps: g++-multilib googletest
# The whole suite as a 32-bit x86 Linux build (gcc -m32, SSE2 doubles):
# 4-byte pointers change the record layouts and the memory plan, and the
# results must not change with them. GoogleTest is built from source for
# 32 bits, as the packaged library is 64-bit only.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/linux-m32}
jobs=${QZFPTZ_JOBS:-2}
start=$SECONDS
cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchains/linux-i686.cmake"
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
echo "linux-m32: $((SECONDS - start)) s"
