#!/usr/bin/env bash
# The extension's shared library exports exactly its six documented names,
# none of the core's, and needs no other qzfptz library.
set -euo pipefail
lib=$1
expected="QZFPTZ_EXT_Calibrate QZFPTZ_EXT_CalibrateCore QZFPTZ_EXT_CheckBlock QZFPTZ_EXT_FisheyeCurveFor QZFPTZ_EXT_Locate QZFPTZ_EXT_get_version"
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtWi]$/ || $2 ~ /^[BDRV]$/ {print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
if [[ "$actual" != "$expected" ]]; then
  echo "exports differ:"; echo " expected: $expected"; echo " actual:   $actual"; exit 1
fi
if readelf -d "$lib" | grep -q 'NEEDED.*libqzfptz\.'; then
  echo "depends on the core library"; exit 1
fi
echo "ext exports: 6 names"
