#!/usr/bin/env bash
# A Windows DLL exports exactly the names its module-definition file lists,
# undecorated, with no ordinal lacking a name, and each "A = B" alias at B's
# address; it imports system DLLs only (no compiler runtime DLLs, no other
# qzfptz DLL: each library carries its own engine). The programs given may
# also import the project's DLLs.
# Usage: check_dll_exports.sh OBJDUMP MODULE.def LIBRARY.dll [program.exe ...]
set -euo pipefail
objdump=$1 def=$2 dll=$3
shift 3

# EXPORTS lines: a name, or "alias = target".
listed=$(sed -n '/^EXPORTS/,$p' "$def" | sed '1d' | sed 's/^[[:space:]]*//; s/[[:space:]]*$//' | grep -v '^$')
expected=$(awk '{print $1}' <<<"$listed" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
want=$(grep -c . <<<"$listed")

dump=$("$objdump" -p "$dll")
# "Export Address Table" lines: [index] +base[ordinal] RVA; the name table
# lines: [index] name, the index pointing into the address table.
rvas=$(sed -n '/^Export Address Table --/,/^$/p' <<<"$dump" |
  sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] +base\[ *[0-9]*\] *\([0-9a-fA-F]*\) Export RVA.*/\1 \2/p')
names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
  sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p')

actual=$(awk '{print $2}' <<<"$names" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
if [[ "$actual" != "$expected" ]]; then
  echo "$dll: exports differ"; echo " expected: $expected"; echo " actual:   $actual"; exit 1
fi
# Address-table entries with no name would still be reachable by ordinal.
count=$(grep -c . <<<"$rvas" || true)
[[ "$count" == "$want" ]] || { echo "$dll: $count address-table entries, expected $want"; exit 1; }

rva_of() {
  local idx
  idx=$(awk -v n="$1" '$2 == n {print $1}' <<<"$names")
  awk -v i="$idx" '$1 == i {print $2}' <<<"$rvas"
}
while read -r alias eq target; do
  [[ $eq == "=" ]] || continue
  a=$(rva_of "$alias") b=$(rva_of "$target")
  [[ -n "$a" && "$a" == "$b" ]] || { echo "$dll: $alias (RVA $a) is not $target (RVA $b)"; exit 1; }
done <<<"$listed"

status=0
check_imports() {
  local file=$1 allowed=$2 imp
  while read -r imp; do
    case "${imp,,}" in
      kernel32.dll | user32.dll | advapi32.dll | ntdll.dll | msvcrt.dll | ucrtbase.dll | \
        api-ms-win-*.dll) ;;
      *)
        if [[ " $allowed " != *" ${imp,,} "* ]]; then
          echo "$file imports $imp, not a system DLL"; status=1
        fi ;;
    esac
  done < <("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: *//p')
}
check_imports "$dll" ""
for f in "$@"; do check_imports "$f" "qzfptz.dll qzfptz_ext.dll"; done
((status == 0)) || exit 1
echo "$(basename "$dll"): the $want names of $(basename "$def"), aliases at their targets; system imports only"
