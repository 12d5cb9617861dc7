"""qzfptz.Instance: one instance of the library in memory it owns."""
from __future__ import annotations

import math
import struct
from typing import NamedTuple, Optional, Sequence, Union

import numpy as np

from . import _core
from ._arrays import INT16, INT32, block_bytes, int_rows, int_value
from ._config import Config
from ._errors import ERR_CALIBRATION, ERR_PARAM, EXT_OK, OK, CalibrationError, ParamError, ext_error
from ._lens import Lens, lens_of

FISHEYE_BLOCK_SIZE = 72
FIXED_BLOCK_SIZE = 24
MAX_PAIRS = 100

#: QZFPTZ_EXT_MODEL_* by name, for Instance.ext_calibrate(model=...).
EXT_MODELS = {"auto": 0, "rotation": 1, "plane": 2, "level_plane": 5}


class Calibration(NamedTuple):
    """Result of :meth:`Instance.calibrate`."""

    block: bytes
    """The calibration block to store: 72 bytes (fisheye) or 24 (fixed)."""
    status: int
    """The library's return code: QZFPTZ_OK (1)."""
    pixels: np.ndarray
    """The master points converted to pixels by the library, shape (N, 2)."""


class Location(NamedTuple):
    """Result of locating one rectangle."""

    pan: int
    tilt: int
    zoom: int
    status: int


class Locations(NamedTuple):
    """Result of locating N rectangles: int32 arrays of length N."""

    pan: np.ndarray
    tilt: np.ndarray
    zoom: np.ndarray
    status: np.ndarray


class LocateFindings(NamedTuple):
    """What :meth:`Instance.ext_locate_target` found of its target
    (QZFPTZ_EXT_LOCATE_INFO); None where a value does not apply."""

    aimed: str
    """"centre" (the rectangle's centre), "on_ground" (a point of a target
    standing on the ground, placed in metres) or "in_picture" (on the box's
    vertical in the picture, without metric geometry)."""
    height_source: Optional[str]
    """"given", "measured", or None when no height was used."""
    target_height_m: Optional[float]
    """The target's height used, metres."""
    target_width_m: Optional[float]
    """Its width measured from the box, metres."""
    distance_m: Optional[float]
    """From the dome to the point aimed at, metres."""
    foot: tuple
    """The picture point taken as the target's foot, norm units (x, y)."""
    top: tuple
    """The picture point taken as its top, norm units (x, y)."""


_AIMED = {1: "centre", 2: "on_ground", 3: "in_picture"}
_HEIGHT_SOURCES = {0: None, 1: "given", 2: "measured"}


def _findings(d: dict) -> LocateFindings:
    source = _HEIGHT_SOURCES[d["height_source"]]
    return LocateFindings(
        aimed=_AIMED[d["aim"]],
        height_source=source,
        target_height_m=d["target_height_m"] if source is not None else None,
        target_width_m=d["target_width_m"] if d["target_width_m"] > 0 else None,
        distance_m=d["distance_m"] if d["foot_on_ground"] else None,
        foot=tuple(d["foot"]),
        top=tuple(d["top"]))


class TargetLocation(NamedTuple):
    """Result of :meth:`Instance.ext_locate_target`."""

    location: Location
    found: LocateFindings


def _aim_of(standing: bool, aim_fraction: float, height: float) -> tuple:
    """The record's aim_flags and aim_fraction for a way of aiming."""
    fraction = float(aim_fraction)
    if not math.isfinite(fraction) or not 0 <= fraction <= 1:
        raise ValueError(f"aim_fraction must be a fraction of the target's height from 0 (the "
                         f"foot) to 1 (the top); got {aim_fraction}")
    if not math.isfinite(height) or height < 0:
        raise ValueError(f"target_height_m must be a finite number of metres, 0 or more; "
                         f"got {height}")
    if not standing:
        if fraction != 0.5:
            raise ValueError("aim_fraction needs standing=True (the rectangles are detectors' "
                             "boxes around standing targets)")
        return 0, 0.0
    return _core.EXT_AIM_STANDING | _core.EXT_AIM_FRACTION, fraction


class ExtCalibration(NamedTuple):
    """Result of :meth:`Instance.ext_calibrate`."""

    block: bytes
    """The extension block to store (224 bytes; 256, version 2, with a learnt lens)."""
    status: int
    """The library's return code: QZFPTZ_EXT_OK (1)."""
    report: dict
    """The fit report, QZFPTZ_EXT_REPORT field for field (per-pair arrays of length N)."""

    @property
    def lens(self) -> Lens:
        """What the fit learnt of the master's lens, with the closest core
        settings; ``lens.learnt`` when the pairs show a lens the
        configuration does not model."""
        return lens_of(self.report)


Rects = Union[Sequence[int], Sequence[Sequence[int]], np.ndarray]


def _param_reason(cfg: Config, width: int, height: int, count: Optional[int] = None,
                  block: Optional[bytes] = None) -> str:
    """Which of the documented QZFPTZ_ERR_PARAM causes applies."""
    if count is not None and not 1 <= count <= MAX_PAIRS:
        return f"a calibration takes 1 to {MAX_PAIRS} pairs; got {count}"
    if width < 1 or height < 1:
        return f"image size {width} x {height}: both must be at least 1"
    if block is not None:
        want = FISHEYE_BLOCK_SIZE if cfg.is_fisheye else FIXED_BLOCK_SIZE
        kind = "fisheye" if cfg.is_fisheye else "fixed"
        if len(block) != want:
            return (f"a {kind} master takes a {want}-byte block; got {len(block)} bytes "
                    f"(a block made for the other camera kind, or damaged)")
        if cfg.is_fisheye:
            m = struct.unpack("=9d", block)
            if not all(math.isfinite(v) for v in m):
                return "the fisheye block holds a value that is not finite"
            if all(v == 0 for v in m):
                return "the fisheye block is all zeros"
        else:
            fx, fy = struct.unpack("=6i", block)[:2]
            if fx < 1 or fy < 1:
                return f"the fixed block's focal lengths {fx}, {fy} are below 1"
    if cfg.video_width == 0:
        return "the configuration's video_width is 0"
    if cfg.is_fisheye and cfg.fisheye_radius <= 0:
        return "a fisheye master needs fisheye_radius above 0 (set the lens circle)"
    if not cfg.is_fisheye:
        if cfg.image_width <= 0 or cfg.image_height <= 0:
            return (f"the configured image size {cfg.image_width} x {cfg.image_height} "
                    f"must be above 0")
        if cfg.lens_correction and cfg.lens_scale == 0:
            return "lens correction is on with lens_scale 0"
    return "the library refused the request"


class Instance:
    """One instance of the library: ``Instance(image_width, image_height, zoom_table)``.

    Owns the instance's memory (about 6.5 MB) and frees it with the object.
    Calls on one instance are serialised; different instances may be used
    from different threads at once, and batch locates release the GIL.

    After construction the configuration holds the library's defaults (a
    fixed master, camera_kind 1, lens correction on); set what the
    installation needs through :attr:`config` before calibrating.
    """

    def __init__(self, image_width: int, image_height: int, zoom_table: Sequence[int]) -> None:
        width = int_value(image_width, "image_width")
        height = int_value(image_height, "image_height")
        zooms, _ = int_rows(np.asarray(zoom_table).reshape(-1, 1) if np.ndim(zoom_table) == 1
                            else zoom_table, "zoom_table", "zoom", INT32, np.int32, False)
        self._handle = _core.Handle(width, height, zooms.reshape(-1))
        if self._handle.status != OK:
            raise ParamError(self._handle.status,
                             f"zoom_table must hold at least 1 value; got {zooms.size}"
                             if zooms.size < 1 else "the library refused the instance")

    @property
    def memory_size(self) -> int:
        """Bytes of the instance's memory (QZFPTZ_cal_mem_size)."""
        return self._handle.memory_size

    @property
    def config(self) -> Config:
        """The configuration as QZFPTZ_get_config reports it (fisheye centre
        and radius in pixels). Assign a Config to replace it whole."""
        return Config._from_words(self._handle.get_config())

    @config.setter
    def config(self, value: Config) -> None:
        if not isinstance(value, Config):
            raise TypeError(f"config must be a qzfptz.Config; got {type(value).__name__}")
        self._handle.set_config(value._to_words())

    def configure(self, **fields: int) -> Config:
        """Changes the named fields of the current configuration, writes it
        back and returns it, e.g. ``configure(camera_kind=4, fisheye_radius=3900)``."""
        cfg = self.config.replace(**fields)
        self.config = cfg
        return cfg

    def _size(self, image_width: Optional[int], image_height: Optional[int]):
        cfg = self.config
        w = cfg.image_width if image_width is None else int_value(image_width, "image_width")
        h = cfg.image_height if image_height is None else int_value(image_height, "image_height")
        return cfg, w, h

    def _pairs(self, pairs: object):
        a, _ = int_rows(pairs, "pairs", "master_x, master_y, dome_pan, dome_tilt", INT32,
                        np.int32, False)
        if not 1 <= a.shape[0] <= MAX_PAIRS:
            raise ParamError(ERR_PARAM, f"a calibration takes 1 to {MAX_PAIRS} pairs; "
                                        f"got {a.shape[0]}")
        return [np.ascontiguousarray(a[:, k]) for k in range(4)]

    def calibrate(self, pairs: object, image_width: Optional[int] = None,
                  image_height: Optional[int] = None) -> Calibration:
        """Calibrates from an (N, 4) array of pairs: master x, master y (norm
        units, 0..8192 across the picture), dome pan, dome tilt (decidegrees).

        image_width and image_height convert the master points to pixels;
        they default to the configured image size. Returns the block and
        status; raises ParamError (QZFPTZ_ERR_PARAM, with the reason) or
        CalibrationError (QZFPTZ_ERR_CALIBRATION: a fixed-camera fit refused
        by its residual test). The pairs are not changed.
        """
        x, y, pan, tilt = self._pairs(pairs)
        cfg, w, h = self._size(image_width, image_height)
        status, block, px, py = self._handle.calibrate(x, y, pan, tilt, w, h)
        if status == ERR_CALIBRATION:
            raise CalibrationError(status, "the pairs do not fit one fixed camera at these settings: "
                                           "check the image size, camera_kind, lens correction and "
                                           "video size, then the dome's pan and tilt sense, then "
                                           "single pairs")
        if status != OK:
            raise ParamError(status, _param_reason(cfg, w, h, count=len(x)))
        return Calibration(block, status, np.stack([px, py], axis=1))

    def locate(self, block: object, rects: Rects, image_width: Optional[int] = None,
               image_height: Optional[int] = None, check: bool = True
               ) -> Union[Location, Locations]:
        """Pan, tilt and zoom for target rectangles (left, top, right, bottom
        in norm units, each in int16).

        ``rects`` is one rectangle (4 values: returns a Location of ints) or
        an (N, 4) array (returns Locations of int32 arrays), located in one
        C++ loop without the GIL. With ``check`` (the default) a refused
        rectangle raises ParamError; with ``check=False`` its status is
        QZFPTZ_ERR_PARAM and its result pan 0, tilt 0, zoom -1.
        """
        data = block_bytes(block)
        a, single = int_rows(rects, "rects", "left, top, right, bottom", INT16, np.int16, True)
        cfg, w, h = self._size(image_width, image_height)
        pan, tilt, zoom, status = self._handle.locate(data, a, w, h)
        if check and status.size and (status != OK).any():
            i = int(np.argmax(status != OK))
            raise ParamError(int(status[i]), f"rects[{i}]: " + _param_reason(cfg, w, h, block=data))
        if single:
            return Location(int(pan[0]), int(tilt[0]), int(zoom[0]), int(status[0]))
        return Locations(pan, tilt, zoom, status)

    def ext_calibrate(self, pairs: object, model: Union[str, int] = "auto",
                      keep_all_pairs: bool = False, mount_height_m: float = 0.0,
                      image_width: Optional[int] = None,
                      image_height: Optional[int] = None, fixed_geometry: bool = False,
                      master_hfov_deg: float = 0.0,
                      click_accuracy_px: float = 0.0) -> ExtCalibration:
        """The extension's calibration (qzfptz_ext.h): fits the rotation and
        plane models (and the level plane for a fisheye) to the (N, 4) pairs
        and keeps ``model`` ("auto", "rotation", "plane", "level_plane").

        With 8 or more pairs a wrong pair is found and left out unless
        ``keep_all_pairs``. ``mount_height_m`` recovers the dome's offset and
        height in metres with their standard errors (report ``offset_sd_m``,
        ``dome_height_sd_m``): for a fisheye always, for a fixed master with
        ``fixed_geometry`` where the pairs pin its focal length down (its
        standard error below 5 %), or with ``master_hfov_deg`` (its
        horizontal field of view, degrees) otherwise; the report's
        ``focal_source`` says which (1 the pairs, 2 the field of view).
        ``click_accuracy_px`` is how far the clicks scatter (pixels of the
        master picture, one standard deviation; 0 reads it off the pairs):
        a pair is flagged only beyond what that scatter explains (report
        ``noise_px``, ``noise_source`` 1 the host, 2 the pairs, and
        ``flag_floor_deg``). Raises ExtError with the code.
        """
        x, y, pan, tilt = self._pairs(pairs)
        if isinstance(model, str):
            if model not in EXT_MODELS:
                raise ValueError(f"model must be one of {', '.join(EXT_MODELS)}; got {model!r}")
            model_code = EXT_MODELS[model]
        else:
            model_code = int_value(model, "model")
        height = float(mount_height_m)
        if not math.isfinite(height) or height < 0:
            raise ValueError(f"mount_height_m must be a finite number of metres, 0 or more; "
                             f"got {mount_height_m}")
        hfov = float(master_hfov_deg)
        if not math.isfinite(hfov) or not 0 <= hfov < 180:
            raise ValueError(f"master_hfov_deg must be a field of view in degrees, 0 (unknown) "
                             f"up to 180; got {master_hfov_deg}")
        clicks = float(click_accuracy_px)
        if not math.isfinite(clicks) or not 0 <= clicks <= _core.EXT_CLICK_MAX_PX:
            raise ValueError(f"click_accuracy_px must be a number of pixels, 0 (unknown) up to "
                             f"{_core.EXT_CLICK_MAX_PX:g}; got {click_accuracy_px}")
        flags = (1 if keep_all_pairs else 0) | \
            (_core.EXT_FLAG_FIXED_GEOMETRY if fixed_geometry else 0)
        _, w, h = self._size(image_width, image_height)
        status, data, report = self._handle.ext_calibrate(
            x, y, pan, tilt, w, h, model_code, flags, height, hfov, clicks)
        if status != EXT_OK:
            raise ext_error(status, "extension calibration refused")
        return ExtCalibration(data, status, report)

    def ext_locate(self, block: object, rects: Rects, target_height_m: float = 0.0,
                   image_width: Optional[int] = None, image_height: Optional[int] = None,
                   check: bool = True, standing: bool = False,
                   aim_fraction: float = 0.5) -> Union[Location, Locations]:
        """Pan, tilt and zoom from an extension block, as :meth:`locate`.

        ``target_height_m`` above 0 aims at the middle of a target of that
        height standing at the rectangle's foot (needs metric geometry).
        ``standing`` takes each rectangle as the box a detector draws around
        a target standing on the ground and aims at ``aim_fraction`` of its
        height from its foot (0.5 its middle, 0.8 a face), the height
        measured from the box (with a block calibrated with the mounting
        height) unless ``target_height_m`` gives it; see "Standing targets"
        in qzfptz_ext.h. Raises ExtError with the code on a refusal when
        ``check``.
        """
        data = block_bytes(block)
        a, single = int_rows(rects, "rects", "left, top, right, bottom", INT16, np.int16, True)
        height = float(target_height_m)
        flags, fraction = _aim_of(standing, aim_fraction, height)
        _, w, h = self._size(image_width, image_height)
        pan, tilt, zoom, status = self._handle.ext_locate(data, a, w, h, height, flags, fraction)
        if check and status.size and (status != EXT_OK).any():
            i = int(np.argmax(status != EXT_OK))
            raise ext_error(int(status[i]), f"rects[{i}]: extension locate refused")
        if single:
            return Location(int(pan[0]), int(tilt[0]), int(zoom[0]), int(status[0]))
        return Locations(pan, tilt, zoom, status)

    def ext_locate_target(self, block: object, rect: Sequence[int], standing: bool = True,
                          aim_fraction: float = 0.5, target_height_m: float = 0.0,
                          image_width: Optional[int] = None,
                          image_height: Optional[int] = None) -> TargetLocation:
        """One rectangle through the extension, as :meth:`ext_locate` (a
        standing target's box by default), with what the locate found of the
        target: a :class:`TargetLocation`. Raises ExtError on a refusal."""
        data = block_bytes(block)
        a, single = int_rows(rect, "rect", "left, top, right, bottom", INT16, np.int16, True)
        if not single:
            raise ValueError("rect must be one rectangle: left, top, right, bottom")
        height = float(target_height_m)
        flags, fraction = _aim_of(standing, aim_fraction, height)
        _, w, h = self._size(image_width, image_height)
        status, pan, tilt, zoom, found = self._handle.ext_locate_found(
            data, *[int(v) for v in a[0]], w, h, height, flags, fraction)
        if status != EXT_OK:
            raise ext_error(status, "extension locate refused")
        return TargetLocation(Location(pan, tilt, zoom, status), _findings(found))


def ext_check_block(block: object) -> tuple:
    """Checks a stored extension block without an instance: returns
    (model, master_kind), master_kind 1 fisheye, 2 fixed; raises ExtError."""
    status, model, kind = _core.ext_check_block(block_bytes(block))
    if status != EXT_OK:
        raise ext_error(status, "not a usable extension block")
    return model, kind
