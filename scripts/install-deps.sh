#!/usr/bin/env bash
# Installs Debian packages that are missing: the names given, or with no
# argument the base set (library, tests, example, the fptz tool). A name
# ending in :i386 turns on the i386 architecture first. A prepared machine
# pays nothing.
set -euo pipefail

base="cmake make g++ gcc libgtest-dev libcli11-dev nlohmann-json3-dev librsvg2-bin"
[[ $# -gt 0 ]] || set -- $base

# "base" stands for the base set; the list is expanded before the loop,
# which would not see names appended to its own arguments.
names=()
for p in "$@"; do
  if [[ "$p" == base ]]; then names+=($base); else names+=("$p"); fi
done

wanted=()
need_i386=0
for p in "${names[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" && continue
  wanted+=("$p")
  [[ "$p" == *:i386 ]] && need_i386=1
done
((${#wanted[@]})) || exit 0

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
if ((need_i386)) && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
echo "install-deps: installing ${wanted[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${wanted[@]}"
