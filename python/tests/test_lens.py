"""Fisheye projection presets and the lens an extension fit reports, through
the package, against the C export called through ctypes and against the
projections' own formulas."""
from __future__ import annotations

import ctypes as C
import math

import numpy as np
import pytest

import qzfptz
from c_interface import CInstance
import installations


def _worst(curve, projection, fov):
    """The worst angle, degrees, between the core's curve (qzfptz.h's
    polynomial, held to 0..90) and the projection over the circle."""
    half = math.radians(fov) / 2
    off_axis = {
        "equidistant": lambda r: r * half,
        "equisolid": lambda r: 2 * math.asin(r * math.sin(half / 2)),
        "stereographic": lambda r: 2 * math.atan(r * math.tan(half / 2)),
        "orthographic": lambda r: math.asin(r * math.sin(half)),
    }[projection]
    worst = 0.0
    for r in np.linspace(0, 1, 2001):
        e = (curve.c2 * r * r + curve.c1 * r + curve.c0) / 1000
        e = min(max(e, 0.0), 90.0)
        worst = max(worst, abs(e - (90 - math.degrees(off_axis(r)))))
    return worst


@pytest.mark.parametrize("projection,fov", [("equidistant", 180), ("equisolid", 180),
                                            ("stereographic", 170), ("orthographic", 150)])
def test_fisheye_curve_for_matches_the_projection(projection, fov):
    curve = qzfptz.fisheye_curve_for(projection, fov)
    assert abs(curve.residual_deg - _worst(curve, projection, fov)) < 2e-3
    assert curve.config_fields() == {"fisheye_c2": curve.c2, "fisheye_c1": curve.c1,
                                     "fisheye_c0": curve.c0}
    # Closer than the default curve, which is one particular lens.
    assert _worst(curve, projection, fov) < _worst(
        qzfptz.FisheyeCurve(*qzfptz.DEFAULT_FISHEYE_CURVE, 0.0), projection, fov)


def test_fisheye_curve_for_is_the_c_export(c_libraries):
    _, ext = c_libraries
    c2, c1, c0 = C.c_int32(), C.c_int32(), C.c_int32()
    residual = C.c_double()
    assert ext.QZFPTZ_EXT_FisheyeCurveFor(2, C.c_double(185.0), C.byref(c2), C.byref(c1),
                                          C.byref(c0), C.byref(residual)) == 1
    curve = qzfptz.fisheye_curve_for("equisolid", 185)
    assert (curve.c2, curve.c1, curve.c0) == (c2.value, c1.value, c0.value)
    assert curve.residual_deg == residual.value


def test_fisheye_curve_for_refusals():
    with pytest.raises(ValueError, match="projection must be one of"):
        qzfptz.fisheye_curve_for("fisheye", 180)
    with pytest.raises(ValueError, match="finite"):
        qzfptz.fisheye_curve_for("equisolid", math.nan)
    with pytest.raises(qzfptz.ExtError) as e:
        qzfptz.fisheye_curve_for("orthographic", 200)
    assert e.value.name == "EXT_ERR_PARAM" and "at most 180" in str(e.value)


def test_lens_of_a_fit_without_a_lens_term(c_libraries):
    core, ext = c_libraries
    inst = installations.make("fisheye", 3,
                              lambda w, h: CInstance(core, ext, w, h, installations.ZOOMS))
    dome = qzfptz.Instance(inst.width, inst.height, installations.ZOOMS)
    dome.configure(**inst.fields)
    # A named model keeps the configured optics: no lens is learnt.
    cal = dome.ext_calibrate(inst.pairs, model="rotation")
    assert cal.report["master_kind"] == 1
    lens = cal.lens
    assert not lens.learnt and lens.kind == "none"
    assert lens.terms is None and lens.core_settings is None
    assert lens.edge_deviation_deg is None and lens.corner_distortion_pct is None
    assert len(cal.block) == 224


def test_lens_of_a_hand_made_report():
    report = {"lens_kind": 1, "lens_family": 0, "lens_count": 2,
              "lens_terms": [-0.2, 0.03, 0, 0, 0], "lens_supported": 1, "lens_criterion": 1,
              "has_lens_score": 0b011, "lens_score": [0.8, 0.1, 0, 0, 0, 0],
              "lens_corner_distortion_pct": -11.0, "lens_edge_deviation_deg": 0.0,
              "has_core_lens": 1, "core_lens_radius": 800, "core_lens_scale": 1100,
              "has_core_fisheye": 0, "core_fisheye_c2": 0, "core_fisheye_c1": 0,
              "core_fisheye_c0": 0, "core_settings_cost_deg": 0.3}
    lens = qzfptz.ExtCalibration(b"", 1, report).lens
    assert lens.learnt and lens.kind == "radial" and lens.family is None
    assert lens.scores == (0.8, 0.1, None, None, None, None)
    assert lens.corner_distortion_pct == -11.0 and lens.edge_deviation_deg is None
    assert lens.core_settings == {"lens_radius": 800, "lens_scale": 1100}
    assert lens.core_settings_cost_deg == 0.3
