// The subcommands of fptz. Each returns the exit status; bad input throws
// InputError, which main turns into a message and status 2.
#ifndef FPTZ_TOOL_COMMANDS_H
#define FPTZ_TOOL_COMMANDS_H

#include <ostream>
#include <string>

#include "pairs.h"

namespace fptz_tool {

struct CalibrateOptions {
    std::string config, pairs, out;
    bool out_given = false;
    std::string method;         // empty: the default (auto)
    double mount_height = 0;    // master above the ground, metres; 0 unknown
    double hfov = 0;            // fixed master's horizontal field of view, degrees; 0 unknown
    double click_accuracy = 0;  // how far the clicks scatter, master pixels; 0: from the pairs
    bool json = false;
    bool accept = false;  // store a degenerate or flagged fit all the same
    PairReading reading;
};

struct LocateOptions {
    std::string config, block, rect, rects;
    bool mirror_pan = false;    // report 3600 - pan, for a block calibrated with --mirror-pan
    double target_height = 0;   // extension blocks: aim at the middle of a target this tall
    bool standing = false;      // the rectangles are detectors' boxes around standing targets
    double aim_fraction = 0.5;  // standing: the point aimed at, a fraction of the height
    bool aim_fraction_given = false;
    bool json = false;
};

struct ReportOptions {
    std::string config, pairs, svg;
    PairReading reading;
    std::string method;
    double mount_height = 0;
    double hfov = 0;
    double click_accuracy = 0;
};

struct DemoOptions {
    std::string examples;
};

struct LensPresetOptions {
    std::string projection;  // equidistant, equisolid, stereographic, orthographic
    double fov_deg = 180;    // the full field of view across the lens circle
    bool json = false;
};

int run_calibrate(const CalibrateOptions &o, std::ostream &out);
int run_locate(const LocateOptions &o, std::ostream &out);
int run_report(const ReportOptions &o, std::ostream &out);
int run_demo(const DemoOptions &o, std::ostream &out);
int run_lens_preset(const LensPresetOptions &o, std::ostream &out);

// The version of the tool and of the library it was built with.
std::string version_text();

// Parses the command line and runs a subcommand.
int run_cli(int argc, char **argv);

}  // namespace fptz_tool

#endif
