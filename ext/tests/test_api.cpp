// The extension's entry points: every refusal with its documented code and
// nothing written, the block codec against damage and foreign blocks, the
// core fits bit for bit those of the core's exports, a wrong pair
// found and left out, leave-one-out errors against explicit refits, the
// metric geometry recovered, rounding and target heights in the locate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "api/ext_instance.h"
#include "block/ext_block.h"
#include "fit/ext_calibrate.h"
#include "fit/ext_refine.h"
#include "support/flag_rule.h"
#include "support/host.h"

namespace {

using ext_test::Host;
using ext_test::Installation;
using ext_test::Pairs;
using ext_test::Rng;
using ext_test::Vec3;

// The offset takes no draws, so one seed gives the same headings at any offset and tests can vary
// the offset alone.
Installation fisheye_at(Vec3 offset, uint64_t seed = 5) {
    Rng rng(seed);
    Installation inst = ext_test::random_installation(rng, true, offset);
    return inst;
}

Installation fixed_at(Vec3 offset, uint64_t seed = 6) {
    Rng rng(seed);
    return ext_test::random_installation(rng, false, offset);
}

// Sets the padding too, which lets untouched compare whole objects byte by byte. Only for types
// that may be overwritten as raw memory.
template <typename T>
void fill(T *p, unsigned char v) {
    std::memset(static_cast<void *>(p), v, sizeof *p);
}

template <typename T>
bool untouched(const T *p, unsigned char v) {
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    for (size_t i = 0; i < sizeof *p; ++i) {
        if (b[i] != v) return false;
    }
    return true;
}

// A report as a host hands it over: a pattern, and its size.
void fill_report(QZFPTZ_EXT_REPORT *r, unsigned char v) {
    fill(r, v);
    r->size = static_cast<int32_t>(sizeof *r);
}

// The size field is set after the pattern, so untouched would fail on a report nobody wrote to.
// Comparing with a freshly filled report allows for that one field.
bool report_untouched(const QZFPTZ_EXT_REPORT *r, unsigned char v) {
    QZFPTZ_EXT_REPORT expected;
    fill_report(&expected, v);
    return std::memcmp(r, &expected, sizeof expected) == 0;
}

TEST(Crc32, StandardCheckValue) {
    // The array also holds the terminating zero; the length of 9 leaves it out, as the published
    // check value covers the digits alone.
    const unsigned char text[] = "123456789";
    EXPECT_EQ(fptz_ext::crc32(text, 9), 0xCBF43926u);
}

// Each table entry is a valid parameter block with one thing changed, so the code returned can be
// put down to that change. Null arguments and a bad configuration follow separately, as they are
// not fields of the block.
TEST(Calibrate, RefusalsWriteNothing) {
    Installation inst = fisheye_at({0, 0, 0});
    Host host(inst);
    Rng rng(9);
    const Pairs pairs = ext_test::spread_pairs(inst, 8, 0, rng);
    QZFPTZ_EXT_CALI_PARAM good = host.param(pairs);
    struct Case {
        const char *what;
        QZFPTZ_EXT_CALI_PARAM p;
        int32_t code;
    };
    std::vector<Case> cases;
    // Works on a copy of good, so no change leaks into the next case.
    auto with = [&](const char *what, int32_t code, auto change) {
        QZFPTZ_EXT_CALI_PARAM p = good;
        change(p);
        cases.push_back({what, p, code});
    };
    // No pairs at all is a parameter error, while the too-few code further down is for counts that
    // are valid but below what the model needs.
    with("count 0", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.count = 0; });
    with("count 101", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.count = 101; });
    with("null x", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.master_x = nullptr; });
    with("null tilt", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.dome_tilt = nullptr; });
    with("width 0", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.image_width = 0; });
    with("model 9", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.model = 9; });
    with("flags 4", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.flags = 4; });
    with("height -1", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.mount_height_m = -1; });
    // NaN gets its own cases because every ordered comparison with it is false, so a check written
    // as value < 0 would let it through.
    with("height nan", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.mount_height_m = std::nan(""); });
    with("field of view -1", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.master_hfov_deg = -1; });
    with("field of view 180", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.master_hfov_deg = 180; });
    with("field of view nan", QZFPTZ_EXT_ERR_PARAM,
         [](auto &p) { p.master_hfov_deg = std::nan(""); });
    with("field of view inf", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.master_hfov_deg = HUGE_VAL; });
    with("click accuracy -1", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.click_accuracy_px = -1; });
    with("click accuracy nan", QZFPTZ_EXT_ERR_PARAM,
         [](auto &p) { p.click_accuracy_px = std::nan(""); });
    with("click accuracy inf", QZFPTZ_EXT_ERR_PARAM,
         [](auto &p) { p.click_accuracy_px = HUGE_VAL; });
    with("click accuracy past its limit", QZFPTZ_EXT_ERR_PARAM,
         [](auto &p) { p.click_accuracy_px = QZFPTZ_EXT_CLICK_MAX_PX + 0.5; });
    // Three pairs are refused for the plane model by their number; the four equal points below get
    // past that count and have to be refused by the fit itself.
    with("plane of 3", QZFPTZ_EXT_ERR_TOO_FEW_PAIRS, [](auto &p) {
        p.count = 3;
        p.model = QZFPTZ_EXT_MODEL_PLANE;
    });
    with("rotation of 1", QZFPTZ_EXT_ERR_TOO_FEW_PAIRS, [](auto &p) { p.count = 1; });
    // Declared outside the lambda because the case keeps only the pointers, and the loop reads the
    // arrays later.
    const int32_t same_x[4] = {4000, 4000, 4000, 4000};
    const int32_t same_y[4] = {3000, 3000, 3000, 3000};
    with("one point four times", QZFPTZ_EXT_ERR_NO_FIT, [&](auto &p) {
        p.count = 4;
        p.master_x = same_x;
        p.master_y = same_y;
        p.model = QZFPTZ_EXT_MODEL_PLANE;
    });
    for (const Case &c : cases) {
        QZFPTZ_EXT_BLOCK block;
        QZFPTZ_EXT_REPORT report;
        // A pattern other than zero also shows up a function that clears its outputs before it
        // refuses.
        fill(&block, 0x5A);
        fill_report(&report, 0x5A);
        EXPECT_EQ(QZFPTZ_EXT_Calibrate(host.memory(), &c.p, &block, &report), c.code) << c.what;
        EXPECT_TRUE(untouched(&block, 0x5A)) << c.what;
        EXPECT_TRUE(report_untouched(&report, 0x5A)) << c.what;
    }
    QZFPTZ_EXT_BLOCK block;
    QZFPTZ_EXT_REPORT report = ext_test::sized<QZFPTZ_EXT_REPORT>();
    // One null at a time with the other three arguments valid, so each pointer check is reached by
    // itself.
    EXPECT_EQ(QZFPTZ_EXT_Calibrate(nullptr, &good, &block, &report), QZFPTZ_EXT_ERR_PARAM);
    EXPECT_EQ(QZFPTZ_EXT_Calibrate(host.memory(), nullptr, &block, &report), QZFPTZ_EXT_ERR_PARAM);
    EXPECT_EQ(QZFPTZ_EXT_Calibrate(host.memory(), &good, nullptr, &report), QZFPTZ_EXT_ERR_PARAM);
    EXPECT_EQ(QZFPTZ_EXT_Calibrate(host.memory(), &good, &block, nullptr), QZFPTZ_EXT_ERR_PARAM);

    // A configuration that divides by zero.
    QZFPTZ_CONFIG cfg = host.instance().config();
    // Comes last because the instance keeps this configuration, and good would no longer be
    // accepted by it.
    cfg.video_width = 0;
    QZFPTZ_set_config(host.memory(), &cfg);
    fill(&block, 0x5A);
    EXPECT_EQ(QZFPTZ_EXT_Calibrate(host.memory(), &good, &block, &report), QZFPTZ_EXT_ERR_CONFIG);
    EXPECT_TRUE(untouched(&block, 0x5A));
    EXPECT_TRUE(host.instance().guards_intact());
}

TEST(Calibrate, LeavesTheHostsArraysAndTheCoresStateAlone) {
    Installation inst = fisheye_at({1, 0, 0});
    Host host(inst);
    Rng rng(3);
    Pairs pairs = ext_test::spread_pairs(inst, 10, 2, rng);
    const Pairs copy = pairs;
    // A core block first: it must still be there, unchanged, afterwards.
    Pairs core = pairs;
    // Filled by position: count, the four arrays, then the picture size. The core gets its own
    // copy of the pairs, so a change it made there could not be mistaken for one by the extension.
    QZFPTZ_CALI_PARAM cp{core.count(),     core.x.data(), core.y.data(), core.pan.data(),
                         core.tilt.data(), inst.width,    inst.height};
    QZFPTZ_CALI_RESULT cr{};
    ASSERT_EQ(QZFPTZ_Cali(host.memory(), &cp, &cr), 1);
    unsigned char before[72];
    // cr.block is only a pointer, so the bytes are saved now and compared with what it points to
    // after the extension has run.
    std::memcpy(before, cr.block, 72);
    const ext_test::CalibrationRun run = host.calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, 5);
    ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
    EXPECT_EQ(std::memcmp(before, cr.block, 72), 0);
    EXPECT_EQ(pairs.x, copy.x);
    EXPECT_EQ(pairs.pan, copy.pan);
    EXPECT_TRUE(host.instance().guards_intact());
}

// The order of the calls matters in the second half: one lp is changed step by step, and each step
// sets right what the previous one broke unless the next check needs it.
TEST(Block, RoundTripAndEveryDamageRefused) {
    Installation inst = fisheye_at({0.5, 0.2, 0});
    Host host(inst);
    Rng rng(4);
    const Pairs pairs = ext_test::spread_pairs(inst, 8, 1, rng);
    const ext_test::CalibrationRun run = host.calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, 5);
    ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
    ASSERT_EQ(run.block.size, QZFPTZ_EXT_BLOCK_SIZE);
    int32_t model = 0, kind = 0;
    EXPECT_EQ(QZFPTZ_EXT_CheckBlock(run.block.bytes, run.block.size, &model, &kind), QZFPTZ_EXT_OK);
    EXPECT_EQ(model, run.report.model);
    // The installation is a fisheye, for which the kind is 1; the locate test below puts the same
    // value into a block built by hand.
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(std::memcmp(run.block.bytes, "QZXB", 4), 0);
    // Re-encoding the decoded contents gives the same bytes.
    fptz_ext::BlockContents c{};
    // Equal bytes mean that decoding loses nothing and that the encoder writes every byte of the
    // block from the contents.
    ASSERT_EQ(fptz_ext::decode_block(run.block.bytes, run.block.size, &c), QZFPTZ_EXT_OK);
    unsigned char again[QZFPTZ_EXT_BLOCK_SIZE];
    fptz_ext::encode_block(c, again);
    EXPECT_EQ(std::memcmp(again, run.block.bytes, QZFPTZ_EXT_BLOCK_SIZE), 0);

    for (int32_t i = 0; i < QZFPTZ_EXT_BLOCK_SIZE; ++i) {
        unsigned char bad[QZFPTZ_EXT_BLOCK_SIZE];
        std::memcpy(bad, run.block.bytes, sizeof bad);
        // One flipped bit in each position in turn. The code expected depends on where it lies:
        // byte 3 is in the tag and reads as foreign, byte 5 as another version, byte 6 and beyond
        // as damage. So tag and version must be judged before the damage check.
        bad[i] ^= 0x10;
        const int32_t code = QZFPTZ_EXT_CheckBlock(bad, sizeof bad, nullptr, nullptr);
        const int32_t expected = i < 4   ? QZFPTZ_EXT_ERR_BLOCK_FOREIGN
                                 : i < 6 ? QZFPTZ_EXT_ERR_BLOCK_VERSION
                                         : QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
        EXPECT_EQ(code, expected) << "byte " << i;
    }
    // The tag is right in both calls, so the wrong length alone has to give the damage code.
    EXPECT_EQ(QZFPTZ_EXT_CheckBlock(run.block.bytes, 223, nullptr, nullptr),
              QZFPTZ_EXT_ERR_BLOCK_DAMAGED);
    EXPECT_EQ(QZFPTZ_EXT_CheckBlock(run.block.bytes, 256, nullptr, nullptr),
              QZFPTZ_EXT_ERR_BLOCK_DAMAGED);
    // A length of 72, which is what the tests here copy from a core fisheye block, counts as
    // foreign even though the tag matches.
    EXPECT_EQ(QZFPTZ_EXT_CheckBlock(run.block.bytes, 72, nullptr, nullptr),
              QZFPTZ_EXT_ERR_BLOCK_FOREIGN);
    EXPECT_EQ(QZFPTZ_EXT_CheckBlock(nullptr, 224, nullptr, nullptr), QZFPTZ_EXT_ERR_PARAM);

    // Locate refuses what CheckBlock refuses, and a block of the other kind.
    QZFPTZ_EXT_LOCATE_PARAM lp = ext_test::sized<QZFPTZ_EXT_LOCATE_PARAM>();
    lp.block = run.block.bytes;
    // 24 bytes is the length compared for a core fixed-camera block further down; it too must be
    // called foreign, not damaged.
    lp.block_size = 24;
    lp.left = lp.right = 4000;
    lp.top = lp.bottom = 3000;
    lp.image_width = inst.width;
    lp.image_height = inst.height;
    QZFPTZ_LOCATE_RESULT r;
    // Filled once for the refusals that follow, so the check after the zero width covers all the
    // calls made up to there.
    fill(&r, 0x5A);
    EXPECT_EQ(QZFPTZ_EXT_Locate(host.memory(), &lp, &r), QZFPTZ_EXT_ERR_BLOCK_FOREIGN);
    EXPECT_TRUE(untouched(&r, 0x5A));
    Host fixed_host(fixed_at({0, 0, 0}));
    lp.block_size = QZFPTZ_EXT_BLOCK_SIZE;
    // The block is whole and of the right length; only the camera differs, as it was made for a
    // fisheye and is offered to a fixed one.
    EXPECT_EQ(QZFPTZ_EXT_Locate(fixed_host.memory(), &lp, &r), QZFPTZ_EXT_ERR_BLOCK_CAMERA);
    lp.target_height_m = -1;
    EXPECT_EQ(QZFPTZ_EXT_Locate(host.memory(), &lp, &r), QZFPTZ_EXT_ERR_PARAM);
    // Back to a valid height before the width is broken, so that the next refusal can only come
    // from the width. The 1.7 m then stays set for the last call, where it is what calls for
    // geometry.
    lp.target_height_m = 1.7;
    lp.image_width = 0;
    EXPECT_EQ(QZFPTZ_EXT_Locate(host.memory(), &lp, &r), QZFPTZ_EXT_ERR_PARAM);
    EXPECT_TRUE(untouched(&r, 0x5A));
    // A block without a mounting height cannot aim at a target's middle.
    const ext_test::CalibrationRun plain = host.calibrate(pairs);
    lp.block = plain.block.bytes;
    lp.image_width = inst.width;
    EXPECT_EQ(QZFPTZ_EXT_Locate(host.memory(), &lp, &r), QZFPTZ_EXT_ERR_NO_GEOMETRY);
}

// The same pairs go through two ways: the core gets a shortened list, the extension gets the full
// list with a mask. Agreement shows that masking a pair equals never having had it.
TEST(CoreFit, BitForBitTheCoresFitsAndItsResidualTest) {
    for (bool fisheye : {true, false}) {
        Installation inst = fisheye ? fisheye_at({0, 0, 0}) : fixed_at({1, 0, 0});
        Host host(inst);
        Rng rng(11);
        const Pairs pairs = ext_test::spread_pairs(inst, 9, 1, rng);
        // -1 keeps all nine pairs and also exercises the null mask; 0, 1 and 2 leave out that
        // pair.
        for (int leave = -1; leave < 3; ++leave) {
            std::vector<uint8_t> mask(static_cast<size_t>(pairs.count()), 0);
            Pairs subset;
            for (int32_t i = 0; i < pairs.count(); ++i) {
                if (i == leave) {
                    mask[static_cast<size_t>(i)] = 1;
                    continue;
                }
                subset.x.push_back(pairs.x[i]);
                subset.y.push_back(pairs.y[i]);
                subset.pan.push_back(pairs.pan[i]);
                subset.tilt.push_back(pairs.tilt[i]);
            }
            QZFPTZ_CALI_PARAM cp{subset.count(),    subset.x.data(),    subset.y.data(),
                                 subset.pan.data(), subset.tilt.data(), inst.width,
                                 inst.height};
            QZFPTZ_CALI_RESULT cr{};
            const int32_t core = QZFPTZ_Cali(host.memory(), &cp, &cr);
            std::vector<unsigned char> core_block;
            if (core == 1) {
                // Copied at once, so the comparison does not depend on what cr.block points to
                // after the extension's call.
                core_block.assign(static_cast<unsigned char *>(cr.block),
                                  static_cast<unsigned char *>(cr.block) + cr.block_size);
            }
            const QZFPTZ_EXT_CALI_PARAM p = host.param(pairs);
            unsigned char block[72];
            int32_t size = 0;
            QZFPTZ_EXT_REPORT report = ext_test::sized<QZFPTZ_EXT_REPORT>();
            const int32_t ext = QZFPTZ_EXT_CalibrateCore(
                host.memory(), &p, leave < 0 ? nullptr : mask.data(), block, &size, &report);
            // A refusal by the core is a valid outcome too, as long as both refuse; the blocks are
            // compared only when there is one.
            EXPECT_EQ(ext == QZFPTZ_EXT_OK, core == 1);
            // Expected even when the fit is refused, so the report has to be filled on that path
            // as well.
            EXPECT_EQ(report.used_count, subset.count());
            if (core == 1) {
                ASSERT_EQ(size, static_cast<int32_t>(core_block.size()));
                EXPECT_EQ(std::memcmp(block, core_block.data(), core_block.size()), 0);
            }
            if (fisheye) {
                EXPECT_EQ(report.model, QZFPTZ_EXT_MODEL_CORE_FISHEYE);
                EXPECT_GE(report.fisheye_orthogonality, 0);
                EXPECT_NE(report.fisheye_det, 0);
            } else {
                EXPECT_EQ(report.model, QZFPTZ_EXT_MODEL_CORE_FIXED);
                // The shares of the pairs used must add up to the reported sum. The left-out pair
                // is marked -1 and kept out of the addition, as it would make the total one too
                // small.
                int64_t sum = 0;
                for (int32_t i = 0; i < pairs.count(); ++i) {
                    if (i == leave) {
                        EXPECT_EQ(report.fixed_share[i], -1);
                    } else {
                        sum += report.fixed_share[i];
                    }
                }
                EXPECT_EQ(sum, report.fixed_residual_sum);
                // A sum of exactly 100 still passes. The next line ties the flag to the core's own
                // verdict, so a shifted limit would show there.
                EXPECT_EQ(report.fixed_passed, report.fixed_residual_sum <= 100 ? 1 : 0);
                EXPECT_EQ(report.fixed_passed, core == 1 ? 1 : 0);
                if (core == 1) {
                    EXPECT_EQ(std::memcmp(report.fixed_values, core_block.data(), 24), 0);
                }
            }
        }
    }
}

TEST(Robust, OneWrongPairAmongTwelveIsLeftOut) {
    struct Fault {
        const char *what;
        int kind;  // 0 pan off, 1 pan and tilt swapped, 2 master click off
    };
    const Fault faults[] = {{"pan 10 degrees off", 0}, {"swapped", 1}, {"click 300 off", 2}};
    int32_t found = 0, planted = 0;
    for (bool fisheye : {true, false}) {
        for (const Fault &f : faults) {
            // Pooled over installations: one pair fewer costs a single
            // installation a little, the wrong pair kept would cost degrees.
            std::vector<double> e_clean, e_bad;
            // Fifteen installations for three faults and two cameras make 90 planted errors. The
            // seeds repeat for each fault, so the faults of one camera are tried on the same
            // installations and pairs.
            for (uint64_t seed = 0; seed < 15; ++seed) {
                Rng rng(100 + seed);
                const double a = rng.uniform(0, 6.283185307179586);
                Installation inst =
                    ext_test::random_installation(rng, fisheye, Vec3{std::cos(a), std::sin(a), 0});
                Host host(inst);
                Pairs pairs = ext_test::spread_pairs(inst, 12, 2, rng);
                const ext_test::CalibrationRun clean = host.calibrate(pairs);
                ASSERT_EQ(clean.status, QZFPTZ_EXT_OK);
                // Without a planted error nothing may be left out, or the share found below could
                // be bought with false alarms.
                EXPECT_EQ(clean.report.left_out, -1) << f.what;
                // Runs through all twelve positions, then 0 to 2 again, so that success does not
                // hang on where the wrong pair stands.
                const int32_t wrong = static_cast<int32_t>(seed % 12);
                // 100 decidegrees are 10 degrees, and the remainder keeps the reading within one
                // turn: 3550 becomes 50.
                if (f.kind == 0) pairs.pan[wrong] = (pairs.pan[wrong] + 100) % 3600;
                if (f.kind == 1) std::swap(pairs.pan[wrong], pairs.tilt[wrong]);
                // In norm units, so about 75 pixels for the 2048 pixel fisheye and 70 for the 1920
                // pixel fixed camera.
                if (f.kind == 2) pairs.x[wrong] += 300;
                const ext_test::CalibrationRun bad = host.calibrate(pairs);
                ASSERT_EQ(bad.status, QZFPTZ_EXT_OK);
                ++planted;
                if (bad.report.left_out == wrong) ++found;
                // Both blocks are judged on the same targets, so the medians differ only through
                // the calibration.
                for (const Vec3 &t : ext_test::ground_targets(inst, 40, rng)) {
                    e_clean.push_back(host.locate_error(clean.block, t));
                    e_bad.push_back(host.locate_error(bad.block, t));
                }
            }
            // Allows a tenth more error, for fitting eleven pairs instead of twelve.
            EXPECT_LE(ext_test::spread_of(e_bad).median, 1.1 * ext_test::spread_of(e_clean).median)
                << fisheye << " " << f.what;
        }
    }
    // Integer arithmetic: 90 * 95 / 100 is 85, so up to five planted errors may be missed or
    // blamed on another pair.
    EXPECT_GE(found, planted * 95 / 100);
}

TEST(Robust, SwapThatTurnsTheDomeRayAroundIsLeftOutAndAloneFlagged) {
    // Swapping a pan beyond 90 degrees into the tilt points that pair's dome
    // ray behind the dome: it drags every model so far that refits started
    // from the dragged fit do not get away from it.
    for (bool fisheye : {true, false}) {
        for (double offset : {0.0, 1.0}) {
            for (uint64_t seed = 0; seed < 25; ++seed) {
                Rng rng(300 + seed);
                Installation inst = ext_test::random_installation(rng, fisheye, Vec3{offset, 0, 0});
                Host host(inst);
                Pairs pairs = ext_test::spread_pairs(inst, 12, 2, rng);
                const ext_test::CalibrationRun clean = host.calibrate(pairs);
                ASSERT_EQ(clean.status, QZFPTZ_EXT_OK);
                EXPECT_TRUE(ext_test::flagged_by_rule(clean.report).empty());
                // The largest pan is chosen because it is the likeliest to lie past 90 degrees and
                // so to turn the ray around.
                int32_t wrong = 0;
                for (int32_t i = 1; i < pairs.count(); ++i) {
                    if (pairs.pan[i] > pairs.pan[wrong]) wrong = i;
                }
                if (pairs.pan[wrong] <= 900) continue;  // the swap keeps the ray in front
                // A pan of 2000 with a tilt of 450 becomes a tilt of 200 degrees, whose cosine is
                // about -0.94: the ray then points away from its own pan direction.
                std::swap(pairs.pan[wrong], pairs.tilt[wrong]);
                const ext_test::CalibrationRun bad = host.calibrate(pairs);
                ASSERT_EQ(bad.status, QZFPTZ_EXT_OK);
                EXPECT_EQ(bad.report.left_out, wrong) << fisheye << " " << offset << " " << seed;
                // The whole list is compared, so flagging a good pair beside the wrong one fails
                // as well.
                EXPECT_EQ(ext_test::flagged_by_rule(bad.report), std::vector<int32_t>{wrong});
            }
        }
    }
}

// Checks the leave-one-out errors, which the full fit reports in one go, against nine separate
// fits.
TEST(LeaveOneOut, EqualsAnExplicitRefitWithoutThePair) {
    for (bool fisheye : {true, false}) {
        Installation inst = fisheye ? fisheye_at({0.7, 0, 0}) : fixed_at({0.7, 0, 0});
        Host host(inst);
        Rng rng(12);
        const Pairs pairs = ext_test::spread_pairs(inst, 9, 2, rng);
        const QZFPTZ_EXT_CALI_PARAM p = host.param(pairs);
        fptz_ext::PairSet set;
        fptz_ext::pairs_as_rays(host.memory(), &p, &set);
        // The model is fixed to the plane, as an automatic choice could pick different models with
        // and without the pair and make the errors incomparable.
        const fptz_ext::CalibrationOptions all{QZFPTZ_EXT_MODEL_PLANE, true, 0, false, 0, 0};
        fptz_ext::Calibration full;
        ASSERT_EQ(fptz_ext::calibrate(set, all, fptz_ext::solver_arena(host.memory()), &full), 1);
        for (int32_t i = 0; i < set.count; ++i) {
            // The same pairs without pair i, fitted from scratch.
            fptz_ext::PairSet fewer = set;
            fewer.count = 0;
            for (int32_t j = 0; j < set.count; ++j) {
                if (j == i) continue;
                // Closes the gap: with i = 2, pair 3 moves to slot 2 and pair 4 to slot 3. Slots
                // beyond the new count keep old data and are not part of the set.
                const int32_t k = fewer.count++;
                // The six arrays describe the same pair and must move together; a field added to
                // them has to be copied here too.
                for (int a = 0; a < 3; ++a) {
                    fewer.master[k][a] = set.master[j][a];
                    fewer.dome[k][a] = set.dome[j][a];
                    fewer.e_pan[k][a] = set.e_pan[j][a];
                    fewer.e_tilt[k][a] = set.e_tilt[j][a];
                    fewer.d_master_x[k][a] = set.d_master_x[j][a];
                    fewer.d_master_y[k][a] = set.d_master_y[j][a];
                }
            }
            fptz_ext::Calibration refit;
            ASSERT_EQ(
                fptz_ext::calibrate(fewer, all, fptz_ext::solver_arena(host.memory()), &refit), 1);
            // The left-out pair is measured with the map that never saw it. The tolerance is in
            // degrees and leaves room for the two solutions stopping at slightly different points.
            EXPECT_NEAR(full.loo[i], fptz_ext::pair_error_deg(set, i, refit.map), 1e-4)
                << fisheye << " pair " << i;
        }
    }
}

TEST(Geometry, OffsetAndDomeHeightRecoveredInMetres) {
    const Vec3 offsets[] = {{1.5, -0.8, 0}, {0, 2, -0.6}, {-0.4, 0.3, 0.5}};
    for (const Vec3 &d : offsets) {
        Installation inst = fisheye_at(d, 8);
        Host host(inst);
        Rng rng(13);
        const Pairs pairs = ext_test::spread_pairs(inst, 20, 0.5, rng);
        // The 5 is the installation's default mounting height, and it sets the scale: pixels and
        // angles alone fix the offset only as a multiple of that height.
        const ext_test::CalibrationRun run = host.calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, 5);
        ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
        ASSERT_EQ(run.report.has_offset, 1);
        // Only the length is compared, because the library is not told the camera's heading and
        // cannot report the offset along world axes.
        const double distance = std::sqrt(run.report.offset_m[0] * run.report.offset_m[0] +
                                          run.report.offset_m[1] * run.report.offset_m[1] +
                                          run.report.offset_m[2] * run.report.offset_m[2]);
        EXPECT_NEAR(distance, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 0.1);
        // Signed, unlike the distance: the second offset lies 0.6 m lower and must give 4.4 m, the
        // third 5.5 m.
        EXPECT_NEAR(run.report.dome_height_m, 5 + d.z, 0.1);
        // The ground lies straight below a fisheye looking down.
        EXPECT_NEAR(run.report.ground_normal[2], 1, 1e-3);
    }
}

TEST(Locate, TargetHeightAimsAtThePersonsMiddle) {
    Installation inst = fisheye_at({2, 0, 0}, 14);
    Host host(inst);
    Rng rng(15);
    const Pairs pairs = ext_test::spread_pairs(inst, 12, 1, rng);
    const ext_test::CalibrationRun run = host.calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, 5);
    ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
    std::vector<double> with, without;
    // A separate generator keeps the targets the same if the number of draws for the pairs
    // changes.
    Rng trng(16);
    for (const Vec3 &t : ext_test::ground_targets(inst, 100, trng)) {
        with.push_back(host.locate_error(run.block, t, 4, 1.8));
        // Aiming at the rectangle's centre as if it lay on the ground.
        QZFPTZ_EXT_BLOCK b = run.block;
        double x = 0, y = 0;
        ext_test::project(inst, Vec3{t.x, t.y, 0.9}, &x, &y);
        // 0.9 m is half of the 1.8 m above. With height 0 that raised point is located as if it
        // lay on the ground, which aims too far out when the dome stands beside the master.
        without.push_back(host.locate_error(b, Vec3{t.x, t.y, 0.9}, 4, 0));
    }
    const double m_with = ext_test::spread_of(with).median;
    const double m_without = ext_test::spread_of(without).median;
    std::printf("target height: median %.3f with, %.3f without\n", m_with, m_without);
    EXPECT_LT(m_with, 0.6);
    // The ratio shows that the height is really used; the fixed limit alone could be met on an
    // installation where it hardly matters.
    EXPECT_LT(m_with, 0.5 * m_without);
}

TEST(Locate, RoundsToTheNearestDecidegreeAndZoomsToTheExtent) {
    // An identity rotation block: the dome points where the master's ray
    // does, so the expected pan and tilt follow from the lens model alone.
    Installation inst = fisheye_at({0, 0, 0});
    Host host(inst);
    fptz_ext::BlockContents c{};
    c.model = QZFPTZ_EXT_MODEL_ROTATION;
    c.master_kind = 1;
    // The diagonal of a 3 by 3 matrix; c was zeroed, so the rest of the map and the other fields
    // stay 0.
    c.map[0] = c.map[4] = c.map[8] = 1;
    unsigned char block[QZFPTZ_EXT_BLOCK_SIZE];
    fptz_ext::encode_block(c, block);
    const int32_t x = 5000, y = 3100;
    // Norm units back to pixels: 1250 and 775, which is 226 right of and 249 above the lens
    // centre.
    const double px = x * 2048.0 / 8192, py = y * 2048.0 / 8192;
    const double dx = px - 1024, dy = py - 1024;
    const double rho = std::sqrt(dx * dx + dy * dy) / 1000;
    // The default lens is written out in numbers so that the expected value does not come from the
    // code under test. Here rho is about 0.336 and the elevation about 59.653 degrees.
    const double elevation = (-4453 * rho * rho - 88750 * rho + 90000) / 1000.0;  // degrees
    double pan = std::atan2(dx, dy) * 180 / 3.14159265358979323846 + 180;
    // atan2 gives up to 180, so the sum can be exactly 360, which stands for pan 0.
    if (pan >= 360) pan -= 360;
    QZFPTZ_EXT_LOCATE_PARAM lp = ext_test::sized<QZFPTZ_EXT_LOCATE_PARAM>();
    lp.block = block;
    lp.block_size = sizeof block;
    lp.left = lp.right = x;
    lp.top = lp.bottom = y;
    lp.image_width = lp.image_height = 2048;
    QZFPTZ_LOCATE_RESULT r{};
    ASSERT_EQ(QZFPTZ_EXT_Locate(host.memory(), &lp, &r), QZFPTZ_EXT_OK);
    // The point tells rounding from cutting off: the pan of about 3177.7 must give 3178, and the
    // tilt of about 596.5 must give 597.
    EXPECT_EQ(r.pan, static_cast<int32_t>(std::lround(pan * 10)));
    EXPECT_EQ(r.tilt, static_cast<int32_t>(std::lround(elevation * 10)));
    // A point has no extent: the widest zoom.
    EXPECT_EQ(r.zoom, 10);
    // Growing rectangles around the same point never zoom further in.
    int32_t last = 1 << 30;
    // Each half width is four times the one before. Even the largest keeps the corners, at most
    // 5640, within 16 bits.
    for (int half : {10, 40, 160, 640}) {
        lp.left = static_cast<int16_t>(x - half);
        lp.right = static_cast<int16_t>(x + half);
        lp.top = static_cast<int16_t>(y - half);
        lp.bottom = static_cast<int16_t>(y + half);
        ASSERT_EQ(QZFPTZ_EXT_Locate(host.memory(), &lp, &r), QZFPTZ_EXT_OK);
        EXPECT_LE(r.zoom, last);
        last = r.zoom;
    }
    // The loop also accepts a zoom that never changes, so the last and largest rectangle has to
    // come out below a fixed value.
    EXPECT_LT(last, 200);
}

}  // namespace
