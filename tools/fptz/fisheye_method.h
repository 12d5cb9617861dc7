// Which fit a fisheye master gets: the library's least-squares matrix or
// the rotation. Co-located cameras are related by a rotation, and the
// rotation fit points better there; with the dome mounted away from the
// master the general matrix absorbs part of the parallax and points
// better. The pairs tell the two apart: the fit that predicts each pair
// better from the others (leave-one-out) is chosen, the rotation
// unless the matrix is clearly better.
#ifndef FPTZ_TOOL_FISHEYE_METHOD_H
#define FPTZ_TOOL_FISHEYE_METHOD_H

#include <string>
#include <vector>

#include "installation.h"
#include "pairs.h"

namespace fptz_tool {

enum class FisheyeMethod { core, rotation };

const char *method_name(FisheyeMethod m);

struct MethodChoice {
    FisheyeMethod method = FisheyeMethod::rotation;
    // Median leave-one-out error of each fit, degrees; negative when not
    // measured (fewer than kMinPairsToCompare pairs).
    double loo_core = -1, loo_rotation = -1;
    std::string why;
};

constexpr int kMinPairsToCompare = 4;
// The rotation has three parameters against the matrix's nine, so its
// leave-one-out error is the steadier one: the matrix must beat it by this
// factor to be chosen.
constexpr double kCoreMargin = 0.75;

// Median over the pairs of the angle between a pair's reading and where
// a fit made without it sends its master point, through QZFPTZ_Locate.
double loo_median_deg(Installation &inst, const std::vector<Pair> &pairs, FisheyeMethod m);

// The default for a fisheye master (inst must be configured as one).
MethodChoice choose_fisheye_method(Installation &inst, const std::vector<Pair> &pairs);

// A block by the given method: false if it cannot be fitted.
bool fisheye_block(Installation &inst, const std::vector<Pair> &pairs, FisheyeMethod m,
                   Block *block);

}  // namespace fptz_tool

#endif
