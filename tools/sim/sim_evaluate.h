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
};

// The dome sent along the fit's pan and tilt for every target.
Outcome evaluate_fit(const Trial &t, const Fit &fit);

// The floor: the true pan and tilt given in the library's output steps
// (truncated to whole decidegrees), so only the steps remain as error.
Outcome evaluate_floor(const Trial &t);

// Every method on one trial, then the floor (the last entry).
std::vector<Outcome> evaluate_methods(const Trial &t, const std::vector<Method> &methods);

}  // namespace fptz_sim

#endif
