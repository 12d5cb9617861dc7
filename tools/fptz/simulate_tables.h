// `fptz simulate` results as text: the CSV of every condition and method,
// and the summary tables (aligned text or Markdown) with the advice that
// follows from them.
#ifndef FPTZ_TOOL_SIMULATE_TABLES_H
#define FPTZ_TOOL_SIMULATE_TABLES_H

#include <string>
#include <vector>

#include "simulate_plan.h"

namespace fptz_tool {

// A table as aligned text or Markdown (first row the header; the first
// two columns left-aligned), and a heading of the level.
std::string render_table(const std::vector<std::vector<std::string>> &t, bool markdown);
std::string table_heading(const std::string &text, bool markdown, int level);

std::string simulate_csv(const std::vector<CameraResults> &results);

// markdown: pipe tables and headings; otherwise aligned text.
std::string simulate_summary(const SimulatePlan &plan, const std::vector<CameraResults> &results,
                             bool markdown);

}  // namespace fptz_tool

#endif
