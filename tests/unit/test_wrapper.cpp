// The C++ wrapper adds nothing of its own: every answer equals the C
// interface's for the same inputs.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "qzfptz.hpp"
#include "support/instance.h"

namespace {

const std::vector<int32_t> kZooms = {10, 20, 30, 40, 50, 60, 80, 100, 150, 200};

qzfptz::Instance make_fixed() {
    auto made = qzfptz::Instance::create(1920, 1080, kZooms);
    EXPECT_TRUE(made.ok());
    qzfptz::Config c = made.value.config();
    c.camera_kind = 0;
    c.custom_optics = 0;
    c.lens_kind = 2;
    EXPECT_EQ(made.value.configure(c), qzfptz::Status::ok);
    return std::move(made.value);
}

// Pairs of a fixed camera made by the C interface's own locate of a known block.
std::vector<qzfptz::PointPair> fixed_pairs(qzfptz::Instance &inst) {
    const auto truth = qzfptz::Block::from_fixed({9000, 9000, 640, 360, 300, 250});
    std::vector<qzfptz::PointPair> pairs;
    for (int16_t y = 900; y < 8000; y += 1700) {
        for (int16_t x = 700; x < 8000; x += 1800) {
            const auto aim = inst.locate(truth, {x, y, x, y}, 1920, 1080);
            EXPECT_TRUE(aim.ok());
            pairs.push_back({{x, y}, {aim.value.pan, aim.value.tilt}});
        }
    }
    return pairs;
}

}  // namespace

TEST(Wrapper, CalibrateAndLocateEqualTheCInterface) {
    qzfptz::Instance inst = make_fixed();
    const std::vector<qzfptz::PointPair> pairs = fixed_pairs(inst);
    const std::vector<qzfptz::PointPair> before = pairs;
    const auto block = inst.calibrate(pairs, 1920, 1080);
    ASSERT_TRUE(block.ok());
    ASSERT_TRUE(block.value.is_fixed());
    EXPECT_EQ(pairs.size(), before.size());
    EXPECT_EQ(pairs[0].master.x, before[0].master.x);  // the caller's points stay in norm units

    // The same request through the C interface on a twin instance.
    qzfptz_test::Instance twin(kZooms, 1920, 1080);
    QZFPTZ_CONFIG c = inst.config();
    QZFPTZ_set_config(twin.memory(), &c);
    std::vector<int32_t> x, y, pan, tilt;
    for (const auto &p : pairs) {
        x.push_back(p.master.x);
        y.push_back(p.master.y);
        pan.push_back(p.dome.pan);
        tilt.push_back(p.dome.tilt);
    }
    QZFPTZ_CALI_PARAM param{static_cast<int32_t>(pairs.size()),
                            x.data(),
                            y.data(),
                            pan.data(),
                            tilt.data(),
                            1920,
                            1080};
    QZFPTZ_CALI_RESULT out{};
    ASSERT_EQ(QZFPTZ_Cali(twin.memory(), &param, &out), 1);
    ASSERT_EQ(out.block_size, 24);
    EXPECT_EQ(std::memcmp(out.block, block.value.data(), 24), 0);

    const qzfptz::Rect target{3000, 3000, 4200, 4100};
    const auto aim = inst.locate(block.value, target, 1920, 1080);
    QZFPTZ_LOCATE_PARAM lp{out.block,     24,   target.left, target.top, target.right,
                           target.bottom, 1920, 1080};
    QZFPTZ_LOCATE_RESULT lr{};
    ASSERT_EQ(QZFPTZ_Locate(twin.memory(), &lp, &lr), 1);
    EXPECT_EQ(aim.value.pan, lr.pan);
    EXPECT_EQ(aim.value.tilt, lr.tilt);
    EXPECT_EQ(aim.value.zoom, lr.zoom);
}

TEST(Wrapper, ErrorCodesComeBackAsValues) {
    qzfptz::Instance inst = make_fixed();
    const std::vector<qzfptz::PointPair> none;
    EXPECT_EQ(inst.calibrate(none, 1920, 1080).status, qzfptz::Status::bad_param);
    std::vector<qzfptz::PointPair> nonsense;
    for (int i = 0; i < 10; ++i) {
        nonsense.push_back(
            {{700 * i + 300, (i * 2731) % 8000}, {(i * 1733) % 3600, (i * 397) % 900}});
    }
    const auto rejected = inst.calibrate(nonsense, 1920, 1080);
    EXPECT_EQ(rejected.status, qzfptz::Status::calibration_rejected);
    EXPECT_TRUE(rejected.value.empty());
    const auto wrong_size = qzfptz::Block::from_fisheye({});
    EXPECT_EQ(inst.locate(wrong_size, {0, 0, 10, 10}, 1920, 1080).status,
              qzfptz::Status::bad_param);
    EXPECT_EQ(qzfptz::Instance::create(1920, 1080, {}).status, qzfptz::Status::bad_param);
}

TEST(Wrapper, MovedFromInstanceRefusesEverything) {
    qzfptz::Instance a = make_fixed();
    qzfptz::Instance b = std::move(a);
    EXPECT_TRUE(b.valid());
    EXPECT_FALSE(
        a.valid());  // NOLINT(bugprone-use-after-move): the state after a move is the point
    const auto block = qzfptz::Block::from_fixed({9000, 9000, 640, 360, 300, 250});
    EXPECT_EQ(a.locate(block, {0, 0, 10, 10}, 1920, 1080).status, qzfptz::Status::bad_param);
    EXPECT_EQ(a.configure(b.config()), qzfptz::Status::bad_param);
    EXPECT_TRUE(b.locate(block, {0, 0, 10, 10}, 1920, 1080).ok());
}

TEST(Wrapper, BlocksRoundTripThroughBytes) {
    const qzfptz::FixedModel model{9000, 9100, 641, 359, 3599, -20};
    const auto fixed = qzfptz::Block::from_fixed(model);
    const auto restored = qzfptz::Block::from_bytes(fixed.to_bytes());
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(*restored, fixed);
    EXPECT_EQ(restored->fixed()->pan_offset, 3599);
    EXPECT_FALSE(restored->fisheye().has_value());

    qzfptz::FisheyeMatrix m{{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    const auto fish = qzfptz::Block::from_fisheye(m);
    EXPECT_EQ(fish.size(), 72u);
    EXPECT_EQ(qzfptz::Block::from_bytes(fish.to_bytes())->fisheye()->rot, m.rot);
    const std::vector<unsigned char> odd(23, 0);
    EXPECT_FALSE(qzfptz::Block::from_bytes(odd).has_value());
    EXPECT_FALSE(qzfptz::Block::from_bytes(nullptr, 24).has_value());
}

// FixedModel is the block's layout for the wrapper and the fptz tool: its
// bytes are the six int32 in the order the header documents, and a block the
// library fits decodes into the fields of the camera that made the pairs.
TEST(Wrapper, FixedModelIsTheBlockLayout) {
    const int32_t documented[6] = {9000, 9100, 641, 359, 3599, -20};
    const auto fixed = qzfptz::Block::from_fixed({9000, 9100, 641, 359, 3599, -20});
    ASSERT_EQ(fixed.size(), sizeof documented);
    EXPECT_EQ(std::memcmp(fixed.data(), documented, sizeof documented), 0);

    qzfptz::Instance inst = make_fixed();
    const auto block = inst.calibrate(fixed_pairs(inst), 1920, 1080);
    ASSERT_TRUE(block.ok());
    const qzfptz::FixedModel got = *block.value.fixed();
    // The pairs came from {9000, 9000, 640, 360, 300, 250}; a swapped pair of
    // fields would be off by hundreds.
    EXPECT_NEAR(got.focal_x, 9000, 150);
    EXPECT_NEAR(got.focal_y, 9000, 150);
    EXPECT_NEAR(got.center_x, 640, 15);
    EXPECT_NEAR(got.center_y, 360, 15);
    EXPECT_NEAR(got.pan_offset, 300, 5);
    EXPECT_NEAR(got.tilt_offset, 250, 5);
}
