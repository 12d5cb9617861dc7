#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into tests/fuzz/corpus/.

Each seed is the byte sequence the decoders (fuzz_host.cpp and the target
files) read for one scenario, choice by choice. The seeds only give the
fuzzer a good start: any bytes decode to a valid run, so a seed that falls
out of step with a changed decoder still replays, it just tests something
else. Run it again after changing a decoder.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Seed:
    def __init__(self):
        self.data = bytearray()

    def pick(self, k):  # FuzzInput::pick(n) returning k (< n)
        self.data.append(k)
        return self

    def yes(self):  # one_in(n) true
        return self.pick(0)

    def no(self):  # one_in(n) false
        return self.pick(1)

    def u16(self, v):
        self.data += struct.pack("<H", v & 0xFFFF)
        return self

    def i32(self, v):
        self.data += struct.pack("<i", v)
        return self

    def edgy(self, index):  # edgy_i32 taking kEdges[index]
        return self.pick(index)

    def raw(self, v):  # edgy_i32 taking raw bits
        return self.pick(21).i32(v)

    # ---- fuzz_host.cpp --------------------------------------------------

    def instance(self, zooms=9, image=0):
        """start_instance: no refusal probe, zooms entries of style 0
        (10, 20, ...), image from the table, aligned, zeroed leftovers."""
        self.no().no().pick(zooms - 1)
        self.pick(0).pick(0).pick(0).pick(0)  # table misalign, style, start, step
        self.pick(image)
        return self.pick(0).pick(0)  # instance misalign, leftovers

    def refused_instance(self, count_index):
        """start_instance beginning with a refused zoom count."""
        self.yes().pick(count_index).pick(3)
        self.no().pick(9).pick(0).pick(0).pick(0).pick(0).pick(0)
        return self.pick(5).pick(0)

    def fisheye_config(self, zoom_mode_index=0, changes=()):
        self.pick(3).pick(1).pick(zoom_mode_index)  # fisheye, 2048 x 2048
        self.pick(0).pick(0).pick(125)  # centre 4096, 4096; radius 4000
        return self._changes(changes)

    def fixed_config(self, camera_kind=0, custom_optics=0, lens_index=2, zoom_mode_index=0,
                     changes=()):
        self.pick(5).pick(0).pick(zoom_mode_index)  # fixed, 1920 x 1080
        self.pick(camera_kind).pick(custom_optics).pick(lens_index)
        return self._changes(changes)

    def _changes(self, changes):
        self.pick(len(changes))
        for word, edge in changes:
            self.pick(word).edgy(edge)
        return self

    def rect(self, x, y, half_w, half_h):  # decode_rect, case 0, config size
        return self.pick(0).u16(x).u16(y).pick(half_w // 4).pick(half_h // 4).pick(0)

    def sane_fisheye_block(self, a=10, b=20, c=30):
        return self.pick(a).pick(b).pick(c)

    def sane_fixed_block(self):
        return self.pick(16).pick(0).pick(0).pick(0).u16(300).u16(250)

    def write(self, target, name):
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(self.data)


def config_seeds():
    # Set a fisheye configuration, read it back, locate under it.
    # (The byte after the instance is the leftover pattern of the second init.)
    Seed().instance().pick(0).pick(4).fisheye_config().pick(2).sane_fisheye_block() \
        .rect(5000, 3000, 200, 200).pick(0).write("config", "fisheye-set-get-locate")
    # Presets for every lens kind in turn.
    s = Seed().instance().pick(0)
    for lens in range(8):
        s.pick(5).fixed_config(camera_kind=lens % 4, custom_optics=0, lens_index=lens)
        s.edgy(0).edgy(1).edgy(2).edgy(3).edgy(4)  # lens and video values to ignore
    s.write("config", "presets")
    # A refused zoom count, then null records and a fresh init.
    Seed().refused_instance(0).pick(0).pick(0).pick(1).pick(3) \
        .write("config", "refused-count-nulls")
    # 32 raw words, then a locate under them.
    s = Seed().instance().pick(0).pick(4).pick(0)
    for i in range(32):
        s.raw(0x10001 * (i + 1) * (-1) ** i)
    s.pick(2).sane_fixed_block().rect(4096, 4096, 400, 300).pick(0).write("config", "raw-words")
    # A table of 48 byte-sized zoom values.
    s = Seed().no().yes().pick(47).pick(0).pick(1).pick(0).pick(0)
    for i in range(48):
        s.pick((i * 37) % 256)
    s.pick(3).pick(7).pick(2).write("config", "long-zoom-table")


def locate_seeds():
    # Fisheye, zoom from the extent, a sane rotation and a centred target.
    Seed().instance().fisheye_config(0).pick(0).sane_fisheye_block().pick(0).pick(0).no() \
        .rect(4096, 4096, 300, 200).no().pick(0).no().write("locate", "fisheye-extent")
    # Fisheye with NaN and infinities in the block.
    Seed().instance().fisheye_config(1).pick(0).sane_fisheye_block().pick(3) \
        .pick(0).pick(2).pick(1).pick(3).pick(4).pick(5).pick(6).pick(7).pick(8) \
        .pick(0).no().rect(2000, 6000, 100, 100).no().pick(3).no().write("locate", "fisheye-nan-block")
    # Fixed master with the lens correction, zoom from the tilt.
    Seed().instance().fixed_config(0, 0, 2, 1).pick(0).sane_fixed_block().pick(0).pick(0).no() \
        .rect(6000, 2000, 400, 300).no().pick(0).no().write("locate", "fixed-lens-tilt")
    # Fixed master, a block of 23 bytes, then a null block.
    Seed().instance().fixed_config().pick(1).sane_fixed_block().pick(0).pick(6).pick(2).no() \
        .rect(100, 100, 40, 40).no().pick(1).no() \
        .sane_fixed_block().pick(0).pick(0).yes().rect(100, 100, 40, 40).no().pick(0).no() \
        .write("locate", "fixed-wrong-size-null")
    # The int16 extremes of a rectangle.
    Seed().instance().fixed_config(3, 1, 0).pick(0).sane_fixed_block() \
        .pick(1).pick(0).pick(4).edgy(0) \
        .pick(0).no().pick(2).pick(0).pick(0).pick(1).pick(1).pick(0).no().pick(0).no() \
        .write("locate", "extreme-rectangle")


def calibrate_seeds():
    def pairs(s, count_choice, points_mode, angles_mode, consistent_block=None):
        s.pick(count_choice[0])
        if len(count_choice) > 1:
            s.pick(count_choice[1])
        s.pick(points_mode).i32(12345).u16(4000).u16(4000)
        s.pick(angles_mode)
        if consistent_block:
            consistent_block(s)
        return s.no().no()  # config image size, no null pointer

    # Fisheye, 9 grid points, angles consistent with a rotation.
    pairs(Seed().instance().fisheye_config(), (1, 14), 2, 0, Seed.sane_fisheye_block) \
        .rect(3000, 3000, 200, 200).pick(0).rect(5000, 5000, 100, 100).no() \
        .write("calibrate", "fisheye-grid")
    # Fixed master with the lens correction, 8 grid points, consistent.
    pairs(Seed().instance().fixed_config(), (2, 7), 2, 0, Seed.sane_fixed_block) \
        .rect(3000, 3000, 200, 200).pick(0).rect(5000, 5000, 100, 100).no() \
        .write("calibrate", "fixed-grid")
    # Fixed master, 100 points of a generator, consistent angles.
    pairs(Seed().instance().fixed_config(1, 0, 0), (0, 4), 1, 0, Seed.sane_fixed_block) \
        .rect(3000, 3000, 200, 200).pick(0).rect(5000, 5000, 100, 100).no() \
        .write("calibrate", "fixed-100-pairs")
    # 101 pairs: refused.
    pairs(Seed().instance().fixed_config(), (0, 5), 3, 0, Seed.sane_fixed_block) \
        .write("calibrate", "count-101")
    # Fisheye, one repeated point and raw angles, converted twice.
    s = Seed().instance().fisheye_config().pick(2).pick(4).pick(3).i32(7).u16(4096).u16(100)
    s.pick(2)
    for i in range(5):
        s.edgy(i * 3).edgy(i * 4)
    s.no().no().rect(4096, 100, 50, 50).pick(0).rect(4096, 100, 50, 50).yes()
    s.write("calibrate", "fisheye-same-point-raw-angles")


if __name__ == "__main__":
    config_seeds()
    locate_seeds()
    calibrate_seeds()
