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

#include "fuzz_host.h"

using namespace qzfptz_fuzz;

namespace {

// Mostly a few pairs: a fixed-camera fit runs 1000 decompositions of a
// 2n x 6 system, and one of 100 pairs takes half a second in an
// instrumented build. One input in 32 takes any count from -5 to 120, one
// in 32 a limit (0, 100, 101, the int32 extremes, ...).
int32_t decode_count(FuzzInput &in) {
    const uint32_t k = in.pick(32);
    if (k == 0) {
        static const int32_t kCounts[] = {0, -1, -5, 99, 100, 101, 120, INT32_MIN, INT32_MAX, 1};
        return kCounts[in.pick(sizeof kCounts / sizeof kCounts[0])];
    }
    if (k == 1) return -5 + static_cast<int32_t>(in.pick(126));
    return 1 + static_cast<int32_t>(in.pick(8));
}

struct Pairs {
    int32_t count = 0;
    size_t length = 0;  // entries each array really has
    int32_t *x = nullptr, *y = nullptr, *pan = nullptr, *tilt = nullptr;
};

int32_t *array_slot(size_t length, const char *name) {
    return static_cast<int32_t *>(arena().slot(4 * length, 4 * (length % 4), name));
}

void decode_points(FuzzInput &in, Pairs &p) {
    const uint32_t mode = in.pick(4);
    uint32_t seed = static_cast<uint32_t>(in.i32());
    const int32_t same_x = in.u16() % 8193, same_y = in.u16() % 8193;
    const int32_t side = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(p.length))));
    for (size_t i = 0; i < p.length; ++i) {
        int32_t x = same_x, y = same_y;
        if (mode == 0) {
            x = in.u16() % 8193;
            y = in.u16() % 8193;
        } else if (mode == 1) {
            seed = seed * 1103515245u + 12345u;
            x = static_cast<int32_t>((seed >> 8) % 8193);
            seed = seed * 1103515245u + 12345u;
            y = static_cast<int32_t>((seed >> 8) % 8193);
        } else if (mode == 2) {
            const int32_t gx = static_cast<int32_t>(i) % side, gy = static_cast<int32_t>(i) / side;
            x = 600 + gx * 7000 / std::max(side - 1, 1);
            y = 600 + gy * 7000 / std::max(side - 1, 1);
        }
        p.x[i] = x;
        p.y[i] = y;
    }
}

// Dome angles where the dome really sees each master point under a sane
// block: what a careful host measures. False when the configuration
// refuses locates (its picture sizes are this host's per-call sizes too),
// so that no consistent angles exist.
bool consistent_angles(FuzzInput &in, const Host &host, Pairs &p) {
    const QZFPTZ_CONFIG c = current_config(host.memory);
    if (divides_by_zero(c) || c.image_width < 1 || c.image_height < 1) return false;
    const BlockChoice block = sane_block(in, c.camera_kind == QZFPTZ_CAMERA_FISHEYE);
    for (size_t i = 0; i < p.length; ++i) {
        RectChoice rect;
        rect.left = rect.right = static_cast<int16_t>(p.x[i]);
        rect.top = rect.bottom = static_cast<int16_t>(p.y[i]);
        rect.image_width = c.image_width;
        rect.image_height = c.image_height;
        QZFPTZ_LOCATE_RESULT r{};
        FUZZ_CHECK(locate_checked(host, block, rect, kNoNull, 0, nullptr, &r) == 1,
                   "consistent locate refused");
        p.pan[i] = r.pan;
        p.tilt[i] = r.tilt;
    }
    return true;
}

void decode_angles(FuzzInput &in, const Host &host, Pairs &p) {
    uint32_t mode = in.pick(4);
    if ((mode == 0 || mode == 3) && !consistent_angles(in, host, p)) mode = 1;
    for (size_t i = 0; i < p.length; ++i) {
        if (mode == 1) {
            p.pan[i] = in.u16() % 3600;
            p.tilt[i] = in.u16() % 901;
            if (in.one_in(4)) p.tilt[i] -= 200;
        } else if (mode == 2) {
            p.pan[i] = in.edgy_i32();
            p.tilt[i] = in.edgy_i32();
        }
    }
    if (mode == 3 && p.length > 0) {
        const uint32_t n = 1 + in.pick(3);
        for (uint32_t k = 0; k < n; ++k) {
            int32_t *a = in.one_in(2) ? p.pan : p.tilt;
            const uint32_t at = in.pick(static_cast<uint32_t>(p.length));
            a[at] = in.edgy_i32();
        }
    }
}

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
    start_instance(in, &host);
    apply_config(host, decode_config(in, current_config(host.memory)));
    const QZFPTZ_CONFIG c = current_config(host.memory);

    Pairs p;
    p.count = decode_count(in);
    p.length = static_cast<size_t>(std::min(std::max(p.count, 0), kMaxArrayPairs));
    p.x = array_slot(p.length, "master_x");
    p.y = array_slot(p.length, "master_y");
    p.pan = array_slot(p.length, "dome_pan");
    p.tilt = array_slot(p.length, "dome_tilt");
    decode_points(in, p);
    decode_angles(in, host, p);
    int32_t width = c.image_width, height = c.image_height;
    if (in.one_in(8)) {
        width = in.edgy_i32();
        height = in.edgy_i32();
    }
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
