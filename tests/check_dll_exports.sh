#!/usr/bin/env bash
# The Windows DLL exports exactly the eight API names, undecorated, with
# QZFPTZ_get_version and QZFPTZ_exit at one address; it and the programs
# given import system DLLs only (no compiler runtime DLLs).
# Usage: check_dll_exports.sh OBJDUMP qzfptz.dll [program.exe ...]
set -euo pipefail
objdump=$1 dll=$2
shift 2

dump=$("$objdump" -p "$dll")
# "Export Address Table" lines: [index] +base[ordinal] RVA; the name table
# lines: [index] name, the index pointing into the address table.
rvas=$(sed -n '/^Export Address Table --/,/^$/p' <<<"$dump" |
  sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] +base\[ *[0-9]*\] *\([0-9a-fA-F]*\) Export RVA.*/\1 \2/p')
names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
  sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p')

expected="QZFPTZ_Cali QZFPTZ_Locate QZFPTZ_cal_mem_size QZFPTZ_exit QZFPTZ_get_config QZFPTZ_get_version QZFPTZ_init QZFPTZ_set_config"
actual=$(awk '{print $2}' <<<"$names" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
if [[ "$actual" != "$expected" ]]; then
  echo "$dll: exports differ"; echo " expected: $expected"; echo " actual:   $actual"; exit 1
fi
# Address-table entries with no name would still be reachable by ordinal.
count=$(grep -c . <<<"$rvas" || true)
[[ "$count" == 8 ]] || { echo "$dll: $count address-table entries, expected 8"; exit 1; }

rva_of() {
  local idx
  idx=$(awk -v n="$1" '$2 == n {print $1}' <<<"$names")
  awk -v i="$idx" '$1 == i {print $2}' <<<"$rvas"
}
a=$(rva_of QZFPTZ_exit) b=$(rva_of QZFPTZ_get_version)
[[ -n "$a" && "$a" == "$b" ]] || {
  echo "$dll: QZFPTZ_exit (RVA $a) is not QZFPTZ_get_version (RVA $b)"; exit 1; }

# System DLLs only (the C runtime and the Win32 API), besides qzfptz.dll itself.
status=0
for f in "$dll" "$@"; do
  while read -r imp; do
    case "${imp,,}" in
      qzfptz.dll | kernel32.dll | user32.dll | advapi32.dll | ntdll.dll | msvcrt.dll | ucrtbase.dll | \
        api-ms-win-*.dll) ;;
      *) echo "$f imports $imp, not a system DLL"; status=1 ;;
    esac
  done < <("$objdump" -p "$f" | sed -n 's/^[[:space:]]*DLL Name: *//p')
done
((status == 0)) || exit 1
echo "dll exports: 8 names, exit aliases get_version (RVA $a); system imports only"
