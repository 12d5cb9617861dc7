#include "fuzz_calibrate_decode.h"

#include <algorithm>
#include <cmath>

namespace qzfptz_fuzz {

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

}  // namespace

CalibrationCase decode_calibration(FuzzInput &in, Host *host) {
    start_instance(in, host);
    apply_config(*host, decode_config(in, current_config(host->memory)));
    const QZFPTZ_CONFIG c = current_config(host->memory);

    CalibrationCase k;
    Pairs &p = k.pairs;
    p.count = decode_count(in);
    p.length = static_cast<size_t>(std::min(std::max(p.count, 0), kMaxArrayPairs));
    p.x = array_slot(p.length, "master_x");
    p.y = array_slot(p.length, "master_y");
    p.pan = array_slot(p.length, "dome_pan");
    p.tilt = array_slot(p.length, "dome_tilt");
    decode_points(in, p);
    decode_angles(in, *host, p);
    k.image_width = c.image_width;
    k.image_height = c.image_height;
    if (in.one_in(8)) {
        k.image_width = in.edgy_i32();
        k.image_height = in.edgy_i32();
    }
    return k;
}

}  // namespace qzfptz_fuzz
