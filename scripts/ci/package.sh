#!/usr/bin/env bash
# deps: pkg-config binutils
# The libraries (core and extension) installed three ways from one build configured for another
# prefix: cmake --install --prefix, a DESTDIR staged install, and the first
# tree moved elsewhere afterwards. Against each, a C host through pkg-config
# and a C++ host through find_package, linked to the shared library and to
# the static one; then a build without the shared library (BUILD_SHARED_LIBS
# OFF), where qzfptz::qzfptz and qzfptz.pc mean the archive. The hosts run
# with no LD_LIBRARY_PATH: the rpath finds the shared library.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/package}
jobs=${QZFPTZ_JOBS:-2}
configured=/opt/qzfptz-never-installed-here
rm -rf "$dir/prefix" "$dir/stage" "$dir/moved" "$dir/static-prefix" "$dir/hosts"
mkdir -p "$dir/hosts"
unset LD_LIBRARY_PATH

cmake -S "$here" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_BUILD_TESTS=OFF \
  -DQZFPTZ_BUILD_EXAMPLES=OFF -DCMAKE_INSTALL_PREFIX="$configured" >"$dir/configure.log"
cmake --build "$dir/build" -j "$jobs" >"$dir/build.log"

# expect_link PROGRAM shared|static: whether it loads the shared libraries
# (the extension's hosts both, the core's the core's).
expect_link() {
  local needs=static
  readelf -d "$1" | grep -q 'NEEDED.*libqzfptz\.so\.1' && needs=shared
  [[ $1 != *ext* ]] || readelf -d "$1" | grep -q 'NEEDED.*libqzfptz_ext\.so\.2' || needs=static
  [[ $needs == "$2" ]] || { echo "$1: linked $needs, expected $2"; exit 1; }
}

# hosts ROOT NAME shared|static: builds and runs the hosts against the tree
# at ROOT: C through pkg-config, C++ through find_package, each for the core
# and the extension, linked to what qzfptz.pc and qzfptz::qzfptz name
# (KIND) and to the static libraries.
hosts() {
  local root=$1 name=$2 kind=$3 libdir pcdir out=$dir/hosts/$2
  libdir=$(ls -d "$root"/lib*/ | head -n1)
  libdir=${libdir%/}
  pcdir=$libdir/pkgconfig
  mkdir -p "$out"
  # The .pc files find their prefix from where they lie.
  for m in qzfptz qzfptz-static qzfptz_ext qzfptz_ext-static; do
    [[ $(realpath "$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=prefix "$m")") == $(realpath "$root") ]] ||
      { echo "$name: $m.pc does not point at $root"; exit 1; }
  done

  local m src flags libs
  for m in qzfptz qzfptz-static qzfptz_ext qzfptz_ext-static; do
    src=consumer.c
    [[ $m == qzfptz_ext* ]] && src=consumer_ext.c
    flags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags "$m")
    libs=$(PKG_CONFIG_PATH=$pcdir pkg-config --libs "$m")
    # shellcheck disable=SC2086
    cc -std=c99 -Wall -Werror $flags "$here/tests/consumers/c-pkgconfig/$src" -o "$out/c-$m" $libs \
      -Wl,-rpath,"$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=libdir "$m")"
    "$out/c-$m"
    if [[ $m == *-static ]]; then expect_link "$out/c-$m" static; else expect_link "$out/c-$m" "$kind"; fi
  done

  local k b
  for k in shared static; do
    b=$out/cpp-$k
    cmake -S "$here/tests/consumers/cpp-cmake" -B "$b" -DCMAKE_PREFIX_PATH="$root" \
      -DQZFPTZ_CONSUMER_KIND="$k" >"$b.log"
    cmake --build "$b" >>"$b.log"
    "$b/consumer"
    "$b/consumer_ext"
    if [[ $k == static ]]; then want=static; else want=$kind; fi
    expect_link "$b/consumer" "$want"
    expect_link "$b/consumer_ext" "$want"
  done
  echo "package: $name: C (pkg-config) and C++ (find_package) hosts of qzfptz and qzfptz_ext, $kind and static, run"
}

cmake --install "$dir/build" --prefix "$dir/prefix" >/dev/null
lib=$(ls "$dir/prefix"/lib*/libqzfptz.so.1)
readelf -d "$lib" | grep -q 'SONAME.*libqzfptz.so.1' || { echo "SONAME missing"; exit 1; }
readelf -d "$(dirname "$lib")/libqzfptz_ext.so.2" | grep -q 'SONAME.*libqzfptz_ext.so.2' || { echo "ext SONAME missing"; exit 1; }
bash "$here/tests/check_static_exports.sh" "$(dirname "$lib")/libqzfptz.a" "$here/src/api/qzfptz.map"
bash "$here/tests/check_static_exports.sh" "$(dirname "$lib")/libqzfptz_ext.a" "$here/ext/src/api/qzfptz_ext.map"
hosts "$dir/prefix" "install --prefix" shared

DESTDIR="$dir/stage" cmake --install "$dir/build" >/dev/null
hosts "$dir/stage$configured" "DESTDIR staged" shared

cp -a "$dir/prefix" "$dir/moved"
rm -rf "$dir/prefix"
hosts "$dir/moved" "moved after install" shared

# The installed tool finds the library and its example installations from
# wherever the tree now lies.
"$dir/moved/bin/fptz" demo >"$dir/demo.log"
grep -q "2 example installations in $dir/moved/share/qzfptz/installations" "$dir/demo.log"
echo "package: installed fptz demo runs from the moved tree"

cmake -S "$here" -B "$dir/build-static" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_BUILD_TESTS=OFF \
  -DQZFPTZ_BUILD_EXAMPLES=OFF -DQZFPTZ_BUILD_TOOLS=OFF -DBUILD_SHARED_LIBS=OFF \
  -DCMAKE_INSTALL_PREFIX="$configured" >"$dir/configure-static.log"
cmake --build "$dir/build-static" -j "$jobs" >"$dir/build-static.log"
cmake --install "$dir/build-static" --prefix "$dir/static-prefix" >/dev/null
if ls "$dir/static-prefix"/lib*/libqzfptz.so* 2>/dev/null; then echo "a shared library was installed"; exit 1; fi
hosts "$dir/static-prefix" "BUILD_SHARED_LIBS=OFF" static
echo "package: passed"
