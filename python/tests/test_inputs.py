"""What a caller can get wrong: each bad input raises an error that names
the problem (and, for the library's refusals, carries its code), and
nothing crashes or is half-done."""
import math
import struct

import numpy as np
import pytest

import qzfptz

FIXED = dict(custom_optics=0, camera_kind=3, lens_kind=0)
GOOD_FIXED_BLOCK = struct.pack("=6i", 10000, 10000, 640, 360, 0, 300)
POINTS = [(1000, 2000), (7000, 2000), (1000, 7000), (7000, 7000), (4096, 4096), (2000, 5000)]


@pytest.fixture
def dome():
    d = qzfptz.Instance(1280, 720, [10, 50, 200])
    d.configure(**FIXED)
    return d


@pytest.fixture
def good_pairs(dome):
    """Pairs read off the good block's camera: a fit accepts them."""
    return [[x, y, *dome.locate(GOOD_FIXED_BLOCK, [x, y, x, y])[:2]] for x, y in POINTS]


@pytest.mark.parametrize("pairs, error, words", [
    (np.zeros((3, 3)), ValueError, "shape (N, 4)"),
    (np.zeros((2, 2, 4)), ValueError, "shape (N, 4)"),
    (np.zeros(4), ValueError, "shape (N, 4)"),
    ([[1, 2, 3, 4], [1, 2, 3]], ValueError, "shape (N, 4)"),
    (np.zeros((3, 4), dtype=complex), TypeError, "dtype complex128"),
    (np.array([["a", "b", "c", "d"]]), TypeError, "must hold integers"),
    (np.zeros((3, 4), dtype=bool), TypeError, "dtype bool"),
    ([[1, 2, 3, float("nan")]], ValueError, "pairs[0, 3] is nan"),
    ([[1, 2, 3, 4], [1, float("inf"), 3, 4]], ValueError, "pairs[1, 1] is inf"),
    ([[1, 2.5, 3, 4]], ValueError, "pairs[0, 1] = 2.5 is not a whole number"),
    ([[1, 2, 3, 2**31]], ValueError, "outside -2147483648..2147483647"),
    (np.zeros((0, 4)), qzfptz.ParamError, "1 to 100 pairs; got 0"),
    (np.ones((101, 4)), qzfptz.ParamError, "1 to 100 pairs; got 101"),
])
def test_bad_pairs(dome, pairs, error, words):
    with pytest.raises(error) as e:
        dome.calibrate(pairs)
    assert words in str(e.value)


def test_whole_number_floats_are_pairs_like_ints(dome, good_pairs):
    as_int = dome.calibrate(np.array(good_pairs))
    as_float = dome.calibrate(np.array(good_pairs, dtype=float))
    assert as_int.block == as_float.block


@pytest.mark.parametrize("rects, error, words", [
    ([1, 2, 3], ValueError, "shape (4,) or (N, 4)"),
    (np.zeros((5, 5)), ValueError, "shape (4,) or (N, 4)"),
    ([0, 0, 40000, 10], ValueError, "rects[0, 2] = 40000 is outside -32768..32767"),
    ([[0, 0, 1, 1], [0, -40000, 1, 1]], ValueError, "rects[1, 1] = -40000"),
    ([0, 0, math.nan, 1], ValueError, "rects[0, 2] is nan"),
    (np.zeros((2, 4), dtype=np.complex64), TypeError, "must hold integers"),
    ("0 0 10 10", TypeError, "must hold integers"),
])
def test_bad_rects(dome, rects, error, words):
    with pytest.raises(error) as e:
        dome.locate(GOOD_FIXED_BLOCK, rects)
    assert words in str(e.value)


@pytest.mark.parametrize("block, words", [
    (b"", "takes a 24-byte block; got 0 bytes"),
    (GOOD_FIXED_BLOCK + b"\0" * 48, "takes a 24-byte block; got 72 bytes"),
    (struct.pack("=6i", 0, 10000, 640, 360, 0, 300), "focal lengths 0, 10000 are below 1"),
])
def test_bad_blocks_carry_the_code_and_the_reason(dome, block, words):
    with pytest.raises(qzfptz.ParamError) as e:
        dome.locate(block, [0, 0, 10, 10])
    assert e.value.code == qzfptz.ERR_PARAM
    assert words in str(e.value)


def test_bad_fisheye_blocks():
    d = qzfptz.Instance(2048, 2048, [10])
    d.configure(camera_kind=4, fisheye_cx=4096, fisheye_cy=4096, fisheye_radius=3900)
    for block, words in ((struct.pack("=9d", *([math.nan] + [0.0] * 8)), "not finite"),
                         (bytes(72), "all zeros"), (GOOD_FIXED_BLOCK, "72-byte block")):
        with pytest.raises(qzfptz.ParamError, match=words):
            d.locate(block, [0, 0, 10, 10])


def test_unchecked_batch_reports_failures_per_rectangle(dome):
    got = dome.locate(b"\0" * 24, np.zeros((3, 4)), check=False)
    np.testing.assert_array_equal(got.status, [qzfptz.ERR_PARAM] * 3)
    np.testing.assert_array_equal(got.pan, [0, 0, 0])
    np.testing.assert_array_equal(got.zoom, [-1, -1, -1])


def test_block_must_be_bytes(dome, good_pairs):
    with pytest.raises(TypeError, match="block must be bytes"):
        dome.locate("not a block", [0, 0, 1, 1])
    cal = dome.calibrate(good_pairs)
    # A calibration result stands for its block.
    assert dome.locate(cal, [100, 100, 200, 200]) == dome.locate(cal.block, [100, 100, 200, 200])


@pytest.mark.parametrize("settings, words", [
    (dict(image_width=0), "image size 0 x 720"),
    (dict(video_width=0, custom_optics=1), "video_width is 0"),
])
def test_unusable_settings_are_named(dome, good_pairs, settings, words):
    if "image_width" in settings:
        with pytest.raises(qzfptz.ParamError, match=words):
            dome.calibrate(good_pairs, image_width=0)
    else:
        dome.configure(**settings)
        with pytest.raises(qzfptz.ParamError, match=words):
            dome.calibrate(good_pairs)


def test_fisheye_without_its_circle_is_named(good_pairs):
    d = qzfptz.Instance(2048, 2048, [10])
    d.configure(camera_kind=4)
    with pytest.raises(qzfptz.ParamError, match="fisheye_radius"):
        d.calibrate(good_pairs)


def test_instance_arguments():
    with pytest.raises(qzfptz.ParamError, match="at least 1 value") as e:
        qzfptz.Instance(1280, 720, [])
    assert e.value.code == qzfptz.ERR_PARAM
    with pytest.raises(TypeError, match="image_width must be an int"):
        qzfptz.Instance(1280.5, 720, [10])
    with pytest.raises(ValueError, match="zoom_table"):
        qzfptz.Instance(1280, 720, [10, math.nan])


def test_config_values_are_checked_before_the_library_sees_them(dome):
    cfg = dome.config
    with pytest.raises(TypeError, match="Config.camera_kind must be an int"):
        dome.config = cfg.replace(camera_kind=4.0)
    with pytest.raises(ValueError, match="Config.ref_zoom = 4294967296 does not fit"):
        dome.config = cfg.replace(ref_zoom=2**32)
    with pytest.raises(TypeError):
        cfg.replace(no_such_field=1)
    assert dome.config == cfg, "a refused configuration changes nothing"


def test_extension_refusals_carry_their_code(dome, good_pairs):
    with pytest.raises(qzfptz.ExtError) as e:
        dome.ext_locate(b"\0" * 224, [0, 0, 10, 10])
    assert e.value.code == -10410 and e.value.name == "EXT_ERR_BLOCK_FOREIGN"
    with pytest.raises(qzfptz.ExtError) as e:
        qzfptz.ext_check_block(b"QZXB" + b"\0" * 220)
    assert e.value.code in qzfptz.EXT_CODES
    with pytest.raises(ValueError, match="model must be one of"):
        dome.ext_calibrate(good_pairs, model="banana")
    with pytest.raises(ValueError, match="mount_height_m"):
        dome.ext_calibrate(good_pairs, mount_height_m=math.nan)
    for hfov in (-1.0, 180.0, math.nan, math.inf):
        with pytest.raises(ValueError, match="master_hfov_deg"):
            dome.ext_calibrate(good_pairs, mount_height_m=5, master_hfov_deg=hfov)
    for clicks in (-1.0, 100.5, math.nan, math.inf):
        with pytest.raises(ValueError, match="click_accuracy_px"):
            dome.ext_calibrate(good_pairs, click_accuracy_px=clicks)


def test_standing_targets_ask_for_a_fraction_of_the_height(dome, good_pairs):
    cal = dome.ext_calibrate(good_pairs)
    with pytest.raises(ValueError, match="aim_fraction must be a fraction"):
        dome.ext_locate(cal, [3000, 3000, 3400, 3800], standing=True, aim_fraction=1.5)
    with pytest.raises(ValueError, match="aim_fraction must be a fraction"):
        dome.ext_locate(cal, [3000, 3000, 3400, 3800], standing=True, aim_fraction=math.nan)
    with pytest.raises(ValueError, match="aim_fraction needs standing=True"):
        dome.ext_locate(cal, [3000, 3000, 3400, 3800], aim_fraction=0.8)
    with pytest.raises(ValueError, match="rect must be one rectangle"):
        dome.ext_locate_target(cal, [[3000, 3000, 3400, 3800]] * 2)
    # Without the mounting height: on the box's vertical in the picture, the
    # middle being the rectangle's centre.
    t = dome.ext_locate_target(cal, [3000, 3000, 3400, 3800])
    assert t.found.aimed in ("in_picture", "centre")
    assert t.found.distance_m is None and t.found.height_source is None
    assert tuple(t.location) == tuple(dome.ext_locate(cal, [3000, 3000, 3400, 3800]))
    with pytest.raises(qzfptz.ExtError) as e:
        dome.ext_locate_target(cal, [3000, 3000, 3400, 3800], target_height_m=1.7)
    assert e.value.name == "EXT_ERR_NO_GEOMETRY"
