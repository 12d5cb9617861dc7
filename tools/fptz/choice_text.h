// How the extension chose its model, as fptz calibrate prints it and as the
// JSON record carries it: every candidate's figures, whether the fit can be
// checked, the error to expect and the dome base's tilt; from the report
// alone.
#ifndef FPTZ_TOOL_CHOICE_TEXT_H
#define FPTZ_TOOL_CHOICE_TEXT_H

#include <string>

#include <nlohmann/json.hpp>

#include "qzfptz_ext.h"

namespace fptz_tool {

// Above this expected error a calibration of few pairs asks for more.
constexpr double kAskMorePairsDeg = 0.3;
// ...and "few" is at most this many pairs used.
constexpr int kFewPairs = 5;

// Whether the report's fit should be given more pairs: few of them and an
// expected error above kAskMorePairsDeg, or a fit nothing checks.
bool asks_for_more_pairs(const QZFPTZ_EXT_REPORT &r);

// The candidates' lines, the expected error, the base's tilt and, where
// asks_for_more_pairs, the request.
std::string choice_text(const QZFPTZ_EXT_REPORT &r);

// The same as fields: candidates by name, null where a figure is missing.
nlohmann::json choice_json(const QZFPTZ_EXT_REPORT &r);

}  // namespace fptz_tool

#endif
