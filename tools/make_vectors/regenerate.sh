#!/usr/bin/env bash
# Regenerates tests/vectors: the cases, made by make_vectors on this machine
# (x86_64 glibc with FMA), and alternatives.txt, the outcomes that other
# math libraries give where they differ: glibc without its FMA code paths,
# glibc i386, and mingw-w64 x86_64 and i686 under wine. Only for a
# deliberate, documented change of results (tests/vectors/README.md); the
# README's table of differences must then be brought up to date by hand.
#
#   tools/make_vectors/regenerate.sh [WORK_FOLDER]
#
# Needs cmake, g++, g++-multilib, g++-mingw-w64 and wine.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-/tmp/qzfptz-regenerate}
vectors=$here/tests/vectors
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$work"

grep -qw fma /proc/cpuinfo || { echo "regenerate: run this on a processor with FMA"; exit 1; }

echo "== native build"
cmake -S "$here" -B "$work/native" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_BUILD_VECTOR_GENERATOR=ON \
  -DQZFPTZ_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$work/native" -j "$jobs" --target qzfptz_make_vectors qzfptz_run_vectors >/dev/null
# make_vectors rewrites calibrate.txt whole: the hand-made cases after its
# marker line are carried over.
hand=$(sed -n '/^# Hand-made cases$/,$p' "$vectors/calibrate.txt")
"$work/native/tools/make_vectors/make_vectors" "$vectors"
if [ -n "$hand" ]; then printf '\n%s\n' "$hand" >>"$vectors/calibrate.txt"; fi

header() {
  cat <<'EOF'
# qzfptz golden vectors: outcomes recorded on platforms whose math library
# answers a case differently from x86_64 glibc with FMA, where the cases were
# made. Written by tools/make_vectors/regenerate.sh; README.md beside this
# file gives the cause of each. An A line counts only on a platform it names
# (C library, then processor, e.g. glibc-i386); the runner still compares
# every integer and byte.
#   glibc-x86_64-nofma  glibc without its FMA code paths (processors without
#                       FMA, or GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2)
#   glibc-i386          glibc i386, library built with -msse2 -mfpmath=sse
#   mingw-*-wine        mingw-w64 (sin, cos, atan2 of its own; asin, atan,
#                       tan of msvcrt.dll) run under wine
EOF
}
header >"$vectors/alternatives.txt"
"$work/native/tests/vectors/run_vectors" "$vectors" | tail -n 1

echo "== hand builds of the library and the runner"
sources=("$here"/src/*/*.cpp "$vectors"/run_vectors.cpp "$vectors"/vector_case.cpp
  "$vectors"/vector_exec.cpp)
flags=(-O2 -std=c++17 -ffp-contract=off -fno-fast-math -fno-math-errno -DQZFPTZ_STATIC
  -I"$here/include" -I"$here/src" -I"$vectors")
g++ -m32 -msse2 -mfpmath=sse "${flags[@]}" "${sources[@]}" -o "$work/run_vectors_i386" &
x86_64-w64-mingw32-g++ -static "${flags[@]}" "${sources[@]}" -o "$work/run_vectors_x86_64.exe" &
i686-w64-mingw32-g++ -static -msse2 -mfpmath=sse "${flags[@]}" "${sources[@]}" \
  -o "$work/run_vectors_i686.exe" &
wait

echo "== recording"
record() {
  local name=$1
  shift
  "$@" --record "$work/$name.txt" "$name" "$vectors" | tail -n 1 || true
}
export WINEDEBUG=-all
record glibc-x86_64-nofma env GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2_Usable,-FMA_Usable,-AVX2,-FMA \
  "$work/native/tests/vectors/run_vectors"
record glibc-i386 "$work/run_vectors_i386"
record mingw-x86_64-wine wine "$work/run_vectors_x86_64.exe"
record mingw-i386-wine wine "$work/run_vectors_i686.exe"

# One A line for each case and outcome, naming every platform that gave it.
{
  header
  cat "$work"/glibc-x86_64-nofma.txt "$work"/glibc-i386.txt "$work"/mingw-x86_64-wine.txt \
    "$work"/mingw-i386-wine.txt | tr -d '\r' | awk '
    { rest = $0; sub(/^A [^ ]+ [^ ]+ /, "", rest); key = $2 " " rest
      if (!(key in platforms)) { order[++n] = key; id[key] = $2; tail[key] = rest; platforms[key] = $3 }
      else platforms[key] = platforms[key] "," $3 }
    END { for (i = 1; i <= n; ++i) print "A " id[order[i]] " " platforms[order[i]] " " tail[order[i]] }'
} >"$work/alternatives.txt"
mv "$work/alternatives.txt" "$vectors/alternatives.txt"

echo "== check"
"$work/native/tests/vectors/run_vectors" "$vectors" | tail -n 1
GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2_Usable,-FMA_Usable,-AVX2,-FMA \
  "$work/native/tests/vectors/run_vectors" "$vectors" | tail -n 1
"$work/run_vectors_i386" "$vectors" | tail -n 1
wine "$work/run_vectors_x86_64.exe" "$vectors" | tail -n 1
wine "$work/run_vectors_i686.exe" "$vectors" | tail -n 1
