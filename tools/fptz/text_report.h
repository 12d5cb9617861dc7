// The terminal form of a calibration: configuration, block, pair table,
// verdict and warnings.
#ifndef FPTZ_TOOL_TEXT_REPORT_H
#define FPTZ_TOOL_TEXT_REPORT_H

#include <ostream>
#include <string>

#include "analysis.h"
#include "config_json.h"
#include "installation.h"
#include "rects.h"

namespace fptz_tool {

std::string describe_setup(const ToolConfig &config, const Installation &inst);
void print_block(std::ostream &out, const Block &block, const std::string &indent);
void print_pair_table(std::ostream &out, const Analysis &a);
// The fit's verdict: errors, flagged pairs, and for a rejected fixed-camera
// fit the residual test with each pair's share and what to drop.
void print_verdict(std::ostream &out, const Analysis &a);
void print_warnings(std::ostream &out, const std::vector<std::string> &warnings);
void print_locate_header(std::ostream &out);
void print_locate_row(std::ostream &out, const Rect &rect, const LocateOutcome &at);

std::string pair_label(const PairRow &row);
// The pairs of a rejected fit's drop set, as "pair 2 (line 6)" or "pairs 1 and 3 (lines 5, 7)".
std::string drop_set_text(const Analysis &a);
std::string degrees(double value, int decimals = 2);

}  // namespace fptz_tool

#endif
