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
// The extension's fit (QZFPTZ_EXT_Calibrate, its own choice of model)
// through QZFPTZ_EXT_Locate; flags the pair it leaves out.
fptz_sim::Method planar_method();
// The extension's fit held to each of its models (rotation, plane, level
// plane): what its own choice is judged against.
std::vector<fptz_sim::Method> single_model_methods();
// What `fptz calibrate --method auto` stores, through its locate; flags
// what that command flags.
fptz_sim::Method auto_method_for_simulation();

}  // namespace fptz_tool

#endif
