// The extension's report on the library's own fits, on which the tool's
// diagnostics rest, against QZFPTZ_Cali on the calibration fuzzer's inputs
// (its seed corpus and regression inputs, and pseudo-random inputs through
// the same decoding): the same verdict, the same block bit for bit, and
// for a fixed master the six values and a residual sum on the right side
// of the bound. These reach what valid installations never do: raw int32
// angles, saturated reference coordinates, pans far outside a turn,
// degenerate and NaN-producing fits.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_calibrate_decode.h"
#include "qzfptz.h"
#include "qzfptz.hpp"
#include "qzfptz_ext.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    bool compared = false;
    bool accepted = false;
};

Outcome compare_one(const std::vector<uint8_t> &bytes, const std::string &name) {
    qzfptz_fuzz::FuzzInput in(bytes.data(), bytes.size());
    qzfptz_fuzz::Host host;
    const qzfptz_fuzz::CalibrationCase k = qzfptz_fuzz::decode_calibration(in, &host);
    const QZFPTZ_CONFIG c = qzfptz_fuzz::current_config(host.memory);
    const qzfptz_fuzz::Pairs &p = k.pairs;
    Outcome o;
    if (p.count < 1 || p.count > QZFPTZ_MAX_PAIRS) return o;
    const bool fisheye = c.camera_kind == QZFPTZ_CAMERA_FISHEYE;
    const std::vector<int32_t> x(p.x, p.x + p.count), y(p.y, p.y + p.count);
    const std::vector<int32_t> pan(p.pan, p.pan + p.count), tilt(p.tilt, p.tilt + p.count);

    // The extension first: it must leave the core's state alone.
    QZFPTZ_EXT_CALI_PARAM ep = qzfptz::ext::record<QZFPTZ_EXT_CALI_PARAM>();
    ep.count = p.count;
    ep.master_x = x.data();
    ep.master_y = y.data();
    ep.dome_pan = pan.data();
    ep.dome_tilt = tilt.data();
    ep.image_width = k.image_width;
    ep.image_height = k.image_height;
    unsigned char ext_block[QZFPTZ_FISHEYE_BLOCK_SIZE] = {};
    int32_t ext_size = 0;
    QZFPTZ_EXT_REPORT report = qzfptz::ext::record<QZFPTZ_EXT_REPORT>();
    const int32_t ext =
        QZFPTZ_EXT_CalibrateCore(host.memory, &ep, nullptr, ext_block, &ext_size, &report);

    // QZFPTZ_Cali rewrites its x and y arrays: it gets copies.
    std::vector<int32_t> cx = x, cy = y, cpan = pan, ctilt = tilt;
    QZFPTZ_CALI_PARAM param{p.count,      cx.data(),     cy.data(),     cpan.data(),
                            ctilt.data(), k.image_width, k.image_height};
    QZFPTZ_CALI_RESULT result{};
    const int32_t rc = QZFPTZ_Cali(host.memory, &param, &result);
    if (rc == QZFPTZ_ERR_PARAM) return o;  // refused: no fit to compare

    o.compared = true;
    o.accepted = rc == QZFPTZ_OK;
    EXPECT_EQ(ext, o.accepted ? QZFPTZ_EXT_OK : QZFPTZ_EXT_ERR_REFUSED) << name;
    if (ext != QZFPTZ_EXT_OK && ext != QZFPTZ_EXT_ERR_REFUSED) return o;
    if (o.accepted) {
        EXPECT_EQ(ext_size, result.block_size) << name;
        if (ext_size == result.block_size) {
            EXPECT_EQ(std::memcmp(ext_block, result.block, static_cast<size_t>(ext_size)), 0)
                << name << ": the blocks differ";
        }
    }
    if (!fisheye) {
        EXPECT_EQ(report.fixed_passed, o.accepted ? 1 : 0) << name;
        EXPECT_EQ(report.fixed_residual_sum <= 100, o.accepted)
            << name << ": residual sum " << report.fixed_residual_sum;
        if (o.accepted) {
            EXPECT_EQ(std::memcmp(report.fixed_values, result.block, 24), 0)
                << name << ": the six values differ from the block";
        }
    }
    return o;
}

std::vector<fs::path> files_in(const fs::path &dir) {
    std::vector<fs::path> files;
    if (!fs::is_directory(dir)) return files;
    for (const auto &e : fs::directory_iterator(dir)) {
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') {
            files.push_back(e.path());
        }
    }
    return files;
}

}  // namespace

TEST(ExtCoreFit, MatchesTheLibraryOnTheFuzzersInputs) {
    int compared = 0, accepted = 0;
    for (const char *dir : {FPTZ_FUZZ_CORPUS, FPTZ_FUZZ_REGRESSIONS}) {
        for (const fs::path &f : files_in(dir)) {
            std::ifstream s(f, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(s)),
                                             std::istreambuf_iterator<char>());
            const Outcome o = compare_one(bytes, f.string());
            compared += o.compared;
            accepted += o.accepted;
        }
    }
    // Inputs the fuzzer would make, from a fixed generator.
    uint32_t state = 12345;
    for (int n = 0; n < 1500; ++n) {
        std::vector<uint8_t> bytes(24 + n % 200);
        for (uint8_t &b : bytes) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(state >> 24);
        }
        const Outcome o = compare_one(bytes, "generated input " + std::to_string(n));
        compared += o.compared;
        accepted += o.accepted;
    }
    // Both verdicts must occur, or the comparison shows little.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(compared - accepted, 0);
}
