// Two doubles handled side by side: SSE2 where the target has it (always
// on x86-64, and on 32-bit x86 as the library is built), two plain doubles
// elsewhere. Each lane gets exactly the operation the scalar code would
// give it, so both forms produce the same bits.
#ifndef FPTZ_PAIR_H
#define FPTZ_PAIR_H

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define FPTZ_PAIR_SSE2 1
#endif

namespace fptz {

#if defined(FPTZ_PAIR_SSE2)

struct Pair {
    __m128d v;
};

inline Pair load2(const double *p) {
    return Pair{_mm_loadu_pd(p)};
}
inline void store2(double *p, Pair a) {
    _mm_storeu_pd(p, a.v);
}
inline Pair splat(double x) {
    return Pair{_mm_set1_pd(x)};
}
// lo from *a, hi from *b: one value from each of two rows.
inline Pair gather2(const double *a, const double *b) {
    return Pair{_mm_loadh_pd(_mm_load_sd(a), b)};
}
inline void scatter2(double *a, double *b, Pair x) {
    _mm_store_sd(a, x.v);
    _mm_storeh_pd(b, x.v);
}
inline Pair add(Pair a, Pair b) {
    return Pair{_mm_add_pd(a.v, b.v)};
}
inline Pair sub(Pair a, Pair b) {
    return Pair{_mm_sub_pd(a.v, b.v)};
}
inline Pair mul(Pair a, Pair b) {
    return Pair{_mm_mul_pd(a.v, b.v)};
}
inline double lo(Pair a) {
    return _mm_cvtsd_f64(a.v);
}
inline double hi(Pair a) {
    return _mm_cvtsd_f64(_mm_unpackhi_pd(a.v, a.v));
}

#else

struct Pair {
    double lo, hi;
};

inline Pair load2(const double *p) {
    return Pair{p[0], p[1]};
}
inline void store2(double *p, Pair a) {
    p[0] = a.lo;
    p[1] = a.hi;
}
inline Pair splat(double x) {
    return Pair{x, x};
}
inline Pair gather2(const double *a, const double *b) {
    return Pair{*a, *b};
}
inline void scatter2(double *a, double *b, Pair x) {
    *a = x.lo;
    *b = x.hi;
}
inline Pair add(Pair a, Pair b) {
    return Pair{a.lo + b.lo, a.hi + b.hi};
}
inline Pair sub(Pair a, Pair b) {
    return Pair{a.lo - b.lo, a.hi - b.hi};
}
inline Pair mul(Pair a, Pair b) {
    return Pair{a.lo * b.lo, a.hi * b.hi};
}
inline double lo(Pair a) {
    return a.lo;
}
inline double hi(Pair a) {
    return a.hi;
}

#endif

}  // namespace fptz

#endif
