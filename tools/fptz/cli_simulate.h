// The command line of fptz simulate.
#ifndef FPTZ_TOOL_CLI_SIMULATE_H
#define FPTZ_TOOL_CLI_SIMULATE_H

#include <CLI/CLI.hpp>

#include "cmd_simulate.h"

namespace fptz_tool {

// Adds the subcommand; after parsing, `o` holds its options. check_simulate
// turns what CLI11 cannot check into an InputError.
CLI::App *add_simulate_command(CLI::App &app, SimulateOptions &o,
                               std::vector<std::string> &cameras);
void check_simulate(SimulateOptions &o, const std::vector<std::string> &cameras);

}  // namespace fptz_tool

#endif
