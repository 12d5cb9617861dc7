#!/usr/bin/env python3
"""Batch locate against a Python loop of single calls, 100,000 rectangles
on the bundled fixed-camera installation (and the fisheye one). Prints the
times and the ratio; a measurement, not a test.

    python3 python/benchmarks/bench_locate.py [count]
"""
import sys
import time
from pathlib import Path

import numpy as np

import qzfptz

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "examples" / "python"))
from calibrate_installations import open_installation, read_rows  # noqa: E402


def best_of(runs, fn):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def main(count: int) -> None:
    rng = np.random.default_rng(2024)
    for name in ("fixed-parking", "fisheye-lobby"):
        folder = ROOT / "examples" / "installations" / name
        dome = open_installation(folder)
        block = dome.calibrate(read_rows(folder / "pairs.csv")).block
        centre = rng.integers(0, 8192, size=(count, 2))
        half = rng.integers(0, 600, size=(count, 2))
        rects = np.concatenate([centre - half, centre + half], axis=1).astype(np.int16)
        rows = rects.tolist()

        batch = best_of(5, lambda: dome.locate(block, rects))
        loop = best_of(2, lambda: [dome.locate(block, r) for r in rows])
        got = dome.locate(block, rects)
        single = np.array([dome.locate(block, r)[:3] for r in rows[:1000]])
        assert (np.stack(got[:3], axis=1)[:1000] == single).all()
        print(f"{name}: {count} rectangles: batch {batch * 1e3:.1f} ms "
              f"({batch / count * 1e9:.0f} ns each), Python loop {loop * 1e3:.0f} ms "
              f"({loop / count * 1e6:.1f} us each): batch {loop / batch:.0f}x faster")


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 100_000)
