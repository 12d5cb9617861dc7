"""The binding gives what the C interface gives: the same block bytes, the
same pixel conversion, the same integers for every rectangle, on seeded
installations of both master kinds; the extension likewise."""
import threading

import numpy as np
import pytest

import qzfptz
import ctypes as C

import c_interface as ci
from c_interface import CInstance
import installations

SEEDS = [1, 2, 3, 4, 5]
KINDS = ["fisheye", "fixed"]


@pytest.fixture
def c_factory(c_libraries):
    core, ext = c_libraries
    return lambda w, h: CInstance(core, ext, w, h, installations.ZOOMS)


def both(inst, c_factory):
    py = qzfptz.Instance(inst.width, inst.height, installations.ZOOMS)
    py.configure(**inst.fields)
    c = c_factory(inst.width, inst.height)
    installations.apply_fields(c, inst.fields)
    return py, c


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("seed", SEEDS)
def test_calibrate_and_locate_match_the_c_interface(kind, seed, c_factory):
    inst = installations.make(kind, seed, c_factory)
    py, c = both(inst, c_factory)
    assert list(py.config._to_words()) == c.config_words()

    status, c_block, c_pixels = c.calibrate(inst.pairs, inst.width, inst.height)
    assert status == qzfptz.OK, "the seeded pairs come from a camera the fit accepts"
    cal = py.calibrate(inst.pairs)
    assert cal.status == status
    assert cal.block == c_block
    np.testing.assert_array_equal(cal.pixels, c_pixels)

    many = py.locate(cal.block, inst.rects)
    expected = np.array([c.locate(c_block, r, inst.width, inst.height) for r in inst.rects])
    np.testing.assert_array_equal(np.stack(many, axis=1), expected)
    for r, want in zip(inst.rects[:20], expected[:20]):
        assert tuple(py.locate(cal.block, r)) == tuple(want)


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("seed", SEEDS[:3])
def test_extension_matches_the_c_interface(kind, seed, c_factory):
    inst = installations.make(kind, seed, c_factory)
    py, c = both(inst, c_factory)
    # A fixed master's metric geometry asked for as well (flag 2).
    height, flags = 5.0, 0 if kind == "fisheye" else 2
    for model, code in (("auto", 0), ("rotation", 1), ("plane", 2)):
        status, c_block, c_report = c.ext_calibrate(inst.pairs, inst.width, inst.height, code,
                                                    flags, height)
        assert status == 1
        cal = py.ext_calibrate(inst.pairs, model=model, mount_height_m=height,
                               fixed_geometry=flags != 0)
        assert cal.block == c_block
        for field in ("has_offset", "focal_source", "has_focal_estimate", "focal_length_px",
                      "hfov_deg", "dome_height_sd_m"):
            assert cal.report[field] == getattr(c_report, field), field
        np.testing.assert_array_equal(cal.report["offset_sd_m"], np.array(c_report.offset_sd_m))
        assert cal.report["model"] == c_report.model
        assert cal.report["left_out"] == c_report.left_out
        assert cal.report["used_count"] == c_report.used_count
        assert cal.report["master_kind"] == c_report.master_kind == (1 if kind == "fisheye" else 2)
        assert cal.report["lens_kind"] == c_report.lens_kind
        np.testing.assert_array_equal(cal.report["residual_deg"],
                                      np.array(c_report.residual_deg[:len(inst.pairs)]))
        # How the model was chosen, field for field as the C record has it.
        for name in ("fit_checkable", "has_base_tilt", "expected_error_deg", "base_tilt_deg",
                     "off_ground_shown", "off_ground_count", "noise_source", "noise_pairs",
                     "noise_px", "flag_floor_deg"):
            assert cal.report[name] == getattr(c_report, name), name
        for name in ("candidate_fitted", "candidate_spare", "candidate_loo_deg",
                     "candidate_rms_deg", "candidate_scatter_deg"):
            assert list(cal.report[name]) == list(getattr(c_report, name)), name
        n = len(inst.pairs)
        for name in ("off_ground", "off_ground_height_m", "off_ground_height_sd_m", "flag_scale"):
            assert list(cal.report[name]) == list(getattr(c_report, name))[:n], name
        chosen = {1: 0, 5: 1, 2: 2}[cal.report["model"]]
        assert cal.report["candidate_fitted"][chosen] == 1
        got = np.stack(py.ext_locate(cal.block, inst.rects, check=False), axis=1)
        want = np.array([c.ext_locate(c_block, r, inst.width, inst.height, 0.0)
                         for r in inst.rects])
        np.testing.assert_array_equal(got, want)
        # The rectangles as detectors' boxes around standing targets, aimed at
        # a face: the same readings, and the same findings, as the C record.
        got = np.stack(py.ext_locate(cal.block, inst.rects, check=False, standing=True,
                                     aim_fraction=0.8), axis=1)
        want = np.array([c.ext_locate(c_block, r, inst.width, inst.height, 0.0, 3, 0.8)
                         for r in inst.rects])
        np.testing.assert_array_equal(got, want)
        for r in inst.rects[:5]:
            info = ci.ExtLocateInfo()
            info.size = C.sizeof(ci.ExtLocateInfo)
            c_out = c.ext_locate(c_block, r, inst.width, inst.height, 0.0, 3, 0.8, info)
            if c_out[3] != 1:
                continue
            t = py.ext_locate_target(cal.block, r, aim_fraction=0.8)
            assert tuple(t.location) == tuple(c_out)
            assert t.found.foot == (info.foot_x, info.foot_y)
            assert t.found.top == (info.top_x, info.top_y)
            assert (t.found.distance_m is not None) == bool(info.foot_on_ground)
            if t.found.target_height_m is not None:
                assert t.found.target_height_m == info.target_height_m


def test_a_refused_fit_is_refused_by_both_with_its_code(c_factory):
    # A dome counting pan the other way over a fixed master fails the fit.
    inst = installations.make("fixed", 7, c_factory)
    mirrored = inst.pairs.copy()
    mirrored[:, 2] = (3600 - mirrored[:, 2]) % 3600
    py, c = both(inst, c_factory)
    status, _, _ = c.calibrate(mirrored, inst.width, inst.height)
    assert status == qzfptz.ERR_CALIBRATION
    with pytest.raises(qzfptz.CalibrationError) as e:
        py.calibrate(mirrored)
    assert e.value.code == qzfptz.ERR_CALIBRATION
    assert "pan and tilt sense" in str(e.value)


def test_threads_sharing_one_instance_get_what_one_thread_gets(c_factory):
    # Fixed-master locates copy the block into the instance: overlapping
    # calls with the GIL released would mix two blocks.
    a = installations.make("fixed", 11, c_factory, n_rects=20000)
    b = installations.make("fixed", 12, c_factory, n_rects=20000)
    py = qzfptz.Instance(a.width, a.height, installations.ZOOMS)
    py.configure(**a.fields)
    alone = {k: np.stack(py.locate(i.true_block, i.rects), axis=1) for k, i in (("a", a), ("b", b))}
    results = {}

    def run(key, inst):
        results[key] = [np.stack(py.locate(inst.true_block, inst.rects), axis=1) for _ in range(5)]

    threads = [threading.Thread(target=run, args=(k, i)) for k, i in (("a", a), ("b", b))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for key in ("a", "b"):
        for got in results[key]:
            np.testing.assert_array_equal(got, alone[key])


@pytest.mark.parametrize("kind", KINDS)
def test_a_hosts_click_accuracy_reaches_the_library(kind, c_factory):
    # The host's figure is the one the fit takes, as the C record passes it.
    inst = installations.make(kind, SEEDS[0], c_factory)
    py, c = both(inst, c_factory)
    status, c_block, c_report = c.ext_calibrate(inst.pairs, inst.width, inst.height, 0, 0, 0.0,
                                                click_accuracy_px=6.0)
    assert status == 1
    cal = py.ext_calibrate(inst.pairs, click_accuracy_px=6.0)
    assert cal.block == c_block
    assert cal.report["noise_source"] == c_report.noise_source == 1
    assert cal.report["noise_px"] == c_report.noise_px == 6.0
    assert cal.report["flag_floor_deg"] == c_report.flag_floor_deg == 3.0
    # Without it the fit reads the clicks off the pairs.
    assert py.ext_calibrate(inst.pairs).report["noise_source"] in (0, 2)
