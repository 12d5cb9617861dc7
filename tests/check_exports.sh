#!/usr/bin/env bash
# The shared library exports exactly the eight API names, and
# QZFPTZ_get_version and QZFPTZ_exit are one function.
set -euo pipefail
lib=$1
expected="QZFPTZ_Cali QZFPTZ_Locate QZFPTZ_cal_mem_size QZFPTZ_exit QZFPTZ_get_config QZFPTZ_get_version QZFPTZ_init QZFPTZ_set_config"
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtWi]$/ || $2 ~ /^[BDRV]$/ {print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
if [[ "$actual" != "$expected" ]]; then
  echo "exports differ:"; echo " expected: $expected"; echo " actual:   $actual"; exit 1
fi
a=$(nm -D --defined-only "$lib" | awk '$3=="QZFPTZ_exit"{print $1}')
b=$(nm -D --defined-only "$lib" | awk '$3=="QZFPTZ_get_version"{print $1}')
[[ "$a" == "$b" ]] || { echo "QZFPTZ_exit ($a) is not QZFPTZ_get_version ($b)"; exit 1; }
echo "exports: 8 names, exit aliases get_version"
