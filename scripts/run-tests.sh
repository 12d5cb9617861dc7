#!/usr/bin/env bash
# Builds the library and runs every test: the main build's CTest suite,
# then every stage in scripts/ci/ (other compilers, sanitizers, 32-bit and
# Windows builds, fuzzing, packaging), several at a time, each in its own
# build folder. Usable on a fresh Debian machine: missing packages are
# installed first (each stage names its own on a "# deps:" line).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${QZFPTZ_BUILD_DIR:-$here/build}
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$out"

stages=()
[[ "${QZFPTZ_MAIN_ONLY:-0}" == 1 ]] || stages=("$here"/scripts/ci/*.sh)
deps=()
for s in "${stages[@]}"; do
  [[ -f "$s" ]] || continue
  deps+=($(sed -n 's/^# deps: *//p' "$s"))
done
"$here/scripts/install-deps.sh" base "${deps[@]}"

echo "== main build (gcc, Release)"
cmake -S "$here" -B "$out/main" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_WERROR=ON >"$out/main.log"
cmake --build "$out/main" -j "$jobs" >>"$out/main.log" 2>&1 || { cat "$out/main.log"; exit 1; }
ctest --test-dir "$out/main" --output-on-failure -j "$jobs"

# Stages run side by side (two on a small machine, more on a large one),
# sharing the cores; each gets its own log, printed when it fails.
parallel=$(( jobs / 4 > 2 ? jobs / 4 : 2 ))
stage_jobs=$(( jobs / parallel > 1 ? jobs / parallel : 1 ))
failed=()
ran=()
pids=()
names=()
run_stage() {
  local s=$1 name
  name=$(basename "$s" .sh)
  QZFPTZ_STAGE_DIR="$out/$name" QZFPTZ_JOBS=$stage_jobs bash "$s" >"$out/$name.log" 2>&1
}
for s in "${stages[@]}"; do
  [[ -f "$s" ]] || continue
  run_stage "$s" & pids+=($!); names+=("$(basename "$s" .sh)"); ran+=("$(basename "$s" .sh)")
  if ((${#pids[@]} >= parallel)); then
    if wait "${pids[0]}"; then echo "== stage ${names[0]}: passed"; else failed+=("${names[0]}"); echo "== stage ${names[0]}: FAILED"; fi
    pids=("${pids[@]:1}"); names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then echo "== stage ${names[$i]}: passed"; else failed+=("${names[$i]}"); echo "== stage ${names[$i]}: FAILED"; fi
done
for f in "${failed[@]}"; do
  echo "---- log of stage $f"; tail -n 80 "$out/$f.log"
done
((${#failed[@]} == 0)) || exit 1
# Say what ran: with QZFPTZ_MAIN_ONLY=1 only the main build's suite did.
if ((${#ran[@]} == 0)); then
  echo "main build passed; no stage ran (QZFPTZ_MAIN_ONLY=1 skips them)"
else
  echo "main build and all ${#ran[@]} stages passed: ${ran[*]}"
fi
