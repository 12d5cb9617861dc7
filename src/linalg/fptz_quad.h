// Four doubles side by side in one AVX register, with the interface of
// fptz::Pair. Every function carries the AVX target itself, so only code
// that is itself compiled for AVX may use them: the kernels behind the
// run-time check in fptz_kernels.h. Plain AVX, never FMA: each lane gets
// the separate multiply and add the scalar code does.
#ifndef FPTZ_QUAD_H
#define FPTZ_QUAD_H

#include <cstdint>

#include "linalg/fptz_kernels.h"

#if defined(FPTZ_AVX_PATH)
#include <immintrin.h>

#define FPTZ_AVX __attribute__((target("avx")))

namespace fptz {

struct Quad {
    static constexpr int kLanes = 4;
    __m256d v;

    FPTZ_AVX static Quad load(const double *p) { return Quad{_mm256_loadu_pd(p)}; }
    FPTZ_AVX static Quad splat(double x) { return Quad{_mm256_set1_pd(x)}; }
    // Lane r from element j of row r.
    FPTZ_AVX static Quad gather(const double *const *rows, int32_t j) {
        return Quad{_mm256_set_pd(rows[3][j], rows[2][j], rows[1][j], rows[0][j])};
    }
    // Elements j..j+3 of four rows: out[q] holds element j+q, row r in
    // lane r.
    FPTZ_AVX static void transpose(const double *const *rows, int32_t j, Quad *out) {
        const __m256d a = _mm256_loadu_pd(rows[0] + j);
        const __m256d b = _mm256_loadu_pd(rows[1] + j);
        const __m256d c = _mm256_loadu_pd(rows[2] + j);
        const __m256d d = _mm256_loadu_pd(rows[3] + j);
        const __m256d ab_even = _mm256_unpacklo_pd(a, b);  // a0 b0 a2 b2
        const __m256d ab_odd = _mm256_unpackhi_pd(a, b);   // a1 b1 a3 b3
        const __m256d cd_even = _mm256_unpacklo_pd(c, d);
        const __m256d cd_odd = _mm256_unpackhi_pd(c, d);
        out[0] = Quad{_mm256_permute2f128_pd(ab_even, cd_even, 0x20)};
        out[1] = Quad{_mm256_permute2f128_pd(ab_odd, cd_odd, 0x20)};
        out[2] = Quad{_mm256_permute2f128_pd(ab_even, cd_even, 0x31)};
        out[3] = Quad{_mm256_permute2f128_pd(ab_odd, cd_odd, 0x31)};
    }
    FPTZ_AVX void store(double *p) const { _mm256_storeu_pd(p, v); }
};

FPTZ_AVX inline Quad operator+(Quad a, Quad b) {
    return Quad{_mm256_add_pd(a.v, b.v)};
}
FPTZ_AVX inline Quad operator-(Quad a, Quad b) {
    return Quad{_mm256_sub_pd(a.v, b.v)};
}
FPTZ_AVX inline Quad operator*(Quad a, Quad b) {
    return Quad{_mm256_mul_pd(a.v, b.v)};
}

}  // namespace fptz

#endif

#endif
