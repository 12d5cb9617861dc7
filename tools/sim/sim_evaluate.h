// Judging fits on a trial's held-out targets: the angle between the true
// direction from the dome to the target and the direction the dome was
// sent, and whether the target is in the dome's picture at the chosen zoom.
#ifndef FPTZ_SIM_EVALUATE_H
#define FPTZ_SIM_EVALUATE_H

#include <vector>

#include "sim_method.h"
#include "sim_trial.h"

namespace fptz_sim {

struct Outcome {
    bool refused = false;
    std::vector<double> errors_deg;  // one a target; empty when refused
    int in_view = 0;                 // targets inside the dome's picture
    int height_ignored = 0;          // targets whose given height the fit could not use
    // The pairs the fit flags as wrong, when they were asked for.
    bool flags_judged = false;
    std::vector<int> flagged;
    int flagged_off_ground = 0;  // of them, pairs the installer clicked off the ground
};

// The dome sent along the fit's pan and tilt for every target, located
// as the host asks (the rectangle, and a standing target's height where
// the host gives it).
Outcome evaluate_fit(const Trial &t, const Fit &fit);

// The floor: the true pan and tilt given in the library's output steps
// (truncated to whole decidegrees), so only the steps remain as error.
Outcome evaluate_floor(const Trial &t);

// Every method on one trial, then the floor (the last entry); with
// judge_flags, also the pairs each method that can say flags.
std::vector<Outcome> evaluate_methods(const Trial &t, const std::vector<Method> &methods,
                                      bool judge_flags = false);

}  // namespace fptz_sim

#endif
