#!/usr/bin/env bash
# A Windows CI stage: qzfptz.dll cross-built with mingw-w64, its export
# table checked, and the whole suite run under wine.
# usage: windows-stage.sh TARGET WINEARCH   (TARGET: x86_64 or i686)
set -euo pipefail
target=$1
arch=$2
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/windows-$target}
jobs=${QZFPTZ_JOBS:-2}
start=$SECONDS
cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchains/mingw-$target.cmake"
cmake --build "$dir" -j "$jobs"

# A fresh wine prefix for every run, booted once before the tests start
# (a prefix made before wine32 was installed cannot start 32-bit programs);
# its wine server is stopped and the prefix removed afterwards.
wine=$(sed -n 's/^QZFPTZ_WINE:FILEPATH=//p' "$dir/CMakeCache.txt")
[[ -x "$wine" ]] || { echo "no wine loader found"; exit 1; }
wineserver=$(dirname "$wine")/wineserver
[[ -x "$wineserver" ]] || wineserver=wineserver
export WINEPREFIX=$dir/wineprefix WINEARCH=$arch WINEDEBUG=-all
# Nothing of wine's lands in the user's home: no menu entries or file
# associations, no Mono or Gecko to fetch.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
rm -rf "$WINEPREFIX"
trap '"$wineserver" -k || true; rm -rf "$WINEPREFIX"' EXIT
boot=$SECONDS
"$wine" wineboot -i
echo "wine prefix: $((SECONDS - boot)) s"

ctest --test-dir "$dir" --output-on-failure -j "$jobs"
echo "windows-$target: $((SECONDS - start)) s"
