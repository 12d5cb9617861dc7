// The bad-input table of the entry points the calibration table in
// test_api.cpp leaves out: CalibrateCore and Locate, every documented
// refusal with its code, nothing written (outputs prefilled with a pattern
// must keep it), and the rows of Calibrate it did not have.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "support/host.h"

namespace {

using ext_test::Host;
using ext_test::Installation;
using ext_test::Pairs;
using ext_test::Rng;

constexpr unsigned char kPattern = 0x5A;

template <typename T>
void fill(T *p) {
    std::memset(static_cast<void *>(p), kPattern, sizeof *p);
}

template <typename T>
bool untouched(const T *p) {
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    for (size_t i = 0; i < sizeof *p; ++i) {
        if (b[i] != kPattern) return false;
    }
    return true;
}

// The report as a host hands it over: the pattern, and its size.
void fill(QZFPTZ_EXT_REPORT *r) {
    std::memset(static_cast<void *>(r), kPattern, sizeof *r);
    r->size = static_cast<int32_t>(sizeof *r);
}

bool untouched(const QZFPTZ_EXT_REPORT *r) {
    QZFPTZ_EXT_REPORT expected;
    fill(&expected);
    return std::memcmp(r, &expected, sizeof expected) == 0;
}

Installation installation(bool fisheye) {
    Rng rng(fisheye ? 21 : 22);
    return ext_test::random_installation(rng, fisheye, {0, 0, 0});
}

void break_config(Host &host) {
    QZFPTZ_CONFIG cfg = host.instance().config();
    cfg.video_width = 0;
    QZFPTZ_set_config(host.memory(), &cfg);
}

TEST(CalibrateRefusals, RowsBesideTheFirstTable) {
    for (bool fisheye : {true, false}) {
        Host host(installation(fisheye));
        Rng rng(23);
        const Pairs pairs = ext_test::spread_pairs(host.installation(), 8, 0, rng);
        const QZFPTZ_EXT_CALI_PARAM good = host.param(pairs);
        struct Row {
            const char *what;
            int32_t code;
            std::function<void(QZFPTZ_EXT_CALI_PARAM &)> change;
        };
        const Row rows[] = {
            {"count -1", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.count = -1; }},
            {"null y", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.master_y = nullptr; }},
            {"null pan", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.dome_pan = nullptr; }},
            {"height 0 px", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.image_height = 0; }},
            {"model of a core fit", QZFPTZ_EXT_ERR_PARAM,
             [](auto &p) { p.model = QZFPTZ_EXT_MODEL_CORE_FISHEYE; }},
            {"flags -1", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.flags = -1; }},
            {"height inf", QZFPTZ_EXT_ERR_PARAM,
             [](auto &p) { p.mount_height_m = std::numeric_limits<double>::infinity(); }},
            {"level plane of 3", QZFPTZ_EXT_ERR_TOO_FEW_PAIRS,
             [](auto &p) {
                 p.count = 3;
                 p.model = QZFPTZ_EXT_MODEL_LEVEL_PLANE;
             }},
            // A fixed master's rotation has focal lengths and a centre too.
            {"rotation of 3", fisheye ? QZFPTZ_EXT_OK : QZFPTZ_EXT_ERR_TOO_FEW_PAIRS,
             [](auto &p) {
                 p.count = 3;
                 p.model = QZFPTZ_EXT_MODEL_ROTATION;
             }},
            {"level plane", QZFPTZ_EXT_OK, [](auto &p) { p.model = QZFPTZ_EXT_MODEL_LEVEL_PLANE; }},
        };
        for (const Row &row : rows) {
            QZFPTZ_EXT_CALI_PARAM p = good;
            row.change(p);
            QZFPTZ_EXT_BLOCK block;
            QZFPTZ_EXT_REPORT report;
            fill(&block);
            fill(&report);
            EXPECT_EQ(QZFPTZ_EXT_Calibrate(host.memory(), &p, &block, &report), row.code)
                << fisheye << " " << row.what;
            if (row.code != QZFPTZ_EXT_OK) {
                EXPECT_TRUE(untouched(&block) && untouched(&report)) << fisheye << " " << row.what;
            }
        }
        EXPECT_TRUE(host.instance().guards_intact());
    }
}

TEST(CoreFitRefusals, EveryCodeAndNothingWritten) {
    for (bool fisheye : {true, false}) {
        Host host(installation(fisheye));
        Rng rng(24);
        const Pairs pairs = ext_test::spread_pairs(host.installation(), 8, 0, rng);
        const QZFPTZ_EXT_CALI_PARAM good = host.param(pairs);
        const std::vector<uint8_t> all_out(8, 1);
        struct Row {
            const char *what;
            int32_t code;
            std::function<void(QZFPTZ_EXT_CALI_PARAM &)> change;
            bool null_memory = false, null_block = false, null_size = false, null_report = false,
                 mask_all = false;
        };
        const auto none = [](auto &) {};
        const Row rows[] = {
            {"null memory", QZFPTZ_EXT_ERR_PARAM, none, true, false, false, false, false},
            {"null block", QZFPTZ_EXT_ERR_PARAM, none, false, true, false, false, false},
            {"null size", QZFPTZ_EXT_ERR_PARAM, none, false, false, true, false, false},
            {"null report", QZFPTZ_EXT_ERR_PARAM, none, false, false, false, true, false},
            {"count 0", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.count = 0; }},
            {"count 101", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.count = 101; }},
            {"null x", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.master_x = nullptr; }},
            {"null tilt", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.dome_tilt = nullptr; }},
            {"width 0", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.image_width = 0; }},
            {"every pair masked", QZFPTZ_EXT_ERR_TOO_FEW_PAIRS, none, false, false, false, false,
             true},
            // Ignored by this entry point: no refusal.
            {"model 9, height -1", QZFPTZ_EXT_OK,
             [](auto &p) {
                 p.model = 9;
                 p.mount_height_m = -1;
             }},
        };
        for (const Row &row : rows) {
            QZFPTZ_EXT_CALI_PARAM p = good;
            row.change(p);
            unsigned char block[72];
            int32_t size;
            QZFPTZ_EXT_REPORT report;
            fill(&block);
            fill(&size);
            fill(&report);
            const int32_t rc = QZFPTZ_EXT_CalibrateCore(
                row.null_memory ? nullptr : host.memory(), &p,
                row.mask_all ? all_out.data() : nullptr, row.null_block ? nullptr : block,
                row.null_size ? nullptr : &size, row.null_report ? nullptr : &report);
            // The fixed fit of these clean pairs may still be refused by
            // its residual test; that refusal writes the report.
            if (row.code == QZFPTZ_EXT_OK) {
                EXPECT_TRUE(rc == QZFPTZ_EXT_OK || (!fisheye && rc == QZFPTZ_EXT_ERR_REFUSED))
                    << row.what;
                continue;
            }
            EXPECT_EQ(rc, row.code) << fisheye << " " << row.what;
            EXPECT_TRUE(untouched(&block) && untouched(&size) && untouched(&report))
                << fisheye << " " << row.what;
        }
        QZFPTZ_EXT_CALI_PARAM p = good;
        EXPECT_EQ(QZFPTZ_EXT_CalibrateCore(host.memory(), nullptr, nullptr, &p, nullptr, nullptr),
                  QZFPTZ_EXT_ERR_PARAM);
        break_config(host);
        unsigned char block[72];
        int32_t size;
        QZFPTZ_EXT_REPORT report;
        fill(&block);
        fill(&report);
        EXPECT_EQ(QZFPTZ_EXT_CalibrateCore(host.memory(), &p, nullptr, block, &size, &report),
                  QZFPTZ_EXT_ERR_CONFIG);
        EXPECT_TRUE(untouched(&block) && untouched(&report));
        EXPECT_TRUE(host.instance().guards_intact());
    }
}

TEST(CoreFitRefusals, RefusedFixedFitWritesTheReportOnly) {
    Host host(installation(false));
    // Dome readings unrelated to the master's points: the residual test
    // refuses the fit, as QZFPTZ_Cali does.
    Pairs pairs;
    Rng rng(25);
    for (int i = 0; i < 8; ++i) {
        pairs.x.push_back(500 + 900 * i);
        pairs.y.push_back(7000 - 800 * i);
        pairs.pan.push_back(static_cast<int32_t>(rng.uniform(0, 3600)));
        pairs.tilt.push_back(static_cast<int32_t>(rng.uniform(0, 900)));
    }
    const QZFPTZ_EXT_CALI_PARAM p = host.param(pairs);
    unsigned char block[72];
    int32_t size;
    QZFPTZ_EXT_REPORT report;
    fill(&block);
    fill(&size);
    fill(&report);
    ASSERT_EQ(QZFPTZ_EXT_CalibrateCore(host.memory(), &p, nullptr, block, &size, &report),
              QZFPTZ_EXT_ERR_REFUSED);
    EXPECT_TRUE(untouched(&block) && untouched(&size));
    EXPECT_EQ(report.model, QZFPTZ_EXT_MODEL_CORE_FIXED);
    EXPECT_EQ(report.fixed_passed, 0);
    EXPECT_GT(report.fixed_residual_sum, 100);
    // The core refuses the same pairs.
    Pairs core = pairs;
    QZFPTZ_CALI_PARAM cp{core.count(),     core.x.data(), core.y.data(), core.pan.data(),
                         core.tilt.data(), p.image_width, p.image_height};
    QZFPTZ_CALI_RESULT cr{};
    EXPECT_EQ(QZFPTZ_Cali(host.memory(), &cp, &cr), QZFPTZ_ERR_CALIBRATION);
}

TEST(LocateRefusals, EveryCodeAndNothingWritten) {
    Host host(installation(true));
    Rng rng(26);
    const Pairs pairs = ext_test::spread_pairs(host.installation(), 8, 0, rng);
    const ext_test::CalibrationRun run = host.calibrate(pairs);
    ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
    ASSERT_EQ(run.report.has_offset, 0);
    unsigned char old_version[QZFPTZ_EXT_BLOCK_SIZE];
    std::memcpy(old_version, run.block.bytes, sizeof old_version);
    old_version[4] = 3;  // the checksum is not what refuses it
    unsigned char damaged[QZFPTZ_EXT_BLOCK_SIZE];
    std::memcpy(damaged, run.block.bytes, sizeof damaged);
    damaged[100] ^= 1;

    QZFPTZ_EXT_LOCATE_PARAM good = ext_test::sized<QZFPTZ_EXT_LOCATE_PARAM>();
    good.block = run.block.bytes;
    good.block_size = run.block.size;
    good.left = 3900;
    good.right = 4100;
    good.top = 3900;
    good.bottom = 4100;
    good.image_width = host.installation().width;
    good.image_height = host.installation().height;
    struct Row {
        const char *what;
        int32_t code;
        std::function<void(QZFPTZ_EXT_LOCATE_PARAM &)> change;
    };
    const Row rows[] = {
        {"null block", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.block = nullptr; }},
        {"width 0", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.image_width = 0; }},
        {"height -5", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.image_height = -5; }},
        {"target nan", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.target_height_m = std::nan(""); }},
        {"core size", QZFPTZ_EXT_ERR_BLOCK_FOREIGN, [](auto &p) { p.block_size = 72; }},
        {"version 3", QZFPTZ_EXT_ERR_BLOCK_VERSION, [&](auto &p) { p.block = old_version; }},
        {"a payload bit", QZFPTZ_EXT_ERR_BLOCK_DAMAGED, [&](auto &p) { p.block = damaged; }},
        {"size 225", QZFPTZ_EXT_ERR_BLOCK_DAMAGED, [](auto &p) { p.block_size = 225; }},
        {"target without geometry", QZFPTZ_EXT_ERR_NO_GEOMETRY,
         [](auto &p) { p.target_height_m = 1.7; }},
    };
    for (const Row &row : rows) {
        QZFPTZ_EXT_LOCATE_PARAM p = good;
        row.change(p);
        QZFPTZ_LOCATE_RESULT r;
        fill(&r);
        EXPECT_EQ(QZFPTZ_EXT_Locate(host.memory(), &p, &r), row.code) << row.what;
        EXPECT_TRUE(untouched(&r)) << row.what;
    }
    QZFPTZ_LOCATE_RESULT r;
    fill(&r);
    EXPECT_EQ(QZFPTZ_EXT_Locate(nullptr, &good, &r), QZFPTZ_EXT_ERR_PARAM);
    EXPECT_EQ(QZFPTZ_EXT_Locate(host.memory(), nullptr, &r), QZFPTZ_EXT_ERR_PARAM);
    EXPECT_EQ(QZFPTZ_EXT_Locate(host.memory(), &good, nullptr), QZFPTZ_EXT_ERR_PARAM);
    break_config(host);
    EXPECT_EQ(QZFPTZ_EXT_Locate(host.memory(), &good, &r), QZFPTZ_EXT_ERR_CONFIG);
    EXPECT_TRUE(untouched(&r));
    EXPECT_TRUE(host.instance().guards_intact());
}

TEST(CheckBlockRefusals, OutputsUnwritten) {
    unsigned char foreign[QZFPTZ_EXT_BLOCK_SIZE] = {'Q', 'Z', 'X', 'A'};
    int32_t model, kind;
    fill(&model);
    fill(&kind);
    EXPECT_EQ(QZFPTZ_EXT_CheckBlock(foreign, sizeof foreign, &model, &kind),
              QZFPTZ_EXT_ERR_BLOCK_FOREIGN);
    EXPECT_EQ(QZFPTZ_EXT_CheckBlock(nullptr, 224, &model, &kind), QZFPTZ_EXT_ERR_PARAM);
    EXPECT_TRUE(untouched(&model) && untouched(&kind));
}

}  // namespace
