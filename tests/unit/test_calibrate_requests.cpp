// Calibration requests through the exports: a host calibrates, stores the
// block, and later steers the dome with it from a fresh instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/fptz_context.h"
#include "engine/fptz_frame.h"
#include "geometry/fptz_fisheye.h"
#include "support/blocks.h"
#include "support/instance.h"

using qzfptz_test::Instance;

namespace {

// Takes calibration from pairs to steering: a known scene yields points and angles, QZFPTZ_Cali
// fits a block to them, and QZFPTZ_Locate in a second, equally configured instance must turn the
// same points back into the same angles. Scene generator and configuration have to describe the
// same optics, or the angles could not agree. Calibration rewrites the x and y arrays in place, so
// tests that still need the original points copy the pairs first. Other tests tell a rejected fit
// from a refused request and try the azimuth and unwrapping helpers directly.
struct HostPairs {
    std::vector<int32_t> x, y, pan, tilt;  // norm units, decidegrees
    int32_t count() const { return static_cast<int32_t>(x.size()); }
};

// The parameter holds pointers into the vectors of p, so p must outlive it and must not grow
// before the request is made, since push_back may move the storage. The reference is not const
// because the request writes pixels into x and y.
QZFPTZ_CALI_PARAM cali_param(HostPairs &p, int32_t w, int32_t h) {
    QZFPTZ_CALI_PARAM c{};
    c.count = p.count();
    c.master_x = p.x.data();
    c.master_y = p.y.data();
    c.dome_pan = p.pan.data();
    c.dome_tilt = p.tilt.data();
    c.image_width = w;
    c.image_height = h;
    return c;
}

// A negative difference leaves a negative remainder in C++, hence the added turn: 3 - 3598 = -3595
// becomes 5, while 3598 - 3 = 3595 is 5 the other way round.
int32_t pan_gap(int32_t a, int32_t b) {
    const int32_t d = ((a - b) % 3600 + 3600) % 3600;
    return std::min(d, 3600 - d);
}

int32_t request_count(Instance &inst) {
    return fptz_context(inst.memory())->request_count;
}

// A fisheye master looking straight down at 2048 x 2048, lens circle of
// radius 1000 pixels; the dome sits turned and tipped against it.
constexpr int32_t kFishSize = 2048;

// Starts from the instance's current configuration, so the lens coefficients stay at the defaults
// that fisheye_scene passes as numbers. Centre and radius go in as norm units, 8192 to the
// picture: 4096 becomes pixel 1024, and 4000 becomes 1000 pixels.
void configure_fisheye(Instance &inst) {
    QZFPTZ_CONFIG c = inst.config();
    c.camera_kind = 4;
    c.image_width = kFishSize;
    c.image_height = kFishSize;
    c.fisheye_cx = 4096;
    c.fisheye_cy = 4096;
    c.fisheye_radius = 4000;
    c.zoom_mode = 1;
    ASSERT_EQ(QZFPTZ_set_config(inst.memory(), &c), 1);
}

// Where the dome sees the scene point behind a master pixel.
void fisheye_scene(int32_t px, int32_t py, int32_t *pan, int32_t *tilt) {
    double p = 0, t = 0;
    fptz_fisheye_point_to_dome(px, py, 1024, 1024, 4000 * kFishSize / 8192, -4453, -88750, 90000,
                               &qzfptz_test::kFisheyeScene, &p, &t);
    *pan = static_cast<int32_t>(p);
    *tilt = static_cast<int32_t>(t);
}

}  // namespace

TEST(CalibrateRequest, FisheyeBlockSteersAFreshInstance) {
    HostPairs pairs;
    // Five steps each way give 25 pairs. The farthest corner, 6700, is pixel 1675, 651 from the
    // centre on each axis and so about 921 away, still inside the lens circle of 1000.
    for (int32_t ny = 1500; ny <= 6700; ny += 1300) {
        for (int32_t nx = 1500; nx <= 6700; nx += 1300) {
            int32_t pan = 0, tilt = 0;
            fisheye_scene(nx * kFishSize / 8192, ny * kFishSize / 8192, &pan, &tilt);
            pairs.x.push_back(nx);
            pairs.y.push_back(ny);
            pairs.pan.push_back(pan);
            pairs.tilt.push_back(tilt);
        }
    }
    const HostPairs given = pairs;
    double stored[9];
    {
        Instance inst;
        configure_fisheye(inst);
        QZFPTZ_CALI_PARAM param = cali_param(pairs, kFishSize, kFishSize);
        QZFPTZ_CALI_RESULT result{};
        ASSERT_EQ(QZFPTZ_Cali(inst.memory(), &param, &result), 1);
        ASSERT_EQ(result.block_size, 72);
        EXPECT_EQ(result.block, fptz_context(inst.memory())->calib_block);
        // The block lies in the instance's own memory, so it has to be copied out before the
        // instance ends with this scope.
        std::memcpy(stored, result.block, sizeof stored);
        // The host's point arrays now hold pixels.
        EXPECT_EQ(pairs.x[0], given.x[0] * kFishSize / 8192);
        EXPECT_TRUE(inst.guards_intact());
    }
    Instance later;
    configure_fisheye(later);
    for (int32_t i = 0; i < given.count(); ++i) {
        QZFPTZ_LOCATE_PARAM p{};
        p.block = stored;
        p.block_size = 72;
        p.left = static_cast<int16_t>(given.x[i] - 1);
        p.right = static_cast<int16_t>(given.x[i] + 1);
        p.top = static_cast<int16_t>(given.y[i] - 1);
        p.bottom = static_cast<int16_t>(given.y[i] + 1);
        p.image_width = kFishSize;
        p.image_height = kFishSize;
        QZFPTZ_LOCATE_RESULT r{};
        ASSERT_EQ(QZFPTZ_Locate(later.memory(), &p, &r), 1);
        EXPECT_LE(pan_gap(r.pan, given.pan[i]), 3) << "pair " << i;
        EXPECT_NEAR(r.tilt, given.tilt[i], 3) << "pair " << i;
    }
    // A block close to the scene's rotation, though never made orthonormal.
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(stored[k], qzfptz_test::kFisheyeScene.rot[k], 5e-3) << k;
}

namespace {

// Fixed master 1920 x 1080 (the 1920 x 1080 video preset: reference frame
// 1280 x 720) with or without the lens correction.
void configure_fixed(Instance &inst, bool lens) {
    QZFPTZ_CONFIG c = inst.config();
    c.camera_kind = 0;
    // With custom_optics 0 the presets supply the optics: lens_kind 2 means radius 720 and scale
    // 1331, camera_kind 0 a video of 1920 x 1080. fixed_scene passes the same 1331 and 720 to the
    // forward conversion, so a preset changed here must change there too.
    c.custom_optics = 0;
    c.lens_kind = lens ? 2 : 0;
    c.image_width = 1920;
    c.image_height = 1080;
    c.zoom_mode = 4;
    ASSERT_EQ(QZFPTZ_set_config(inst.memory(), &c), 1);
}

HostPairs fixed_scene(const FPTZ_FIXED_CALIB &truth, bool lens) {
    HostPairs p;
    for (int32_t ny = 700; ny <= 7500; ny += 1700) {
        for (int32_t nx = 600; nx <= 7600; nx += 1750) {
            const int32_t px = nx * 1920 / 8192, py = ny * 1080 / 8192;
            int32_t ref[2];
            if (lens) {
                fptz_to_reference_frame_corrected(px, py, 1080, 1920, &ref[0], &ref[1], 720, 1280,
                                                  1331, 720);
            } else {
                fptz_to_reference_frame(px, py, 1080, 1920, &ref[0], &ref[1], 720, 1280);
            }
            int32_t model[2];
            fptz_fixed_point_to_dome(&truth, ref, model);
            p.x.push_back(nx);
            p.y.push_back(ny);
            // A model pan of 30 becomes 3570 on the dome. The outer remainder turns a model pan of
            // 0 into 0 instead of 3600.
            p.pan.push_back((3600 - model[0]) % 3600);  // the dome's own sense
            p.tilt.push_back(model[1]);
        }
    }
    return p;
}

}  // namespace

TEST(CalibrateRequest, FixedBlockSteersAFreshInstance) {
    // Pan offsets near 0 make the dome's pans straddle the 0/3600 seam.
    const FPTZ_FIXED_CALIB truths[] = {{9000, 9000, 640, 360, 30, 250},
                                       {12000, 11800, 650, 350, 1500, 400}};
    for (const FPTZ_FIXED_CALIB &truth : truths) {
        for (bool lens : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "pan offset " << truth.pan_offset << " lens " << lens);
            HostPairs pairs = fixed_scene(truth, lens);
            const HostPairs given = pairs;
            FPTZ_FIXED_CALIB stored{};
            {
                Instance inst;
                configure_fixed(inst, lens);
                QZFPTZ_CALI_PARAM param = cali_param(pairs, 1920, 1080);
                QZFPTZ_CALI_RESULT result{};
                ASSERT_EQ(QZFPTZ_Cali(inst.memory(), &param, &result), 1);
                ASSERT_EQ(result.block_size, 24);
                std::memcpy(&stored, result.block, sizeof stored);
            }
            EXPECT_NEAR(stored.focal_x, truth.focal_x, truth.focal_x / 50);
            EXPECT_LE(pan_gap(stored.pan_offset, truth.pan_offset), 5);
            EXPECT_NEAR(stored.tilt_offset, truth.tilt_offset, 5);
            Instance later;
            configure_fixed(later, lens);
            for (int32_t i = 0; i < given.count(); ++i) {
                QZFPTZ_LOCATE_PARAM p{};
                p.block = &stored;
                p.block_size = 24;
                // A rectangle without width or height is accepted and stands for the point itself.
                p.left = p.right = static_cast<int16_t>(given.x[i]);
                p.top = p.bottom = static_cast<int16_t>(given.y[i]);
                p.image_width = 1920;
                p.image_height = 1080;
                QZFPTZ_LOCATE_RESULT r{};
                ASSERT_EQ(QZFPTZ_Locate(later.memory(), &p, &r), 1);
                // Pans on the two sides of the seam, such as 3599 and 1, differ by 3598 as plain
                // numbers but by 2 around the turn.
                EXPECT_LE(pan_gap(r.pan, given.pan[i]), 6) << "pair " << i;
                EXPECT_NEAR(r.tilt, given.tilt[i], 6) << "pair " << i;
            }
        }
    }
}

TEST(CalibrateRequest, RejectedFitLeavesNoBlock) {
    Instance inst;
    configure_fixed(inst, false);
    HostPairs pairs;
    for (int i = 0; i < 10; ++i) {
        pairs.x.push_back(700 * i + 300);
        pairs.y.push_back((i * 2731) % 8000);
        // Consecutive pans run 0, 1733, 3466, 1599 while x rises evenly, so no camera position
        // explains the pairs and the fit has to fail.
        pairs.pan.push_back((i * 1733) % 3600);
        pairs.tilt.push_back((i * 397) % 900);
    }
    QZFPTZ_CALI_PARAM param = cali_param(pairs, 1920, 1080);
    // A non-null pointer and a size of 99 go in as marks, so the null and 0 expected below prove
    // that the failing call cleared both fields.
    QZFPTZ_CALI_RESULT result{&result, 99};
    const int32_t before = request_count(inst);
    EXPECT_EQ(QZFPTZ_Cali(inst.memory(), &param, &result), QZFPTZ_ERR_CALIBRATION);
    EXPECT_EQ(result.block, nullptr);
    EXPECT_EQ(result.block_size, 0);
    EXPECT_EQ(request_count(inst), before + 1);  // a completed request all the same
}

TEST(CalibrateRequest, ArraysConvertInPlaceOnEveryCall) {
    Instance inst;
    configure_fixed(inst, false);
    HostPairs pairs = fixed_scene({9000, 9000, 640, 360, 300, 250}, false);
    const int32_t x0 = pairs.x[0];
    QZFPTZ_CALI_PARAM param = cali_param(pairs, 1920, 1080);
    QZFPTZ_CALI_RESULT result{};
    QZFPTZ_Cali(inst.memory(), &param, &result);
    EXPECT_EQ(pairs.x[0], x0 * 1920 / 8192);
    QZFPTZ_Cali(inst.memory(), &param, &result);
    // The second call takes the pixels left by the first for norm units and scales them again: 600
    // becomes 140, then 32. A host that repeats a request must refill its arrays first.
    EXPECT_EQ(pairs.x[0], x0 * 1920 / 8192 * 1920 / 8192);
}

TEST(CalibrateRequest, RefusalsTouchNothing) {
    struct Case {
        const char *what;
        int32_t count;
        void (*configure)(QZFPTZ_CONFIG &);
        int null_array;              // 0: none, 1..4: x, y, pan, tilt
        int32_t image_width = 1920;  // of this call, for the norm units
        int32_t image_height = 1080;
    } cases[] = {
        {"no pairs", 0, [](QZFPTZ_CONFIG &) {}, 0},
        {"negative count", -3, [](QZFPTZ_CONFIG &) {}, 0},
        {"more than the tables hold", 101, [](QZFPTZ_CONFIG &) {}, 0},
        {"null x", 5, [](QZFPTZ_CONFIG &) {}, 1},
        {"null tilt", 5, [](QZFPTZ_CONFIG &) {}, 4},
        {"video width 0", 5,
         [](QZFPTZ_CONFIG &c) {
             // Without custom optics the camera preset would replace the video size, and the width
             // of 0 would never reach the check.
             c.custom_optics = 1;
             c.video_width = 0;
         },
         0},
        {"fisheye radius 0", 5,
         [](QZFPTZ_CONFIG &c) {
             c.camera_kind = 4;
             c.fisheye_radius = 0;
         },
         0},
        {"image height 0", 5, [](QZFPTZ_CONFIG &c) { c.image_height = 0; }, 0},
        {"lens scale 0", 5,
         [](QZFPTZ_CONFIG &c) {
             c.custom_optics = 1;
             c.lens_kind = 2;
             c.lens_scale = 0;
         },
         0},
        // A picture of no size: a fisheye used to return a block, a fixed
        // master a rejected fit, from points all scaled to 0.
        {"call's picture width 0", 5, [](QZFPTZ_CONFIG &) {}, 0, 0, 1080},
        {"call's picture height < 0", 5, [](QZFPTZ_CONFIG &) {}, 0, 1920, -1080},
        {"fisheye, call's picture 0 x 0", 5, [](QZFPTZ_CONFIG &c) { c.camera_kind = 4; }, 0, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Instance inst;
        QZFPTZ_CONFIG c = inst.config();
        c.camera_kind = 1;
        c.custom_optics = 0;
        k.configure(c);
        QZFPTZ_set_config(inst.memory(), &c);
        HostPairs pairs;
        // More entries than the largest count tried, 101, so even that case describes arrays that
        // really exist and only the count itself can cause the refusal.
        for (int i = 0; i < 120; ++i) {
            pairs.x.push_back(1000 + i);
            pairs.y.push_back(2000 + i);
            pairs.pan.push_back(10 * i);
            pairs.tilt.push_back(300);
        }
        const HostPairs before = pairs;
        QZFPTZ_CALI_PARAM param = cali_param(pairs, k.image_width, k.image_height);
        param.count = k.count;
        if (k.null_array == 1) param.master_x = nullptr;
        if (k.null_array == 4) param.dome_tilt = nullptr;
        QZFPTZ_CALI_RESULT result{&result, 72};
        const int32_t count_before = request_count(inst);
        EXPECT_EQ(QZFPTZ_Cali(inst.memory(), &param, &result), QZFPTZ_ERR_PARAM);
        EXPECT_EQ(result.block, nullptr);
        EXPECT_EQ(result.block_size, 0);
        // Points still in norm units show that every check runs before the in-place conversion.
        // The request count stays put as well, unlike after a rejected fit, which counts as a
        // completed request.
        EXPECT_EQ(pairs.x, before.x);
        EXPECT_EQ(pairs.y, before.y);
        EXPECT_EQ(request_count(inst), count_before);
        EXPECT_TRUE(inst.guards_intact());
    }
    Instance inst;
    HostPairs pairs = fixed_scene({9000, 9000, 640, 360, 300, 250}, false);
    QZFPTZ_CALI_PARAM param = cali_param(pairs, 1920, 1080);
    QZFPTZ_CALI_RESULT result{};
    EXPECT_EQ(QZFPTZ_Cali(nullptr, &param, &result), QZFPTZ_ERR_PARAM);
    EXPECT_EQ(QZFPTZ_Cali(inst.memory(), nullptr, &result), QZFPTZ_ERR_PARAM);
    EXPECT_EQ(QZFPTZ_Cali(inst.memory(), &param, nullptr), QZFPTZ_ERR_PARAM);
}

TEST(CalibrateFlow, FisheyeMasterAngles) {
    // Default coefficients, lens centre (400, 400), radius 400.
    Instance inst;
    // Fields are written straight into the context because QZFPTZ_set_config would take them for
    // norm units and scale them to pixels.
    FPTZ_CONTEXT *c = fptz_context(inst.memory());
    c->fisheye_cx = 400;
    c->fisheye_cy = 400;
    c->fisheye_radius = 400;
    struct Case {
        // The elevations match c2 * r^2 + c1 * r + c0 in thousandths of a degree, r being the
        // distance as a share of the radius. At r = 0.5 that is -1113 - 44375 + 90000, about
        // 44512, hence 445 decidegrees; at the rim it is -3203, hence the -32. Azimuth grows from
        // above through left (900) and below (1800) to right (2700), and straight above reads
        // 3600, not 0.
        int32_t x, y, azimuth, elevation;
    } cases[] = {
        {400, 400, 1800, 900},                         // the centre
        {600, 400, 2700, 445},                         // right: 900.456 truncates to 900
        {200, 400, 900, 445},  {400, 600, 1800, 445},  // below
        {400, 200, 3600, 445},  // above: 1800.9 truncates to 1800, 3600 stays
        {400, 800, 1800, 0},    // the rim: -32 raised to 0
    };
    for (const Case &k : cases) {
        int32_t pair[2];
        fptz_fisheye_master_angles(c, k.x, k.y, pair);
        EXPECT_EQ(pair[0], k.azimuth) << k.x << "," << k.y;
        EXPECT_EQ(pair[1], k.elevation) << k.x << "," << k.y;
    }
}

TEST(CalibrateFlow, PanUnwrapping) {
    struct Case {
        std::vector<int32_t> in, out;
    } cases[] = {
        {{3500, 100, 200}, {-100, 100, 200}},
        {{100, 1900}, {100, 1900}},   // spread 1800: unchanged
        {{100, 1901}, {100, -1699}},  // spread 1801: above 1800 moves
        {{3500, 100}, {-100, 100}},   // mirrored dome pans 100 and 3500
        {{INT32_MAX, INT32_MIN}, {INT32_MAX - 3600, INT32_MIN}},
    };
    for (Case &k : cases) {
        // In the last row the spread is 2^32 - 1, more than an int32 holds, yet it must still
        // count as above 1800. Only INT32_MAX moves; taking 3600 from INT32_MIN would overflow.
        std::vector<int32_t> v = k.in;
        fptz_unwrap_pans(v.data(), static_cast<int32_t>(v.size()), 1);
        EXPECT_EQ(v, k.out);
    }
}
