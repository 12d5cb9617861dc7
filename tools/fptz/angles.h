// Differences between dome directions given in decidegrees.
#ifndef FPTZ_TOOL_ANGLES_H
#define FPTZ_TOOL_ANGLES_H

#include <cstdint>

namespace fptz_tool {

// a - b across the 0/3600 seam: decidegrees within -1800..1800.
int32_t pan_difference(int32_t a, int32_t b);
// The same in degrees.
double pan_difference_deg(int32_t a, int32_t b);

// The angle between two dome directions (pan, tilt), in degrees. Tilt may
// count up or down from the horizon; the angle between them is the same.
double angle_between_deg(int32_t pan1, int32_t tilt1, int32_t pan2, int32_t tilt2);

double median(double *values, int count);

}  // namespace fptz_tool

#endif
