// "Did you mean" for misspelt names.
#ifndef FPTZ_TOOL_NAME_SUGGEST_H
#define FPTZ_TOOL_NAME_SUGGEST_H

#include <string>
#include <vector>

namespace fptz_tool {

size_t edit_distance(const std::string &a, const std::string &b);

// The closest candidate, or "" when none is close enough to be a likely typo.
std::string nearest_name(const std::string &given, const std::vector<std::string> &candidates);

}  // namespace fptz_tool

#endif
