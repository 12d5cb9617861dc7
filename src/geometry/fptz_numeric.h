// Integer helpers shared by the geometry, the engine and the solvers: the
// library's arithmetic truncates toward zero, and nothing may overflow or
// hand a NaN to a plain cast.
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

inline uintptr_t align16(uintptr_t p) { return (p + 15u) & ~static_cast<uintptr_t>(15u); }

template <typename T>
inline T *align16_ptr(void *p) {
    return reinterpret_cast<T *>(align16(reinterpret_cast<uintptr_t>(p)));
}

}  // namespace fptz

#endif
