#!/usr/bin/env bash
# fptz run as an installer would: on the bundled examples and on pair files
# with mistakes in them. Usage: cli_cases.sh FPTZ SOURCE_DIR WORK_DIR CASE
set -uo pipefail
fptz=$1
src=$2
work=$3/$4
case_name=$4
ex=$src/examples/installations
fixed=$ex/fixed-parking
fish=$ex/fisheye-lobby
data=$src/tools/fptz/tests/data
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run NAME ARGS...: runs fptz, keeps stdout in NAME.out, stderr in NAME.err, status in $status.
run() {
  local name=$1
  shift
  "$fptz" "$@" >"$name.out" 2>"$name.err"
  status=$?
}
expect_status() { [[ $status -eq $1 ]] || fail "$2: exit status $status, expected $1"; }
expect_in() { grep -qF -- "$2" "$1" || fail "$1 lacks: $2"; }
expect_not_in() { ! grep -qF -- "$2" "$1" || fail "$1 has: $2"; }
expect_count() {
  local n
  n=$(grep -cF -- "$2" "$1")
  [[ $n -eq $3 ]] || fail "$1: '$2' appears $n times, expected $3"
}
# No stack trace, no internal error, one message line naming the problem.
expect_clean_error() {
  expect_not_in "$1.err" "internal error"
  expect_not_in "$1.err" "terminate called"
  expect_in "$1.err" "fptz: error: "
}

case $case_name in
mirrored_dome)
  # A dome whose pan grows the other way: said first, with --mirror-pan
  # offered, and no pair is to be dropped or clicked again.
  run fixed calibrate --config "$fixed/config.json" --pairs "$data/mirrored-fixed.csv" --out b.bin \
    --method core
  expect_status 1 "mirrored fixed"
  [[ $(sed -n 2p fixed.out) == "MIRRORED PAN? "* ]] || fail "mirror not said first"
  expect_in fixed.out "accepts the same pairs with mirrored pans"
  expect_in fixed.out "--mirror-pan"
  expect_not_in fixed.out "click again"
  [[ -e b.bin ]] && fail "b.bin written for a rejected fit"
  run fixed_ok calibrate --config "$fixed/config.json" --pairs "$data/mirrored-fixed.csv" \
    --mirror-pan --out b.bin
  expect_status 0 "mirrored fixed with --mirror-pan"
  expect_in fixed_ok.out "pans mirrored (3600 - pan)"
  [[ -s b.bin ]] || fail "no block with --mirror-pan"
  # The block aims the mirrored dome: locate --mirror-pan gives the file's pans back.
  run back locate --config "$fixed/config.json" --block b.bin --mirror-pan --rect 2983,720,2984,721
  expect_status 0 "locate --mirror-pan"
  run fish calibrate --config "$fish/config.json" --pairs "$data/mirrored-fisheye.csv"
  [[ $(sed -n 2p fish.out) == "MIRRORED PAN? "* ]] || fail "fisheye mirror not said first"
  expect_in fish.out "its matrix is a rotation"
  run fish_ok calibrate --config "$fish/config.json" --pairs "$data/mirrored-fisheye.csv" --mirror-pan
  expect_status 0 "mirrored fisheye with --mirror-pan"
  expect_not_in fish_ok.out "MIRRORED PAN?"
  ;;
swapped_columns)
  # Pan and tilt columns swapped in the whole file: explained, not a bare range error.
  run swapped calibrate --config "$fixed/config.json" --pairs "$data/swapped-columns.csv"
  expect_status 2 "swapped columns"
  expect_clean_error swapped
  expect_in swapped.err "the pan and tilt columns look swapped"
  expect_in swapped.err "--swap-pan-tilt"
  run read calibrate --config "$fixed/config.json" --pairs "$data/swapped-columns.csv" --swap-pan-tilt
  expect_status 0 "--swap-pan-tilt"
  run direct calibrate --config "$fixed/config.json" --pairs "$fixed/pairs.csv"
  [[ $(grep -A8 '^QZFPTZ_Cali: 1' read.out) == $(grep -A8 '^QZFPTZ_Cali: 1' direct.out) ]] ||
    fail "--swap-pan-tilt gives another block than the pairs in order"
  ;;
missing_settings)
  # Only a zoom table: the settings left out are named at the top and
  # blamed before any pair.
  run missing calibrate --config "$data/config-missing-settings.json" --pairs "$fixed/pairs.csv" \
    --method core
  expect_status 1 "missing settings"
  [[ $(sed -n 2p missing.out) == "SETTINGS LEFT TO THE LIBRARY'S DEFAULTS:" ]] ||
    fail "settings not said at the top"
  expect_in missing.out "camera_kind (the library assumes a fixed master)"
  expect_in missing.out "the image size (image_width, image_height"
  expect_in missing.out "lens_kind and custom_optics"
  expect_in missing.out "The settings are the likelier cause of the rejected fit"
  expect_not_in missing.out "click again"
  run complete calibrate --config "$fixed/config.json" --pairs "$fixed/pairs.csv"
  expect_not_in complete.out "SETTINGS LEFT"
  ;;
degenerate_pairs)
  # A fisheye block from pairs that do not span the picture is no success.
  for f in fisheye-one-pair fisheye-identical-pairs fisheye-two-places; do
    run "$f" calibrate --config "$fish/config.json" --pairs "$data/$f.csv" --out "$f.bin"
    expect_status 4 "$f"
    expect_in "$f.out" "DEGENERATE: "
    expect_in "$f.out" "nothing written to $f.bin"
    [[ -e $f.bin ]] && fail "$f.bin written for a degenerate fit"
  done
  run accepted calibrate --config "$fish/config.json" --pairs "$data/fisheye-one-pair.csv" \
    --out one.BIN --accept
  expect_status 0 "--accept"
  [[ $(stat -c %s one.BIN) -eq 72 ]] || fail "--accept did not store the block"
  # A flagged pair stops the block too.
  awk -F, 'NR == 7 { print $1 "," $2 "," $4 "," $3; next } { print }' "$fish/pairs.csv" >slip.csv
  run slip calibrate --config "$fish/config.json" --pairs slip.csv --out slip.bin
  expect_status 4 "flagged pair"
  [[ -e slip.bin ]] && fail "slip.bin written for a fit with a flagged pair"
  ;;
out_names)
  run empty calibrate --config "$fixed/config.json" --pairs "$fixed/pairs.csv" --out ""
  expect_status 2 "empty --out"
  expect_clean_error empty
  expect_in empty.err "--out: an empty file name"
  run upper calibrate --config "$fixed/config.json" --pairs "$fixed/pairs.csv" --out B.JSON
  expect_status 0 "--out B.JSON"
  expect_in B.JSON '"hex"'
  run back locate --config "$fixed/config.json" --block B.JSON --rect 100,100,200,200
  expect_status 0 "locate --block B.JSON"
  ;;
lens_preset)
  run preset lens-preset equisolid --fov 180
  expect_status 0 "lens-preset equisolid"
  expect_in preset.out '"fisheye_c2": '
  expect_in preset.out "93.2 deg"
  run exact lens-preset equidistant --fov 180 --json
  expect_status 0 "lens-preset --json"
  expect_in exact.out '"fisheye_c1": -90000'
  run wide lens-preset orthographic --fov 200
  expect_status 2 "lens-preset orthographic 200"
  run name lens-preset fisheye
  expect_status 2 "lens-preset with no projection"
  ;;
version)
  run version --version
  expect_status 0 "--version"
  grep -qE '^fptz [0-9]+\.[0-9]+\.[0-9]+ \(qzfptz [0-9]+\.[0-9]+\.[0-9]+' version.out ||
    fail "--version printed: $(cat version.out)"
  ;;
demo)
  run demo demo
  expect_status 0 demo
  expect_in demo.out "== fisheye-lobby"
  expect_in demo.out "== fixed-parking"
  expect_count demo.out "the host stores the block QZFPTZ_Cali returns" 2
  expect_in demo.out "(72 bytes)"
  expect_in demo.out "(24 bytes)"
  expect_in demo.out "rot  ["
  expect_in demo.out "focal_x"
  expect_count demo.out "the host locates targets" 2
  expect_not_in demo.out "FLAGGED"
  run demo_dir demo --examples "$ex"
  expect_status 0 "demo --examples"
  run demo_missing demo --examples "$work/none"
  expect_status 2 "demo --examples missing"
  expect_clean_error demo_missing
  ;;
bundled_calibrate)
  for inst in "$fixed" "$fish"; do
    run bundled calibrate --config "$inst/config.json" --pairs "$inst/pairs.csv"
    expect_status 0 "calibrate $inst"
    expect_in bundled.out "QZFPTZ_Cali: 1"
    expect_in bundled.out "no pair stands out"
    expect_not_in bundled.out "warning:"
  done
  # The fixed example passes the residual test with room to spare.
  run fixed_json calibrate --config "$fixed/config.json" --pairs "$fixed/pairs.csv" --json
  expect_status 0 "calibrate --json"
  expect_in fixed_json.out '"status": "accepted"'
  expect_in fixed_json.out '"flagged": []'
  sum=$(sed -n 's/.*"sum": \([0-9]*\).*/\1/p' fixed_json.out)
  [[ -n $sum && $sum -le 60 ]] || fail "fixed example residual sum '$sum' is not well under 100"
  # A host that clicks to 6 px: the extension takes its figure, the flags scale with it.
  run clicks_json calibrate --config "$fish/config.json" --pairs "$fish/pairs.csv" --json \
    --click-accuracy 6
  expect_status 0 "calibrate --click-accuracy"
  expect_in clicks_json.out '"source": "host"'
  expect_in clicks_json.out '"flag_floor_deg": 3.0'
  run clicks calibrate --config "$fish/config.json" --pairs "$fish/pairs.csv" --click-accuracy 6
  expect_in clicks.out "clicks good to 6.0 px (--click-accuracy): pairs are flagged above 3.00 degree"
  run clicks_bad calibrate --config "$fish/config.json" --pairs "$fish/pairs.csv" \
    --click-accuracy -1
  expect_status 2 "calibrate --click-accuracy -1"
  ;;
block_round_trip)
  run cal_bin calibrate --config "$fixed/config.json" --pairs "$fixed/pairs.csv" --out block.bin \
    --method core
  expect_status 0 "calibrate --out block.bin"
  [[ $(stat -c %s block.bin) -eq 24 ]] || fail "block.bin is not 24 bytes"
  run cal_json calibrate --config "$fixed/config.json" --pairs "$fixed/pairs.csv" --out block.json \
    --method core
  expect_status 0 "calibrate --out block.json"
  hex=$(od -An -tx1 -v block.bin | tr -d ' \n')
  expect_in block.json "\"hex\": \"$hex\""
  expect_in cal_bin.out "hex  $hex"
  run loc_bin locate --config "$fixed/config.json" --block block.bin --rect 4000,3200,4200,3900
  expect_status 0 "locate --block bin"
  run loc_json locate --config "$fixed/config.json" --block block.json --rect 4000,3200,4200,3900
  expect_status 0 "locate --block json"
  cmp -s loc_bin.out loc_json.out || fail "locate differs between block.bin and block.json"
  expect_in loc_bin.out "l,t,r,b,rc,pan,tilt,zoom"
  expect_in loc_bin.out "4000,3200,4200,3900,1,"
  run loc_many locate --config "$fixed/config.json" --block block.bin --rects "$fixed/targets.csv"
  expect_status 0 "locate --rects"
  [[ $(wc -l <loc_many.out) -eq 4 ]] || fail "locate --rects: expected a header and 3 rows"
  grep -qF "$(tail -n1 loc_bin.out)" loc_many.out || fail "--rect and --rects disagree"
  # A fisheye block with a fixed configuration is refused.
  run cal_fish calibrate --config "$fish/config.json" --pairs "$fish/pairs.csv" --out fish.bin \
    --method core
  run loc_mismatch locate --config "$fixed/config.json" --block fish.bin --rect 1,1,2,2
  expect_status 2 "locate with the wrong kind of block"
  expect_in loc_mismatch.err "a block of 72 bytes, but"
  ;;
ext_block_round_trip)
  # The extension's block, raw and as JSON, read back by its magic and
  # located through the extension; the wrong master kind, a damaged block
  # and a target height for a core block are refused.
  run ext_bin calibrate --config "$fish/config.json" --pairs "$fish/pairs.csv" --method planar \
    --mount-height 3 --out ext.bin
  expect_status 0 "calibrate --method planar --out ext.bin"
  [[ $(stat -c %s ext.bin) -eq 224 ]] || fail "ext.bin is not 224 bytes"
  [[ $(head -c 4 ext.bin) == QZXB ]] || fail "ext.bin lacks the extension's magic"
  expect_in ext_bin.out "method: planar, chosen because the extension chose its"
  expect_in ext_bin.out "extension block (QZFPTZ_EXT_Locate)"
  expect_in ext_bin.out "the dome sits ("
  run ext_json calibrate --config "$fish/config.json" --pairs "$fish/pairs.csv" --method planar \
    --mount-height 3 --out ext.json
  expect_status 0 "calibrate --method planar --out ext.json"
  hex=$(od -An -tx1 -v ext.bin | tr -d ' \n')
  expect_in ext.json "\"hex\": \"$hex\""
  expect_in ext.json '"kind": "extension"'
  run loc_bin locate --config "$fish/config.json" --block ext.bin --rects "$fish/targets.csv"
  expect_status 0 "locate an extension block"
  run loc_json locate --config "$fish/config.json" --block ext.json --rects "$fish/targets.csv"
  cmp -s loc_bin.out loc_json.out || fail "locate differs between ext.bin and ext.json"
  [[ $(grep -c '^[0-9-]*,[0-9-]*,[0-9-]*,[0-9-]*,1,' loc_bin.out) -eq \
     $(grep -c '^[0-9]' "$fish/targets.csv") ]] ||
    fail "locate of the extension block: not every target located"
  run tall locate --config "$fish/config.json" --block ext.bin --rects "$fish/targets.csv" \
    --target-height 1.7
  expect_status 0 "locate --target-height"
  cmp -s loc_bin.out tall.out && fail "--target-height changed no aim"
  run mismatch locate --config "$fixed/config.json" --block ext.bin --rect 1,1,2,2
  expect_status 2 "extension block of the other master kind"
  expect_in mismatch.err "an extension block calibrated for a fisheye master"
  { head -c 100 ext.bin; printf 'X'; tail -c +102 ext.bin; } >damaged.bin
  run damaged locate --config "$fish/config.json" --block damaged.bin --rect 1,1,2,2
  expect_status 2 "damaged extension block"
  expect_in damaged.err "damaged.bin: a damaged extension block"
  run core calibrate --config "$fish/config.json" --pairs "$fish/pairs.csv" --method core \
    --out core.bin
  run core_tall locate --config "$fish/config.json" --block core.bin --rect 1,1,2,2 \
    --target-height 1.7
  expect_status 2 "--target-height with a core block"
  expect_in core_tall.err "--target-height needs an extension block"
  ;;
standing_targets)
  # Detectors' boxes around standing targets: measured through an extension
  # block with the mounting height (the JSON says what the box showed), in
  # the picture through one without; asked of a core block, or with a
  # fraction out of range or without --standing, refused.
  run ext calibrate --config "$fish/config.json" --pairs "$fish/pairs.csv" --method planar \
    --mount-height 3 --out ext.bin
  expect_status 0 "calibrate with the mounting height"
  run flat locate --config "$fish/config.json" --block ext.bin --rects "$fish/targets.csv"
  run standing locate --config "$fish/config.json" --block ext.bin --rects "$fish/targets.csv" \
    --standing
  expect_status 0 "locate --standing"
  cmp -s flat.out standing.out && fail "--standing changed no aim"
  run face locate --config "$fish/config.json" --block ext.bin --rects "$fish/targets.csv" \
    --standing --aim-fraction 0.8
  expect_status 0 "locate --standing --aim-fraction 0.8"
  cmp -s standing.out face.out && fail "--aim-fraction changed no aim"
  run found locate --config "$fish/config.json" --block ext.bin --rects "$fish/targets.csv" \
    --standing --json
  expect_status 0 "locate --standing --json"
  expect_in found.out '"found": {'
  expect_in found.out '"aimed": "on_ground"'
  expect_in found.out '"height_source": "measured"'
  run given locate --config "$fish/config.json" --block ext.bin --rect 2900,2000,3300,2800 \
    --standing --target-height 1.7 --json
  expect_in given.out '"height_source": "given"'
  expect_in given.out '"target_height_m": 1.7'
  run plain calibrate --config "$fish/config.json" --pairs "$fish/pairs.csv" --method planar \
    --out plain.bin
  run picture locate --config "$fish/config.json" --block plain.bin --rect 2900,2000,3300,2800 \
    --standing --aim-fraction 0 --json
  expect_status 0 "locate --standing without the mounting height"
  expect_in picture.out '"aimed": "in_picture"'
  expect_in picture.out '"distance_m": null'
  run core calibrate --config "$fish/config.json" --pairs "$fish/pairs.csv" --method core \
    --out core.bin
  run core_standing locate --config "$fish/config.json" --block core.bin --rect 1,1,2,2 --standing
  expect_status 2 "--standing with a core block"
  expect_in core_standing.err "--standing needs an extension block"
  run alone locate --config "$fish/config.json" --block ext.bin --rect 1,1,2,2 --aim-fraction 0.8
  expect_status 2 "--aim-fraction without --standing"
  expect_in alone.err "--aim-fraction needs --standing"
  run above locate --config "$fish/config.json" --block ext.bin --rect 1,1,2,2 --standing \
    --aim-fraction 1.5
  expect_status 2 "--aim-fraction above 1"
  expect_clean_error above
  ;;
swapped_fisheye)
  # Pan and tilt swapped in one row (pair 3, line 7): that pair, and only
  # that one, is flagged.
  awk -F, 'NR == 7 { print $1 "," $2 "," $4 "," $3; next } { print }' "$fish/pairs.csv" >swapped.csv
  cmp -s swapped.csv "$fish/pairs.csv" && fail "swapping changed nothing"
  run swapped calibrate --config "$fish/config.json" --pairs swapped.csv
  expect_status 4 "swapped fisheye"
  expect_count swapped.out "FLAGGED" 1
  expect_in swapped.out "FLAGGED pair 3 (line 7)"
  expect_count swapped.out "<- click again" 1
  expect_in swapped.out "the fisheye matrix is far from a rotation"
  run swapped_json calibrate --config "$fish/config.json" --pairs swapped.csv --json
  expect_in swapped_json.out '"flagged": [
    3
  ]'
  ;;
swapped_fixed)
  # The same mistake with the fixed camera: the library rejects the fit,
  # and dropping that pair alone makes it pass.
  awk -F, 'NR == 6 { print $1 "," $2 "," $4 "," $3; next } { print }' "$fixed/pairs.csv" >swapped.csv
  run swapped calibrate --config "$fixed/config.json" --pairs swapped.csv --out block.bin \
    --method core
  expect_status 1 "swapped fixed"
  expect_count swapped.out "FLAGGED" 1
  expect_in swapped.out "FLAGGED pair 2 (line 6)"
  expect_in swapped.out "Without pair 2 (line 6) the library accepts the fit"
  expect_in swapped.out "nothing written to block.bin"
  [[ -e block.bin ]] && fail "block.bin written for a rejected fit"
  # By default the extension's fit takes over: it leaves the pair out and
  # flags it, and only it.
  run auto calibrate --config "$fixed/config.json" --pairs swapped.csv --out block.bin
  expect_status 4 "swapped fixed, auto"
  expect_in auto.out "method: planar, chosen because the library refuses these pairs"
  expect_in auto.out "it left pair 2 out as wrong"
  expect_count auto.out "FLAGGED" 1
  expect_in auto.out "FLAGGED pair 2 (line 6)"
  [[ -e block.bin ]] && fail "block.bin written for a fit with a flagged pair"
  ;;
swap_every_row)
  # Each row whose pan and tilt can be swapped within range, one at a time:
  # always that pair, and no other, is flagged.
  for inst in "$fish" "$fixed"; do
    lines=$(wc -l <"$inst/pairs.csv")
    for ((line = 1; line <= lines; ++line)); do
      row=$(sed -n "${line}p" "$inst/pairs.csv")
      [[ $row =~ ^[0-9]+,[0-9]+,([0-9]+),(-?[0-9]+)$ ]] || continue
      ((BASH_REMATCH[1] <= 900 && BASH_REMATCH[2] >= 0)) || continue
      awk -F, -v L="$line" 'NR == L { print $1 "," $2 "," $4 "," $3; next } { print }' \
        "$inst/pairs.csv" >swapped.csv
      run swapped calibrate --config "$inst/config.json" --pairs swapped.csv
      flagged=$(grep -o '^FLAGGED pair [0-9]* (line [0-9]*)' swapped.out | sort -u | tr '\n' ' ')
      [[ $flagged =~ ^"FLAGGED pair "[0-9]+" (line $line) "$ ]] ||
        fail "$(basename "$inst") line $line swapped: flagged '$flagged'"
      tested=$((${tested:-0} + 1))
    done
  done
  ((tested >= 10)) || fail "only ${tested:-0} rows could be swapped"
  ;;
two_mistakes)
  # A 5-degree pan slip in two rows at once: both are flagged, nothing else.
  slip() { awk -F, -v A="$2" -v B="$3" 'NR == A || NR == B { print $1 "," $2 "," ($3 + 50) % 3600 "," $4; next } { print }' "$1/pairs.csv"; }
  slip "$fish" 6 12 >fish2.csv
  run fish2 calibrate --config "$fish/config.json" --pairs fish2.csv
  expect_status 4 "fisheye with two slips"
  expect_count fish2.out "FLAGGED" 2
  expect_in fish2.out "FLAGGED pair 2 (line 6)"
  expect_in fish2.out "FLAGGED pair 8 (line 12)"
  slip "$fixed" 5 18 >fixed2.csv
  run fixed2 calibrate --config "$fixed/config.json" --pairs fixed2.csv --method core
  expect_status 1 "fixed camera with two slips"
  expect_in fixed2.out "No single pair's removal makes the fit pass."
  expect_in fixed2.out "Without pairs 1 and 14 (lines 5, 18)"
  expect_count fixed2.out "FLAGGED" 2
  expect_in fixed2.out "FLAGGED pair 1 (line 5)"
  expect_in fixed2.out "FLAGGED pair 14 (line 18)"
  ;;
missing_field)
  { head -n 6 "$fixed/pairs.csv"; echo "1000,2000,300"; tail -n +7 "$fixed/pairs.csv"; } >short.csv
  run short calibrate --config "$fixed/config.json" --pairs short.csv --out block.bin
  expect_status 2 "missing field"
  expect_clean_error short
  expect_in short.err "short.csv:7: expected 4 fields (master x, master y, dome pan, dome tilt), found 3; field 4 (dome tilt) is missing"
  [[ -e block.bin ]] && fail "block.bin written for bad input"
  ;;
bad_number)
  sed '5s/^811,/811x,/' "$fixed/pairs.csv" >bad.csv
  run bad calibrate --config "$fixed/config.json" --pairs bad.csv
  expect_status 2 "bad number"
  expect_in bad.err "bad.csv:5: field 1 (master x): '811x' is not a number"
  sed '5s/,64$/,6.4/' "$fixed/pairs.csv" >frac.csv
  run frac calibrate --config "$fixed/config.json" --pairs frac.csv
  expect_status 2 "fraction"
  expect_in frac.err "frac.csv:5: field 4 (dome tilt): '6.4' is not a whole number"
  ;;
out_of_range)
  sed '6s/,51$/,951/' "$fixed/pairs.csv" >tilt.csv
  run tilt calibrate --config "$fixed/config.json" --pairs tilt.csv
  expect_status 2 "tilt out of range"
  expect_in tilt.err "tilt.csv:6: field 4 (dome tilt) is 951, outside the tilt range -900..900 decidegrees"
  sed '6s/^2983,/9000,/' "$fixed/pairs.csv" >x.csv
  run x calibrate --config "$fixed/config.json" --pairs x.csv
  expect_status 2 "x out of range"
  expect_in x.err "x.csv:6: field 1 (master x) is 9000, outside the picture (0..8192 norm units)"
  # Just outside the picture: used, with a warning (the moved point no
  # longer matches its dome reading, so the fit is rejected and it is flagged).
  sed '6s/^2983,720,/2983,-20,/' "$fixed/pairs.csv" >edge.csv
  run edge calibrate --config "$fixed/config.json" --pairs edge.csv --method core
  expect_status 1 "y just outside"
  expect_in edge.out "FLAGGED pair 2 (line 6)"
  expect_in edge.out "warning: edge.csv:6: field 2 (master y) is -20, just outside the picture"
  ;;
wrong_config_name)
  sed 's/"camera_kind"/"camera_knd"/' "$fixed/config.json" >typo.json
  run typo calibrate --config typo.json --pairs "$fixed/pairs.csv"
  expect_status 2 "wrong config name"
  expect_clean_error typo
  expect_in typo.err 'typo.json: unknown field "camera_knd"; did you mean "camera_kind"?'
  ;;
wrong_config_type)
  sed 's/"image_width": 1920/"image_width": "1920"/' "$fixed/config.json" >type.json
  run type calibrate --config type.json --pairs "$fixed/pairs.csv"
  expect_status 2 "wrong config type"
  expect_in type.err 'type.json: "image_width" must be a whole number, found the text "1920"'
  printf '{ "camera_kind": 0, }\n' >syntax.json
  run syntax calibrate --config syntax.json --pairs "$fixed/pairs.csv"
  expect_status 2 "config syntax"
  expect_in syntax.err "syntax.json: not valid JSON:"
  ;;
missing_file)
  run nofile calibrate --config "$fixed/config.json" --pairs nowhere.csv --out block.bin
  expect_status 2 "missing pairs file"
  expect_clean_error nofile
  expect_in nofile.err "nowhere.csv: cannot open: No such file or directory"
  run noconfig locate --config nowhere.json --block nowhere.bin --rect 1,2,3,4
  expect_status 2 "missing config"
  expect_in noconfig.err "nowhere.json: cannot open"
  [[ -e block.bin ]] && fail "block.bin written for a missing input"
  ;;
too_many_pairs)
  { echo "master_x,master_y,dome_pan,dome_tilt"; for i in $(seq 1 101); do echo "$((i * 70)),$((i * 60)),$((i * 30)),$((i % 80))"; done; } >many.csv
  run many calibrate --config "$fixed/config.json" --pairs many.csv
  expect_status 2 "101 pairs"
  expect_in many.err "many.csv: 101 pairs; the library takes at most 100 (line 102 is pair 101)"
  ;;
no_pairs)
  printf 'master_x,master_y,dome_pan,dome_tilt\n# none yet\n\n' >none.csv
  run none calibrate --config "$fixed/config.json" --pairs none.csv
  expect_status 2 "no pairs"
  expect_in none.err "none.csv: no pairs"
  # Three pairs calibrate, with a warning about their number and spread.
  head -n 7 "$fixed/pairs.csv" >three.csv
  run three calibrate --config "$fixed/config.json" --pairs three.csv
  expect_in three.out "warning: only 3 pairs; a fixed master needs at least 6"
  expect_in three.out "warning: the pairs are bunched"
  # A repeated pair is pointed out.
  { cat "$fish/pairs.csv"; sed -n 5p "$fish/pairs.csv"; } >repeat.csv
  run repeat calibrate --config "$fish/config.json" --pairs repeat.csv
  expect_in repeat.out "warning: pairs 1 and 17 (lines 5, 21) have the same master point"
  expect_in repeat.out "warning: pairs 1 and 17 (lines 5, 21) have the same dome angles"
  ;;
rejected_many_pairs)
  # 49 ordinary pairs: their residuals add up past the bound.
  run many calibrate --config "$fixed/config.json" --pairs "$src/tools/fptz/tests/data/fixed-49-pairs.csv" --out block.bin --method core
  expect_status 1 "49 pairs"
  expect_in many.out "REJECTED: QZFPTZ_Cali returned QZFPTZ_ERR_CALIBRATION (-10282)"
  expect_in many.out "QZFPTZ_EXT_CalibrateCore reports the library's sum "
  expect_in many.out "over 49 pairs (bound 100)"
  expect_in many.out "Largest shares of the sum: pair "
  expect_in many.out "No pair stands out either"
  expect_in many.out "the library accepts the fit."
  expect_in many.out "an ordinary click error: drop them, or use fewer pairs"
  expect_not_in many.out "FLAGGED"
  expect_in many.out " share |"
  [[ -e block.bin ]] && fail "block.bin written for a rejected fit"
  run many_json calibrate --config "$fixed/config.json" --pairs "$src/tools/fptz/tests/data/fixed-49-pairs.csv" --json --method core
  expect_status 1 "49 pairs --json"
  expect_in many_json.out '"status": "rejected"'
  expect_in many_json.out '"library_accepts_without_them": true'
  expect_in many_json.out '"reported_by": "QZFPTZ_EXT_CalibrateCore"'
  # The extension's fit has no such bound: by default the 49 pairs make a block.
  run many_auto calibrate --config "$fixed/config.json" --pairs "$src/tools/fptz/tests/data/fixed-49-pairs.csv" --out auto.bin
  expect_status 0 "49 pairs, auto"
  expect_in many_auto.out "method: planar"
  expect_not_in many_auto.out "FLAGGED"
  [[ $(stat -c %s auto.bin) -eq 224 ]] || fail "49 pairs, auto: no extension block written"
  ;;
out_not_created)
  # An existing output file is left as it was when a run fails.
  echo keep >block.bin
  run bad calibrate --config "$fixed/config.json" --pairs nowhere.csv --out block.bin
  expect_status 2 "bad input with --out"
  [[ $(cat block.bin) == keep ]] || fail "block.bin changed by a failed run"
  run rej calibrate --config "$fixed/config.json" --pairs "$src/tools/fptz/tests/data/fixed-49-pairs.csv" --out block.bin --method core
  expect_status 1 "rejected with --out"
  [[ $(cat block.bin) == keep ]] || fail "block.bin changed by a rejected calibration"
  ls ./*.fptz-tmp >/dev/null 2>&1 && fail "a temporary file was left behind"
  run rep_bad report --config typo.json --pairs "$fixed/pairs.csv" --svg out.svg
  expect_status 2 "report with a missing config"
  [[ -e out.svg ]] && fail "out.svg written for bad input"
  ;;
report_svg)
  run rep report --config "$fixed/config.json" --pairs "$fixed/pairs.csv" --svg fixed.svg
  expect_status 0 "report"
  expect_in fixed.svg "<svg xmlns="
  expect_in fixed.svg "</svg>"
  expect_in fixed.svg "deg of error (arrow scale"
  [[ $(grep -c 'marker-end' fixed.svg) -ge 12 ]] || fail "fixed.svg: too few arrows"
  awk -F, 'NR == 7 { print $1 "," $2 "," $4 "," $3; next } { print }' "$fish/pairs.csv" >swapped.csv
  run rep_fish report --config "$fish/config.json" --pairs swapped.csv --svg fish.svg
  expect_status 4 "report swapped fisheye"
  expect_count fish.svg ">click again<" 1
  expect_in fish.svg "<circle"  # the lens circle and the points
  awk -F, 'NR == 6 { print $1 "," $2 "," $4 "," $3; next } { print }' "$fixed/pairs.csv" >swapped_fixed.csv
  run rep_rej report --config "$fixed/config.json" --pairs swapped_fixed.csv --svg rejected.svg \
    --method core
  expect_status 1 "report of a rejected fit"
  expect_in rejected.svg "REJECTED by the library"
  expect_in rejected.svg "fit without pair 2 (line 6)"
  if command -v rsvg-convert >/dev/null; then
    for f in fixed fish rejected; do
      rsvg-convert "$f.svg" -o "$f.png" || fail "rsvg-convert cannot render $f.svg"
    done
  fi
  ;;
locate_errors)
  run cal calibrate --config "$fixed/config.json" --pairs "$fixed/pairs.csv" --out block.bin \
    --method core
  run rect locate --config "$fixed/config.json" --block block.bin --rect 1,2,3
  expect_status 2 "short --rect"
  expect_in rect.err "--rect:1: expected 4 fields (left, top, right, bottom), found 3"
  printf 'left,top,right,bottom\n1,2,3,4\n5,6,70000,8\n' >rects.csv
  run rects locate --config "$fixed/config.json" --block block.bin --rects rects.csv
  expect_status 2 "rect beyond 16 bits"
  expect_in rects.err "rects.csv:3: field 3 (right) is 70000, outside the 16-bit range"
  head -c 20 block.bin >short.bin
  run short locate --config "$fixed/config.json" --block short.bin --rect 1,2,3,4
  expect_status 2 "short block"
  expect_in short.err "short.bin: 20 bytes; a raw block has 72 (fisheye) or 24 (fixed camera)"
  printf '{"block": {"hex": "00ff"}}' >short.json
  run short_json locate --config "$fixed/config.json" --block short.json --rect 1,2,3,4
  expect_status 2 "short JSON block"
  expect_in short_json.err "short.json: a block of 2 bytes; fisheye blocks have 72, fixed-camera blocks 24"
  run none locate --config "$fixed/config.json" --block block.bin
  expect_status 2 "locate without a rectangle"
  expect_in none.err "give --rect l,t,r,b or --rects FILE"
  ;;
usage)
  run bare
  expect_status 2 "no subcommand"
  run help --help
  expect_status 0 "--help"
  expect_in help.out "calibrate"
  run unknown calibrate --config a.json --pairs b.csv --bogus
  expect_status 2 "unknown option"
  run noreq calibrate --pairs b.csv
  expect_status 2 "missing --config"
  expect_in noreq.err "--config is required"
  ;;
*)
  fail "no case $case_name"
  ;;
esac

if ((failures)); then
  echo "$case_name: $failures failure(s); outputs in $work"
  exit 1
fi
echo "$case_name: passed"
