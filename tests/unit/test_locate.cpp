// Locate requests through the exports, as a host makes them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/fptz_context.h"
#include "common/fptz_numeric.h"
#include "engine/fptz_frame.h"
#include "geometry/fptz_fisheye.h"
#include "support/blocks.h"
#include "support/instance.h"

using qzfptz_test::Instance;

namespace {

// The shared blocks as a host hands them over: by address.
const void *const kIdentity = &qzfptz_test::kFisheyeIdentity;
const void *const kTiltedBlock = &qzfptz_test::kFixedTilted;

// Locate rectangles are given with an 8192-pixel picture so that norm units
// and pixels coincide.
QZFPTZ_LOCATE_PARAM rect(const void *block, int32_t size, int16_t l, int16_t t, int16_t r,
                         int16_t b) {
    QZFPTZ_LOCATE_PARAM p{};
    p.block = block;
    p.block_size = size;
    p.left = l;
    p.top = t;
    p.right = r;
    p.bottom = b;
    p.image_width = 8192;
    p.image_height = 8192;
    return p;
}

QZFPTZ_LOCATE_RESULT locate(Instance &inst, const QZFPTZ_LOCATE_PARAM &p, int32_t expect_rc = 1) {
    // The -99 start values differ from the refusal values 0, 0, -1, so the refusal tests can tell
    // that the library wrote the three fields itself. EXPECT is used because ASSERT needs a
    // function returning void.
    QZFPTZ_LOCATE_RESULT r{-99, -99, -99};
    EXPECT_EQ(QZFPTZ_Locate(inst.memory(), &p, &r), expect_rc);
    return r;
}

// Fisheye master, 1000 x 1000 picture, lens centre (500, 500), radius 500.
void make_fisheye(Instance &inst, int32_t zoom_mode) {
    QZFPTZ_CONFIG c = inst.config();
    c.camera_kind = 4;
    c.image_width = 1000;
    c.image_height = 1000;
    // Lens centre and radius are in norm units: 4096 * 1000 / 8192 = 500 pixels.
    c.fisheye_cx = 4096;
    c.fisheye_cy = 4096;
    c.fisheye_radius = 4096;
    c.zoom_mode = zoom_mode;
    ASSERT_EQ(QZFPTZ_set_config(inst.memory(), &c), 1);
}

// Fixed master whose pictures already are the 1280 x 720 reference frame.
void make_fixed(Instance &inst, int32_t zoom_mode, bool lens_correction = false) {
    QZFPTZ_CONFIG c = inst.config();
    c.camera_kind = 3;
    // custom_optics 1 takes the reference frame from video_width and video_height instead of a
    // preset. Norm 4096 then lands on 4096 * 1280 / 8192 = 640 across and 4096 * 720 / 8192 = 360
    // down.
    c.custom_optics = 1;
    c.image_width = 8192;
    c.image_height = 8192;
    c.video_width = 1280;
    c.video_height = 720;
    c.lens_kind = lens_correction ? 2 : 0;
    c.zoom_mode = zoom_mode;
    ASSERT_EQ(QZFPTZ_set_config(inst.memory(), &c), 1);
    // Picture 8192 wide: the plain conversion maps norm x onto x * 1280 / 8192.
}

int32_t request_count(Instance &inst) {
    return fptz_context(inst.memory())->request_count;
}

// A fixed locate leaves its copy of the block here. The refusal tests fill the slot with a pattern
// first: a changed byte means that a request got as far as the copy.
FPTZ_FIXED_CALIB *fixed_slot(Instance &inst) {
    // The slot follows the solver arena at the start of the scratch area.
    return reinterpret_cast<FPTZ_FIXED_CALIB *>(fptz_context(inst.memory())->scratch +
                                                FPTZ_SOLVER_ARENA_SIZE);
}

}  // namespace

// The centre of the rectangle is (750, 500). Angles are in tenths of a degree, so 2700 is 270
// degrees. Mode 1 measures the target's extent, mode 4 derives the zoom from the tilt, and mode 2
// gives no zoom, reported as -1.
TEST(LocateFisheye, PanTiltAndBothZoomModes) {
    Instance inst;
    make_fisheye(inst, 1);
    // Right of the centre: dx 250, dy 0, half the radius out.
    QZFPTZ_LOCATE_RESULT r = locate(inst, rect(kIdentity, 72, 700, 450, 800, 550));
    EXPECT_EQ(r.pan, 2700);
    EXPECT_EQ(r.tilt, 445);
    EXPECT_EQ(r.zoom, 20);  // wanted 18, nearest entry 20
    make_fisheye(inst, 4);
    r = locate(inst, rect(kIdentity, 72, 700, 450, 800, 550));
    EXPECT_EQ(r.zoom, 30);  // tilt 44 degrees: 50 * sin 28 / sin 44 = 33
    make_fisheye(inst, 2);
    r = locate(inst, rect(kIdentity, 72, 700, 450, 800, 550));
    EXPECT_EQ(r.pan, 2700);
    EXPECT_EQ(r.tilt, 445);
    EXPECT_EQ(r.zoom, -1);
}

TEST(LocateFisheye, SmallAndReversedRectanglesTakeTheTiltZoom) {
    Instance inst;
    make_fisheye(inst, 2);  // no zoom unless the tilt rule is taken
    // The area is signed, (right - left) * (bottom - top), and the tilt rule applies below 4. The
    // first two cases sit on either side of that limit: 3 * 1 = 3 and 2 * 2 = 4. Reversing one
    // pair of edges gives -100 * 100 = -10000, reversing both gives 10000 again.
    struct Case {
        int16_t l, t, r, b;
        bool from_tilt;
    } cases[] = {
        {700, 450, 703, 451, true},   // area 3
        {700, 450, 702, 452, false},  // area 4 follows the mode
        {800, 450, 700, 550, true},   // right < left: negative area
        {800, 550, 700, 450, false},  // both swapped: positive area
    };
    for (const Case &c : cases) {
        const QZFPTZ_LOCATE_RESULT r = locate(inst, rect(kIdentity, 72, c.l, c.t, c.r, c.b));
        if (c.from_tilt) {
            EXPECT_NE(r.zoom, -1) << c.l << "," << c.t << "," << c.r << "," << c.b;
        } else {
            EXPECT_EQ(r.zoom, -1) << c.l << "," << c.t << "," << c.r << "," << c.b;
        }
    }
}

TEST(LocateFisheye, NeverTouchesTheFixedSlot) {
    Instance inst;
    make_fisheye(inst, 1);
    FPTZ_FIXED_CALIB *slot = fixed_slot(inst);
    // A fisheye block has 72 bytes and the slot is sized for the 24 of a fixed block, so copying
    // one here would run past it. The whole slot is compared, so that a partial write shows too.
    std::memset(slot, 0x3C, sizeof *slot);
    locate(inst, rect(kIdentity, 72, 100, 100, 300, 300));
    for (size_t i = 0; i < sizeof *slot; ++i) {
        EXPECT_EQ(reinterpret_cast<unsigned char *>(slot)[i], 0x3C);
    }
}

TEST(LocateFisheye, HugeButFiniteBlocksGiveBoundedAnswers) {
    // These blocks are neither NaN, infinite nor all zero, so they are accepted, yet they strain
    // the arithmetic: 1e308 + 1e308 exceeds the largest double, about 1.8e308, and the square of
    // 1e-300 underflows to zero. Just the ranges of the answers are checked, not their values.
    const double blocks[][9] = {
        {1e308, 1e308, 1e308, -1e308, 1e308, 0, 5, 5, 5},
        {0, 0, 0, 0, 0, 0, 0, 0, 1e-300},
        {-1, 0, 0, 0, -1, 0, 0, 0, -1},
    };
    Instance inst;
    for (int mode : {1, 4}) {
        make_fisheye(inst, mode);
        for (const auto &b : blocks) {
            const QZFPTZ_LOCATE_RESULT r = locate(inst, rect(b, 72, 100, 100, 400, 300));
            EXPECT_GE(r.pan, 0);
            EXPECT_LE(r.pan, 3600);
            EXPECT_GE(r.tilt, -900);
            EXPECT_LE(r.tilt, 900);
            EXPECT_TRUE(r.zoom == -1 || (r.zoom >= 10 && r.zoom <= 200)) << r.zoom;
        }
    }
    EXPECT_TRUE(inst.guards_intact());
}

TEST(LocateFixed, MirroredPanTiltAndZoom) {
    Instance inst;
    make_fixed(inst, 1);
    // 8192-wide picture: norm 4096 is reference pixel 640. Centre (640, 360)
    // is the optical axis: model pan 0, reported as 3600.
    QZFPTZ_LOCATE_RESULT r = locate(inst, rect(kTiltedBlock, 24, 3456, 2959, 4736, 5234));
    // Corners (540, 260) and (740, 460) in reference pixels: wanted zoom 29.
    EXPECT_EQ(r.pan, 3600);
    EXPECT_EQ(r.tilt, 299);  // asin(sin 30 degrees) lands just below 30
    EXPECT_EQ(r.zoom, 30);
    // A point right of the axis has a positive model pan, reported mirrored.
    r = locate(inst, rect(kTiltedBlock, 24, 8192, 4096, 8192, 4096));
    // Norm (8192, 4096) is reference pixel (1280, 360), 640 pixels right of the axis. Its model
    // pan of 364 is subtracted from 3600, giving 3236. The tilt drops from 299 to 249 although the
    // image row is the same, because the camera is tilted.
    EXPECT_EQ(r.pan, 3600 - 364);
    EXPECT_EQ(r.tilt, 249);
}

TEST(LocateFixed, ReferenceHeightFromTheVideoResolution) {
    Instance inst;
    QZFPTZ_CONFIG c = inst.config();
    // With custom_optics 0 the preset of camera_kind supplies the video size, and the reference
    // height follows from its shape: 1280 * 576 / 704 = 1047.3, cut to 1047.
    c.custom_optics = 0;
    c.camera_kind = 2;  // preset 704 x 576: reference frame 1280 x 1047
    c.lens_kind = 0;
    c.image_width = 704;
    c.image_height = 576;
    QZFPTZ_set_config(inst.memory(), &c);
    // Focal length 10 pixels: one reference pixel off the centre is 5.7 degrees.
    const int32_t block[6] = {100, 100, 640, 1047, 0, 0};
    // Norm (4096, 8192) becomes reference pixel (640, 1047), which is the centre stored in the
    // block, so the tilt is 0. With a reference height of 1046 or 1048 the point would miss the
    // axis and the check would fail.
    QZFPTZ_LOCATE_PARAM p = rect(block, 24, 4096, 8192, 4096, 8192);
    p.image_width = 704;
    p.image_height = 576;
    EXPECT_EQ(locate(inst, p).tilt, 0);
}

TEST(LocateFixed, LensCorrectionSwitches) {
    // With correction the rectangle's corners move outward, so the same
    // block sees a wider target and chooses a smaller zoom.
    Instance plain, corrected, off_by_radius;
    make_fixed(plain, 1, false);
    make_fixed(corrected, 1, true);
    make_fixed(off_by_radius, 1, true);
    QZFPTZ_CONFIG c = off_by_radius.config();
    // A negative lens_radius disables the correction although lens_kind is still 2, so this
    // instance must answer exactly as the plain one does.
    c.lens_radius = -1;
    QZFPTZ_set_config(off_by_radius.memory(), &c);
    const QZFPTZ_LOCATE_PARAM p = rect(kTiltedBlock, 24, 500, 500, 2000, 1500);
    const QZFPTZ_LOCATE_RESULT a = locate(plain, p);
    const QZFPTZ_LOCATE_RESULT b = locate(corrected, p);
    const QZFPTZ_LOCATE_RESULT d = locate(off_by_radius, p);
    // Pan and tilt are packed into one number, so that a change in either is enough. Tilt stays
    // within -900 to 900, so different pairs cannot give the same sum.
    EXPECT_NE(a.pan * 10000 + a.tilt, b.pan * 10000 + b.tilt);
    EXPECT_EQ(a.pan, d.pan);
    EXPECT_EQ(a.tilt, d.tilt);
    EXPECT_EQ(a.zoom, d.zoom);
}

TEST(LocateFixed, HostMayPassTheSlotItself) {
    Instance inst;
    make_fixed(inst, 4);
    const QZFPTZ_LOCATE_RESULT first = locate(inst, rect(kTiltedBlock, 24, 4000, 3000, 5000, 4000));
    FPTZ_FIXED_CALIB *slot = fixed_slot(inst);
    EXPECT_EQ(std::memcmp(slot, kTiltedBlock, 24), 0);
    // The block now lies where the library copies it to, so source and destination are the same
    // bytes. The answer must equal the one for the host's own block.
    const QZFPTZ_LOCATE_RESULT again = locate(inst, rect(slot, 24, 4000, 3000, 5000, 4000));
    EXPECT_EQ(first.pan, again.pan);
    EXPECT_EQ(first.tilt, again.tilt);
    EXPECT_EQ(first.zoom, again.zoom);
}

TEST(LocateRequests, EachCompletedRequestCountsOnce) {
    Instance inst;
    make_fixed(inst, 4);
    const int32_t before = request_count(inst);
    locate(inst, rect(kTiltedBlock, 24, 0, 0, 100, 100));
    locate(inst, rect(kTiltedBlock, 24, 0, 0, 100, 100));
    EXPECT_EQ(request_count(inst), before + 2);
}

TEST(LocateRefusals, RequestsWithoutAnswerChangeNothing) {
    struct Case {
        const char *what;
        void (*configure)(QZFPTZ_CONFIG &);
        int32_t block_size;
    } cases[] = {
        {"video width 0", [](QZFPTZ_CONFIG &c) { c.video_width = 0; }, 24},
        {"fisheye radius 0",
         [](QZFPTZ_CONFIG &c) {
             // Kind 4 goes with the 72-byte block of this case, so the size fits the camera and
             // the radius is what causes the refusal.
             c.camera_kind = 4;
             c.fisheye_radius = 0;
         },
         72},
        {"fisheye radius < 0",
         [](QZFPTZ_CONFIG &c) {
             c.camera_kind = 4;
             c.fisheye_radius = -8;
         },
         72},
        {"image width 0", [](QZFPTZ_CONFIG &c) { c.image_width = 0; }, 24},
        {"image height < 0", [](QZFPTZ_CONFIG &c) { c.image_height = -1; }, 24},
        {"lens scale 0 in use",
         [](QZFPTZ_CONFIG &c) {
             c.lens_kind = 2;
             c.lens_scale = 0;
         },
         24},
        {"block size 23", [](QZFPTZ_CONFIG &) {}, 23},
        {"block size 72", [](QZFPTZ_CONFIG &) {}, 72},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Instance inst;
        make_fixed(inst, 1, true);
        QZFPTZ_CONFIG c = inst.config();
        // A valid base comes first and the case's change last; the other way round these
        // assignments would overwrite the broken image size or radius.
        c.image_width = 8192;  // norm-unit sizes of make_fixed
        c.image_height = 8192;
        c.fisheye_radius = 4096;
        k.configure(c);
        QZFPTZ_set_config(inst.memory(), &c);
        FPTZ_FIXED_CALIB *slot = fixed_slot(inst);
        std::memset(slot, 0x11, sizeof *slot);
        const int32_t before = request_count(inst);
        // The host has as many bytes as it declares.
        const void *block =
            k.block_size == 72 ? static_cast<const void *>(kIdentity) : kTiltedBlock;
        const QZFPTZ_LOCATE_RESULT r =
            locate(inst, rect(block, k.block_size, 10, 10, 900, 900), QZFPTZ_ERR_PARAM);
        // A refusal fills in these values but leaves the counter and the slot alone, so it has to
        // be decided before the block is copied and the request counted.
        EXPECT_EQ(r.pan, 0);
        EXPECT_EQ(r.tilt, 0);
        EXPECT_EQ(r.zoom, -1);
        EXPECT_EQ(request_count(inst), before);
        EXPECT_EQ(reinterpret_cast<unsigned char *>(slot)[0], 0x11);
    }
}

// Blocks that no calibration writes and pictures of no size: refused with
// the failure values, where they used to be read past their end or turned
// into confident answers.
TEST(LocateRefusals, BlocksAndPicturesWithoutAnswer) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan_block[9] = {1, 0, 0, 0, 1, 0, 0, 0, nan};
    const double inf_block[9] = {inf, 0, 0, 0, 1, 0, 0, 0, 1};
    // -0.0 equals 0 but has its sign bit set, so this block is zero by value and not byte for
    // byte.
    const double zero_block[9] = {0, -0.0, 0, 0, 0, 0, 0, 0, 0};
    const int32_t no_focal_x[6] = {0, 10000, 640, 360, 0, 300};
    const int32_t negative_focal_y[6] = {10000, -5, 640, 360, 0, 300};
    struct Case {
        const char *what;
        bool fisheye;
        const void *block;
        int32_t block_size;
        int32_t image_width, image_height;
    } cases[] = {
        {"fixed block to a fisheye", true, kTiltedBlock, 24, 8192, 8192},
        {"fisheye size 73", true, kIdentity, 73, 8192, 8192},
        {"fisheye size 0", true, kIdentity, 0, 8192, 8192},
        {"NaN in the matrix", true, nan_block, 72, 8192, 8192},
        {"infinity in the matrix", true, inf_block, 72, 8192, 8192},
        {"all-zero matrix", true, zero_block, 72, 8192, 8192},
        {"focal x 0", false, no_focal_x, 24, 8192, 8192},
        {"focal y < 0", false, negative_focal_y, 24, 8192, 8192},
        {"fisheye picture width 0", true, kIdentity, 72, 0, 8192},
        {"fisheye picture height < 0", true, kIdentity, 72, 8192, -INT32_MAX},
        {"fixed picture width < 0", false, kTiltedBlock, 24, -1, 8192},
        {"fixed picture height 0", false, kTiltedBlock, 24, 8192, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Instance inst;
        if (k.fisheye) {
            make_fisheye(inst, 1);
        } else {
            make_fixed(inst, 1);
        }
        FPTZ_FIXED_CALIB *slot = fixed_slot(inst);
        std::memset(slot, 0x11, sizeof *slot);
        const int32_t before = request_count(inst);
        QZFPTZ_LOCATE_PARAM p = rect(k.block, k.block_size, 100, 100, 900, 900);
        // These sizes belong to the request, while RequestsWithoutAnswerChangeNothing breaks the
        // configured ones; both are checked.
        p.image_width = k.image_width;
        p.image_height = k.image_height;
        const QZFPTZ_LOCATE_RESULT r = locate(inst, p, QZFPTZ_ERR_PARAM);
        EXPECT_EQ(r.pan, 0);
        EXPECT_EQ(r.tilt, 0);
        EXPECT_EQ(r.zoom, -1);
        EXPECT_EQ(request_count(inst), before);
        EXPECT_EQ(reinterpret_cast<unsigned char *>(slot)[0], 0x11);
        EXPECT_TRUE(inst.guards_intact());
    }
}

TEST(LocateRefusals, LensScaleZeroIsFineWithCorrectionOff) {
    Instance inst;
    make_fixed(inst, 4, false);
    QZFPTZ_CONFIG c = inst.config();
    // RequestsWithoutAnswerChangeNothing expects a refusal for the same zero scale with lens_kind
    // 2. Here the correction is off and the scale is not needed, so the request succeeds.
    c.lens_scale = 0;
    QZFPTZ_set_config(inst.memory(), &c);
    locate(inst, rect(kTiltedBlock, 24, 10, 10, 900, 900), 1);
}

TEST(LocateRefusals, NullPointers) {
    Instance inst;
    make_fixed(inst, 4);
    QZFPTZ_LOCATE_PARAM p = rect(kTiltedBlock, 24, 0, 0, 10, 10);
    QZFPTZ_LOCATE_RESULT r{5, 5, 5};
    EXPECT_EQ(QZFPTZ_Locate(nullptr, &p, &r), QZFPTZ_ERR_PARAM);
    EXPECT_EQ(r.pan, 0);
    EXPECT_EQ(r.zoom, -1);
    EXPECT_EQ(QZFPTZ_Locate(inst.memory(), nullptr, &r), QZFPTZ_ERR_PARAM);
    EXPECT_EQ(QZFPTZ_Locate(inst.memory(), &p, nullptr), QZFPTZ_ERR_PARAM);
    p.block = nullptr;
    // Reset, so that the 0 checked below must come from this call and not from an earlier one.
    r = {5, 5, 5};
    EXPECT_EQ(QZFPTZ_Locate(inst.memory(), &p, &r), QZFPTZ_ERR_PARAM);
    EXPECT_EQ(r.tilt, 0);
    make_fisheye(inst, 4);
    EXPECT_EQ(QZFPTZ_Locate(inst.memory(), &p, &r), QZFPTZ_ERR_PARAM);
}

TEST(LocateExtremes, HugeSizesAndEdgesNeitherOverflowNorEscape) {
    const int32_t sizes[] = {1, 8192, INT32_MAX};
    const int16_t edges[] = {INT16_MIN, -1, 0, 4096, INT16_MAX};
    for (bool fisheye : {false, true}) {
        Instance inst;
        if (fisheye) {
            make_fisheye(inst, 1);
        } else {
            make_fixed(inst, 1, true);
        }
        for (int32_t size : sizes) {
            for (int16_t a : edges) {
                for (int16_t b : edges) {
                    // The pair serves as left a, top b, right b, bottom a, so the signed area is
                    // -(a - b) * (a - b), which is zero or negative. The 25 pairs run for each
                    // size, and each request must still succeed.
                    QZFPTZ_LOCATE_PARAM p =
                        rect(fisheye ? kIdentity : kTiltedBlock, fisheye ? 72 : 24, a, b, b, a);
                    p.image_width = size;
                    p.image_height = size;
                    const QZFPTZ_LOCATE_RESULT r = locate(inst, p);
                    ASSERT_GE(r.tilt, -900);
                    ASSERT_LE(r.tilt, 900);
                    ASSERT_GE(r.pan, 0);
                    ASSERT_LE(r.pan, 3600);
                }
            }
        }
        EXPECT_TRUE(inst.guards_intact());
    }
}

TEST(LocateNorm, ConversionTruncatesTowardZeroWithoutOverflow) {
    // 819 * 704 / 8192 is 70.4. The negative twin gives -70, where a shift would round down to
    // -71.
    EXPECT_EQ(fptz::norm_to_pixels(819, 704), 70);
    EXPECT_EQ(fptz::norm_to_pixels(-819, 704), -70);
    // 32767 * INT32_MAX needs more than 32 bits, and the quotient, about 4 * INT32_MAX, is clamped
    // to the int32_t limit. Norm 8192 is the full size and comes out exactly.
    EXPECT_EQ(fptz::norm_to_pixels(32767, INT32_MAX), INT32_MAX);
    EXPECT_EQ(fptz::norm_to_pixels(-32768, INT32_MAX), INT32_MIN);
    EXPECT_EQ(fptz::norm_to_pixels(8192, INT32_MAX), INT32_MAX);
}

TEST(LocateNorm, CentreHalvesWithAnArithmeticShift) {
    // An arithmetic shift rounds down: the sum -3 becomes -2, where division would give -1.
    // Centres and norm conversion therefore round negative values differently. Twice INT32_MAX
    // does not fit in 32 bits, so a plain int32_t addition would overflow.
    struct Case {
        int32_t a, b, expected;
    } cases[] = {{-1, -2, -2},
                 {1, 2, 1},
                 {-3, 0, -2},
                 {-4, 0, -2},
                 {INT32_MAX, INT32_MAX, INT32_MAX},
                 {INT32_MIN, INT32_MIN, INT32_MIN},
                 {INT32_MIN, INT32_MAX, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(fptz::half_sum(c.a, c.b), c.expected) << c.a << "+" << c.b;
}
