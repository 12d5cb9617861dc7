// fptz simulate: the accuracy of the calibration methods over many seeded
// simulated installations.
#ifndef FPTZ_TOOL_CMD_SIMULATE_H
#define FPTZ_TOOL_CMD_SIMULATE_H

#include <ostream>
#include <string>

#include "simulate_plan.h"

namespace fptz_tool {

struct SimulateOptions {
    SimulatePlan plan;
    int threads = 0;  // 0: one a core
    std::string csv, svg;
    bool markdown = false;
    int flag_installations = 0;  // 0: no flagging tables
};

int run_simulate(const SimulateOptions &o, std::ostream &out);

}  // namespace fptz_tool

#endif
