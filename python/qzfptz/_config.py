"""The configuration record and the presets the library applies."""
from __future__ import annotations

import dataclasses
from dataclasses import dataclass
from typing import Dict, Sequence, Tuple

import numpy as np

# Field order of QZFPTZ_CONFIG: 32 int32 words, reserved[4] after spare_2.
_WORDS_BEFORE_RESERVED = (
    "image_width", "image_height", "zoom_mode", "spare_1", "ref_tilt", "ref_zoom",
    "custom_optics", "lens_radius", "lens_scale", "lens_spare_1", "lens_spare_2",
    "video_width", "video_height", "fisheye_cx", "fisheye_cy", "fisheye_radius",
    "fisheye_c2", "fisheye_c1", "fisheye_c0", "lens_kind", "camera_kind", "spare_2",
)
_WORDS_AFTER_RESERVED = ("spare_3", "spare_4", "spare_5", "spare_6", "spare_7", "spare_8")

#: lens_kind -> (lens_radius, lens_scale) written when custom_optics is 0;
#: any other kind gets LENS_PRESET_OTHER.
LENS_PRESETS: Dict[int, Tuple[int, int]] = {
    1: (1200, 1177), 2: (720, 1331), 3: (1000, 1250), 4: (750, 1400), 100: (250, 2600)}
LENS_PRESET_OTHER: Tuple[int, int] = (3300, 1024)
#: camera_kind -> (video_width, video_height) written when custom_optics is 0;
#: any other kind gets VIDEO_PRESET_OTHER.
VIDEO_PRESETS: Dict[int, Tuple[int, int]] = {0: (1920, 1080), 1: (1280, 960), 3: (1280, 720)}
VIDEO_PRESET_OTHER: Tuple[int, int] = (704, 576)

#: camera_kind of a fisheye master; every other value is a fixed master.
CAMERA_FISHEYE = 4


def lens_preset(lens_kind: int) -> Tuple[int, int]:
    """(lens_radius, lens_scale) the library uses for lens_kind with presets on."""
    return LENS_PRESETS.get(lens_kind, LENS_PRESET_OTHER)


def video_preset(camera_kind: int) -> Tuple[int, int]:
    """(video_width, video_height) the library uses for camera_kind with presets on."""
    return VIDEO_PRESETS.get(camera_kind, VIDEO_PRESET_OTHER)


@dataclass
class Config:
    """QZFPTZ_CONFIG field for field (see qzfptz.h for each one's meaning).

    Read one from :attr:`Instance.config`, change fields and assign it back.
    The fisheye centre and radius are norm units when written and pixels when
    read back. ``reserved`` is the four words the library never touches.
    """

    image_width: int = 0
    image_height: int = 0
    zoom_mode: int = 0
    spare_1: int = 0
    ref_tilt: int = 0
    ref_zoom: int = 0
    custom_optics: int = 0
    lens_radius: int = 0
    lens_scale: int = 0
    lens_spare_1: int = 0
    lens_spare_2: int = 0
    video_width: int = 0
    video_height: int = 0
    fisheye_cx: int = 0
    fisheye_cy: int = 0
    fisheye_radius: int = 0
    fisheye_c2: int = 0
    fisheye_c1: int = 0
    fisheye_c0: int = 0
    lens_kind: int = 0
    camera_kind: int = 0
    spare_2: int = 0
    reserved: Tuple[int, int, int, int] = (0, 0, 0, 0)
    spare_3: int = 0
    spare_4: int = 0
    spare_5: int = 0
    spare_6: int = 0
    spare_7: int = 0
    spare_8: int = 0

    @property
    def is_fisheye(self) -> bool:
        """True for a fisheye master (camera_kind 4)."""
        return self.camera_kind == CAMERA_FISHEYE

    @property
    def lens_correction(self) -> bool:
        """Whether a fixed master's lens correction is on."""
        return not (self.lens_kind == 0 or self.lens_radius == -1 or self.lens_scale == -1)

    def with_presets(self) -> "Config":
        """A copy with presets on (custom_optics 0) and the lens and video
        values the library will take from lens_kind and camera_kind."""
        radius, scale = lens_preset(self.lens_kind)
        width, height = video_preset(self.camera_kind)
        return dataclasses.replace(self, custom_optics=0, lens_radius=radius, lens_scale=scale,
                                   lens_spare_1=0, lens_spare_2=0, video_width=width,
                                   video_height=height)

    def replace(self, **changes: int) -> "Config":
        """A copy with the named fields changed; unknown names raise TypeError."""
        return dataclasses.replace(self, **changes)

    @classmethod
    def field_names(cls) -> Tuple[str, ...]:
        """The settable fields in record order (reserved left out)."""
        return _WORDS_BEFORE_RESERVED + _WORDS_AFTER_RESERVED

    @classmethod
    def _from_words(cls, words: Sequence[int]) -> "Config":
        w = [int(v) for v in words]
        n = len(_WORDS_BEFORE_RESERVED)
        values = dict(zip(_WORDS_BEFORE_RESERVED, w[:n]))
        values["reserved"] = tuple(w[n:n + 4])
        values.update(zip(_WORDS_AFTER_RESERVED, w[n + 4:]))
        return cls(**values)

    def _to_words(self) -> np.ndarray:
        words = [getattr(self, f) for f in _WORDS_BEFORE_RESERVED]
        reserved = tuple(self.reserved)
        if len(reserved) != 4:
            raise ValueError(f"Config.reserved must hold 4 values; got {len(reserved)}")
        words += list(reserved)
        words += [getattr(self, f) for f in _WORDS_AFTER_RESERVED]
        out = np.empty(32, dtype=np.int32)
        for i, (name, v) in enumerate(zip(self.field_names()[:22] + ("reserved",) * 4 +
                                          _WORDS_AFTER_RESERVED, words)):
            if isinstance(v, (bool, np.bool_)) or not isinstance(v, (int, np.integer)):
                raise TypeError(f"Config.{name} must be an int; got {type(v).__name__} {v!r}")
            if not -2**31 <= int(v) < 2**31:
                raise ValueError(f"Config.{name} = {v} does not fit an int32")
            out[i] = int(v)
        return out


__all__ = ["Config", "LENS_PRESETS", "LENS_PRESET_OTHER", "VIDEO_PRESETS", "VIDEO_PRESET_OTHER",
           "CAMERA_FISHEYE", "lens_preset", "video_preset"]
