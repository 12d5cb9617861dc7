// Sizing, layout, defaults and configuration of an instance.
#include <gtest/gtest.h>

#include "common/fptz_context.h"
#include "support/instance.h"

using qzfptz_test::Instance;

namespace {

// Checks how much memory an instance asks for, how its parts are laid out and what a configuration
// stores. QZFPTZ_cal_mem_size answers from the zoom count; QZFPTZ_init then builds the context at
// the first 16-byte boundary of the host's buffer and returns the bytes used. The configuration
// tests write a whole structure and read it back, which is not always the same data: presets may
// replace lens and video values, and the fisheye centre and radius come back in pixels.
QZFPTZ_INIT_PARAM init_with(int32_t count, const int32_t *table = nullptr) {
    QZFPTZ_INIT_PARAM p{};
    p.image_width = 1920;
    p.image_height = 1080;
    p.zoom_table = table;
    p.zoom_count = count;
    return p;
}

}  // namespace

TEST(ContextMemory, SizeFollowsZoomCountInSteps) {
    struct Case {
        // The first summand is 272 bytes plus 4 for each zoom entry, rounded up to 16: one entry
        // makes 276 and so 288, four fill the 288 exactly, and the fifth makes 292 and so 304.
        int32_t count, expected;
    } cases[] = {{1, 288 + 6489632}, {4, 288 + 6489632}, {5, 304 + 6489632}, {100, 672 + 6489632}};
    for (const Case &c : cases) {
        QZFPTZ_INIT_PARAM p = init_with(c.count);
        EXPECT_EQ(QZFPTZ_cal_mem_size(&p), c.expected) << "zoom_count " << c.count;
    }
}

TEST(ContextMemory, RefusesZoomCountsWithoutAnswer) {
    // Largest n whose size still fits an int32, and the first that does not.
    const int32_t largest = (INT32_MAX - 6489632 - 287) / 4;
    QZFPTZ_INIT_PARAM fits = init_with(largest);
    // The rounded total here is 2147483632. The next four counts share one 16-byte step and come
    // to 2147483648, one past INT32_MAX, which is why largest + 4 is refused below.
    EXPECT_GT(QZFPTZ_cal_mem_size(&fits), 0);
    for (int32_t n : {0, -1, INT32_MIN, largest + 4, INT32_MAX}) {
        QZFPTZ_INIT_PARAM p = init_with(n);
        EXPECT_EQ(QZFPTZ_cal_mem_size(&p), QZFPTZ_ERR_PARAM) << n;
        unsigned char memory[64];
        std::memset(memory, 0x5A, sizeof memory);
        int32_t table[1] = {10};
        // With a table present, the count is the only reason left to refuse. The buffer is far too
        // small for an instance, so the refusal must come before the first write.
        p.zoom_table = table;
        EXPECT_EQ(QZFPTZ_init(memory, &p), QZFPTZ_ERR_PARAM) << n;
        for (unsigned char b : memory) ASSERT_EQ(b, 0x5A);
    }
    EXPECT_EQ(QZFPTZ_cal_mem_size(nullptr), QZFPTZ_ERR_PARAM);
}

TEST(ContextMemory, InitUsesLessThanAskedAtEveryAlignment) {
    for (size_t misalign = 0; misalign < 16; ++misalign) {
        Instance inst({10}, 1920, 1080, misalign);
        // Context with a one-entry table, calibration area and scratch area, in that order. A
        // buffer that starts 5 bytes past a boundary adds 11 bytes of padding.
        const int32_t aligned_use = 288 + 112 + 0x630000;
        const int32_t expected =
            aligned_use + (misalign == 0 ? 0 : static_cast<int32_t>(16 - misalign));
        EXPECT_EQ(inst.used(), expected) << misalign;
        EXPECT_LT(static_cast<size_t>(inst.used()), inst.size());
        EXPECT_TRUE(inst.guards_intact());
    }
}

TEST(ContextMemory, PlanPlacesTablesAndAreasOnBoundaries) {
    Instance inst({10, 20, 30, 40, 50}, 1920, 1080, 7);
    const FPTZ_CONTEXT *c = fptz_context(inst.memory());
    const auto base = reinterpret_cast<uintptr_t>(c);
    EXPECT_EQ(base % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c->zoom_table) - base, 272u);
    // Five entries from offset 272 end at 292, so the block moves up to the next multiple of 16,
    // 304.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c->calib_block) - base, 304u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c->scratch) - base, 304u + 112u);
    EXPECT_EQ(c->scratch_size, 0x630000);
    EXPECT_EQ(c->zoom_count, 5);
    EXPECT_EQ(c->request_count, 1);
    EXPECT_EQ(c->zoom_table[4], 50);
}

TEST(ContextMemory, NullArgumentsAreRefused) {
    int32_t table[1] = {10};
    QZFPTZ_INIT_PARAM p = init_with(1, table);
    unsigned char memory[16];
    EXPECT_EQ(QZFPTZ_init(nullptr, &p), QZFPTZ_ERR_PARAM);
    EXPECT_EQ(QZFPTZ_init(memory, nullptr), QZFPTZ_ERR_PARAM);
    // Sizing accepts a null table because it needs only the count, but initialising has to read
    // the entries and refuses.
    QZFPTZ_INIT_PARAM no_table = init_with(1, nullptr);
    EXPECT_EQ(QZFPTZ_init(memory, &no_table), QZFPTZ_ERR_PARAM);
    QZFPTZ_CONFIG config{};
    EXPECT_EQ(QZFPTZ_set_config(nullptr, &config), QZFPTZ_ERR_PARAM);
    EXPECT_EQ(QZFPTZ_get_config(nullptr, &config), QZFPTZ_ERR_PARAM);
    Instance inst;
    EXPECT_EQ(QZFPTZ_set_config(inst.memory(), nullptr), QZFPTZ_ERR_PARAM);
    EXPECT_EQ(QZFPTZ_get_config(inst.memory(), nullptr), QZFPTZ_ERR_PARAM);
}

TEST(ContextConfig, DefaultsAfterInit) {
    Instance inst({10}, 1920, 1080);
    const QZFPTZ_CONFIG c = inst.config();
    EXPECT_EQ(c.image_width, 1920);
    EXPECT_EQ(c.image_height, 1080);
    EXPECT_EQ(c.zoom_mode, 4);
    EXPECT_EQ(c.ref_tilt, 280);
    EXPECT_EQ(c.ref_zoom, 50);
    EXPECT_EQ(c.custom_optics, 1);
    // Custom optics are on by default, so lens_kind 3 does not apply its preset, which would give
    // radius 1000 and scale 1250.
    EXPECT_EQ(c.lens_radius, 720);
    EXPECT_EQ(c.lens_scale, 1331);
    EXPECT_EQ(c.lens_spare_1, 0);
    EXPECT_EQ(c.lens_spare_2, 0);
    EXPECT_EQ(c.video_width, 1280);
    EXPECT_EQ(c.video_height, 960);
    EXPECT_EQ(c.fisheye_cx, 0);
    EXPECT_EQ(c.fisheye_cy, 0);
    EXPECT_EQ(c.fisheye_radius, 0);
    EXPECT_EQ(c.fisheye_c2, -4453);
    EXPECT_EQ(c.fisheye_c1, -88750);
    EXPECT_EQ(c.fisheye_c0, 90000);
    EXPECT_EQ(c.lens_kind, 3);
    EXPECT_EQ(c.camera_kind, 1);
    EXPECT_EQ(c.spare_2, 100);
    EXPECT_EQ(c.spare_3, 130);
    EXPECT_EQ(c.spare_4, 1920);
    EXPECT_EQ(c.spare_5, 1080);
    EXPECT_EQ(c.spare_6, 1900);
    EXPECT_EQ(c.spare_7, 60);
}

namespace {

// No preset uses the values 11 to 66, so each one read back shows whether it was kept or replaced.
QZFPTZ_CONFIG marked_config() {
    QZFPTZ_CONFIG c{};
    c.image_width = 1920;
    c.image_height = 1080;
    c.lens_radius = 11;
    c.lens_scale = 22;
    c.lens_spare_1 = 33;
    c.lens_spare_2 = 44;
    c.video_width = 55;
    c.video_height = 66;
    return c;
}

}  // namespace

TEST(ContextConfig, PresetsReplaceLensAndVideoOnlyWithoutCustomOptics) {
    struct Case {
        // Any custom value other than 0 keeps the caller's numbers, -1 and 5 included. Otherwise
        // lens and camera are looked up separately: unlisted lens kinds such as 99 fall back to
        // 3300 and 1024, unlisted cameras such as -1 to 704 x 576.
        int32_t custom, lens_kind, camera_kind;
        int32_t radius, scale, spare, vw, vh;
    } cases[] = {
        {0, 1, 0, 1200, 1177, 0, 1920, 1080}, {0, 2, 1, 720, 1331, 0, 1280, 960},
        {0, 3, 0, 1000, 1250, 0, 1920, 1080}, {0, 4, 3, 750, 1400, 0, 1280, 720},
        {0, 100, 4, 250, 2600, 0, 704, 576},  {0, 0, 2, 3300, 1024, 0, 704, 576},
        {0, -7, -1, 3300, 1024, 0, 704, 576}, {0, 5, 5, 3300, 1024, 0, 704, 576},
        {0, 99, 1, 3300, 1024, 0, 1280, 960}, {0, 101, 0, 3300, 1024, 0, 1920, 1080},
        {5, 3, 0, 11, 22, 33, 55, 66},        {1, 0, 4, 11, 22, 33, 55, 66},
        {-1, 1, 1, 11, 22, 33, 55, 66},
    };
    for (const Case &k : cases) {
        Instance inst;
        QZFPTZ_CONFIG in = marked_config();
        in.custom_optics = k.custom;
        in.lens_kind = k.lens_kind;
        in.camera_kind = k.camera_kind;
        ASSERT_EQ(QZFPTZ_set_config(inst.memory(), &in), 1);
        const QZFPTZ_CONFIG out = inst.config();
        SCOPED_TRACE(testing::Message() << "custom " << k.custom << " lens " << k.lens_kind
                                        << " camera " << k.camera_kind);
        EXPECT_EQ(out.lens_radius, k.radius);
        EXPECT_EQ(out.lens_scale, k.scale);
        EXPECT_EQ(out.lens_spare_1, k.spare);
        EXPECT_EQ(out.lens_spare_2, k.spare == 0 ? 0 : 44);
        EXPECT_EQ(out.video_width, k.vw);
        EXPECT_EQ(out.video_height, k.vh);
        EXPECT_EQ(out.lens_kind, k.lens_kind);
        EXPECT_EQ(out.camera_kind, k.camera_kind);
    }
}

TEST(ContextConfig, EveryFieldRoundTripsAndNothingSurvives) {
    Instance inst;
    QZFPTZ_CONFIG in;
    int32_t *words = reinterpret_cast<int32_t *>(&in);
    for (int i = 0; i < 32; ++i) words[i] = 1000 + i;
    // Presets would otherwise overwrite the lens and video words and break the round trip.
    in.custom_optics = 1;
    in.image_width = 8192;  // centre and radius then convert one to one
    in.image_height = 8192;
    ASSERT_EQ(QZFPTZ_set_config(inst.memory(), &in), 1);
    QZFPTZ_CONFIG out;
    int32_t *out_words = reinterpret_cast<int32_t *>(&out);
    for (int i = 0; i < 32; ++i) out_words[i] = -7;
    ASSERT_EQ(QZFPTZ_get_config(inst.memory(), &out), 1);
    for (int i = 0; i < 32; ++i) {
        if (i >= 22 && i < 26) {
            EXPECT_EQ(out_words[i], -7) << "reserved word " << i << " written";
        } else {
            EXPECT_EQ(out_words[i], words[i]) << "word " << i;
        }
    }
    // A second configuration replaces everything, the spares included.
    QZFPTZ_CONFIG zero{};
    ASSERT_EQ(QZFPTZ_set_config(inst.memory(), &zero), 1);
    const QZFPTZ_CONFIG again = inst.config();
    EXPECT_EQ(again.spare_1, 0);
    EXPECT_EQ(again.spare_8, 0);
    EXPECT_EQ(again.zoom_mode, 0);
}

TEST(ContextConfig, LensCentreAndRadiusStoredInPixels) {
    Instance inst;
    QZFPTZ_CONFIG in = inst.config();
    in.image_width = 1920;
    in.image_height = 1080;
    in.fisheye_cx = 4096;
    in.fisheye_cy = 4096;
    in.fisheye_radius = 4096;
    QZFPTZ_set_config(inst.memory(), &in);
    QZFPTZ_CONFIG out = inst.config();
    EXPECT_EQ(out.fisheye_cx, 960);
    EXPECT_EQ(out.fisheye_cy, 540);
    EXPECT_EQ(out.fisheye_radius, 540);  // scales with the height
    // Fed back unchanged, the pixel values are taken as norm units again.
    QZFPTZ_set_config(inst.memory(), &out);
    // 960 * 1920 / 8192 = 225. A host that reads the configuration to change one field must put
    // its own norm values back for centre and radius.
    EXPECT_EQ(inst.config().fisheye_cx, 225);
    // Huge values saturate instead of overflowing.
    in.image_width = INT32_MAX;
    in.fisheye_cx = INT32_MAX;
    in.fisheye_cy = -8192;
    QZFPTZ_set_config(inst.memory(), &in);
    EXPECT_EQ(inst.config().fisheye_cx, INT32_MAX);
    EXPECT_EQ(inst.config().fisheye_cy, -1080);
}

TEST(ContextConfig, ReservedWordsAreNeverRead) {
    Instance a, b;
    QZFPTZ_CONFIG in = a.config();
    QZFPTZ_set_config(a.memory(), &in);
    for (int32_t &w : in.reserved) w = 0x7EADBEEF;
    QZFPTZ_set_config(b.memory(), &in);
    // The comparison stops at zoom_table because the pointers that start there differ between two
    // instances in any case.
    EXPECT_EQ(std::memcmp(fptz_context(a.memory()), fptz_context(b.memory()),
                          offsetof(FPTZ_CONTEXT, zoom_table)),
              0);
}

TEST(ContextConfig, InitAgainRestoresDefaults) {
    Instance inst;
    QZFPTZ_CONFIG in = inst.config();
    in.zoom_mode = 1;
    in.camera_kind = 4;
    QZFPTZ_set_config(inst.memory(), &in);
    // The same buffer and parameters must give the same size again, and the settings made in
    // between are gone.
    ASSERT_EQ(QZFPTZ_init(inst.memory(), &inst.init_param()), inst.used());
    EXPECT_EQ(inst.config().zoom_mode, 4);
    EXPECT_EQ(inst.config().camera_kind, 1);
}

TEST(ContextVersion, VersionAndExitAlwaysOne) {
    EXPECT_EQ(QZFPTZ_get_version(), 1);
    EXPECT_EQ(QZFPTZ_exit(), 1);
}
