// --method of fptz calibrate and report: which fit makes the block a host
// stores, and why when the tool chose.
#ifndef FPTZ_TOOL_CALIBRATE_METHOD_H
#define FPTZ_TOOL_CALIBRATE_METHOD_H

#include <string>
#include <vector>

#include "analysis.h"

namespace fptz_tool {

struct MethodOutcome {
    std::string name;  // specified, rotation or converged
    std::string why;   // for the default: the reason it was chosen
    bool fitted = false;
    Block block;
};

// requested: "", "specified", "rotation" (fisheye) or "converged"
// (fixed); InputError for a method the master kind has not. The
// specified method's block is the library's, a.block.
MethodOutcome apply_method(const std::string &requested, Installation &inst,
                           const std::vector<Pair> &pairs, const Analysis &a);

// Puts the method's block in the analysis, so that what is printed,
// drawn and written is that block.
void use_method_block(const MethodOutcome &m, Analysis *a);

}  // namespace fptz_tool

#endif
