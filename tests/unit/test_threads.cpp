// Separate instances share nothing: threads that calibrate and locate at
// the same time, each on its own instance and in its own order, get byte
// for byte what one thread gets doing the same work alone.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/blocks.h"
#include "support/instance.h"

using qzfptz_test::Instance;

namespace {

// One piece of work: configure, take dome angles of a grid of master
// points from a scene block, calibrate from them, locate with the result.
struct Job {
    bool fisheye;
    int32_t pairs;
    int32_t offset;  // shifts the grid, so that jobs differ
};

// Fisheye and fixed jobs alternate, also when the list is walked backwards or wraps round, so an
// instance changes camera kind from one job to the next.
const Job kJobs[] = {
    {true, 9, 0},     {false, 12, 0},  {true, 100, 37},
    {false, 20, 211}, {true, 30, 400}, {false, 6, 90},
};

const int32_t kFixedScene[6] = {9000, 9000, 640, 360, 30, 250};

struct Outcome {
    int32_t rc = 0;
    // A copy of the bytes, not the library's pointer: the reference outcomes are still read after
    // the instance that made them is gone.
    std::vector<unsigned char> block;
    std::vector<QZFPTZ_LOCATE_RESULT> located;
    bool guards = false;
};

void configure(Instance &inst, bool fisheye) {
    QZFPTZ_CONFIG c = inst.config();
    c.zoom_mode = 1;
    // Both branches set kind, optics and picture size, since the configuration read back still
    // holds what the previous job set.
    if (fisheye) {
        c.camera_kind = 4;
        c.custom_optics = 1;
        c.image_width = c.image_height = 2048;
        // In a 2048-pixel picture the centre 4096 is pixel 1024, and the radius 4000 is 4000 *
        // 2048 / 8192 = 1000 pixels.
        c.fisheye_cx = c.fisheye_cy = 4096;
        c.fisheye_radius = 4000;
    } else {
        c.camera_kind = 0;
        c.custom_optics = 0;
        c.lens_kind = 2;  // with the lens correction
        c.image_width = 1920;
        c.image_height = 1080;
    }
    QZFPTZ_set_config(inst.memory(), &c);
}

QZFPTZ_LOCATE_RESULT locate(Instance &inst, const Job &job, const void *block, int16_t x, int16_t y,
                            int16_t half) {
    QZFPTZ_LOCATE_PARAM p{};
    p.block = block;
    p.block_size = job.fisheye ? QZFPTZ_FISHEYE_BLOCK_SIZE : QZFPTZ_FIXED_BLOCK_SIZE;
    p.left = static_cast<int16_t>(x - half);
    p.right = static_cast<int16_t>(x + half);
    p.top = static_cast<int16_t>(y - half);
    p.bottom = static_cast<int16_t>(y + half);
    p.image_width = job.fisheye ? 2048 : 1920;
    p.image_height = job.fisheye ? 2048 : 1080;
    // A refusal writes zoom -1, so -2 marks a result that was not written.
    QZFPTZ_LOCATE_RESULT r{-1, -1, -2};
    QZFPTZ_Locate(inst.memory(), &p, &r);
    return r;
}

Outcome run(Instance &inst, const Job &job) {
    configure(inst, job.fisheye);
    const void *scene =
        job.fisheye ? static_cast<const void *>(&qzfptz_test::kFisheyeScene) : kFixedScene;
    std::vector<int32_t> x, y, pan, tilt;
    for (int32_t i = 0; i < job.pairs; ++i) {
        // Steps modulo 5800 scatter the points between 1200 and 6999, which fits int16_t. With
        // offset 0, point 4 is x = 1200 + 6836 % 5800 = 2236 and y = 1200 + 11612 % 5800 = 1212.
        x.push_back(1200 + (i * 1709 + job.offset) % 5800);
        y.push_back(1200 + (i * 2903 + job.offset) % 5800);
        // A half of 0 shrinks the rectangle to the point itself, so the angles belong to exactly
        // this master point.
        const QZFPTZ_LOCATE_RESULT r = locate(inst, job, scene, static_cast<int16_t>(x.back()),
                                              static_cast<int16_t>(y.back()), 0);
        pan.push_back(r.pan);
        tilt.push_back(r.tilt);
    }
    // The parameters point into the vectors, which must be filled by now and not grow until the
    // call returns.
    QZFPTZ_CALI_PARAM param{job.pairs,
                            x.data(),
                            y.data(),
                            pan.data(),
                            tilt.data(),
                            job.fisheye ? 2048 : 1920,
                            job.fisheye ? 2048 : 1080};
    QZFPTZ_CALI_RESULT result{};
    Outcome out;
    out.rc = QZFPTZ_Cali(inst.memory(), &param, &result);
    if (out.rc == 1) {
        const auto *b = static_cast<const unsigned char *>(result.block);
        out.block.assign(b, b + result.block_size);
        // Five rows of six targets read the copied block. The half side grows from 150 at gx 1000
        // to 475 at gx 7500, which gives zoom mode 1 different extents to measure.
        for (int16_t gy = 1000; gy < 8000; gy += 1700) {
            for (int16_t gx = 1000; gx < 8000; gx += 1300) {
                out.located.push_back(locate(inst, job, out.block.data(), gx, gy,
                                             static_cast<int16_t>(100 + gx / 20)));
            }
        }
    }
    out.guards = inst.guards_intact();
    return out;
}

bool same(const QZFPTZ_LOCATE_RESULT &a, const QZFPTZ_LOCATE_RESULT &b) {
    return a.pan == b.pan && a.tilt == b.tilt && a.zoom == b.zoom;
}

// Empty when the outcomes agree; otherwise what differs.
std::string compare(const Outcome &got, const Outcome &want) {
    std::ostringstream s;
    if (got.rc != want.rc) s << " rc " << got.rc << " vs " << want.rc;
    if (got.block != want.block) s << " block bytes differ";
    if (got.located.size() != want.located.size()) {
        s << " " << got.located.size() << " locates vs " << want.located.size();
    } else {
        for (size_t i = 0; i < got.located.size(); ++i) {
            if (!same(got.located[i], want.located[i])) s << " locate " << i << " differs";
        }
    }
    if (!got.guards) s << " guards broken";
    return s.str();
}

}  // namespace

TEST(Threads, InstancesOnSeparateThreadsMatchOneThread) {
    constexpr size_t kJobCount = sizeof kJobs / sizeof kJobs[0];
    std::vector<Outcome> reference;
    {
        Instance inst;
        for (const Job &job : kJobs) reference.push_back(run(inst, job));
    }
    // The reference itself must be worth comparing against.
    for (size_t j = 0; j < kJobCount; ++j) {
        // If the reference had failed, threads failing the same way would match it and the test
        // would pass without comparing a block.
        ASSERT_EQ(reference[j].rc, 1) << "job " << j;
        ASSERT_TRUE(reference[j].guards) << "job " << j;
    }

    constexpr int kThreads = 8;
    constexpr int kRounds = 2;
    // Sized before the threads start and not resized; each thread writes its own element, so no
    // lock is needed.
    std::vector<std::string> problems(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &reference, &problems] {
            Instance inst;
            // Each thread starts at another job and walks the list its own way.
            for (int round = 0; round < kRounds; ++round) {
                for (size_t k = 0; k < kJobCount; ++k) {
                    // Even threads walk forward: t = 2 runs 2, 3, 4, 5, 0, 1. Odd ones walk back:
                    // t = 3 runs 3, 2, 1, 0, 5, 4. Adding kJobCount first keeps the unsigned
                    // subtraction from going below zero.
                    const size_t j =
                        (t % 2 == 0) ? (t + k) % kJobCount : (kJobCount + t - k) % kJobCount;
                    const std::string d = compare(run(inst, kJobs[j]), reference[j]);
                    if (!d.empty()) {
                        problems[t] += " [round " + std::to_string(round) + " job " +
                                       std::to_string(j) + ":" + d + "]";
                    }
                }
            }
        });
    }
    // Joining comes before problems is read, and before the locals that the threads hold by
    // reference go away.
    for (std::thread &th : threads) th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(problems[t].empty()) << "thread " << t << problems[t];
}
