#!/usr/bin/env bash
# The real-lens target cells: masters whose pixels come from lens shapes the
# library does not model, with the integrator's starting settings (fixed:
# lens correction off; fisheye: the default curve, the circle as measured),
# 8 spread ground pairs, 2 px clicks, 5 m mount, co-located and 1 m away;
# the median with 12 and 20 pairs against that with 8; and the library's
# own lens on the same installations' cameras. The judged fit is the
# extension's (planar: QZFPTZ_EXT_Calibrate, AUTO) and fptz calibrate's
# (auto); the core's is shown beside them.
#
# Usage: scripts/real-lens-cells.sh [INSTALLATIONS [SEED]]   (default 200, 1)
# QZFPTZ_BUILD_DIR, QZFPTZ_SKIP_BUILD and FPTZ_SIM_THREADS as for
# scripts/accuracy-tables.sh; FPTZ_CELLS_CSV keeps the sweep's CSV there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
installations=${1:-200}
seed=${2:-1}
. "$here/scripts/lib/fptz-build.sh"
csv=${FPTZ_CELLS_CSV:-$(mktemp)}
[ -n "${FPTZ_CELLS_CSV:-}" ] || trap 'rm -f "$csv"' EXIT
args=(simulate --seed "$seed" --installations "$installations" --targets 100 --mount-height 5
      --pairs 8,12,20 --noise 2 --offsets 0,1 --no-extras
      --lens own,barrel,wave,equisolid,stereographic,equidistant --corner-distortion 3,18)
echo "fptz ${args[*]}"
"$fptz" "${args[@]}" ${FPTZ_SIM_THREADS:+--threads "$FPTZ_SIM_THREADS"} --csv "$csv" >/dev/null
python3 - "$csv" <<'PY'
import csv, sys

rows = {}
for r in csv.DictReader(open(sys.argv[1])):
    key = (r["camera"], r["lens"], float(r["offset_m"]), int(r["pairs"]), r["method"])
    rows[key] = r

# (camera, lens, label, {offset: (median, p95)}) as the targets give them.
cells = [
    ("fixed", "barrel", "fixed, barrel 3-18 % at the corners", {0: (0.09, 0.20), 1: (0.10, 0.22)}),
    ("fixed", "wave", "fixed, wave-shaped", {0: (0.12, 0.30), 1: (0.12, 0.30)}),
]
for lens in ("equisolid", "stereographic", "equidistant"):
    cells.append(("fisheye", lens, "fisheye, " + lens + ", default curve",
                  {0: (0.12, 0.25), 1: (0.17, 0.40)}))

def fig(r):
    if int(r["targets"]) == 0:
        return "refused"
    return "%.2f / %.2f" % (float(r["median_deg"]), float(r["p95_deg"]))

def mark(ok):
    return "" if ok else " (over)"

head = ["master lens", "dome", "method", "8 pairs (median / 95th)", "target", "12 pairs: median, x8",
        "20 pairs: median, x8", "refused", "own lens, 8 pairs"]
out = [head]
missed = 0
for camera, lens, label, targets in cells:
    for offset, (tm, tp) in targets.items():
        for method in ("planar", "auto", "core"):
            at = {n: rows.get((camera, lens, float(offset), n, method)) for n in (8, 12, 20)}
            own = rows.get((camera, "own", float(offset), 8, method))
            if not all(at.values()) or own is None:
                continue
            m8 = float(at[8]["median_deg"])
            judged = method != "core"
            line = [label, "co-located" if offset == 0 else "%d m away" % offset, method]
            f8 = fig(at[8])
            if judged and int(at[8]["targets"]) > 0:
                ok = m8 <= tm and float(at[8]["p95_deg"]) <= tp
                missed += not ok
                f8 += mark(ok)
            line += [f8, "<= %.2f / %.2f" % (tm, tp)]
            for n, limit in ((12, 0.9), (20, 0.8)):
                r = at[n]
                if int(r["targets"]) == 0 or m8 <= 0:
                    line.append("refused")
                    continue
                ratio = float(r["median_deg"]) / m8
                text = "%.2f, %.2f" % (float(r["median_deg"]), ratio)
                if judged:
                    missed += ratio > limit
                    text += mark(ratio <= limit)
                line.append(text)
            line.append("%d %%" % round(100 * int(at[8]["refused"]) / int(at[8]["installations"])))
            line.append(fig(own))
            out.append(line)

width = [max(len(r[i]) for r in out) for i in range(len(head))]
for i, r in enumerate(out):
    print("| " + " | ".join(c.ljust(width[j]) for j, c in enumerate(r)) + " |")
    if i == 0:
        print("|" + "|".join("-" * (w + 2) for w in width) + "|")
print()
print("Targets: the median and 95th percentile with 8 pairs; with 12 pairs the median at most "
      "0.9x that with 8, with 20 at most 0.8x. (over): a judged fit (planar, auto) misses it; "
      "%d misses." % missed)
PY
