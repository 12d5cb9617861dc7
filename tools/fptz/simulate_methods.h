// The tool's alternative fits as methods the simulator can run beside the
// library's own calibration.
#ifndef FPTZ_TOOL_SIMULATE_METHODS_H
#define FPTZ_TOOL_SIMULATE_METHODS_H

#include <vector>

#include "pairs.h"
#include "sim_method.h"

namespace fptz_tool {

std::vector<Pair> tool_pairs(const std::vector<qzfptz::PointPair> &pairs);

// Fisheye: the rotation fit's block through QZFPTZ_Locate.
fptz_sim::Method rotation_method();
// Fisheye: the default choice between the two by leave-one-out error.
fptz_sim::Method auto_fisheye_method();
// Fixed: the converged six-parameter fit's block through QZFPTZ_Locate.
fptz_sim::Method converged_method();

}  // namespace fptz_tool

#endif
