"""The C interface itself through ctypes, loaded from the shared libraries
of a CMake build: the independent side the binding is checked against."""
from __future__ import annotations

import ctypes as C
import os
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[2]

i16, i32, i64, dbl = C.c_int16, C.c_int32, C.c_int64, C.c_double


class InitParam(C.Structure):
    _fields_ = [("image_width", i32), ("image_height", i32), ("zoom_table", C.POINTER(i32)),
                ("zoom_count", i32)]


class CaliParam(C.Structure):
    _fields_ = [("count", i32), ("master_x", C.POINTER(i32)), ("master_y", C.POINTER(i32)),
                ("dome_pan", C.POINTER(i32)), ("dome_tilt", C.POINTER(i32)),
                ("image_width", i32), ("image_height", i32)]


class CaliResult(C.Structure):
    _fields_ = [("block", C.c_void_p), ("block_size", i32)]


class LocateParam(C.Structure):
    _fields_ = [("block", C.c_void_p), ("block_size", i32), ("left", i16), ("top", i16),
                ("right", i16), ("bottom", i16), ("image_width", i32), ("image_height", i32)]


class LocateResult(C.Structure):
    _fields_ = [("pan", i32), ("tilt", i32), ("zoom", i32)]


class ExtCaliParam(C.Structure):
    _fields_ = [("size", i32), ("count", i32), ("master_x", C.POINTER(i32)), ("master_y", C.POINTER(i32)),
                ("dome_pan", C.POINTER(i32)), ("dome_tilt", C.POINTER(i32)),
                ("image_width", i32), ("image_height", i32), ("model", i32), ("flags", i32),
                ("mount_height_m", dbl), ("master_hfov_deg", dbl), ("click_accuracy_px", dbl)]


class ExtBlock(C.Structure):
    _fields_ = [("bytes", C.c_uint8 * 256), ("size", i32)]


class ExtReport(C.Structure):
    _fields_ = [("size", i32), ("model", i32), ("reason", i32), ("count", i32),
                ("used_count", i32), ("left_out", i32), ("has_offset", i32), ("fixed_passed", i32),
                ("fixed_values", i32 * 6), ("fixed_residual_sum", i64),
                ("rotation_loo_deg", dbl), ("plane_loo_deg", dbl), ("level_loo_deg", dbl),
                ("rms_residual_deg", dbl), ("offset_m", dbl * 3), ("dome_height_m", dbl),
                ("ground_normal", dbl * 3), ("fisheye_orthogonality", dbl),
                ("fisheye_det", dbl), ("residual_deg", dbl * 100), ("loo_deg", dbl * 100),
                ("fixed_share", i32 * 100), ("master_kind", i32), ("lens_kind", i32),
                ("lens_family", i32), ("lens_count", i32), ("lens_supported", i32),
                ("lens_criterion", i32), ("has_lens_score", i32), ("has_core_lens", i32),
                ("core_lens_radius", i32), ("core_lens_scale", i32), ("has_core_fisheye", i32),
                ("core_fisheye_c2", i32), ("core_fisheye_c1", i32), ("core_fisheye_c0", i32),
                ("lens_terms", dbl * 5), ("lens_score", dbl * 6),
                ("lens_corner_distortion_pct", dbl), ("lens_edge_deviation_deg", dbl),
                ("core_settings_cost_deg", dbl), ("focal_source", i32), ("has_spread", i32),
                ("has_focal_estimate", i32), ("focal_determined", i32), ("offset_sd_m", dbl * 3),
                ("dome_height_sd_m", dbl), ("focal_length_px", dbl), ("focal_length_sd_px", dbl),
                ("hfov_deg", dbl), ("principal_x_px", dbl), ("principal_y_px", dbl),
                ("focal_estimate_px", dbl), ("focal_estimate_sd_px", dbl),
                ("fit_checkable", i32), ("has_base_tilt", i32),
                ("candidate_fitted", i32 * 4), ("candidate_spare", i32 * 4),
                ("expected_error_deg", dbl), ("base_tilt_deg", dbl),
                ("candidate_loo_deg", dbl * 4), ("candidate_rms_deg", dbl * 4),
                ("candidate_scatter_deg", dbl * 4), ("off_ground_shown", i32),
                ("off_ground_count", i32), ("off_ground", i32 * 100),
                ("off_ground_height_m", dbl * 100), ("off_ground_height_sd_m", dbl * 100),
                ("noise_source", i32), ("noise_pairs", i32), ("noise_px", dbl),
                ("flag_floor_deg", dbl), ("flag_scale", dbl * 100)]


class ExtLocateInfo(C.Structure):
    _fields_ = [("size", i32), ("aim", i32), ("height_source", i32), ("foot_on_ground", i32),
                ("target_height_m", dbl), ("target_width_m", dbl), ("distance_m", dbl),
                ("foot_x", dbl), ("foot_y", dbl), ("top_x", dbl), ("top_y", dbl)]


class ExtLocateParam(C.Structure):
    _fields_ = [("size", i32), ("block_size", i32), ("block", C.c_void_p), ("left", i16),
                ("top", i16),
                ("right", i16), ("bottom", i16), ("image_width", i32), ("image_height", i32),
                ("target_height_m", dbl), ("aim_flags", i32),
                ("info", C.POINTER(ExtLocateInfo)), ("aim_fraction", dbl)]


def library_paths():
    core = os.environ.get("QZFPTZ_C_LIBRARY", str(ROOT / "build/main/libqzfptz.so"))
    ext = os.environ.get("QZFPTZ_EXT_C_LIBRARY", str(ROOT / "build/main/ext/libqzfptz_ext.so"))
    return core, ext


def _array(values):
    a = np.ascontiguousarray(values, dtype=np.int32)
    return a, a.ctypes.data_as(C.POINTER(i32))


class CInstance:
    """A library instance driven through the C functions alone."""

    def __init__(self, core: C.CDLL, ext: C.CDLL, width: int, height: int, zooms):
        self.core, self.ext = core, ext
        self._zooms, zp = _array(zooms)
        init = InitParam(width, height, zp, len(zooms))
        size = core.QZFPTZ_cal_mem_size(C.byref(init))
        assert size > 0
        self.memory = C.create_string_buffer(size)
        assert core.QZFPTZ_init(self.memory, C.byref(init)) > 0

    def config_words(self):
        words = (i32 * 32)()
        assert self.core.QZFPTZ_get_config(self.memory, words) == 1
        return list(words)

    def set_config_words(self, words):
        buf = (i32 * 32)(*words)
        assert self.core.QZFPTZ_set_config(self.memory, buf) == 1

    def calibrate(self, pairs, width, height):
        cols = [_array(pairs[:, k]) for k in range(4)]
        p = CaliParam(len(pairs), cols[0][1], cols[1][1], cols[2][1], cols[3][1], width, height)
        r = CaliResult()
        status = self.core.QZFPTZ_Cali(self.memory, C.byref(p), C.byref(r))
        block = C.string_at(r.block, r.block_size) if status == 1 else None
        return status, block, np.stack([cols[0][0], cols[1][0]], axis=1)

    def locate(self, block, rect, width, height):
        buf = C.create_string_buffer(block, len(block))
        p = LocateParam(C.cast(buf, C.c_void_p), len(block), *[int(v) for v in rect], width, height)
        r = LocateResult(0, 0, -1)
        status = self.core.QZFPTZ_Locate(self.memory, C.byref(p), C.byref(r))
        return r.pan, r.tilt, r.zoom, status

    def ext_calibrate(self, pairs, width, height, model, flags, mount_height_m,
                      master_hfov_deg=0.0, click_accuracy_px=0.0):
        cols = [_array(pairs[:, k]) for k in range(4)]
        p = ExtCaliParam(C.sizeof(ExtCaliParam), len(pairs), cols[0][1], cols[1][1], cols[2][1],
                         cols[3][1], width, height, model, flags, mount_height_m,
                         master_hfov_deg, click_accuracy_px)
        b, rep = ExtBlock(), ExtReport()
        rep.size = C.sizeof(ExtReport)
        status = self.ext.QZFPTZ_EXT_Calibrate(self.memory, C.byref(p), C.byref(b), C.byref(rep))
        return status, (bytes(b.bytes[:b.size]) if status == 1 else None), rep

    def ext_locate(self, block, rect, width, height, target_height_m, aim_flags=0,
                   aim_fraction=0.0, info=None):
        buf = C.create_string_buffer(block, len(block))
        p = ExtLocateParam(C.sizeof(ExtLocateParam), len(block), C.cast(buf, C.c_void_p),
                           *[int(v) for v in rect], width, height, target_height_m, aim_flags,
                           C.pointer(info) if info is not None else None, aim_fraction)
        r = LocateResult(0, 0, -1)
        status = self.ext.QZFPTZ_EXT_Locate(self.memory, C.byref(p), C.byref(r))
        return r.pan, r.tilt, r.zoom, status
