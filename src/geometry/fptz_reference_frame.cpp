#include <cmath>

#include "common/fptz_numeric.h"
#include "geometry/fptz_fixed.h"

using fptz::saturate_int32;

namespace {

// Floor division by 1024, as the arithmetic shift of a fixed-point value.
int64_t shift_down_10(int64_t v) {
    return v >= 0 ? v / 1024 : -((-v + 1023) / 1024);
}

// ((m * R * 1024) / w + half * 1024 + 512) >> 10 without overflow: with
// m * R = k * w + rem (truncating), the sum is k * 1024 plus a small part,
// and k * 1024 passes through the shift whole. Equal to the 32-bit
// computation wherever that one fits.
int32_t corrected_coordinate(int64_t m, int64_t r, int64_t w, int64_t half) {
    const int64_t p = m * r;  // |m| < |r| <= 2^31 here, so this fits
    // w >= 1, so p * 1024 / w is k * 1024 plus (rem * 1024) / w, both of
    // p's sign: where p * 1024 fits, one division gives the same value.
    constexpr int64_t kDirect = int64_t{1} << 52;
    if (p < kDirect && p > -kDirect) {
        return saturate_int32(shift_down_10((p * 1024) / w + half * 1024 + 512));
    }
    const int64_t k = p / w;
    const int64_t rem = p % w;
    const int64_t small = (rem * 1024) / w + half * 1024 + 512;
    return saturate_int32(k + shift_down_10(small));
}

// v * num / den (num, den >= 1) as fptz::mul_div_wide gives it, in one
// division where v * num fits: both split the quotient into parts of v's
// sign, whose truncations add up.
int64_t scale_offset(int64_t v, int32_t num, int32_t den) {
    constexpr int64_t kDirect = int64_t{1} << 31;
    if (num >= 1 && den >= 1 && v < kDirect && v > -kDirect) return v * num / den;
    return fptz::mul_div_wide(v, num, den);
}

}  // namespace

int32_t fptz_to_reference_frame_corrected(int32_t x, int32_t y, int32_t master_height,
                                          int32_t master_width, int32_t *out_x, int32_t *out_y,
                                          int32_t reference_height, int32_t reference_width,
                                          int32_t lens_scale, int32_t lens_radius) {
    const int64_t hw = master_width / 2;
    const int64_t hh = master_height / 2;
    const int64_t rw = reference_width / 2;
    const int64_t rh = reference_height / 2;

    // The scaled offsets reach 2^42 and a reference size 2^31, so they are
    // kept wide: saturated to int32 first, an offset far outside the
    // correction sphere could pass the test below as if inside it.
    const int64_t mx = scale_offset(((static_cast<int64_t>(x) - hw) * 1024) / lens_scale,
                                    reference_width, master_width);
    const int64_t my = scale_offset(((static_cast<int64_t>(y) - hh) * 1024) / lens_scale,
                                    reference_height, master_height);
    const int64_t r = lens_radius;
    const int64_t r_abs = r < 0 ? -r : r;
    // Within |r| <= 2^31 on both axes each square is at most 2^62, so the
    // difference stays within int64; beyond it the point is outside anyway.
    const bool inside_box = (mx < 0 ? -mx : mx) <= r_abs && (my < 0 ? -my : my) <= r_abs;
    const int64_t q = inside_box ? r * r - my * my - mx * mx : 0;
    if (q <= 0) {
        *out_x = x;
        *out_y = y;
        return 1;
    }
    const int64_t w = static_cast<int64_t>(std::sqrt(static_cast<double>(q)));
    *out_x = corrected_coordinate(mx, r, w, rw);
    *out_y = corrected_coordinate(my, r, w, rh);
    return 1;
}
