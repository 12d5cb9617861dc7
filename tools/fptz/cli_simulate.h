// The command line of fptz simulate.
#ifndef FPTZ_TOOL_CLI_SIMULATE_H
#define FPTZ_TOOL_CLI_SIMULATE_H

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cmd_simulate.h"

namespace fptz_tool {

// What the command line gives as words and pairs of numbers, for
// check_simulate to turn into the plan.
struct SimulateWords {
    std::vector<std::string> cameras, lenses, scenes;
    std::vector<double> corner_percent, edge_deg;
};

// Adds the subcommand; after parsing, `o` holds its options. check_simulate
// turns what CLI11 cannot check into an InputError.
CLI::App *add_simulate_command(CLI::App &app, SimulateOptions &o, SimulateWords &words);
void check_simulate(SimulateOptions &o, const SimulateWords &words);

}  // namespace fptz_tool

#endif
