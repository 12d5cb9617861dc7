#include "geometry/ext_math.h"

#include <cmath>

namespace fptz_ext {
namespace portable {

namespace {

// A constant as the double nearest to it and the double nearest to the
// rest. Values to 40 digits in the comments (hi, lo in hexadecimal).
struct HiLo {
    double hi, lo;
};
// 3.141592653589793238462643383279502884197
constexpr HiLo kPiParts = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
// 1.570796326794896619231321691639751442099
constexpr HiLo kHalfPiParts = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
// 0.7853981633974483096156608458198757210493
constexpr HiLo kQuarterPiParts = {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55};
// atan(1/2) = 0.4636476090008061162142562314612144020285
constexpr HiLo kAtanHalfParts = {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56};
// atan(3/2) = 0.9827937232473290679857106110146660144969
constexpr HiLo kAtanThreeHalvesParts = {0x1.f730bd281f69bp-1, 0x1.007887af0cbbdp-56};

// pi/2 in three parts for the argument reduction: the first two of 33
// significant bits, so that their products with a quadrant count below
// 2^20 are exact, the third the rest rounded to a double (what is left,
// pi/2 - part1 - part2 - part3, is about 1e-37).
constexpr double kHalfPiPart1 = 0x1.921fb544p+0;
constexpr double kHalfPiPart2 = 0x1.0b4611a6p-34;
constexpr double kHalfPiPart3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kTwoPi = 0x1.921fb54442d18p+2;  // the double nearest 2 pi
// Up to here the quadrant count stays below 2^20 (1.6e6 / (pi/2) ~ 1.02e6).
constexpr double kReductionLimit = 1.6e6;
// Below this sin(x) rounds to x and cos(x) to 1, as atan(x) to x.
constexpr double kTiny = 0x1p-27;

// n!, exact in a double up to 18!.
constexpr double factorial(int n) {
    double f = 1;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
}

// Taylor coefficients of (sin r - r) / r^3 and (cos r - 1 + r^2/2) / r^4 in
// z = r^2; on |r| <= pi/4 the first terms left out are below 1.2e-19 and
// 2.8e-18 of the result.
constexpr double kSinTail[] = {-1 / factorial(3),  1 / factorial(5),   -1 / factorial(7),
                               1 / factorial(9),   -1 / factorial(11), 1 / factorial(13),
                               -1 / factorial(15), 1 / factorial(17)};
constexpr double kCosTail[] = {1 / factorial(4),   -1 / factorial(6), 1 / factorial(8),
                               -1 / factorial(10), 1 / factorial(12), -1 / factorial(14),
                               1 / factorial(16)};
// (atan t - t) / t^3 in z = t^2: -1/3 + z/5 - z^2/7 ...; on |t| <= 7/16 the
// first term left out is below 4e-18 of the result.
constexpr double kAtanTail[] = {-1.0 / 3,  1.0 / 5,  -1.0 / 7,  1.0 / 9,  -1.0 / 11, 1.0 / 13,
                                -1.0 / 15, 1.0 / 17, -1.0 / 19, 1.0 / 21, -1.0 / 23, 1.0 / 25,
                                -1.0 / 27, 1.0 / 29, -1.0 / 31, 1.0 / 33, -1.0 / 35, 1.0 / 37,
                                -1.0 / 39, 1.0 / 41, -1.0 / 43};

// Horner's rule from the highest coefficient down: one fixed order.
template <int N>
double horner(const double (&c)[N], double z) {
    double p = c[N - 1];
    for (int i = N - 2; i >= 0; --i) p = c[i] + z * p;
    return p;
}

// a + b as a rounded sum and its exact rounding error (Knuth).
void two_sum(double a, double b, double *sum, double *error) {
    const double s = a + b;
    const double bb = s - a;
    *error = (a - (s - bb)) + (b - bb);
    *sum = s;
}

// x modulo the double nearest 2 pi, exactly (every subtraction below takes
// d from a value in [d, 2d), which is exact), with the sign of x.
double remainder_two_pi(double x) {
    double a = std::fabs(x);
    double d = kTwoPi;
    while (d <= 0.5 * a) d *= 2;
    while (d >= kTwoPi) {
        if (a >= d) a -= d;
        d *= 0.5;
    }
    return x < 0 ? -a : a;
}

// x = quadrant * pi/2 + (hi + lo) with |hi + lo| at most a little above
// pi/4 (Cody and Waite's reduction, the remainder kept in two parts).
struct Reduced {
    double hi, lo;
    int quadrant;  // 0..3
};

Reduced reduce(double x) {
    if (std::fabs(x) <= kQuarterPiParts.hi) return {x, 0, 0};
    if (std::fabs(x) > kReductionLimit) x = remainder_two_pi(x);
    const double k = std::floor(x * kTwoOverPi + 0.5);
    const double t1 = x - k * kHalfPiPart1;  // both steps exact
    double t2 = 0, e2 = 0;
    two_sum(t1, -(k * kHalfPiPart2), &t2, &e2);
    double hi = 0, lo = 0;
    two_sum(t2, e2 - k * kHalfPiPart3, &hi, &lo);
    const int n = static_cast<int>(k);
    return {hi, lo, ((n % 4) + 4) % 4};
}

// sin and cos of hi + lo, |hi + lo| <= about pi/4, lo below half an ulp of
// hi: the series in hi, and lo through the first term of the derivative.
double sin_reduced(double hi, double lo) {
    const double z = hi * hi;
    return hi + ((hi * z) * horner(kSinTail, z) + lo * (1 - 0.5 * z));
}

double cos_reduced(double hi, double lo) {
    const double z = hi * hi;
    const double hz = 0.5 * z;
    const double w = 1 - hz;
    // (1 - w) - hz is the exact rounding error of w.
    return w + (((1 - w) - hz) + ((z * z) * horner(kCosTail, z) - hi * lo));
}

// t + t^3 (-1/3 + t^2/5 ...): atan t for |t| <= 7/16.
double atan_series(double t) {
    const double z = t * t;
    return t + (t * z) * horner(kAtanTail, z);
}

// atan a for a >= 0 (infinity included): the series about 0 or, with
// atan a = atan c + atan((a - c) / (1 + a c)), about c = 1/2, 1, 3/2, or
// pi/2 - atan(1/a). Each numerator is exact; the constant outweighs the
// series at least twice, which keeps the result within an ulp.
double atan_nonnegative(double a) {
    if (a < 7.0 / 16) return a < kTiny ? a : atan_series(a);
    HiLo base{};
    double t = 0;
    if (a < 11.0 / 16) {
        base = kAtanHalfParts;
        t = (2 * a - 1) / (2 + a);
    } else if (a < 19.0 / 16) {
        base = kQuarterPiParts;
        t = (a - 1) / (a + 1);
    } else if (a < 39.0 / 16) {
        base = kAtanThreeHalvesParts;
        t = (a - 1.5) / (1 + 1.5 * a);
    } else {
        base = kHalfPiParts;
        t = -1 / a;
    }
    return base.hi + (base.lo + atan_series(t));
}

}  // namespace

void sincos(double x, double *s, double *c) {
    if (!std::isfinite(x)) {
        *s = x - x;
        *c = x - x;
        return;
    }
    if (std::fabs(x) < kTiny) {
        *s = x;
        *c = 1;
        return;
    }
    const Reduced r = reduce(x);
    const double sr = sin_reduced(r.hi, r.lo);
    const double cr = cos_reduced(r.hi, r.lo);
    switch (r.quadrant) {
        case 0:
            *s = sr;
            *c = cr;
            break;
        case 1:
            *s = cr;
            *c = -sr;
            break;
        case 2:
            *s = -sr;
            *c = -cr;
            break;
        default:
            *s = -cr;
            *c = sr;
            break;
    }
}

double sin(double x) {
    double s = 0, c = 0;
    sincos(x, &s, &c);
    return s;
}

double cos(double x) {
    double s = 0, c = 0;
    sincos(x, &s, &c);
    return c;
}

double tan(double x) {
    double s = 0, c = 0;
    sincos(x, &s, &c);
    return s / c;
}

double atan(double x) {
    if (std::isnan(x)) return x + x;
    const double v = atan_nonnegative(std::fabs(x));
    return std::signbit(x) ? -v : v;
}

double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const bool west = std::signbit(x);
    double v = 0;
    if (ay == 0) {
        v = west ? kPiParts.hi : 0;
    } else if (ax == 0) {
        v = kHalfPiParts.hi;
    } else if (ay <= ax) {
        // Both infinite: the diagonal.
        const double w = atan_nonnegative(ay == ax ? 1 : ay / ax);
        v = west ? kPiParts.hi + (kPiParts.lo - w) : w;
    } else {
        const double w = atan_nonnegative(ax / ay);
        v = west ? kHalfPiParts.hi + (kHalfPiParts.lo + w)
                 : kHalfPiParts.hi + (kHalfPiParts.lo - w);
    }
    return std::signbit(y) ? -v : v;
}

}  // namespace portable
}  // namespace fptz_ext
