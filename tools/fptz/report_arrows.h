// The arrows of a calibration picture: for each pair, the direction in the
// master picture from where the dome's reading lies to where the block
// sends the pair, and the size of the error in degrees.
#ifndef FPTZ_TOOL_REPORT_ARROWS_H
#define FPTZ_TOOL_REPORT_ARROWS_H

#include <vector>

#include "analysis.h"
#include "installation.h"

namespace fptz_tool {

struct Arrow {
    bool valid = false;
    double ux = 0, uy = 0;  // unit direction in master pixels, toward the pair's point
    double degrees = 0;     // length: the angular error
};

enum class ArrowSource { block, drop_block, refused_fit, none };

// Accepted fit: the dome's reading carried back into the picture through
// the block's local derivatives (locates one step to each side). Rejected
// fixed fit: the same with the library's block for the pairs without the
// drop set, or else with the refused fit's own six values as a block.
std::vector<Arrow> report_arrows(Installation &inst, const Analysis &a, ArrowSource *source);

}  // namespace fptz_tool

#endif
