// The subcommands of fptz. Each returns the exit status; bad input throws
// InputError, which main turns into a message and status 2.
#ifndef FPTZ_TOOL_COMMANDS_H
#define FPTZ_TOOL_COMMANDS_H

#include <ostream>
#include <string>

namespace fptz_tool {

struct CalibrateOptions {
    std::string config, pairs, out;
    std::string method;  // empty: the default for the master kind
    bool json = false;
};

struct LocateOptions {
    std::string config, block, rect, rects;
    bool json = false;
};

struct ReportOptions {
    std::string config, pairs, svg;
    std::string method;
};

struct DemoOptions {
    std::string examples;
};

int run_calibrate(const CalibrateOptions &o, std::ostream &out);
int run_locate(const LocateOptions &o, std::ostream &out);
int run_report(const ReportOptions &o, std::ostream &out);
int run_demo(const DemoOptions &o, std::ostream &out);

// Parses the command line and runs a subcommand.
int run_cli(int argc, char **argv);

}  // namespace fptz_tool

#endif
