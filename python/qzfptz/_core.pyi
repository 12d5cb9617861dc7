"""Low-level binding of the C interface (use the qzfptz package instead)."""
from typing import Optional, Tuple

import numpy as np
import numpy.typing as npt

OK: int
ERR_PARAM: int
ERR_CALIBRATION: int
FISHEYE_BLOCK_SIZE: int
FIXED_BLOCK_SIZE: int
MAX_PAIRS: int
CAMERA_FISHEYE: int
EXT_BLOCK_SIZE: int
EXT_BLOCK_SIZE_V2: int
EXT_BLOCK_MAX: int
EXT_CLICK_MAX_PX: float
EXT_VERSION: str
VERSION: str

_I32 = npt.NDArray[np.int32]
_I16 = npt.NDArray[np.int16]

class Handle:
    def __init__(self, image_width: int, image_height: int, zoom_table: _I32) -> None: ...
    @property
    def status(self) -> int: ...
    @property
    def memory_size(self) -> int: ...
    def get_config(self) -> _I32: ...
    def set_config(self, words: _I32) -> int: ...
    def calibrate(self, x: _I32, y: _I32, pan: _I32, tilt: _I32, width: int,
                  height: int) -> Tuple[int, Optional[bytes], _I32, _I32]: ...
    def locate_one(self, block: bytes, left: int, top: int, right: int, bottom: int, width: int,
                   height: int) -> Tuple[int, int, int, int]: ...
    def locate(self, block: bytes, rects: _I16, width: int,
               height: int) -> Tuple[_I32, _I32, _I32, _I32]: ...
    def ext_calibrate(self, x: _I32, y: _I32, pan: _I32, tilt: _I32, width: int, height: int,
                      model: int, flags: int, mount_height_m: float, master_hfov_deg: float,
                      click_accuracy_px: float) -> Tuple[int, Optional[bytes], Optional[dict]]: ...
    def ext_locate(self, block: bytes, rects: _I16, width: int, height: int,
                   target_height_m: float, aim_flags: int,
                   aim_fraction: float) -> Tuple[_I32, _I32, _I32, _I32]: ...
    def ext_locate_found(self, block: bytes, left: int, top: int, right: int, bottom: int,
                         width: int, height: int, target_height_m: float, aim_flags: int,
                         aim_fraction: float) -> Tuple[int, int, int, int, Optional[dict]]: ...

def ext_check_block(block: bytes) -> Tuple[int, int, int]: ...
def ext_fisheye_curve_for(projection: int, fov_deg: float) -> Tuple[int, int, int, int, float]: ...
def get_version() -> int: ...
def ext_get_version() -> int: ...
