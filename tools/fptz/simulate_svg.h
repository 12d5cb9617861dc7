// The picture of a `fptz simulate` run: pointing error against the number
// of pairs, a panel for each dome offset and click noise, each method a
// line (median solid, 95th percentile dashed) beside the floor.
#ifndef FPTZ_TOOL_SIMULATE_SVG_H
#define FPTZ_TOOL_SIMULATE_SVG_H

#include <string>
#include <vector>

#include "simulate_plan.h"

namespace fptz_tool {

std::string simulate_svg(const SimulatePlan &plan, const std::vector<CameraResults> &results);

}  // namespace fptz_tool

#endif
