#!/usr/bin/env python3
"""Calibrates each bundled installation (examples/installations/*) with
qzfptz and prints a table: the core's block, the extension's model and fit
error, and where the dome is sent for each target of targets.csv.

    python3 examples/python/calibrate_installations.py [installations folder]
"""
import csv
import json
import sys
from pathlib import Path

import numpy as np

import qzfptz


def read_rows(path: Path):
    """Integer rows of a CSV file with a header line; # lines are comments."""
    lines = [l for l in path.read_text().splitlines() if l.strip() and not l.startswith("#")]
    return np.array([[int(v) for v in row] for row in csv.reader(lines[1:])], dtype=np.int64)


def open_installation(folder: Path) -> qzfptz.Instance:
    settings = json.loads((folder / "config.json").read_text())
    dome = qzfptz.Instance(settings["image_width"], settings["image_height"],
                           settings["zoom_table"])
    fields = {k: v for k, v in settings.items() if k in qzfptz.Config.field_names()}
    dome.configure(**fields)
    return dome


def main(root: Path) -> int:
    folders = sorted(p for p in root.iterdir() if (p / "config.json").is_file())
    if not folders:
        print(f"no installations in {root}", file=sys.stderr)
        return 1
    print(f"qzfptz {qzfptz.__version__}: {len(folders)} installations in {root}\n")
    header = f"{'installation':<15} {'master':<8} {'pairs':>5} {'core block':<34} " \
             f"{'ext model':<10} {'rms fit':>8}"
    print(header)
    print("-" * len(header))
    results = []
    for folder in folders:
        dome = open_installation(folder)
        pairs = read_rows(folder / "pairs.csv")
        cal = dome.calibrate(pairs)
        ext = dome.ext_calibrate(pairs)
        kind = "fisheye" if dome.config.is_fisheye else "fixed"
        if kind == "fixed":
            shown = "fixed " + " ".join(str(v) for v in np.frombuffer(cal.block, dtype=np.int32))
        else:
            m = np.frombuffer(cal.block, dtype=np.float64)
            shown = "matrix diag " + " ".join(f"{v:.3f}" for v in m[[0, 4, 8]])
        model = {v: k for k, v in qzfptz.EXT_MODELS.items()}.get(ext.report["model"], "?")
        print(f"{folder.name:<15} {kind:<8} {len(pairs):>5} {shown:<34} {model:<10} "
              f"{ext.report['rms_residual_deg']:>7.2f}°")
        results.append((folder.name, dome, cal, ext, read_rows(folder / "targets.csv")))

    for name, dome, cal, ext, targets in results:
        core = dome.locate(cal.block, targets)
        extension = dome.ext_locate(ext.block, targets)
        print(f"\n{name}: targets (pan, tilt in decidegrees; zoom)")
        print(f"  {'left':>5} {'top':>5} {'right':>5} {'bottom':>6} | {'core pan':>8} {'tilt':>5} "
              f"{'zoom':>4} | {'ext pan':>7} {'tilt':>5} {'zoom':>4}")
        for i, (l, t, r, b) in enumerate(targets):
            print(f"  {l:>5} {t:>5} {r:>5} {b:>6} | {core.pan[i]:>8} {core.tilt[i]:>5} "
                  f"{core.zoom[i]:>4} | {extension.pan[i]:>7} {extension.tilt[i]:>5} "
                  f"{extension.zoom[i]:>4}")
    return 0


if __name__ == "__main__":
    default = Path(__file__).resolve().parent.parent / "installations"
    sys.exit(main(Path(sys.argv[1]) if len(sys.argv) > 1 else default))
