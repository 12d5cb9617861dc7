// Where the bundled example installations are.
#ifndef FPTZ_TOOL_EXAMPLES_DIR_H
#define FPTZ_TOOL_EXAMPLES_DIR_H

#include <string>
#include <vector>

namespace fptz_tool {

// The places looked at, in order: beside the executable's install prefix
// (../share/qzfptz/installations), the configured install directory, and
// the source tree the tool was built from.
std::vector<std::string> example_dir_candidates();

// given when not empty (it must exist), else the first candidate that
// exists; InputError listing the places looked at.
std::string find_examples_dir(const std::string &given);

}  // namespace fptz_tool

#endif
