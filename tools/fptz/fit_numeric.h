// The integer rules of the library's fixed-camera fit, for the tool's copy
// of it: truncation toward zero, saturation at the int32 limits, no
// overflow and no NaN handed to a plain cast.
#ifndef FPTZ_TOOL_FIT_NUMERIC_H
#define FPTZ_TOOL_FIT_NUMERIC_H

#include <cmath>
#include <cstdint>

namespace fptz_tool {

inline int32_t saturate_int32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// a * b clamped to the int64 range.
inline int64_t saturating_mul(int64_t a, int64_t b) {
    if (a == 0 || b == 0) return 0;
    const bool negative = (a < 0) != (b < 0);
    const uint64_t ua = a < 0 ? 0u - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    const uint64_t ub = b < 0 ? 0u - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
    const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(INT64_MAX);
    if (ua > limit / ub) return negative ? INT64_MIN : INT64_MAX;
    const uint64_t p = ua * ub;
    return negative ? -static_cast<int64_t>(p - 1) - 1 : static_cast<int64_t>(p);
}

// v * num / den truncated toward zero and clamped to int32 (den nonzero).
inline int32_t mul_div_saturated(int64_t v, int32_t num, int32_t den) {
    const int64_t whole = saturating_mul(v / den, num);
    const int64_t part = (v % den) * num / den;
    if (whole > INT32_MAX) return INT32_MAX;
    if (whole < INT32_MIN) return INT32_MIN;
    return saturate_int32(whole + part);
}

// Truncation toward zero; NaN becomes 0, values beyond int32 saturate.
inline int32_t trunc_to_int32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Norm units (0..8192 across the picture) to pixels, as QZFPTZ_Cali converts them.
inline int32_t norm_to_pixels(int32_t v, int32_t size) {
    return saturate_int32(static_cast<int64_t>(v) * size / 8192);
}

}  // namespace fptz_tool

#endif
