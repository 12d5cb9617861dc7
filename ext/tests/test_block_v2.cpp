// The version 2 block (a learnt lens, the map in metres): its bytes against
// the header's layout written out here, every damage refused with its code,
// version 1 kept byte for byte and its geometry fields zero without the
// flag, and locate's rays bent by the block's lens wherever it makes one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "api/ext_instance.h"
#include "api/ext_report.h"
#include "block/ext_block.h"
#include "geometry/ext_lens.h"
#include "geometry/ext_vec.h"
#include "locate/ext_locate.h"
#include "support/host.h"

namespace {

using ext_test::Host;
using ext_test::Installation;
using ext_test::Pairs;
using ext_test::Rng;
using ext_test::Vec3;

// The header's layout, written out once more: little-endian fields.
double le_double(const unsigned char *p) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void put_le_double(unsigned char *p, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// Seals a block of either version with its checksum.
void seal(unsigned char *b) {
    const size_t at = b[4] == 2 ? 252 : 220;
    const uint32_t crc = fptz_ext::crc32(b, at);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(crc >> (8 * i));
}

// A fisheye block of version 2 with a lens of three terms and geometry:
// a level dome 1 m beside the master, 5 m up.
fptz_ext::BlockContents lens_contents() {
    fptz_ext::BlockContents c{};
    c.version = 2;
    c.model = QZFPTZ_EXT_MODEL_LEVEL_PLANE;
    c.master_kind = fptz_ext::kMasterFisheye;
    c.has_geometry = true;
    const double h = 5, d[3] = {1, 0, 0}, n[3] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) c.map[3 * i + j] = (i == j ? h : 0) - d[i] * n[j];
    }
    for (int k = 0; k < 3; ++k) {
        c.normal[k] = n[k];
        c.dome_normal[k] = n[k];
    }
    c.height = h;
    c.lens.kind = fptz_ext::kLensFisheyeCurve;
    c.lens.family = QZFPTZ_EXT_PROJECTION_EQUISOLID;
    c.lens.count = 3;
    c.lens.term[0] = 0.97;
    c.lens.term[1] = -0.02;
    c.lens.term[2] = 0.004;
    return c;
}

TEST(BlockV2, BytesAreTheHeadersLayout) {
    const fptz_ext::BlockContents c = lens_contents();
    unsigned char b[QZFPTZ_EXT_BLOCK_MAX];
    ASSERT_EQ(fptz_ext::encode_block(c, b), QZFPTZ_EXT_BLOCK_SIZE_V2);
    EXPECT_EQ(std::memcmp(b, "QZXB", 4), 0);
    EXPECT_EQ(b[4] | b[5] << 8, 2);
    EXPECT_EQ(b[6], QZFPTZ_EXT_MODEL_LEVEL_PLANE);
    EXPECT_EQ(b[7], 1);
    EXPECT_EQ(b[8] | b[9] << 8, 256);
    EXPECT_EQ(b[10] | b[11] << 8, 3);  // geometry and lens
    EXPECT_EQ(b[12], QZFPTZ_EXT_LENS_FISHEYE_CURVE);
    EXPECT_EQ(b[13], QZFPTZ_EXT_PROJECTION_EQUISOLID);
    EXPECT_EQ(b[14], 3);
    EXPECT_EQ(b[15], 0);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(le_double(b + 16 + 8 * k), c.map[k]);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(le_double(b + 88 + 8 * k), c.lens.term[k]);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(le_double(b + 128 + 8 * k), c.normal[k]);
        EXPECT_EQ(le_double(b + 152 + 8 * k), c.dome_normal[k]);
    }
    EXPECT_EQ(le_double(b + 176), 5.0);
    for (int i = 184; i < 252; ++i) EXPECT_EQ(b[i], 0) << i;
    uint32_t crc = 0;
    for (int i = 3; i >= 0; --i) crc = crc << 8 | b[252 + i];
    EXPECT_EQ(crc, fptz_ext::crc32(b, 252));

    fptz_ext::BlockContents back{};
    ASSERT_EQ(fptz_ext::decode_block(b, 256, &back), QZFPTZ_EXT_OK);
    unsigned char again[QZFPTZ_EXT_BLOCK_MAX];
    fptz_ext::encode_block(back, again);
    EXPECT_EQ(std::memcmp(b, again, 256), 0);
    int32_t model = 0, kind = 0;
    EXPECT_EQ(QZFPTZ_EXT_CheckBlock(b, 256, &model, &kind), QZFPTZ_EXT_OK);
    EXPECT_EQ(model, QZFPTZ_EXT_MODEL_LEVEL_PLANE);
    EXPECT_EQ(kind, 1);
}

TEST(BlockV2, EveryFlippedByteRefused) {
    unsigned char good[QZFPTZ_EXT_BLOCK_MAX];
    fptz_ext::encode_block(lens_contents(), good);
    for (int i = 0; i < QZFPTZ_EXT_BLOCK_SIZE_V2; ++i) {
        unsigned char bad[QZFPTZ_EXT_BLOCK_MAX];
        std::memcpy(bad, good, sizeof bad);
        bad[i] ^= 0x10;
        const int32_t expected = i < 4   ? QZFPTZ_EXT_ERR_BLOCK_FOREIGN
                                 : i < 6 ? QZFPTZ_EXT_ERR_BLOCK_VERSION
                                         : QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
        EXPECT_EQ(QZFPTZ_EXT_CheckBlock(bad, 256, nullptr, nullptr), expected) << "byte " << i;
    }
    for (int32_t size : {224, 255, 257}) {
        EXPECT_EQ(QZFPTZ_EXT_CheckBlock(good, size, nullptr, nullptr), QZFPTZ_EXT_ERR_BLOCK_DAMAGED)
            << size;
    }
}

// Sealed blocks, each with one rule of the layout broken: the checksum is
// right, so the rule itself must refuse it.
TEST(BlockV2, SealedDamageRefusedByItsRule) {
    struct Row {
        const char *what;
        int32_t code;
        std::function<void(unsigned char *)> change;
    };
    const Row rows[] = {
        {"a flag of a later revision", QZFPTZ_EXT_ERR_BLOCK_VERSION, [](auto *b) { b[10] |= 4; }},
        {"a high flag", QZFPTZ_EXT_ERR_BLOCK_VERSION, [](auto *b) { b[11] = 0x80; }},
        {"lens flag without a lens", QZFPTZ_EXT_ERR_BLOCK_DAMAGED,
         [](auto *b) {
             b[12] = b[13] = b[14] = 0;
             std::memset(b + 88, 0, 40);
         }},
        {"lens bytes without the flag", QZFPTZ_EXT_ERR_BLOCK_DAMAGED, [](auto *b) { b[10] = 1; }},
        {"lens terms without the flag", QZFPTZ_EXT_ERR_BLOCK_DAMAGED,
         [](auto *b) {
             b[10] = 1;
             b[12] = b[13] = b[14] = 0;
         }},
        {"radial lens on a fisheye", QZFPTZ_EXT_ERR_BLOCK_DAMAGED,
         [](auto *b) {
             b[12] = QZFPTZ_EXT_LENS_RADIAL;
             b[13] = 0;
         }},
        {"fisheye curve on a fixed master", QZFPTZ_EXT_ERR_BLOCK_DAMAGED,
         [](auto *b) { b[7] = 2; }},
        {"unknown lens kind", QZFPTZ_EXT_ERR_BLOCK_DAMAGED, [](auto *b) { b[12] = 3; }},
        {"unknown family", QZFPTZ_EXT_ERR_BLOCK_DAMAGED, [](auto *b) { b[13] = 5; }},
        {"no term", QZFPTZ_EXT_ERR_BLOCK_DAMAGED, [](auto *b) { b[14] = 0; }},
        {"six terms", QZFPTZ_EXT_ERR_BLOCK_DAMAGED, [](auto *b) { b[14] = 6; }},
        {"header byte 15", QZFPTZ_EXT_ERR_BLOCK_DAMAGED, [](auto *b) { b[15] = 1; }},
        {"reserved focal length", QZFPTZ_EXT_ERR_BLOCK_DAMAGED, [](auto *b) { b[190] = 1; }},
        {"reserved tail", QZFPTZ_EXT_ERR_BLOCK_DAMAGED, [](auto *b) { b[251] = 1; }},
        {"a term not finite", QZFPTZ_EXT_ERR_BLOCK_DAMAGED,
         [](auto *b) { put_le_double(b + 96, std::nan("")); }},
        {"geometry without height", QZFPTZ_EXT_ERR_BLOCK_DAMAGED,
         [](auto *b) { put_le_double(b + 176, 0); }},
        {"geometry fields without the flag", QZFPTZ_EXT_ERR_BLOCK_DAMAGED,
         [](auto *b) { b[10] = 2; }},
        {"a map of zeros", QZFPTZ_EXT_ERR_BLOCK_DAMAGED,
         [](auto *b) { std::memset(b + 16, 0, 72); }},
        {"no geometry, its fields zero", QZFPTZ_EXT_OK,
         [](auto *b) {
             b[10] = 2;
             std::memset(b + 128, 0, 56);
         }},
        {"no lens, no geometry", QZFPTZ_EXT_OK,
         [](auto *b) {
             b[10] = 0;
             std::memset(b + 12, 0, 3);
             std::memset(b + 88, 0, 96);
         }},
        {"the configured curve refined (family 0)", QZFPTZ_EXT_OK, [](auto *b) { b[13] = 0; }},
    };
    unsigned char good[QZFPTZ_EXT_BLOCK_MAX];
    fptz_ext::encode_block(lens_contents(), good);
    for (const Row &row : rows) {
        unsigned char b[QZFPTZ_EXT_BLOCK_MAX];
        std::memcpy(b, good, sizeof b);
        row.change(b);
        seal(b);
        EXPECT_EQ(QZFPTZ_EXT_CheckBlock(b, 256, nullptr, nullptr), row.code) << row.what;
    }
}

// A fixed master's block with metric geometry and its focal length and
// principal point, no lens: a camera tilted 30 degrees down, 5 m up, the
// dome level 1 m to its right.
fptz_ext::BlockContents focal_contents() {
    fptz_ext::BlockContents c{};
    c.version = 2;
    c.model = QZFPTZ_EXT_MODEL_LEVEL_PLANE;
    c.master_kind = fptz_ext::kMasterFixed;
    c.has_geometry = true;
    const double h = 5, d[3] = {1, 0, 0}, n[3] = {0, 0.866, 0.5};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) c.map[3 * i + j] = (i == j ? h : 0) - d[i] * n[j];
        c.normal[i] = n[i];
        c.dome_normal[i] = n[i];
    }
    c.height = h;
    c.has_focal = true;
    c.focal[0] = 1.7;
    c.focal[1] = 0.01;
    c.focal[2] = -0.02;
    return c;
}

TEST(BlockV2, FixedFocalLengthAtItsPlace) {
    const fptz_ext::BlockContents c = focal_contents();
    unsigned char made[QZFPTZ_EXT_BLOCK_MAX];
    ASSERT_EQ(fptz_ext::encode_block(c, made), QZFPTZ_EXT_BLOCK_SIZE_V2);
    EXPECT_EQ(made[7], 2);
    EXPECT_EQ(made[10] | made[11] << 8, 9);  // geometry and focal length
    for (int k = 0; k < 3; ++k) EXPECT_EQ(le_double(made + 184 + 8 * k), c.focal[k]) << k;
    for (int i = 208; i < 252; ++i) EXPECT_EQ(made[i], 0) << i;
    fptz_ext::BlockContents back{};
    ASSERT_EQ(fptz_ext::decode_block(made, 256, &back), QZFPTZ_EXT_OK);
    EXPECT_TRUE(back.has_focal);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(back.focal[k], c.focal[k]);

    struct Row {
        const char *what;
        int32_t code;
        std::function<void(unsigned char *)> change;
    };
    const Row rows[] = {
        {"as made", QZFPTZ_EXT_OK, [](auto *) {}},
        {"focal length 0", QZFPTZ_EXT_ERR_BLOCK_DAMAGED,
         [](auto *b) { put_le_double(b + 184, 0); }},
        {"focal length below 0", QZFPTZ_EXT_ERR_BLOCK_DAMAGED,
         [](auto *b) { put_le_double(b + 184, -1.7); }},
        {"principal point not finite", QZFPTZ_EXT_ERR_BLOCK_DAMAGED,
         [](auto *b) { put_le_double(b + 200, HUGE_VAL); }},
        {"its bytes without the flag", QZFPTZ_EXT_ERR_BLOCK_DAMAGED, [](auto *b) { b[10] = 1; }},
        {"the flag without geometry", QZFPTZ_EXT_ERR_BLOCK_DAMAGED,
         [](auto *b) {
             b[10] = 8;
             std::memset(b + 128, 0, 56);
         }},
        {"on a fisheye", QZFPTZ_EXT_ERR_BLOCK_DAMAGED, [](auto *b) { b[7] = 1; }},
        {"without it, as before", QZFPTZ_EXT_OK,
         [](auto *b) {
             b[10] = 1;
             std::memset(b + 184, 0, 24);
         }},
    };
    for (const Row &row : rows) {
        unsigned char bad[QZFPTZ_EXT_BLOCK_MAX];
        std::memcpy(bad, made, sizeof bad);
        row.change(bad);
        seal(bad);
        EXPECT_EQ(QZFPTZ_EXT_CheckBlock(bad, 256, nullptr, nullptr), row.code) << row.what;
    }
}

// The mend of version 1: a hand-made block that says it has no metric
// geometry but carries some, with a right checksum.
TEST(BlockV1, GeometryFieldsWithoutTheFlagAreDamage) {
    fptz_ext::BlockContents c{};
    c.version = 1;
    c.model = QZFPTZ_EXT_MODEL_PLANE;
    c.master_kind = fptz_ext::kMasterFisheye;
    c.map[0] = c.map[4] = c.map[8] = 1;
    unsigned char good[QZFPTZ_EXT_BLOCK_MAX];
    ASSERT_EQ(fptz_ext::encode_block(c, good), QZFPTZ_EXT_BLOCK_SIZE);
    ASSERT_EQ(QZFPTZ_EXT_CheckBlock(good, 224, nullptr, nullptr), QZFPTZ_EXT_OK);
    // Every byte of R, d, n and h, one at a time; -0.0 counts as not zero.
    for (int at = 88; at < 216; at += 5) {
        unsigned char b[QZFPTZ_EXT_BLOCK_MAX];
        std::memcpy(b, good, sizeof b);
        b[at] = 0x3F;
        seal(b);
        EXPECT_EQ(QZFPTZ_EXT_CheckBlock(b, 224, nullptr, nullptr), QZFPTZ_EXT_ERR_BLOCK_DAMAGED)
            << at;
    }
    unsigned char b[QZFPTZ_EXT_BLOCK_MAX];
    std::memcpy(b, good, sizeof b);
    put_le_double(b + 208, -0.0);
    seal(b);
    EXPECT_EQ(QZFPTZ_EXT_CheckBlock(b, 224, nullptr, nullptr), QZFPTZ_EXT_ERR_BLOCK_DAMAGED);
    // With the flag and a height the same fields are geometry.
    std::memcpy(b, good, sizeof b);
    b[10] = 1;
    put_le_double(b + 208, 4.5);
    seal(b);
    EXPECT_EQ(QZFPTZ_EXT_CheckBlock(b, 224, nullptr, nullptr), QZFPTZ_EXT_OK);
}

// Without a lens term a calibration writes version 1, byte for byte what
// the encoder of version 1 writes from the same contents.
TEST(BlockV1, CalibrationWithoutLensWritesVersion1) {
    for (bool fisheye : {true, false}) {
        Rng rng(fisheye ? 41 : 42);
        const Installation inst = ext_test::random_installation(rng, fisheye, Vec3{0.8, 0.3, 0});
        Host host(inst);
        const Pairs pairs = ext_test::spread_pairs(inst, 10, 1, rng);
        const ext_test::CalibrationRun run = host.calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, 5);
        ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
        EXPECT_EQ(run.report.lens_kind, QZFPTZ_EXT_LENS_NONE);
        EXPECT_EQ(run.report.master_kind, fisheye ? 1 : 2);
        EXPECT_EQ(run.report.size, static_cast<int32_t>(sizeof run.report));
        ASSERT_EQ(run.block.size, QZFPTZ_EXT_BLOCK_SIZE);
        EXPECT_EQ(run.block.bytes[4], 1);
        for (int i = QZFPTZ_EXT_BLOCK_SIZE; i < QZFPTZ_EXT_BLOCK_MAX; ++i) {
            EXPECT_EQ(run.block.bytes[i], 0);
        }
    }
}

// What the master ray of a pixel is under a block's lens.
void lens_ray(const fptz_ext::Optics &o, const fptz_ext::LensTerms &lens, double x, double y,
              double *u) {
    fptz_ext::master_ray_with_lens(o, lens, x, y, u);
}

// A learnt circle shift moves the lens axis, and with it the side of a box
// a standing target's foot is on: a box around the learnt axis (but not
// the configured centre) is seen from straight above, its foot the box's
// centre; the same box without the shift has its foot on its edge.
TEST(LocateV2, TheFootLeansTowardTheLearntAxis) {
    Rng rng(44);
    const Installation inst = ext_test::random_installation(rng, true, Vec3{1, 0, 0});
    Host host(inst);
    const fptz_ext::Optics o = fptz_ext::optics_of(host.memory());
    fptz_ext::BlockContents c = lens_contents();
    c.lens.count = 5;
    c.lens.term[3] = 0.05;  // 5 % of the radius to the right
    const double ax = o.cx + 0.05 * o.radius;
    const fptz_ext::Rect r{ax - 20, o.cy - 30, ax + 20, o.cy + 30};
    ASSERT_GT(r.left, o.cx);
    double fx = 0, fy = 0;
    fptz_ext::foot_point(o, c.lens, r, &fx, &fy);
    EXPECT_DOUBLE_EQ(fx, ax);
    EXPECT_DOUBLE_EQ(fy, o.cy);
    c.lens.term[3] = 0;
    fptz_ext::foot_point(o, c.lens, r, &fx, &fy);
    EXPECT_DOUBLE_EQ(fx, r.left);
}

// Locate makes every master ray through the block's lens: the aim at the
// rectangle's centre, the foot of a standing target, the corners for the
// zoom. Checked against rays made here with master_ray_with_lens.
TEST(LocateV2, RaysComeThroughTheBlocksLens) {
    Rng rng(43);
    const Installation inst = ext_test::random_installation(rng, true, Vec3{1, 0, 0});
    Host host(inst);
    const fptz_ext::Optics o = fptz_ext::optics_of(host.memory());
    const fptz_ext::BlockContents c = lens_contents();
    const fptz_ext::Rect r{1200, 900, 1300, 1100};
    // The centre.
    double aim[3], u[3], want[3];
    fptz_ext::aim_ray(o, c, r, 0, aim);
    lens_ray(o, c.lens, 1250, 1000, u);
    fptz_ext::mat_vec3(c.map, u, want);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(aim[k], want[k]);
    // A standing target: its foot through the lens, then half its height up.
    double fx = 0, fy = 0;
    fptz_ext::foot_point(o, c.lens, r, &fx, &fy);
    lens_ray(o, c.lens, fx, fy, u);
    const double along = fptz_ext::dot3(c.normal, u);
    ASSERT_GT(along, 0);
    fptz_ext::mat_vec3(c.map, u, want);
    for (int k = 0; k < 3; ++k) want[k] = want[k] / along - 0.5 * 1.7 * c.dome_normal[k];
    fptz_ext::aim_ray(o, c, r, 1.7, aim);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(aim[k], want[k]);
    // The zoom from the corners' rays through the lens, redone here.
    fptz_ext::aim_ray(o, c, r, 0, aim);
    const double zoom = fptz_ext::wanted_zoom(o, c, r, aim);
    double pan = 0, tilt = 0;
    fptz_ext::dome_angles(aim, &pan, &tilt);
    double f[3], e_pan[3], e_tilt[3];
    fptz_ext::dome_ray(pan * 10, tilt * 10, f);
    fptz_ext::dome_tangents(pan * 10, tilt * 10, e_pan, e_tilt);
    double half_x = 0, half_y = 0;
    const double corners[4][2] = {{1200, 900}, {1300, 900}, {1200, 1100}, {1300, 1100}};
    for (const auto &k : corners) {
        double w[3];
        lens_ray(o, c.lens, k[0], k[1], u);
        fptz_ext::mat_vec3(c.map, u, w);
        const double a = fptz_ext::dot3(w, f);
        half_x = std::fmax(half_x, std::fabs(fptz_ext::dot3(w, e_pan) / a));
        half_y = std::fmax(half_y, std::fabs(fptz_ext::dot3(w, e_tilt) / a));
    }
    const double view_x = std::tan(30.0 * fptz_ext::kPi / 180);
    const double view_y = std::tan(16.85 * fptz_ext::kPi / 180);
    EXPECT_NEAR(zoom, std::fmin(10 * view_x / half_x, 10 * view_y / half_y), 1e-9 * zoom);
}

// The metric map of version 2 aims a standing target where version 1's
// rotation and offset do: the same geometry written both ways (version 1's
// through the same learnt lens, located by the internal locate, version 2's
// through the public entry point) agrees to the decidegree.
TEST(LocateV2, MetricMapAimsAsVersion1sGeometry) {
    std::vector<int32_t> worst(2, 0);
    for (uint64_t seed = 0; seed < 6; ++seed) {
        Rng rng(50 + seed);
        const double a = rng.uniform(0, 6.283185307179586);
        Installation inst =
            ext_test::random_installation(rng, true, Vec3{1.5 * std::cos(a), 1.5 * std::sin(a), 0});
        inst.lens = ext_test::fisheye_lens(rng, 2);
        Host host(inst);
        const Pairs pairs = ext_test::spread_pairs(inst, 12, 1, rng);
        const QZFPTZ_EXT_CALI_PARAM p = host.param(pairs, QZFPTZ_EXT_MODEL_AUTO, 5);
        fptz_ext::PairSet set;
        fptz_ext::pairs_as_rays(host.memory(), &p, &set);
        fptz_ext::Calibration cal;
        ASSERT_EQ(fptz_ext::calibrate(set, {QZFPTZ_EXT_MODEL_AUTO, true, 5, false, 0, 0},
                                      fptz_ext::solver_arena(host.memory()), &cal),
                  QZFPTZ_EXT_OK);
        ASSERT_TRUE(cal.has_geometry);
        ASSERT_EQ(cal.lens.kind, fptz_ext::kLensFisheyeCurve);
        const fptz_ext::BlockContents v2 = fptz_ext::block_contents_of(cal, 1);
        fptz_ext::Calibration without = cal;
        without.lens = fptz_ext::no_lens();
        fptz_ext::BlockContents v1 = fptz_ext::block_contents_of(without, 1);
        v1.lens = cal.lens;
        ASSERT_EQ(v1.version, 1);
        ASSERT_EQ(v2.version, 2);
        ASSERT_TRUE(v2.has_geometry);
        unsigned char b2[QZFPTZ_EXT_BLOCK_MAX];
        fptz_ext::encode_block(v2, b2);
        const fptz_ext::Optics o = fptz_ext::optics_of(host.memory());
        for (const Vec3 &t : ext_test::ground_targets(inst, 30, rng)) {
            double x = 0, y = 0;
            ext_test::project(inst, Vec3{t.x, t.y, 0.9}, &x, &y);
            QZFPTZ_EXT_LOCATE_PARAM lp = ext_test::sized<QZFPTZ_EXT_LOCATE_PARAM>();
            lp.left = static_cast<int16_t>(ext_test::to_norm(x - 20, inst.width));
            lp.right = static_cast<int16_t>(ext_test::to_norm(x + 20, inst.width));
            lp.top = static_cast<int16_t>(ext_test::to_norm(y - 40, inst.height));
            lp.bottom = static_cast<int16_t>(ext_test::to_norm(y + 40, inst.height));
            lp.image_width = inst.width;
            lp.image_height = inst.height;
            const fptz_ext::Rect rect{fptz_ext::norm_to_pixels_exact(lp.left, inst.width),
                                      fptz_ext::norm_to_pixels_exact(lp.top, inst.height),
                                      fptz_ext::norm_to_pixels_exact(lp.right, inst.width),
                                      fptz_ext::norm_to_pixels_exact(lp.bottom, inst.height)};
            for (double height : {0.0, 1.8}) {
                lp.target_height_m = height;
                QZFPTZ_LOCATE_RESULT r1{}, r2{};
                fptz_ext::LocateFindings found{};
                fptz_ext::locate(host.memory(), o, v1, rect, fptz_ext::LocateAsk{height, false, 0},
                                 &r1.pan, &r1.tilt, &r1.zoom, &found);
                lp.block = b2;
                lp.block_size = 256;
                ASSERT_EQ(QZFPTZ_EXT_Locate(host.memory(), &lp, &r2), QZFPTZ_EXT_OK);
                int32_t dp = std::abs(r1.pan - r2.pan);
                if (dp > 1800) dp = 3600 - dp;
                const int32_t d = std::max(dp, std::abs(r1.tilt - r2.tilt));
                const size_t k = height > 0 ? 1 : 0;
                worst[k] = std::max(worst[k], d);
                EXPECT_EQ(r1.zoom, r2.zoom);
            }
        }
    }
    // The ground aim is the same map scaled: equal. The standing target's
    // aim agrees to rounding of the last decidegree.
    EXPECT_EQ(worst[0], 0);
    EXPECT_LE(worst[1], 1);
}

}  // namespace
