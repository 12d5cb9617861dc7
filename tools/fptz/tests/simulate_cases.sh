#!/usr/bin/env bash
# fptz simulate and locate --json run as a script would use them.
# Usage: simulate_cases.sh FPTZ SOURCE_DIR WORK_DIR CASE
set -uo pipefail
fptz=$1
src=$2
work=$3/$4
ex=$src/examples/installations/fisheye-lobby
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
small=(simulate --installations 6 --targets 20 --pairs 4,8 --noise 0,2 --offsets 0,1 --seed 3)

case $4 in
  simulate_threads)
    # Piped: no progress bar; the same numbers on one thread and on three.
    "$fptz" "${small[@]}" --threads 1 --csv one.csv --svg one.svg >one.txt 2>one.err || fail "status $?"
    "$fptz" "${small[@]}" --threads 3 --csv three.csv >three.txt 2>three.err || fail "status $?"
    cmp -s one.csv three.csv || fail "CSV differs between 1 and 3 threads"
    cmp -s one.txt three.txt || fail "tables differ between 1 and 3 threads"
    grep -q '\[#' one.err && fail "progress bar drawn on a pipe"
    grep -q '^fisheye,8,2.0,1.00,ground,spread,rotation,6,' one.csv || fail "CSV lacks a rotation row"
    grep -q '<svg' one.svg || fail "no SVG written"
    grep -q 'fixed master' one.txt || fail "no fixed-master table"
    # The real scenes run with the extras: standing targets with the
    # extension held to each model beside the others, and their tables.
    grep -q '^fisheye,8,2.0,1.00,standing,spread,ext-level,6,.*,own,standing-height,' one.csv ||
      fail "CSV lacks a standing-target row of a single model"
    grep -q 'fixed master: real scenes' one.txt || fail "no real-scenes table"
    grep -q 'median / best model' one.txt || fail "no comparison with the single models"
    ;;
  simulate_bad_input)
    "$fptz" simulate --cameras dome >bad.out 2>bad.err
    [[ $? -eq 2 ]] || fail "unknown camera kind not refused with status 2"
    grep -q 'fptz: error: simulate: --cameras' bad.err || fail "no message naming --cameras"
    # Each refused before anything runs, with status 2 and the option named.
    while IFS='|' read -r why option args; do
      read -ra argv <<<"$args"
      "$fptz" simulate "${argv[@]}" >bad.out 2>bad.err
      status=$?
      [[ $status -eq 2 ]] || fail "$why: status $status, not 2"
      grep -q -- "simulate: $option" bad.err || fail "$why: no message naming $option"
    done <<'CASES'
unknown lens|--lens|--lens pinhole
a fisheye lens for a fixed master only|--lens|--cameras fixed --lens equisolid
no lens for one of the cameras|--lens|--cameras fisheye,fixed --lens barrel
corner range upside down|--corner-distortion|--lens barrel --corner-distortion 18,3
corner distortion past the strongest drawn|--corner-distortion|--lens barrel --corner-distortion 3,40
corner range of one value|--corner-distortion|--lens barrel --corner-distortion 10
no corner distortion at all|--corner-distortion|--lens barrel --corner-distortion 0,0
fisheye rim past what lenses see|--fisheye-edge|--lens equisolid --fisheye-edge 90,130
orthographic lens asked to see 90 degrees|--fisheye-edge|--lens orthographic --fisheye-edge 85,95
unknown scene|--scenes|--scenes kitchen
negative scene offset|--scene-offsets|--scene-offsets 0,-1
box margin past a detector's|--box-margin|--box-margin 40
aim above the target's top|--aim-fraction|--aim-fraction 1.5
CASES
    ;;
  simulate_lenses)
    # Several lenses: one table a camera kind, the lens named in every CSV
    # row, the cameras those the lenses fit, the same numbers on any threads.
    lenses=(simulate --installations 4 --targets 10 --pairs 8 --noise 2 --offsets 0,1 --seed 5
            --no-extras --lens own,barrel,wave,equisolid,stereographic)
    "$fptz" "${lenses[@]}" --threads 1 --csv one.csv >one.txt 2>one.err || fail "status $?"
    "$fptz" "${lenses[@]}" --threads 3 --csv three.csv >three.txt 2>three.err || fail "status $?"
    cmp -s one.csv three.csv || fail "CSV differs between 1 and 3 threads"
    grep -q 'fisheye master, by lens' one.txt || fail "no fisheye table by lens"
    grep -q 'fixed master, by lens' one.txt || fail "no fixed table by lens"
    grep -q '^fixed,8,2.0,1.00,ground,spread,auto,4,.*,wave,grid,' one.csv || fail "CSV lacks a wave row"
    grep -q '^fisheye,8,2.0,0.00,ground,spread,core,4,.*,stereographic,grid,' one.csv ||
      fail "CSV lacks a stereographic row"
    grep -q ',barrel,grid,' one.csv && grep -q ',own,grid,' one.csv || fail "CSV lacks barrel or own rows"
    # One real lens: today's tables with the lens in the heading; only the
    # kind it fits.
    "$fptz" simulate --installations 3 --targets 10 --pairs 8 --noise 2 --offsets 0 --no-extras \
      --lens division --corner-distortion 5,8 --threads 2 >one-lens.txt 2>/dev/null || fail "status $?"
    grep -q 'fixed master, division lens' one-lens.txt || fail "no division heading"
    grep -q 'fisheye master' one-lens.txt && fail "a fisheye table without a fisheye lens"
    grep -q '5-8 % at the picture' one-lens.txt || fail "the corner range is not told"
    ;;
  locate_json)
    "$fptz" calibrate --config "$ex/config.json" --pairs "$ex/pairs.csv" --out b.bin >/dev/null || fail "calibrate"
    "$fptz" locate --config "$ex/config.json" --block b.bin --rects "$ex/targets.csv" >loc.csv || fail "locate"
    "$fptz" locate --config "$ex/config.json" --block b.bin --rects "$ex/targets.csv" --json >loc.json || fail "locate --json"
    # The JSON records say what the CSV rows say.
    python3 - loc.json loc.csv <<'PY' || fail "JSON and CSV disagree"
import csv, json, sys
records = json.load(open(sys.argv[1]))
rows = list(csv.DictReader(open(sys.argv[2])))
assert len(records) == len(rows) > 0
for j, c in zip(records, rows):
    r = j["rect"]
    assert [r["left"], r["top"], r["right"], r["bottom"]] == [int(c[k]) for k in "ltrb"]
    assert [j["rc"], j["pan"], j["tilt"], j["zoom"]] == [int(c[k]) for k in ("rc", "pan", "tilt", "zoom")]
PY
    ;;
  *) fail "unknown case $4" ;;
esac
[[ $failures -eq 0 ]]
