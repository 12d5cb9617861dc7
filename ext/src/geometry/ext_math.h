// The extension's own sine, cosine, tangent and arctangents, built from
// IEEE-754 additions, multiplications, divisions and square roots only, so
// that they give the same bits on every platform and build (the C
// library's differ in their last bits from one C library to the next, and
// a fit carries such differences into every double of its block).
//
// Accuracy: within 2 units in the last place everywhere they are accurate
// (measured against the C library in ext/tests/test_ext_math.cpp).
// sin, cos, sincos and tan are accurate for |x| <= 1.6e6 radians; beyond
// that the argument is first reduced exactly modulo the double nearest 2 pi,
// which keeps the results deterministic, finite and within [-1, 1] (tan
// excepted) but only as close as |x| * 2.5e-16 in absolute terms. Infinite
// or NaN arguments give NaN. atan and atan2 are accurate on all doubles and
// follow the C library's rules for zeros, infinities and NaN.
#ifndef QZFPTZ_EXT_MATH_H
#define QZFPTZ_EXT_MATH_H

namespace fptz_ext {
namespace portable {

double sin(double x);
double cos(double x);
void sincos(double x, double *s, double *c);
double tan(double x);
double atan(double x);
double atan2(double y, double x);

}  // namespace portable
}  // namespace fptz_ext

#endif
