// The tool's copy of the fixed-camera fit against the library on the
// calibration fuzzer's inputs (its seed corpus and regression inputs, and
// pseudo-random inputs through the same decoding): the same verdict and,
// for accepted fits, the same block, bit for bit. These reach what valid
// installations never do: raw int32 angles, saturated reference
// coordinates, pans far outside a turn, degenerate and NaN-producing fits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixed_refit.h"
#include "fuzz_calibrate_decode.h"
#include "qzfptz.h"
#include "reference_frame.h"

namespace fs = std::filesystem;
using namespace fptz_tool;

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
    if (c.camera_kind == QZFPTZ_CAMERA_FISHEYE || p.count < 1 || p.count > QZFPTZ_MAX_PAIRS) {
        return o;
    }
    std::vector<int32_t> x(p.x, p.x + p.count), y(p.y, p.y + p.count);
    std::vector<int32_t> pan(p.pan, p.pan + p.count), tilt(p.tilt, p.tilt + p.count);
    std::vector<RawPair> raw;
    for (int32_t i = 0; i < p.count; ++i) raw.push_back({x[i], y[i], pan[i], tilt[i]});
    QZFPTZ_CALI_PARAM param{p.count,     x.data(),      y.data(),      pan.data(),
                            tilt.data(), k.image_width, k.image_height};
    QZFPTZ_CALI_RESULT result{};
    const int32_t rc = QZFPTZ_Cali(host.memory, &param, &result);
    if (rc == QZFPTZ_ERR_PARAM) return o;  // refused: no fit to compare

    const Refit fit =
        refit_fixed(fixed_model_input(fixed_frame(c, k.image_width, k.image_height), raw));
    o.compared = true;
    o.accepted = rc == QZFPTZ_OK;
    EXPECT_EQ(fit.passes(), o.accepted) << name << ": residual sum " << fit.sum;
    if (o.accepted) {
        const qzfptz::FixedModel m = fit.model;
        const int32_t want[6] = {m.focal_x,  m.focal_y,    m.center_x,
                                 m.center_y, m.pan_offset, m.tilt_offset};
        int32_t got[6];
        std::memcpy(got, result.block, sizeof got);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << name << ": block word " << i;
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

TEST(FitCopy, MatchesTheLibraryOnTheFuzzersInputs) {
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
