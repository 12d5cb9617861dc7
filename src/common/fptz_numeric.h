// Integer helpers shared by every layer (the exports, the engine, the
// solvers and the geometry): the library's arithmetic truncates toward
// zero, and nothing may overflow or hand a NaN to a plain cast.
#ifndef FPTZ_NUMERIC_H
#define FPTZ_NUMERIC_H

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace fptz {

inline int32_t saturate_int32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// a * b clamped to the int64 range: coordinates that saturated at the int32
// limits differ by up to 2^32, and two such sides overflow a plain product.
inline int64_t saturating_mul(int64_t a, int64_t b) {
    if (a == 0 || b == 0) return 0;
    const bool negative = (a < 0) != (b < 0);
    const uint64_t ua = a < 0 ? 0u - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    const uint64_t ub = b < 0 ? 0u - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
    const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(INT64_MAX);
    if (ua > limit / ub) return negative ? INT64_MIN : INT64_MAX;
    const uint64_t p = ua * ub;
    // p - 1 fits int64 even when p is 2^63.
    return negative ? -static_cast<int64_t>(p - 1) - 1 : static_cast<int64_t>(p);
}

// v * num / den truncated toward zero (den nonzero, |v| below 2^62),
// exact wherever the quotient lies within +-2^62 and clamped there
// otherwise, never overflowing: with v = whole * den + rest, v * num / den
// is whole * num plus rest * num / den, both of one sign.
inline int64_t mul_div_wide(int64_t v, int32_t num, int32_t den) {
    constexpr int64_t kBound = int64_t{1} << 62;
    const int64_t whole = saturating_mul(v / den, num);
    const int64_t part = (v % den) * num / den;  // |v % den| < 2^31
    if (whole > kBound) return kBound;
    if (whole < -kBound) return -kBound;
    return whole + part;
}

// The same clamped to int32.
inline int32_t mul_div_saturated(int64_t v, int32_t num, int32_t den) {
    return saturate_int32(mul_div_wide(v, num, den));
}

// Truncation toward zero; NaN becomes 0, values beyond int32 saturate.
inline int32_t trunc_to_int32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A norm value (0..8192 across the picture) in pixels of a picture of
// `size` pixels: v * size / 8192, truncated toward zero.
inline int32_t norm_to_pixels(int32_t v, int32_t size) {
    return saturate_int32(static_cast<int64_t>(v) * size / 8192);
}

// Halving a coordinate sum with an arithmetic shift (rounds toward minus
// infinity, so -3 gives -2).
inline int32_t half_sum(int32_t a, int32_t b) {
    int64_t s = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(s >= 0 ? s / 2 : -((-s + 1) / 2));
}

inline uintptr_t align16(uintptr_t p) {
    return (p + 15u) & ~static_cast<uintptr_t>(15u);
}

template <typename T>
inline T *align16_ptr(void *p) {
    return reinterpret_cast<T *>(align16(reinterpret_cast<uintptr_t>(p)));
}

}  // namespace fptz

#endif
