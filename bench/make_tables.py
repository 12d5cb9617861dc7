#!/usr/bin/env python3
"""Turns the benchmark JSON into bench/results.md and the README's ratio
section. Each figure is the best of the passes in the file; every ratio is
taken between two figures of the same run."""
import json
import re
import sys

PEERS = ["lapack_dgesvd", "lapack_dgesdd", "eigen_jacobi", "eigen_bdc", "opencv"]
TITLES = {"qzfptz": "qzfptz", "lapack_dgesvd": "LAPACK dgesvd", "lapack_dgesdd": "LAPACK dgesdd",
          "eigen_jacobi": "Eigen JacobiSVD", "eigen_bdc": "Eigen BDCSVD", "opencv": "OpenCV SVD",
          "none": "no pseudo-inverse"}


def load(path):
    with open(path) as f:
        data = json.load(f)
    best, counters = {}, {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" or "error_occurred" in b:
            continue
        name = b.get("run_name", b["name"])
        ns = b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        if name not in best or ns < best[name]:
            best[name] = ns
        counters[name] = b
    return data.get("context", {}), best, counters


def fmt(ns):
    if ns >= 1e6:
        return "%.2f ms" % (ns / 1e6)
    if ns >= 1e3:
        return "%.2f µs" % (ns / 1e3)
    return "%.0f ns" % ns


def tables(best, counters):
    pinv, cali, locate = [], [], []
    shapes = []
    for name in best:
        m = re.match(r"pinv/(\d+x\d+)/", name)
        if m and m.group(1) not in shapes:
            shapes.append(m.group(1))
    pinv.append("| shape | " + " | ".join(TITLES[p] for p in ["qzfptz"] + PEERS) +
                " | qzfptz / fastest peer |")
    pinv.append("|---" * (len(PEERS) + 3) + "|")
    resid = ["| shape | " + " | ".join(TITLES[p] for p in ["qzfptz"] + PEERS) + " |",
             "|---" * (len(PEERS) + 2) + "|"]
    ratios = {}
    for s in shapes:
        ours = best.get("pinv/%s/qzfptz" % s)
        peers = {p: best.get("pinv/%s/%s" % (s, p)) for p in PEERS}
        known = {p: t for p, t in peers.items() if t}
        fastest = min(known, key=known.get) if known else None
        cells = [fmt(ours)] + [fmt(peers[p]) if peers[p] else "-" for p in PEERS]
        ratio = ours / known[fastest] if fastest else float("nan")
        ratios[s] = (ratio, fastest)
        pinv.append("| %s | %s | %.2f× (%s) |" % (s, " | ".join(cells), ratio, TITLES[fastest]))
        resid.append("| %s | %s |" % (s, " | ".join(
            "%.1e" % counters["pinv/%s/%s" % (s, p)]["residual"]
            if "pinv/%s/%s" % (s, p) in counters else "-" for p in ["qzfptz"] + PEERS)))

    cali.append("| request | time | pages touched (of the instance's) |")
    cali.append("|---|---|---|")
    for kind in ["fisheye", "fixed"]:
        for n in [4, 20, 100]:
            key = "cali/%s/%d" % (kind, n)
            if key in best:
                c = counters[key]
                cali.append("| %s master, %d pairs | %s | %d of %d |" % (
                    kind, n, fmt(best[key]), c.get("pages", 0), c.get("pages_total", 0)))
    loop = ["| the fixed fit's 1000 iterations with | time | QZFPTZ_Cali fixed, 100 pairs / this |",
            "|---|---|---|"]
    ours_fixed = best.get("cali/fixed/100")
    loop_peers = {}
    for p in ["none", "qzfptz"] + PEERS:
        key = "fixed_loop/100/" + p
        if key in best:
            loop.append("| %s | %s | %.2f× |" % (TITLES[p], fmt(best[key]), ours_fixed / best[key]))
            if p in PEERS:
                loop_peers[p] = best[key]
    fastest_loop = min(loop_peers, key=loop_peers.get) if loop_peers else None

    locate.append("| camera / zoom / lens correction | QZFPTZ_Locate | math-library floor | ratio "
                  "| the calls in locate's order | ratio | the engine alone | its ratio to the floor "
                  "| pages touched |")
    locate.append("|---|---|---|---|---|---|---|---|---|")
    locate_ratios = []
    for name in best:
        m = re.match(r"locate/(.+)/qzfptz$", name)
        if not m:
            continue
        floor = best.get("locate/%s/floor" % m.group(1))
        chained = best.get("locate/%s/floor_chained" % m.group(1))
        engine = best.get("locate/%s/engine" % m.group(1))
        r = best[name] / floor
        rc = best[name] / chained if chained else float("nan")
        re_ = engine / floor if engine else float("nan")
        locate_ratios.append((m.group(1), r, rc, re_))
        locate.append("| %s | %s | %s | %.2f× | %s | %.2f× | %s | %.2f× | %d |" % (
            m.group(1), fmt(best[name]), fmt(floor), r, fmt(chained) if chained else "-", rc,
            fmt(engine) if engine else "-", re_, counters[name].get("pages", 0)))

    summary = ["| measure | ratio |", "|---|---|"]
    for s in shapes:
        r, f = ratios[s]
        summary.append("| `fptz_pinv` %s / fastest peer (%s) | %.2f× |" % (s, TITLES[f], r))
    if fastest_loop:
        summary.append("| `QZFPTZ_Cali` fixed, 100 pairs / the same loop with %s | %.2f× |" % (
            TITLES[fastest_loop], ours_fixed / loop_peers[fastest_loop]))
    for case, r, _, _ in locate_ratios:
        summary.append("| `QZFPTZ_Locate` %s / its math-library floor | %.2f× |" % (case, r))
    for case, _, rc, _ in locate_ratios:
        summary.append("| `QZFPTZ_Locate` %s / the same calls in locate's order | %.2f× |" % (
            case, rc))
    for case, _, _, re_ in locate_ratios:
        summary.append("| the engine's locate alone, %s / the math-library floor | %.2f× |" % (
            case, re_))
    return pinv, resid, cali, loop, locate, summary


def main():
    src, out = sys.argv[1], sys.argv[2]
    readme = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--readme" else None
    context, best, counters = load(src)
    pinv, resid, cali, loop, locate, summary = tables(best, counters)
    cpu = "%s × %s MHz" % (context.get("num_cpus", "?"), int(context.get("mhz_per_cpu", 0)))
    lines = ["# Benchmark results", "",
             "Written by `scripts/bench.sh` (best of the passes in bench/results.json, one core, "
             "one thread per peer); machine: %s, %s." % (cpu, context.get("date", "")), "",
             "## Pseudo-inverse: decomposition and back-substitution", ""] + pinv + [
             "", "Largest |A·A⁺·A − A| of each result:", ""] + resid + [
             "", "## Calibration", ""] + cali + ["", ""] + loop + [
             "", "## Locate", ""] + locate + ["", "## Ratios", ""] + summary + [""]
    with open(out, "w") as f:
        f.write("\n".join(lines))
    if readme:
        with open(readme) as f:
            text = f.read()
        begin, end = "<!-- bench:begin -->", "<!-- bench:end -->"
        if begin in text and end in text:
            head, rest = text.split(begin, 1)
            _, tail = rest.split(end, 1)
            text = head + begin + "\n" + "\n".join(summary) + "\n" + end + tail
            with open(readme, "w") as f:
                f.write(text)


if __name__ == "__main__":
    main()
