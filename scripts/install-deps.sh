#!/usr/bin/env bash
# Installs the Debian packages a build needs. Groups: base (library,
# tests, example); more groups are added by the scripts that need them.
# Only missing packages are installed, so a prepared machine pays nothing.
set -euo pipefail

declare -A groups=(
  [base]="cmake make g++ gcc libgtest-dev"
)

wanted=()
for g in "${@:-base}"; do
  [[ -n "${groups[$g]:-}" ]] || { echo "install-deps: unknown group '$g'" >&2; exit 2; }
  for p in ${groups[$g]}; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || wanted+=("$p")
  done
done

if ((${#wanted[@]})); then
  echo "install-deps: installing ${wanted[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${wanted[@]}"
fi
