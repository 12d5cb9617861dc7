// Separate instances share nothing: threads that calibrate and locate with
// the extension at the same time, each on its own instance, get byte for
// byte what one thread gets doing the same work alone.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "support/host.h"

namespace ext_test {
namespace {

// A job is a pure function of its number: run builds an installation and its own Host, calibrates
// once, then locates 40 rectangles with the block it got. The test runs jobs 0 to 5 one after
// another, then again with a thread for each, and compares the two sets. Results are kept by value
// here, so they outlive the Host that produced them and can be compared after the threads are
// joined.
struct Outcome {
    int32_t status = 0;
    QZFPTZ_EXT_BLOCK block{};
    QZFPTZ_EXT_REPORT report = sized<QZFPTZ_EXT_REPORT>();
    std::vector<QZFPTZ_LOCATE_RESULT> aims;
    bool guards = false;
};

// Job j: a master kind, an offset and a pair count of its own.
Outcome run(int job) {
    // Both runs of a job must draw the same numbers, so the seed depends on the job alone. The
    // installation draws first and the pairs after it; swapping them changes the data.
    Rng rng(1000 + static_cast<uint64_t>(job));
    const bool fisheye = job % 2 == 0;
    // Job 4, for example, gets {1.6, -0.3, 0.2}, as 4 % 3 is 1.
    const Vec3 offset{0.4 * job, -0.3 * (job % 3), 0.2};
    const Installation inst = random_installation(rng, fisheye, offset);
    Host host(inst);
    const Pairs pairs = spread_pairs(inst, 8 + 2 * job, 1.5, rng);
    Outcome out;
    const CalibrationRun cal = host.calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, inst.mount_height);
    out.status = cal.status;
    out.block = cal.block;
    out.report = cal.report;
    // After a failed calibration there is no block to use, so aims stays empty.
    for (int i = 0; i < 40 && cal.status == QZFPTZ_EXT_OK; ++i) {
        QZFPTZ_EXT_LOCATE_PARAM p = sized<QZFPTZ_EXT_LOCATE_PARAM>();
        p.block = cal.block.bytes;
        p.block_size = cal.block.size;
        // The box moves right and up: left runs from 500 to 7130 and top from 7500 down to 1650.
        p.left = static_cast<int16_t>(500 + 170 * i);
        p.top = static_cast<int16_t>(7500 - 150 * i);
        p.right = static_cast<int16_t>(p.left + 300);
        p.bottom = static_cast<int16_t>(p.top + 300);
        p.image_width = inst.width;
        p.image_height = inst.height;
        QZFPTZ_LOCATE_RESULT r{-7, -7, -7};
        QZFPTZ_EXT_Locate(host.memory(), &p, &r);
        out.aims.push_back(r);
    }
    out.guards = host.instance().guards_intact();
    return out;
}

TEST(Threads, InstancesOnSeparateThreadsMatchOneThread) {
    constexpr int kJobs = 6;
    std::vector<Outcome> alone;
    for (int j = 0; j < kJobs; ++j) alone.push_back(run(j));
    // Sized before any thread starts, so each thread writes an element of its own and the vector
    // never reallocates under them.
    std::vector<Outcome> together(kJobs);
    std::vector<std::thread> threads;
    for (int j = 0; j < kJobs; ++j) threads.emplace_back([&together, j] { together[j] = run(j); });
    for (std::thread &t : threads) t.join();
    for (int j = 0; j < kJobs; ++j) {
        SCOPED_TRACE(j);
        // Without this, two runs failing alike, both with empty aims, would pass as a match.
        ASSERT_EQ(alone[j].status, QZFPTZ_EXT_OK);
        EXPECT_EQ(together[j].status, alone[j].status);
        EXPECT_EQ(std::memcmp(&together[j].block, &alone[j].block, sizeof alone[j].block), 0);
        EXPECT_EQ(std::memcmp(&together[j].report, &alone[j].report, sizeof alone[j].report), 0);
        ASSERT_EQ(together[j].aims.size(), alone[j].aims.size());
        for (size_t i = 0; i < alone[j].aims.size(); ++i) {
            EXPECT_EQ(together[j].aims[i].pan, alone[j].aims[i].pan);
            EXPECT_EQ(together[j].aims[i].tilt, alone[j].aims[i].tilt);
            EXPECT_EQ(together[j].aims[i].zoom, alone[j].aims[i].zoom);
        }
        EXPECT_TRUE(together[j].guards);
    }
}

}  // namespace
}  // namespace ext_test
