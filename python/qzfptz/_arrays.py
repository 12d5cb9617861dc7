"""Turning what a caller hands in into the arrays the C interface takes,
with errors that say which element is wrong and why."""
from __future__ import annotations

from typing import Tuple

import numpy as np

INT16 = (-32768, 32767)
INT32 = (-2**31, 2**31 - 1)


def int_rows(value: object, name: str, columns: str, lo_hi: Tuple[int, int], dtype: type,
             allow_single: bool) -> Tuple[np.ndarray, bool]:
    """An (N, len(columns)) array of dtype from value, and whether value
    was one row. Whole-number floats are accepted; NaN, infinities,
    fractions, other kinds and values outside lo_hi are refused."""
    width = len(columns.split(","))
    try:
        a = np.asarray(value)
    except (ValueError, TypeError) as e:  # ragged lists
        raise ValueError(f"{name} must be an array of shape (N, {width}) ({columns}): {e}") from None
    if a.dtype.kind not in "iuf":
        raise TypeError(f"{name} must hold integers ({columns}); got dtype {a.dtype}")
    single = False
    if allow_single and a.ndim == 1 and a.shape[0] == width:
        a = a.reshape(1, width)
        single = True
    if a.ndim != 2 or a.shape[1] != width:
        want = f"({width},) or (N, {width})" if allow_single else f"(N, {width})"
        raise ValueError(f"{name} must have shape {want} ({columns}); got shape {a.shape}")
    if a.dtype.kind == "f":
        bad = ~np.isfinite(a)
        if bad.any():
            i, j = np.argwhere(bad)[0]
            raise ValueError(f"{name}[{i}, {j}] is {a[i, j]}: every value must be a finite number")
        frac = a != np.floor(a)
        if frac.any():
            i, j = np.argwhere(frac)[0]
            raise ValueError(f"{name}[{i}, {j}] = {a[i, j]} is not a whole number")
    lo, hi = lo_hi
    if a.size:
        out = (a < lo) | (a > hi)
        if out.any():
            i, j = np.argwhere(out)[0]
            raise ValueError(f"{name}[{i}, {j}] = {a[i, j]} is outside {lo}..{hi}")
    return np.ascontiguousarray(a, dtype=dtype), single


def int_value(value: object, name: str, lo_hi: Tuple[int, int] = INT32) -> int:
    """An int argument: Python or numpy integers only, in range."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{name} must be an int; got {type(value).__name__} {value!r}")
    lo, hi = lo_hi
    if not lo <= int(value) <= hi:
        raise ValueError(f"{name} = {value} is outside {lo}..{hi}")
    return int(value)


def block_bytes(block: object, name: str = "block") -> bytes:
    """A calibration block as bytes (bytes, bytearray, memoryview or a
    calibration result carrying one)."""
    inner = getattr(block, "block", None)
    if isinstance(inner, bytes):
        return inner
    if isinstance(block, (bytes, bytearray, memoryview)):
        return bytes(block)
    raise TypeError(f"{name} must be bytes (a stored calibration block); got {type(block).__name__}")
