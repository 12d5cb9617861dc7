// The two values of pi the geometry is built on. Every conversion between
// degrees and radians uses 3.1415926; the fisheye azimuth alone is turned
// from radians into decidegrees with 3.14, on both the calibration and the
// locate side, so stored blocks absorb the stretch.
#ifndef FPTZ_CONSTANTS_H
#define FPTZ_CONSTANTS_H

#include <cstdint>

constexpr double FPTZ_PI = 3.1415926;
constexpr double FPTZ_TWO_PI = 6.2831852;
constexpr double FPTZ_AZIMUTH_PI = 3.14;

// Width of the reference frame the fixed-camera model works in.
constexpr int32_t FPTZ_REFERENCE_WIDTH_PX = 1280;

#endif
