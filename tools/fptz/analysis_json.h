// The machine-readable form of a calibration (`fptz calibrate --json`).
#ifndef FPTZ_TOOL_ANALYSIS_JSON_H
#define FPTZ_TOOL_ANALYSIS_JSON_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis.h"
#include "config_json.h"
#include "installation.h"

namespace fptz_tool {

nlohmann::json analysis_to_json(const ToolConfig &config, const Installation &inst,
                                const std::string &pairs_source, const Analysis &a,
                                const std::vector<std::string> &warnings);

}  // namespace fptz_tool

#endif
