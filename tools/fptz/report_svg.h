// The calibration picture: the master frame with the clicked points and,
// for each pair, an arrow whose length is its angular error.
#ifndef FPTZ_TOOL_REPORT_SVG_H
#define FPTZ_TOOL_REPORT_SVG_H

#include <string>
#include <vector>

#include "analysis.h"
#include "installation.h"
#include "report_arrows.h"

namespace fptz_tool {

// Arrow colours by the angular error.
constexpr double kGreenBelow = 0.5;  // degrees
constexpr double kAmberBelow = 1.0;

// drop_text names the dropped pairs when the arrows come from the fit without them.
std::string report_svg(const Installation &inst, const Analysis &a,
                       const std::vector<Arrow> &arrows, ArrowSource source,
                       const std::string &drop_text, const std::string &title);

// The largest of 1, 2, 5 times a power of ten not above v (v > 0).
double nice_floor(double v);

}  // namespace fptz_tool

#endif
