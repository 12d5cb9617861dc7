"""Seeded synthetic installations: a known camera, pairs read off it by the
C interface (with click noise), and target rectangles of every sort."""
from __future__ import annotations

import struct
from dataclasses import dataclass

import numpy as np

ZOOMS = [10, 20, 30, 50, 80, 120, 200]


@dataclass
class Installation:
    kind: str
    width: int
    height: int
    fields: dict
    true_block: bytes
    pairs: np.ndarray
    rects: np.ndarray


def _rotation(rng):
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    q = q * np.sign(np.diag(r))
    if np.linalg.det(q) < 0:
        q[:, 0] = -q[:, 0]
    return q


def _rects(rng, n):
    centre = rng.integers(-500, 8700, size=(n, 2))
    size = rng.integers(-200, 2500, size=(n, 2))  # some reversed, some empty
    r = np.concatenate([centre - size // 2, centre + size // 2], axis=1)[:, [0, 1, 2, 3]]
    r[: n // 10] = rng.integers(-32768, 32768, size=(n // 10, 4))  # far past the picture
    return r.astype(np.int16)


def make(kind: str, seed: int, c_instance_factory, count: int = 12, n_rects: int = 300):
    rng = np.random.default_rng(seed)
    if kind == "fisheye":
        width = height = 2048
        fields = dict(camera_kind=4, fisheye_cx=4096, fisheye_cy=4096, fisheye_radius=3900,
                      zoom_mode=1)
        block = struct.pack("=9d", *_rotation(rng).reshape(-1))
    else:
        width, height = 1280, 720
        fields = dict(custom_optics=0, camera_kind=3, lens_kind=0, zoom_mode=1)
        # Tilted down far enough that every pair lies below the horizon, as
        # points on the ground do.
        block = struct.pack("=6i", int(rng.integers(6000, 12000)), int(rng.integers(6000, 12000)),
                            int(rng.integers(590, 690)), int(rng.integers(320, 400)),
                            int(rng.integers(0, 3600)), int(rng.integers(200, 450)))
    c = c_instance_factory(width, height)
    apply_fields(c, fields)
    points = rng.integers(600, 7600, size=(count, 2))
    pairs = []
    for x, y in points:
        pan, tilt, _, status = c.locate(block, (x, y, x, y), width, height)
        assert status == 1
        noise = rng.integers(-2, 3, size=2)
        pairs.append((x, y, (pan + noise[0]) % 3600, tilt + noise[1]))
    return Installation(kind, width, height, fields, block, np.array(pairs, dtype=np.int64),
                        _rects(rng, n_rects))


CONFIG_FIELDS = ("image_width", "image_height", "zoom_mode", "spare_1", "ref_tilt", "ref_zoom",
                 "custom_optics", "lens_radius", "lens_scale", "lens_spare_1", "lens_spare_2",
                 "video_width", "video_height", "fisheye_cx", "fisheye_cy", "fisheye_radius",
                 "fisheye_c2", "fisheye_c1", "fisheye_c0", "lens_kind", "camera_kind", "spare_2")


def apply_fields(c, fields):
    """Reads the C instance's configuration, changes fields, writes it back."""
    words = c.config_words()
    for name, value in fields.items():
        words[CONFIG_FIELDS.index(name)] = value
    c.set_config_words(words)
