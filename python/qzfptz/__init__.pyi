"""Type hints of the qzfptz package (see the docstrings in its modules)."""
from typing import Dict, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

from ._config import (CAMERA_FISHEYE as CAMERA_FISHEYE, LENS_PRESET_OTHER as LENS_PRESET_OTHER,
                      LENS_PRESETS as LENS_PRESETS, VIDEO_PRESET_OTHER as VIDEO_PRESET_OTHER,
                      VIDEO_PRESETS as VIDEO_PRESETS, Config as Config,
                      lens_preset as lens_preset, video_preset as video_preset)
from ._errors import (ERR_CALIBRATION as ERR_CALIBRATION, ERR_PARAM as ERR_PARAM,
                      EXT_CODES as EXT_CODES, OK as OK, CalibrationError as CalibrationError,
                      Error as Error, ExtError as ExtError, ParamError as ParamError)

__version__: str
INTERFACE_VERSION: int
EXT_VERSION: str
PROJECTIONS: Dict[str, int]
DEFAULT_FISHEYE_CURVE: Tuple[int, int, int]
FISHEYE_BLOCK_SIZE: int
FIXED_BLOCK_SIZE: int
MAX_PAIRS: int
EXT_MODELS: Dict[str, int]

_I32 = npt.NDArray[np.int32]
Pairs = Union[Sequence[Sequence[float]], npt.NDArray[np.integer], npt.NDArray[np.floating]]
Rect = Sequence[int]
Rects = Union[Rect, Sequence[Rect], npt.NDArray[np.integer], npt.NDArray[np.floating]]
BlockLike = Union[bytes, bytearray, memoryview, "Calibration", "ExtCalibration"]

class Calibration(NamedTuple):
    block: bytes
    status: int
    pixels: npt.NDArray[np.int32]

class Location(NamedTuple):
    pan: int
    tilt: int
    zoom: int
    status: int

class Locations(NamedTuple):
    pan: _I32
    tilt: _I32
    zoom: _I32
    status: _I32

class LocateFindings(NamedTuple):
    aimed: str
    height_source: Optional[str]
    target_height_m: Optional[float]
    target_width_m: Optional[float]
    distance_m: Optional[float]
    foot: Tuple[float, float]
    top: Tuple[float, float]

class TargetLocation(NamedTuple):
    location: Location
    found: LocateFindings

class FisheyeCurve(NamedTuple):
    c2: int
    c1: int
    c0: int
    residual_deg: float
    def config_fields(self) -> Dict[str, int]: ...

class Lens(NamedTuple):
    kind: str
    family: Optional[str]
    count: int
    terms: Optional[Tuple[float, ...]]
    supported: bool
    criterion: Optional[str]
    scores: Tuple[Optional[float], ...]
    corner_distortion_pct: Optional[float]
    edge_deviation_deg: Optional[float]
    core_settings: Optional[Dict[str, int]]
    core_settings_cost_deg: Optional[float]
    @property
    def learnt(self) -> bool: ...

def fisheye_curve_for(projection: str, fov_deg: float) -> FisheyeCurve: ...

class ExtCalibration(NamedTuple):
    block: bytes
    status: int
    report: dict
    @property
    def lens(self) -> Lens: ...

class Instance:
    def __init__(self, image_width: int, image_height: int, zoom_table: Sequence[int]) -> None: ...
    @property
    def memory_size(self) -> int: ...
    @property
    def config(self) -> Config: ...
    @config.setter
    def config(self, value: Config) -> None: ...
    def configure(self, **fields: int) -> Config: ...
    def calibrate(self, pairs: Pairs, image_width: Optional[int] = ...,
                  image_height: Optional[int] = ...) -> Calibration: ...
    def locate(self, block: BlockLike, rects: Rects, image_width: Optional[int] = ...,
               image_height: Optional[int] = ...,
               check: bool = ...) -> Union[Location, Locations]: ...
    def ext_calibrate(self, pairs: Pairs, model: Union[str, int] = ..., keep_all_pairs: bool = ...,
                      mount_height_m: float = ..., image_width: Optional[int] = ...,
                      image_height: Optional[int] = ..., fixed_geometry: bool = ...,
                      master_hfov_deg: float = ...,
                      click_accuracy_px: float = ...) -> ExtCalibration: ...
    def ext_locate(self, block: BlockLike, rects: Rects, target_height_m: float = ...,
                   image_width: Optional[int] = ..., image_height: Optional[int] = ...,
                   check: bool = ..., standing: bool = ...,
                   aim_fraction: float = ...) -> Union[Location, Locations]: ...
    def ext_locate_target(self, block: BlockLike, rect: Rect, standing: bool = ...,
                          aim_fraction: float = ..., target_height_m: float = ...,
                          image_width: Optional[int] = ...,
                          image_height: Optional[int] = ...) -> TargetLocation: ...

def ext_check_block(block: BlockLike) -> Tuple[int, int]: ...
