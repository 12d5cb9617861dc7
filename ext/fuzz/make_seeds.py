#!/usr/bin/env python3
"""Writes the seed corpora of the extension's fuzz targets into ext/fuzz/corpus/.

The seeds are choice-by-choice byte sequences as in tests/fuzz/make_seeds.py,
whose Seed class (the core host's instance, configuration and pair choices)
they start from; the extension's choices follow (ext_fuzz_host.cpp and the
target files). Any bytes decode to a valid run, so a seed out of step with a
changed decoder still replays; run this again after changing a decoder.
"""
import os
import runpy
import types

HERE = os.path.dirname(os.path.abspath(__file__))
CORE = os.path.join(HERE, "..", "..", "tests", "fuzz", "make_seeds.py")
# The core's seed writer, loaded from its file (it is not on the import path).
core = types.SimpleNamespace(**runpy.run_path(CORE, run_name="core_seeds"))


class Seed(core.Seed):
    def pairs(self, count_choice, points_mode, angles_mode, consistent_block=None, edits=None):
        """decode_calibration after the configuration: count, points, angles."""
        for c in count_choice:
            self.pick(c)
        self.pick(points_mode).i32(12345).u16(4000).u16(4000)
        self.pick(angles_mode)
        if consistent_block:
            consistent_block(self)
        for edit in edits or ():
            edit(self)
        return self.no()  # the configuration's image size

    def ext(self, model=0, flags=0, height=None, param_size=0, report_size=0):
        """decode_ext_calibration: model, flags, mounting height, then the
        sizes of the record and the report (decode_record_size: 0 their own,
        12 short, 13 longer with a zero tail, 14 with a field set, 15 far)."""
        self.pick(model).pick(flags)
        if height is None:
            self.pick(0)
        else:
            self.pick(4).pick(int((height - 2) * 16))
        for size in (param_size, report_size):
            self.pick(size)
            if size in (12, 13, 14, 15):
                self.pick(0)
        return self

    def encoded(self, model_index=0, kind=0, geometry=False, special_at=None, v2=False,
                lens=False, family=2):
        """encode_decoded: layout version, the version word, model, kind,
        flags (geometry, lens), reserved bytes, the map's twist and sign, the
        payload (one value special, or none), then the layout's own fields."""
        self.pick(0 if v2 else 1).no().no().pick(model_index).no().pick(kind)
        self.pick(0 if geometry else 1)
        if v2:
            self.pick(1 if lens else 0)
        self.no().no().pick(17).no()
        for i in range(9):
            self.pick(6).pick(special_at) if i == special_at else self.pick(0)
        if not v2:
            self.no()
            if geometry:
                for i in range(15):
                    self.pick(0)
                self.pick(0).pick(48)
            else:
                self.no()
            return self
        if lens:
            # kind, family (a fisheye curve's), count 3, five sane terms
            self.no().no()
            if kind == 1:
                self.pick(family)
            self.no().pick(2)
            for i in range(5):
                self.pick(0)
        else:
            self.no()
        if geometry:
            for i in range(6):
                self.pick(0)
            self.pick(48).pick(0)
        else:
            self.no()
        return self.no()

    def block(self, mode, flips=(), from_calibration=True, **encoded):
        """decode_ext_block: a mode, byte changes, the declared size, null."""
        self.pick(mode)
        if mode == 2 or (mode in (3, 4) and not from_calibration):
            if mode != 2:
                self.no()
            self.encoded(**encoded)
        elif mode in (3, 4):
            self.yes()
        if mode in (3, 4):
            self.pick(len(flips) - 1)
            for at, x in flips:
                self.pick(at).pick(x - 1)
        return self.no().no()

    def write_to(self, target, name):
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(self.data)


def fisheye_grid(s):
    return s.instance().fisheye_config().pairs((1, 14), 2, 0, Seed.sane_fisheye_block)


def fixed_grid(s):
    return s.instance().fixed_config().pairs((2, 7), 2, 0, Seed.sane_fixed_block)


def fisheye_wrong_pair(s):
    # 12 generated points, consistent angles, one pan replaced by 1800.
    return s.instance().fisheye_config().pairs(
        (1, 17), 1, 3, Seed.sane_fisheye_block,
        [lambda t: t.pick(0).pick(0).pick(5).edgy(7)])


def calibrate_seeds():
    # Automatic choice with a mounting height; located with a person's height.
    fisheye_grid(Seed()).ext(0, 0, 5).no().pick(0) \
        .rect(3000, 3000, 200, 200).pick(0).pick(0).rect(5000, 5000, 100, 100).pick(4).pick(77) \
        .pick(0).write_to("ext_calibrate", "fisheye-grid-auto-height")
    fixed_grid(Seed()).ext(2, 5).no().pick(0) \
        .rect(3000, 3000, 300, 200).pick(0).pick(0).rect(4000, 4000, 50, 50).pick(0).pick(0) \
        .write_to("ext_calibrate", "fixed-grid-plane-keep-all")
    fisheye_wrong_pair(Seed()).ext(3, 0, 5).no().pick(0) \
        .rect(4000, 2000, 100, 100).pick(0).pick(0).rect(2000, 4000, 100, 100).pick(5).pick(40) \
        .pick(0).write_to("ext_calibrate", "fisheye-12-wrong-pair-level")
    fixed_grid(Seed()).ext(3).no().write_to("ext_calibrate", "fixed-level-refused")
    # A host of a later header: a longer record with a zero tail and a
    # longer report; then one with a later field set, refused.
    fisheye_grid(Seed()).ext(0, 0, 5, param_size=13, report_size=13).no().pick(0) \
        .rect(3000, 3000, 200, 200).pick(0).pick(0).rect(5000, 5000, 100, 100).pick(0).pick(0) \
        .write_to("ext_calibrate", "fisheye-longer-records")
    fixed_grid(Seed()).ext(0, 0, None, param_size=14).no() \
        .write_to("ext_calibrate", "fixed-record-with-a-later-field")
    Seed().instance().fixed_config().pairs((0, 5), 3, 0, Seed.sane_fixed_block).ext(6, 7) \
        .edgy(12).no().write_to("ext_calibrate", "count-101-odd-model")


def core_fit_seeds():
    fisheye_grid(Seed()).ext().no().pick(0).write_to("ext_core_fit", "fisheye-grid")
    s = fixed_grid(Seed()).ext().no().pick(1).pick(0)
    for i in range(8):
        s.pick(0 if i == 3 else 1)
    s.write_to("ext_core_fit", "fixed-grid-one-masked")
    fisheye_wrong_pair(Seed()).ext().no().pick(2).pick(0).write_to("ext_core_fit",
                                                                  "fisheye-12-half-masked")
    fixed_grid(Seed()).ext().no().pick(3).pick(0).write_to("ext_core_fit", "fixed-all-masked")


def locate_seeds():
    # A calibrated block, then the same block damaged, sealed again, and a
    # core block; person heights and the extent's zoom.
    s = fisheye_grid(Seed()).ext(0, 0, 5).yes().pick(3)
    s.block(0).rect(4096, 4096, 300, 200).pick(4).pick(77).no().pick(0).pick(0).no()
    s.block(3, [(100, 1)]).rect(4096, 4096, 300, 200).pick(0).no().pick(0).pick(0).no()
    s.block(4, [(20, 0x80)]).rect(3000, 5000, 50, 50).pick(0).no().pick(0).pick(0).no()
    s.block(5).pick(10).pick(20).pick(30).rect(3000, 5000, 50, 50).pick(0).no().pick(0).pick(0) \
        .no()
    s.write_to("ext_locate", "fisheye-calibrated-damaged-core")
    # Blocks encoded here: a fixed plane block, one with NaN in its map, a
    # level-plane block with geometry (a fisheye's) on a fixed master.
    s = fixed_grid(Seed()).ext(2).no().pick(2)
    s.block(2, model_index=1, kind=1).rect(2000, 2000, 100, 100).pick(0).no().pick(0).pick(0).no()
    s.block(2, model_index=1, kind=1, special_at=4).rect(2000, 2000, 100, 100).pick(0).no() \
        .pick(0).pick(0).no()
    s.block(2, model_index=2, kind=0, geometry=True).rect(2000, 2000, 100, 100).pick(4).pick(77) \
        .no().pick(0).pick(0).no()
    s.write_to("ext_locate", "fixed-encoded-blocks")
    # Version 2 blocks: a fixed master's radial lens, a fisheye curve with
    # geometry on a fixed master (refused), and records of odd sizes.
    s = fixed_grid(Seed()).ext(2).no().pick(3)
    s.block(2, model_index=1, kind=1, v2=True, lens=True).rect(2000, 2000, 100, 100).pick(0) \
        .no().pick(0).pick(0).no()
    s.block(2, model_index=2, kind=0, v2=True, lens=True, geometry=True) \
        .rect(2000, 2000, 100, 100).pick(4).pick(77).no().pick(0).pick(13).pick(5).no()
    s.block(2, model_index=0, kind=1, v2=True).rect(3000, 3000, 200, 200).pick(0).no().pick(0) \
        .pick(14).pick(9).no()
    s.write_to("ext_locate", "fixed-version-2-blocks")
    # Standing targets' boxes after the calls above: at the middle with a
    # findings record, at a face with a longer one, with an unknown flag
    # and no record, at a special fraction through a short locate record.
    s = fisheye_grid(Seed()).ext(0, 0, 5).yes().pick(0)
    s.block(0).rect(4096, 4096, 300, 200).pick(0).no().pick(0).pick(0).no()
    s.pick(3)
    s.block(0).rect(3000, 3000, 120, 300).pick(0).pick(0).no().pick(0).pick(0).pick(0)
    s.block(0).rect(5200, 3000, 200, 500).pick(0).pick(6).pick(204).no().pick(13).pick(0) \
        .pick(0).pick(0)
    s.block(0).rect(3000, 5000, 150, 150).pick(4).pick(77).pick(12).pick(1).yes().pick(0) \
        .pick(12).pick(1).pick(0).pick(0)
    s.write_to("ext_locate", "fisheye-standing-targets")
    # A plane block of a fixed master, located under a changed configuration.
    fixed_grid(Seed()).ext(2).yes().pick(1).block(0).rect(6000, 1000, 400, 400).pick(0).no() \
        .pick(0).yes().pick(3).pick(0).pick(0).pick(0).pick(0).pick(0).pick(0).pick(0) \
        .write_to("ext_locate", "fixed-plane-config-changed")


def check_block_seeds():
    fisheye_grid(Seed().yes()).ext(0, 0, 5).pick(7).block(0).pick(0).no().no() \
        .block(3, [(50, 4)]).pick(0).no().no().block(4, [(6, 1)]).pick(0).no().no() \
        .block(4, [(10, 2)]).pick(0).no().no().block(7).pick(0).no().no() \
        .block(5).pick(1).pick(2).pick(3).pick(0).no().no() \
        .block(6).pick(0).no().no().block(2).pick(0).no().no() \
        .write_to("ext_check_block", "calibrated-and-damaged")
    s = Seed().no().pick(3)
    s.block(2, model_index=0, kind=0).pick(0).yes().yes()
    s.block(2, model_index=2, kind=0, geometry=True).pick(0).no().yes()
    s.block(4, [(200, 0x40)], from_calibration=False, model_index=1, kind=1).pick(0).no().no()
    s.block(2, model_index=6, kind=1).pick(0).yes().no()
    s.write_to("ext_check_block", "encoded-null-outputs")
    s = Seed().no().pick(4)
    s.block(2, model_index=0, kind=1, v2=True, lens=True, geometry=True).pick(0).no().no()
    s.block(2, model_index=1, kind=0, v2=True, lens=True, family=4).pick(0).no().no()
    s.block(4, [(12, 2)], from_calibration=False, model_index=2, kind=1, v2=True, lens=True) \
        .pick(0).no().no()
    s.block(4, [(10, 4)], from_calibration=False, model_index=2, kind=0, v2=True).pick(0).no() \
        .no()
    s.write_to("ext_check_block", "version-2-encoded-and-sealed")


if __name__ == "__main__":
    calibrate_seeds()
    core_fit_seeds()
    locate_seeds()
    check_block_seeds()
