// What to check before blaming pairs: settings the configuration leaves to
// the library's defaults, a dome whose pan grows the other way, and fits
// that are degenerate though the library returns a block.
#ifndef FPTZ_TOOL_SETUP_CHECKS_H
#define FPTZ_TOOL_SETUP_CHECKS_H

#include <string>
#include <vector>

#include "analysis.h"
#include "config_json.h"
#include "installation.h"
#include "pairs.h"

namespace fptz_tool {

// The settings the file leaves out although they decide the fit: the
// camera kind, the image size, and the lens fields a preset would set.
std::vector<std::string> missing_settings(const ToolConfig &config);

struct MirrorCheck {
    bool suggested = false;
    std::string text;  // what to tell the installer, first
};

// Calibrates again with mirrored pans (3600 - pan). Suggested when a
// rejected fixed fit passes that way, or a fisheye fit misses its own
// pairs by far less.
MirrorCheck check_mirrored_pans(Installation &inst, const std::vector<Pair> &pairs,
                                const Analysis &a);

// Why an accepted fisheye block is degenerate (empty when it is not): the
// pairs do not span the picture, or the matrix is nearly singular.
std::string degenerate_fisheye(const std::vector<Pair> &pairs, const Analysis &a);

}  // namespace fptz_tool

#endif
