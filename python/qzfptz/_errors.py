"""Exceptions that carry the library's return code and say what was wrong."""
from __future__ import annotations

OK = 1
ERR_CALIBRATION = -10282
ERR_PARAM = -10283

EXT_OK = 1
EXT_CODES = {
    -10401: ("EXT_ERR_PARAM", "a null pointer, a count outside 1..100, an image size below 1 "
             "or a value out of range"),
    -10402: ("EXT_ERR_CONFIG", "the instance's configuration cannot be used"),
    -10403: ("EXT_ERR_TOO_FEW_PAIRS", "too few pairs for the model asked for"),
    -10404: ("EXT_ERR_NO_FIT", "no model fits the pairs"),
    -10405: ("EXT_ERR_REFUSED", "the fit failed its residual test"),
    -10410: ("EXT_ERR_BLOCK_FOREIGN", "the bytes are not an extension block"),
    -10411: ("EXT_ERR_BLOCK_VERSION", "the block is of another format version"),
    -10412: ("EXT_ERR_BLOCK_DAMAGED", "the block's checksum or layout is wrong"),
    -10413: ("EXT_ERR_BLOCK_CAMERA", "the block was made for the other kind of master camera"),
    -10414: ("EXT_ERR_NO_GEOMETRY", "the block holds no metric geometry (a target height "
             "needs a fisheye calibration given the mounting height)"),
}


class Error(Exception):
    """A call the library refused. ``code`` is the library's return value."""

    def __init__(self, code: int, message: str) -> None:
        super().__init__(f"{message} (code {code})")
        self.code = code
        self.message = message


class ParamError(Error, ValueError):
    """QZFPTZ_ERR_PARAM: the call has no meaningful answer."""


class CalibrationError(Error):
    """QZFPTZ_ERR_CALIBRATION: the pairs do not fit one fixed camera."""


class ExtError(Error):
    """A QZFPTZ_EXT_ERR_* code of the extension library; ``name`` is its short name."""

    def __init__(self, code: int, message: str) -> None:
        self.name = EXT_CODES.get(code, ("EXT_ERR_UNKNOWN", ""))[0]
        super().__init__(code, message)


def ext_error(code: int, what: str) -> ExtError:
    name, meaning = EXT_CODES.get(code, ("EXT_ERR_UNKNOWN", "an unknown error"))
    return ExtError(code, f"{what}: QZFPTZ_{name}, {meaning}")
