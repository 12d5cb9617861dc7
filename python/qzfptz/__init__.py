"""qzfptz: steer a PTZ dome to targets seen by a wide-view master camera.

    import numpy as np, qzfptz
    dome = qzfptz.Instance(2048, 2048, [10, 20, 50, 100, 200])
    dome.configure(camera_kind=4, fisheye_cx=4096, fisheye_cy=4096, fisheye_radius=3900)
    cal = dome.calibrate(pairs)               # (N, 4): x, y (norm units), pan, tilt (0.1 deg)
    aim = dome.locate(cal.block, [3700, 3700, 4500, 4500])
    many = dome.locate(cal.block, rects)      # (N, 4) -> arrays, one C++ loop

The compiled module links the library itself; units, defaults and the
meaning of every field are those of the C header qzfptz.h.
"""
from ._config import (CAMERA_FISHEYE, LENS_PRESET_OTHER, LENS_PRESETS, VIDEO_PRESET_OTHER,
                      VIDEO_PRESETS, Config, lens_preset, video_preset)
from ._errors import (ERR_CALIBRATION, ERR_PARAM, EXT_CODES, OK, CalibrationError, Error, ExtError,
                      ParamError)
from ._instance import (EXT_MODELS, FISHEYE_BLOCK_SIZE, FIXED_BLOCK_SIZE, MAX_PAIRS, Calibration,
                        ExtCalibration, Instance, LocateFindings, Location, Locations,
                        TargetLocation, ext_check_block)
from ._lens import DEFAULT_FISHEYE_CURVE, PROJECTIONS, FisheyeCurve, Lens, fisheye_curve_for
from . import _core

__version__ = _core.VERSION
#: The interface revision the library reports (QZFPTZ_get_version).
INTERFACE_VERSION = _core.get_version()
#: The extension library's release (QZFPTZ_EXT_VERSION_STRING).
EXT_VERSION = _core.EXT_VERSION

__all__ = [
    "Instance", "Config", "Calibration", "Location", "Locations", "ExtCalibration",
    "Error", "ParamError", "CalibrationError", "ExtError", "ext_check_block",
    "LENS_PRESETS", "LENS_PRESET_OTHER", "VIDEO_PRESETS", "VIDEO_PRESET_OTHER", "lens_preset",
    "video_preset", "OK", "ERR_PARAM", "ERR_CALIBRATION", "EXT_CODES", "EXT_MODELS",
    "CAMERA_FISHEYE", "FISHEYE_BLOCK_SIZE", "FIXED_BLOCK_SIZE", "MAX_PAIRS", "INTERFACE_VERSION",
    "FisheyeCurve", "Lens", "fisheye_curve_for", "PROJECTIONS", "DEFAULT_FISHEYE_CURVE",
    "EXT_VERSION", "LocateFindings", "TargetLocation",
]
