// Fuzz target of the calibration path: point pairs of every count from -5
// to 120 (and the int32 limits), consistent with a camera pair or not, raw
// or degenerate, with null arrays now and then. A produced block is then
// located with, from a host copy and from inside the instance.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_calibrate_decode.h"
#include "fuzz_host.h"

using namespace qzfptz_fuzz;

namespace {

bool within(const void *p, size_t size, const Host &host) {
    const auto *b = static_cast<const unsigned char *>(host.memory);
    const auto *q = static_cast<const unsigned char *>(p);
    return q >= b && q + size <= b + host.size;
}

enum CaliNull {
    kCaliNoNull,
    kCaliMemory,
    kCaliParam,
    kCaliResult,
    kX,
    kY,
    kPan,
    kTilt,
    kCaliNulls
};

// One calibration with the checks of its outcome: the return code, refusal
// exactly when the header says so (arrays untouched, result null and 0),
// otherwise the arrays converted to pixels and dome angles untouched, and
// a block inside the instance of the camera kind's size.
int32_t cali_checked(const Host &host, Pairs &p, CaliNull null_pointer, int32_t width,
                     int32_t height, QZFPTZ_CALI_RESULT *out) {
    GuardedArena &a = arena();
    const QZFPTZ_CONFIG config = current_config(host.memory);
    const bool fisheye = config.camera_kind == QZFPTZ_CAMERA_FISHEYE;
    auto *param = a.make<QZFPTZ_CALI_PARAM>("cali record");
    param->count = p.count;
    param->master_x = null_pointer == kX ? nullptr : p.x;
    param->master_y = null_pointer == kY ? nullptr : p.y;
    param->dome_pan = null_pointer == kPan ? nullptr : p.pan;
    param->dome_tilt = null_pointer == kTilt ? nullptr : p.tilt;
    param->image_width = width;
    param->image_height = height;
    const Snapshot<QZFPTZ_CALI_PARAM> param_before(param);
    auto *result = a.make<QZFPTZ_CALI_RESULT>("cali result");
    result->block = param;
    result->block_size = 99;
    const Snapshot<QZFPTZ_CALI_RESULT> result_before(result);
    const std::vector<int32_t> x(p.x, p.x + p.length), y(p.y, p.y + p.length);
    const std::vector<int32_t> pan(p.pan, p.pan + p.length), tilt(p.tilt, p.tilt + p.length);

    const int32_t rc = QZFPTZ_Cali(null_pointer == kCaliMemory ? nullptr : host.memory,
                                   null_pointer == kCaliParam ? nullptr : param,
                                   null_pointer == kCaliResult ? nullptr : result);
    a.verify();
    FUZZ_CHECK(rc == 1 || rc == QZFPTZ_ERR_CALIBRATION || rc == QZFPTZ_ERR_PARAM,
               "cali returned an undocumented code");
    const bool refused = null_pointer != kCaliNoNull || p.count < 1 || p.count > QZFPTZ_MAX_PAIRS ||
                         width < 1 || height < 1 || divides_by_zero(config);
    FUZZ_CHECK((rc == QZFPTZ_ERR_PARAM) == refused, "cali refused other than documented");
    FUZZ_CHECK(param_before.unchanged(param), "cali changed its record");
    FUZZ_CHECK(
        std::equal(pan.begin(), pan.end(), p.pan) && std::equal(tilt.begin(), tilt.end(), p.tilt),
        "cali changed the dome angles");
    if (refused) {
        FUZZ_CHECK(std::equal(x.begin(), x.end(), p.x) && std::equal(y.begin(), y.end(), p.y),
                   "refused cali changed the host's points");
    } else {
        for (size_t i = 0; i < p.length; ++i) {
            FUZZ_CHECK(
                p.x[i] == norm_to_pixels(x[i], width) && p.y[i] == norm_to_pixels(y[i], height),
                "points not converted to pixels");
        }
    }
    if (null_pointer == kCaliResult) {
        FUZZ_CHECK(result_before.unchanged(result), "cali wrote a result it was not given");
    } else if (rc == 1) {
        const int32_t size = fisheye ? QZFPTZ_FISHEYE_BLOCK_SIZE : QZFPTZ_FIXED_BLOCK_SIZE;
        FUZZ_CHECK(result->block_size == size, "block size not that of the camera kind");
        FUZZ_CHECK(within(result->block, static_cast<size_t>(size), host),
                   "block outside the instance");
        if (fisheye) {
            double m[9];
            std::memcpy(m, result->block, sizeof m);
            for (double v : m) FUZZ_CHECK(std::isfinite(v), "fisheye block not finite");
        }
    } else {
        FUZZ_CHECK(rc == QZFPTZ_ERR_PARAM || !fisheye, "a fisheye fit was rejected");
        FUZZ_CHECK(result->block == nullptr && result->block_size == 0, "failed cali left a block");
    }
    const QZFPTZ_CONFIG after = current_config(host.memory);
    FUZZ_CHECK(std::memcmp(&after, &config, sizeof config) == 0, "cali changed the configuration");
    if (out != nullptr) *out = *result;
    return rc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    Host host;
    CalibrationCase k = decode_calibration(in, &host);
    const QZFPTZ_CONFIG c = current_config(host.memory);
    Pairs &p = k.pairs;
    const int32_t width = k.image_width, height = k.image_height;
    const CaliNull null_pointer =
        in.one_in(24) ? static_cast<CaliNull>(1 + in.pick(kCaliNulls - 1)) : kCaliNoNull;

    QZFPTZ_CALI_RESULT result{};
    if (cali_checked(host, p, null_pointer, width, height, &result) == 1) {
        BlockChoice stored;
        stored.declared = result.block_size;
        stored.length = static_cast<size_t>(result.block_size);
        std::memcpy(stored.bytes, result.block, stored.length);
        const RectChoice rect = decode_rect(in, c);
        const size_t misalign = in.pick(16);
        locate_checked(host, stored, rect, kNoNull, misalign, nullptr, nullptr);
        // The host may also hand back the very pointer the calibration gave.
        locate_checked(host, stored, decode_rect(in, c), kNoNull, 0, result.block, nullptr);
    }
    // Calling again converts the host's points a second time.
    if (in.one_in(4)) cali_checked(host, p, kCaliNoNull, width, height, nullptr);
    return 0;
}
