// --method of fptz calibrate and report: which fit makes the block a host
// stores, and why when the tool chose.
#ifndef FPTZ_TOOL_CALIBRATE_METHOD_H
#define FPTZ_TOOL_CALIBRATE_METHOD_H

#include <string>
#include <vector>

#include "analysis.h"

namespace fptz_tool {

struct MethodOutcome {
    std::string name;  // core, rotation or planar
    std::string why;   // for auto: the reason it was chosen
    bool fitted = false;
    Block block;
    ExtRun planar;              // the extension's fit, when it was run
    double mount_height_m = 0;  // that it was given (its refits are given it too)
    // Median leave-one-out errors that auto compared, degrees; -1 when not
    // measured.
    double loo_core = -1, loo_rotation = -1, loo_planar = -1;
};

// What --method takes, and the default.
constexpr const char *kDefaultMethod = "auto";
const std::string &method_help();

// auto takes the extension's fit unless the core library's best block
// (core, or the fisheye's rotation) predicts each pair from the others
// with a median error below this part of the extension's.
constexpr double kCoreBlockMargin = 0.8;

// requested: "" (the default), "auto", "core", "rotation" (fisheye) or
// "planar"; InputError for a method the master kind has not. The core
// method's block is the library's, a.block. mount_height_m: the master's
// height above the ground for the extension's fit, 0 when unknown.
MethodOutcome apply_method(const std::string &requested, Installation &inst,
                           const std::vector<Pair> &pairs, const Analysis &a,
                           double mount_height_m = 0);

// The auto choice on its own (what apply_method does for "auto").
MethodOutcome auto_method(Installation &inst, const std::vector<Pair> &pairs,
                          double mount_height_m = 0);

// Puts the method's block in the analysis and judges the pairs with that
// fit: where it sends them, their leave-one-out errors under it and the
// pairs it flags, so that what is printed, drawn and written is that fit.
void use_method_block(const MethodOutcome &m, Installation &inst, const std::vector<Pair> &pairs,
                      Analysis *a);

}  // namespace fptz_tool

#endif
