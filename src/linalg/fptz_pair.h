// Two doubles handled side by side: SSE2 where the target has it (always
// on x86-64, and on 32-bit x86 as the library is built), two plain doubles
// elsewhere or when FPTZ_NO_SSE2 asks for them. Each lane gets exactly the
// operation the scalar code would give it, so both forms produce the same
// bits. fptz_quad.h gives the same interface four lanes wide.
#ifndef FPTZ_PAIR_H
#define FPTZ_PAIR_H

#include <cstdint>

#if !defined(FPTZ_NO_SSE2) && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define FPTZ_PAIR_SSE2 1
#endif

namespace fptz {

#if defined(FPTZ_PAIR_SSE2)

struct Pair {
    static constexpr int kLanes = 2;
    __m128d v;

    static Pair load(const double *p) { return Pair{_mm_loadu_pd(p)}; }
    static Pair splat(double x) { return Pair{_mm_set1_pd(x)}; }
    // Lane r from element j of row r.
    static Pair gather(const double *const *rows, int32_t j) {
        return Pair{_mm_loadh_pd(_mm_load_sd(rows[0] + j), rows[1] + j)};
    }
    // Elements j and j+1 of two rows: out[q] holds element j+q, row r in
    // lane r.
    static void transpose(const double *const *rows, int32_t j, Pair *out) {
        const __m128d a = _mm_loadu_pd(rows[0] + j);
        const __m128d b = _mm_loadu_pd(rows[1] + j);
        out[0] = Pair{_mm_unpacklo_pd(a, b)};
        out[1] = Pair{_mm_unpackhi_pd(a, b)};
    }
    void store(double *p) const { _mm_storeu_pd(p, v); }
};

inline Pair operator+(Pair a, Pair b) {
    return Pair{_mm_add_pd(a.v, b.v)};
}
inline Pair operator-(Pair a, Pair b) {
    return Pair{_mm_sub_pd(a.v, b.v)};
}
inline Pair operator*(Pair a, Pair b) {
    return Pair{_mm_mul_pd(a.v, b.v)};
}

#else

struct Pair {
    static constexpr int kLanes = 2;
    double lo, hi;

    static Pair load(const double *p) { return Pair{p[0], p[1]}; }
    static Pair splat(double x) { return Pair{x, x}; }
    static Pair gather(const double *const *rows, int32_t j) {
        return Pair{rows[0][j], rows[1][j]};
    }
    static void transpose(const double *const *rows, int32_t j, Pair *out) {
        out[0] = Pair{rows[0][j], rows[1][j]};
        out[1] = Pair{rows[0][j + 1], rows[1][j + 1]};
    }
    void store(double *p) const {
        p[0] = lo;
        p[1] = hi;
    }
};

inline Pair operator+(Pair a, Pair b) {
    return Pair{a.lo + b.lo, a.hi + b.hi};
}
inline Pair operator-(Pair a, Pair b) {
    return Pair{a.lo - b.lo, a.hi - b.hi};
}
inline Pair operator*(Pair a, Pair b) {
    return Pair{a.lo * b.lo, a.hi * b.hi};
}

#endif

}  // namespace fptz

#endif
