/*
 * Angle arithmetic on decidegree inputs with results in degrees, apart from pan_difference(),
 * which stays in decidegrees, plus a median. All functions are stateless, but median() reorders
 * the array it is given.
 */
#include "angles.h"

#include <algorithm>
#include <cmath>

namespace fptz_tool {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

int32_t pan_difference(int32_t a, int32_t b) {
    // The remainder keeps the sign of a - b, so both corrections are needed: 3590 and 10 give
    // 3580, then -20; swapped they give -3580, then 20.
    int32_t d = (a - b) % 3600;
    if (d > 1800) d -= 3600;
    if (d < -1800) d += 3600;
    return d;
}

double pan_difference_deg(int32_t a, int32_t b) {
    return pan_difference(a, b) / 10.0;
}

double angle_between_deg(int32_t pan1, int32_t tilt1, int32_t pan2, int32_t tilt2) {
    const double p1 = pan1 * kPi / 1800;
    const double t1 = tilt1 * kPi / 1800;
    const double p2 = pan2 * kPi / 1800;
    const double t2 = tilt2 * kPi / 1800;
    const double x = std::cos(t1) * std::cos(p1) - std::cos(t2) * std::cos(p2);
    const double y = std::cos(t1) * std::sin(p1) - std::cos(t2) * std::sin(p2);
    const double z = std::sin(t1) - std::sin(t2);
    // From the chord: accurate for small angles, where acos of a dot product is not.
    const double chord = std::sqrt(x * x + y * y + z * z);
    // A chord of unit vectors is twice the sine of half the angle. The clamp keeps rounding on
    // opposite directions from pushing asin outside its domain and yielding NaN.
    return 2 * std::asin(std::min(1.0, chord / 2)) * 180 / kPi;
}

// Sorts the caller's array in place. An even count averages the middle two, so 1, 2, 4, 9 gives 3;
// an empty array gives 0.
double median(double *values, int count) {
    if (count <= 0) return 0;
    std::sort(values, values + count);
    return count % 2 == 1 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

}  // namespace fptz_tool
