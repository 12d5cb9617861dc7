// What an extension fit found of the master's lens, as fptz calibrate and
// fptz report print it and as the JSON record carries it: from the report
// alone (the tool keeps no copy of the fit).
#ifndef FPTZ_TOOL_LENS_TEXT_H
#define FPTZ_TOOL_LENS_TEXT_H

#include <string>

#include <nlohmann/json.hpp>

#include "qzfptz_ext.h"

namespace fptz_tool {

// "equidistant", "equisolid", "stereographic", "orthographic", or "" for
// another value.
const char *projection_name(int32_t projection);
// QZFPTZ_EXT_PROJECTION_* of a name, or 0.
int32_t projection_of(const std::string &name);

// Empty when the fit chose no lens term. Otherwise the finding: the pairs
// show a lens the configuration does not model, what it is, the closest
// core settings and what they still cost against the extension's block.
std::string lens_text(const QZFPTZ_EXT_REPORT &r);

// The lens fields of the report, null where they do not apply.
nlohmann::json lens_json(const QZFPTZ_EXT_REPORT &r);

}  // namespace fptz_tool

#endif
