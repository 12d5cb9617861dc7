#!/usr/bin/env bash
# deps: pkg-config
# Installs into a temporary prefix, then builds and runs two consumers
# against it: C through pkg-config, C++ through find_package.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/package}
prefix=$dir/prefix
rm -rf "$prefix"
cmake -S "$here" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_BUILD_TESTS=OFF \
  -DQZFPTZ_BUILD_EXAMPLES=OFF -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build "$dir/build" -j "${QZFPTZ_JOBS:-2}"
cmake --install "$dir/build"

lib=$(ls "$prefix"/lib*/libqzfptz.so.1)
readelf -d "$lib" | grep -q 'SONAME.*libqzfptz.so.1' || { echo "SONAME missing"; exit 1; }

export PKG_CONFIG_PATH=$(dirname "$lib")/pkgconfig
# The extension's .pc brings the core's; it finds its prefix from its own folder.
cc -std=c99 -Wall -Werror $(pkg-config --cflags qzfptz_ext) "$here/tests/consumers/c-pkgconfig/consumer.c" \
  -o "$dir/c-consumer" $(pkg-config --libs qzfptz_ext)
LD_LIBRARY_PATH=$(dirname "$lib") "$dir/c-consumer"
[[ $(pkg-config --variable=prefix qzfptz_ext) -ef $prefix ]] || { echo "qzfptz_ext.pc: wrong prefix"; exit 1; }
readelf -d "$(dirname "$lib")/libqzfptz_ext.so.1" | grep -q 'SONAME.*libqzfptz_ext.so.1' ||
  { echo "ext SONAME missing"; exit 1; }

cmake -S "$here/tests/consumers/cpp-cmake" -B "$dir/cpp-consumer" -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$dir/cpp-consumer"
LD_LIBRARY_PATH=$(dirname "$lib") "$dir/cpp-consumer/consumer"
echo "package: installed and consumed from C and C++"

# The installed tool finds the installed library and its example installations.
"$prefix/bin/fptz" demo >"$dir/demo.log"
grep -q "2 example installations in $prefix/share/qzfptz/installations" "$dir/demo.log"
echo "package: installed fptz demo runs"
