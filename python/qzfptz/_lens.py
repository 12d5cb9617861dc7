"""The master's lens: fisheye projection presets for the core's curve, and
what an extension fit learnt of the lens, read from its report."""
from __future__ import annotations

import math
from typing import NamedTuple, Optional, Tuple

from . import _core
from ._errors import EXT_OK, ext_error

#: QZFPTZ_EXT_PROJECTION_* by name.
PROJECTIONS = {"equidistant": 1, "equisolid": 2, "stereographic": 3, "orthographic": 4}
_PROJECTION_NAMES = {v: k for k, v in PROJECTIONS.items()}
_LENS_KINDS = {0: "none", 1: "radial", 2: "fisheye_curve"}
_CRITERIA = {1: "leave_one_out", 2: "information"}

#: The core's default fisheye curve: one particular lens, 93.2 degrees off
#: the axis at the circle's edge.
DEFAULT_FISHEYE_CURVE = (-4453, -88750, 90000)


class FisheyeCurve(NamedTuple):
    """The core's elevation polynomial closest to a projection."""

    c2: int
    c1: int
    c0: int
    residual_deg: float
    """The worst angle between its rays and the projection's over the circle."""

    def config_fields(self) -> dict:
        """The three configuration fields, for ``Instance.configure(**...)``."""
        return {"fisheye_c2": self.c2, "fisheye_c1": self.c1, "fisheye_c0": self.c0}


def fisheye_curve_for(projection: str, fov_deg: float) -> FisheyeCurve:
    """The core's fisheye curve (``fisheye_c2``, ``_c1``, ``_c0``) closest to a
    lens of ``projection`` ("equidistant", "equisolid", "stereographic",
    "orthographic") whose full field of view ``fov_deg`` spans the lens
    circle, with its worst residual (QZFPTZ_EXT_FisheyeCurveFor). The
    default curve is one particular lens; this gives the curve of yours."""
    if projection not in PROJECTIONS:
        raise ValueError(f"projection must be one of {', '.join(PROJECTIONS)}; got {projection!r}")
    fov = float(fov_deg)
    if not math.isfinite(fov):
        raise ValueError(f"fov_deg must be a finite number of degrees; got {fov_deg}")
    status, c2, c1, c0, residual = _core.ext_fisheye_curve_for(PROJECTIONS[projection], fov)
    if status != EXT_OK:
        limit = {"orthographic": "at most 180", "stereographic": "below 360"}.get(projection,
                                                                                  "at most 360")
        raise ext_error(status, f"a field of view of {fov} deg for {projection} "
                                f"(above 0 and {limit})")
    return FisheyeCurve(c2, c1, c0, residual)


class Lens(NamedTuple):
    """What an extension fit learnt of the master's lens; None where a value
    does not apply."""

    kind: str
    """"none" (the block is of version 1), "radial" (fixed master) or
    "fisheye_curve"."""
    family: Optional[str]
    count: int
    terms: Optional[Tuple[float, ...]]
    supported: bool
    """Whether the pairs could support a lens term at all."""
    criterion: Optional[str]
    scores: Tuple[Optional[float], ...]
    """The criterion's figure with 0..5 terms."""
    corner_distortion_pct: Optional[float]
    edge_deviation_deg: Optional[float]
    core_settings: Optional[dict]
    """The core configuration closest to the learnt lens."""
    core_settings_cost_deg: Optional[float]

    @property
    def learnt(self) -> bool:
        """The pairs show a lens the configuration does not model."""
        return self.kind != "none"


def lens_of(report: dict) -> Lens:
    """The lens fields of an extension report (QZFPTZ_EXT_REPORT as a dict)."""
    kind = _LENS_KINDS.get(report["lens_kind"], "unknown")
    learnt = kind != "none"
    scored = report["has_lens_score"]
    settings = None
    if report["has_core_lens"]:
        settings = {"lens_radius": report["core_lens_radius"],
                    "lens_scale": report["core_lens_scale"]}
    elif report["has_core_fisheye"]:
        settings = {"fisheye_c2": report["core_fisheye_c2"],
                    "fisheye_c1": report["core_fisheye_c1"],
                    "fisheye_c0": report["core_fisheye_c0"]}
    return Lens(
        kind=kind,
        family=_PROJECTION_NAMES.get(report["lens_family"]),
        count=report["lens_count"],
        terms=tuple(report["lens_terms"]) if learnt else None,
        supported=bool(report["lens_supported"]),
        criterion=_CRITERIA.get(report["lens_criterion"]),
        scores=tuple(report["lens_score"][k] if (scored >> k) & 1 else None for k in range(6)),
        corner_distortion_pct=report["lens_corner_distortion_pct"] if kind == "radial" else None,
        edge_deviation_deg=(report["lens_edge_deviation_deg"] if kind == "fisheye_curve"
                            else None),
        core_settings=settings,
        core_settings_cost_deg=report["core_settings_cost_deg"] if settings else None,
    )
