// Warnings about what makes a calibration weak: too few pairs, pairs
// bunched in one part of the picture, repeated pairs, a fisheye matrix far
// from a rotation, a residual sum close to the bound.
#ifndef FPTZ_TOOL_WEAK_SPOTS_H
#define FPTZ_TOOL_WEAK_SPOTS_H

#include <string>
#include <vector>

#include "pairs.h"

namespace fptz_tool {

class Installation;
struct Analysis;

constexpr size_t kMinFixedPairs = 6;
constexpr size_t kMinFisheyePairs = 4;
constexpr double kMinCoverage = 0.25;   // of the frame (fisheye: of the lens circle)
constexpr int32_t kSamePointNorm = 16;  // norm units on each axis
constexpr int32_t kSameAngleDecidegrees = 2;
constexpr double kRotationTolerance = 0.05;  // on |R^T R - I| and |det R - 1|
constexpr int64_t kResidualMargin = 80;      // a passing sum above this is close to the bound

std::vector<std::string> weak_spots(const Installation &inst, const std::vector<Pair> &pairs,
                                    const Analysis &a);

// Area of the convex hull of points, in the points' units squared.
double hull_area(std::vector<std::pair<double, double>> points);

}  // namespace fptz_tool

#endif
