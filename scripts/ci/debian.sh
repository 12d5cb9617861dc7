#!/usr/bin/env bash
# deps: dpkg-dev file pkg-config
# The Debian packages made by CPack (libqzfptz1, libqzfptz-ext2,
# libqzfptz-dev, qzfptz-tools): their contents and dependencies checked, then installed on
# this machine with dpkg, used from the system paths by a C host
# (pkg-config, shared and static), a C++ host (find_package) and the fptz
# tool, and purged again, also when a step fails. Runs as root (or sudo);
# refuses to start where any of the packages or their files already are.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/debian}
jobs=${QZFPTZ_JOBS:-2}
packages=(qzfptz-tools libqzfptz-dev libqzfptz-ext2 libqzfptz1)
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
syslib=/usr/lib/$multiarch

for p in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "installed"; then
    echo "debian: $p is already installed here; this stage installs and purges it itself"; exit 1
  fi
done
owned=(/usr/include/qzfptz.h /usr/include/qzfptz_ext.h "$syslib"/libqzfptz.so.1 "$syslib"/libqzfptz_ext.so.2
  /usr/bin/fptz "$syslib"/cmake/qzfptz /usr/share/qzfptz)
for f in "${owned[@]}"; do
  [[ ! -e $f ]] || { echo "debian: $f exists outside the packages; not overwriting it"; exit 1; }
done

rm -rf "$dir/packages" "$dir/hosts"
mkdir -p "$dir/hosts"
cmake -S "$here" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_BUILD_TESTS=OFF \
  -DQZFPTZ_BUILD_EXAMPLES=OFF -DCMAKE_INSTALL_PREFIX=/usr -DQZFPTZ_RELOCATABLE_PKGCONFIG=OFF \
  >"$dir/configure.log"
cmake --build "$dir/build" -j "$jobs" >"$dir/build.log"
(cd "$dir/build" && cpack -G DEB -B "$dir/packages" >"$dir/cpack.log" 2>&1) || { cat "$dir/cpack.log"; exit 1; }
debs=("$dir"/packages/*.deb)
((${#debs[@]} == 4)) || { echo "debian: expected 4 packages, got ${debs[*]}"; exit 1; }
deb_of() { ls "$dir"/packages/"$1"_*.deb; }

# contents PACKAGE PATH...: each path is in the package (a trailing * stands for any rest).
contents() {
  local p=$1 listing
  shift
  listing=$(dpkg-deb -c "$(deb_of "$p")" | awk '{print $6}' | sed 's|^\./|/|')
  for want in "$@"; do
    grep -qx "${want//\*/.*}" <<<"$listing" || { echo "debian: $p lacks $want"; echo "$listing"; exit 1; }
  done
}
# lacks PACKAGE REGEX: no path in the package matches.
lacks() {
  if dpkg-deb -c "$(deb_of "$1")" | awk '{print $6}' | grep -qE "$2"; then
    echo "debian: $1 holds files matching $2"; exit 1
  fi
}
contents libqzfptz1 "$syslib/libqzfptz.so.1" "$syslib/libqzfptz.so.1.1.0"
lacks libqzfptz1 '\.a$|\.so$|include/|pkgconfig|cmake|bin/|_ext'
contents libqzfptz-ext2 "$syslib/libqzfptz_ext.so.2" "$syslib/libqzfptz_ext.so.2.0.0"
lacks libqzfptz-ext2 '\.a$|\.so$|include/|pkgconfig|cmake|bin/|libqzfptz\.'
contents libqzfptz-dev /usr/include/qzfptz.h /usr/include/qzfptz.hpp /usr/include/qzfptz_ext.h \
  "$syslib/libqzfptz.so" "$syslib/libqzfptz.a" "$syslib/libqzfptz_ext.so" "$syslib/libqzfptz_ext.a" \
  "$syslib/pkgconfig/qzfptz.pc" "$syslib/pkgconfig/qzfptz-static.pc" \
  "$syslib/pkgconfig/qzfptz_ext.pc" "$syslib/pkgconfig/qzfptz_ext-static.pc" \
  "$syslib/cmake/qzfptz/qzfptzConfig.cmake"
lacks libqzfptz-dev '\.so\.[0-9]|bin/'
contents qzfptz-tools /usr/bin/fptz "/usr/share/qzfptz/installations/*/config.json"
lacks qzfptz-tools 'lib/|include/'
dpkg-deb -f "$(deb_of libqzfptz-dev)" Depends | grep -q '^libqzfptz1 (= .*libqzfptz-ext2 (= ' ||
  { echo "debian: libqzfptz-dev does not depend on its runtime library"; exit 1; }
dpkg-deb -f "$(deb_of qzfptz-tools)" Depends | grep -q 'libqzfptz1 (= ' ||
  { echo "debian: qzfptz-tools does not depend on the runtime library"; exit 1; }
dpkg-deb -I "$(deb_of libqzfptz1)" shlibs | grep -q '^libqzfptz 1 libqzfptz1' ||
  { echo "debian: libqzfptz1 has no shlibs entry"; exit 1; }
dpkg-deb -I "$(deb_of libqzfptz-ext2)" shlibs | grep -q '^libqzfptz_ext 2 libqzfptz-ext2' ||
  { echo "debian: libqzfptz-ext2 has no shlibs entry"; exit 1; }
echo "debian: four packages, split runtime (core, extension) / -dev / tools"

installed=0
purge() {
  ((installed)) || return 0
  $sudo dpkg --purge "${packages[@]}" >"$dir/purge.log" 2>&1 || { cat "$dir/purge.log"; return 1; }
}
trap purge EXIT
installed=1
$sudo dpkg -i "${debs[@]}" >"$dir/install.log" 2>&1 || { cat "$dir/install.log"; exit 1; }

unset PKG_CONFIG_PATH LD_LIBRARY_PATH CMAKE_PREFIX_PATH
c=$here/tests/consumers/c-pkgconfig/consumer.c
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror $(pkg-config --cflags qzfptz) "$c" -o "$dir/hosts/c-shared" $(pkg-config --libs qzfptz)
"$dir/hosts/c-shared"
# (/lib is /usr/lib on a merged-/usr system)
ldd "$dir/hosts/c-shared" | grep -Eq "libqzfptz.so.1 => (/usr)?/lib/$multiarch/libqzfptz.so.1" ||
  { echo "debian: the host does not load the system's libqzfptz.so.1"; ldd "$dir/hosts/c-shared"; exit 1; }
for m in qzfptz-static qzfptz_ext qzfptz_ext-static; do
  src=$c
  [[ $m == qzfptz_ext* ]] && src=$here/tests/consumers/c-pkgconfig/consumer_ext.c
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Werror $(pkg-config --cflags "$m") "$src" -o "$dir/hosts/c-$m" $(pkg-config --libs "$m")
  "$dir/hosts/c-$m"
done
for k in shared static; do
  b=$dir/hosts/cpp-$k
  cmake -S "$here/tests/consumers/cpp-cmake" -B "$b" -DQZFPTZ_CONSUMER_KIND="$k" >"$b.log"
  cmake --build "$b" >>"$b.log"
  "$b/consumer"
  "$b/consumer_ext"
done
grep -q "$syslib/cmake/qzfptz" "$dir/hosts/cpp-shared/CMakeCache.txt" ||
  { echo "debian: find_package did not take the system's package"; exit 1; }
fptz demo >"$dir/demo.log"
grep -q "2 example installations in /usr/share/qzfptz/installations" "$dir/demo.log"
echo "debian: installed packages used by C and C++ hosts and by fptz"

purge
installed=0
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "installed"; then echo "debian: $p still installed"; exit 1; fi
done
for f in "${owned[@]}"; do
  [[ ! -e $f ]] || { echo "debian: $f left behind"; exit 1; }
done
echo "debian: passed; packages purged, nothing left behind"
