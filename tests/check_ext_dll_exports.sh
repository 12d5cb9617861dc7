#!/usr/bin/env bash
# The extension's Windows DLL exports exactly its five documented names,
# undecorated, and no ordinal without a name; it and the programs given
# import system DLLs only: no compiler runtime DLLs, and not qzfptz.dll (the
# extension carries its own copy of the engine). Programs may import
# qzfptz.dll and qzfptz_ext.dll.
# Usage: check_ext_dll_exports.sh OBJDUMP qzfptz_ext.dll [program.exe ...]
set -euo pipefail
objdump=$1 dll=$2
shift 2

dump=$("$objdump" -p "$dll")
rvas=$(sed -n '/^Export Address Table --/,/^$/p' <<<"$dump" |
  sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] +base\[ *[0-9]*\] *\([0-9a-fA-F]*\) Export RVA.*/\1 \2/p')
names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
  sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p')

expected="QZFPTZ_EXT_Calibrate QZFPTZ_EXT_CalibrateSpecified QZFPTZ_EXT_CheckBlock QZFPTZ_EXT_Locate QZFPTZ_EXT_get_version"
actual=$(awk '{print $2}' <<<"$names" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
if [[ "$actual" != "$expected" ]]; then
  echo "$dll: exports differ"; echo " expected: $expected"; echo " actual:   $actual"; exit 1
fi
count=$(grep -c . <<<"$rvas" || true)
[[ "$count" == 5 ]] || { echo "$dll: $count address-table entries, expected 5"; exit 1; }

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
echo "ext dll exports: 5 names; system imports only"
