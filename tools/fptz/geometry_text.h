// The metric geometry an extension fit recovered (the dome's offset and
// height with their standard errors, a fixed master's focal length and
// where it came from), as fptz calibrate and fptz report print it and as
// the JSON record carries it.
#ifndef FPTZ_TOOL_GEOMETRY_TEXT_H
#define FPTZ_TOOL_GEOMETRY_TEXT_H

#include <string>

#include <nlohmann/json.hpp>

#include "qzfptz_ext.h"

namespace fptz_tool {

// Lines starting with indent; empty without geometry and without a focal
// length estimate.
std::string geometry_text(const QZFPTZ_EXT_REPORT &r, const std::string &indent);

// The geometry's fields, null where they do not apply.
nlohmann::json geometry_json(const QZFPTZ_EXT_REPORT &r);

}  // namespace fptz_tool

#endif
