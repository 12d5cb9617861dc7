#!/usr/bin/env bash
# The real-scene target cells: fisheye and fixed masters 5 m up, the dome
# co-located, 1 m and 2 m away, 8 spread pairs and 2 px clicks unless the
# case says, the host giving the extension the mount height: standing
# targets in detector boxes (4 px margin, aimed at their middle, no target
# height), 2-3 pairs on a wall or a 1 m platform, 4 and 6 pairs, pairs in
# one third of the picture, 5 px clicks, a dome base tilted 3 degrees. Each
# against its target, and every case against the single models (AUTO's
# median within 1.1x of the best one's, at most 2 % of installations
# more than 3x their best). The judged fits are the extension's (planar:
# QZFPTZ_EXT_Calibrate, AUTO) and fptz calibrate's (auto).
#
# Usage: scripts/real-scene-cells.sh [INSTALLATIONS [SEED]]   (default 200, 1)
# About 1.5 minutes on 8 threads with 200 installations (11 CPU minutes).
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
      --pairs 8 --noise 2 --offsets 0 --scene-offsets 0,1,2 --box-margin 4 --aim-fraction 0.5
      --scenes ground,standing,off-ground,pairs-4,pairs-6,bunched-third,clicks-5px,tilted-base)
echo "fptz ${args[*]}"
"$fptz" "${args[@]}" ${FPTZ_SIM_THREADS:+--threads "$FPTZ_SIM_THREADS"} --csv "$csv" >/dev/null
python3 - "$csv" <<'PY'
import csv, sys

rows = {}
for r in csv.DictReader(open(sys.argv[1])):
    if r["scene"] == "grid":
        continue
    rows[(r["camera"], r["scene"], float(r["offset_m"]), r["method"])] = r

SINGLE = ("core", "rotation", "ext-rotation", "ext-plane", "ext-level")
JUDGED = ("planar", "auto")

def med(r):
    return float(r["median_deg"])

def p95(r):
    return float(r["p95_deg"])

def share(r, field):
    judged = int(r["flag_judged"]) if field == "flagged" else \
        int(r["installations"]) - int(r["refused"])
    return int(r[field]) / judged if judged else 0.0

# Each case: its label and, for a row and the installations' reference
# rows, a list of (what, figure text, passes).
def standing(camera, r, ref):
    p95_limit = 0.50 if camera == "fixed" else 0.45
    return [("median", "%.2f" % med(r), med(r) <= 0.20),
            ("95th", "%.2f" % p95(r), p95(r) <= p95_limit)], "<= 0.20 / %.2f" % p95_limit

def off_ground(camera, r, ref):
    limit = 1.1 if camera == "fisheye" else 1.3
    g = ref["ground"]
    ratio = med(r) / med(g) if med(g) > 0 else float("inf")
    flagged = share(r, "flagged")
    return [("median / ground's", "%.2f (%.2f)" % (ratio, med(g)), ratio <= limit),
            ("95th", "%.2f" % p95(r), p95(r) <= 0.40),
            ("flagged", "%.0f %% (off-ground %.0f %%)"
             % (100 * flagged, 100 * share(r, "flagged_off_ground")), flagged <= 0.03)], \
        "<= %.1fx ground / 0.40; flagged <= 3 %%" % limit

def pairs_4(camera, r, ref):
    over = share(r, "over_1deg")
    return [("median", "%.2f" % med(r), med(r) <= 0.25),
            ("95th", "%.2f" % p95(r), p95(r) <= 0.70),
            ("> 1 deg", "%.1f %%" % (100 * over), over <= 0.01)], \
        "<= 0.25 / 0.70; > 1 deg <= 1 %"

def pairs_6(camera, r, ref):
    return [("median", "%.2f" % med(r), med(r) <= 0.15),
            ("95th", "%.2f" % p95(r), p95(r) <= 0.35)], "<= 0.15 / 0.35"

def bunched(camera, r, ref):
    best = min((p95(s), s["method"]) for s in ref["singles"] if int(s["targets"]) > 0)
    return [("median", "%.2f" % med(r), med(r) <= 0.16),
            ("95th vs best model's", "%.2f (%s %.2f)" % (p95(r), best[1], best[0]),
             p95(r) <= best[0])], "<= 0.16 / best single model's 95th"

def clicks_5(camera, r, ref):
    g = ref["ground"]
    rm = med(r) / med(g) if med(g) > 0 else float("inf")
    rp = p95(r) / p95(g) if p95(g) > 0 else float("inf")
    flagged = share(r, "flagged")
    return [("median, x 2 px", "%.2f, %.2f" % (med(r), rm), rm <= 2.6),
            ("95th, x 2 px", "%.2f, %.2f" % (p95(r), rp), rp <= 2.6),
            ("flagged", "%.0f %%" % (100 * flagged), flagged <= 0.03)], \
        "<= 2.6x the 2 px cell; flagged <= 3 %"

def tilted(camera, r, ref):
    return [("median", "%.2f" % med(r), med(r) <= 0.17),
            ("95th", "%.2f" % p95(r), p95(r) <= 0.36)], "<= 0.17 / 0.36"

cases = [
    ("standing", "standing targets 0-1.8 m, 4 px box margin, no target height", standing),
    ("off-ground", "8 pairs, 2-3 on a wall or a 1 m platform", off_ground),
    ("pairs-4", "4 pairs", pairs_4),
    ("pairs-6", "6 pairs", pairs_6),
    ("bunched-third", "pairs in one third of the picture", bunched),
    ("clicks-5px", "5 px clicks", clicks_5),
    ("tilted-base", "dome base tilted 3 deg", tilted),
]

head = ["case", "master", "dome", "method", "median / 95th", "target", "against it",
        "median / best model's", "> 3x best", "refused"]
out = [head]
missed = 0
for scene, label, judge in cases:
    for camera in ("fisheye", "fixed"):
        for offset in (0.0, 1.0, 2.0):
            ref = {"ground": None, "singles": []}
            for method in JUDGED:
                r = rows.get((camera, scene, offset, method))
                g = rows.get((camera, "ground", offset, method))
                if r is None or g is None:
                    continue
                ref["ground"] = g
                ref["singles"] = [rows[(camera, scene, offset, s)] for s in SINGLE
                                  if (camera, scene, offset, s) in rows]
                dome = "co-located" if offset == 0 else "%d m away" % offset
                line = [label, camera, dome, method]
                if int(r["targets"]) == 0:
                    out.append(line + ["refused", "", "", "", "", "100 %"])
                    missed += 1
                    continue
                checks, target = judge(camera, r, ref)
                ratio, far = float(r["vs_best_ratio"]), float(r["over_3x_best"])
                checks.append(("vs best", "", ratio <= 1.1))
                checks.append(("> 3x best", "", far <= 0.02))
                fails = [c for c in checks if not c[2]]
                missed += len(fails)
                against = "; ".join("%s %s%s" % (w, f, "" if ok else " (over)")
                                    for w, f, ok in checks if f)
                line += ["%.2f / %.2f" % (med(r), p95(r)), target, against,
                         "%.2f (%s)%s" % (ratio, r["vs_best_model"], "" if ratio <= 1.1 else " (over)"),
                         "%.1f %%%s" % (100 * far, "" if far <= 0.02 else " (over)"),
                         "%d %%" % round(100 * int(r["refused"]) / int(r["installations"]))]
                out.append(line)

width = [max(len(r[i]) for r in out) for i in range(len(head))]
for i, r in enumerate(out):
    print("| " + " | ".join(c.ljust(width[j]) for j, c in enumerate(r)) + " |")
    if i == 0:
        print("|" + "|".join("-" * (w + 2) for w in width) + "|")
print()
print("Targets as the real-scene cases set them; every case also: the median at most 1.1x the "
      "best single model's over the same installations (core, rotation, the extension held to "
      "rotation, plane or level plane), and at most 2 %% of installations above 3x their best "
      "single model. (over): a judged fit (planar, auto) misses it; %d misses." % missed)
PY
