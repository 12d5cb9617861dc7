// A sweep: many seeded installations for each of a list of scenarios, run
// on several threads, summed up per scenario and method. The numbers do
// not depend on the thread count: every installation has its own seed
// and the results are gathered in a fixed order.
#ifndef FPTZ_SIM_SWEEP_H
#define FPTZ_SIM_SWEEP_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim_evaluate.h"

namespace fptz_sim {

// What one method did over the installations of one scenario.
struct MethodSummary {
    std::string method;
    int installations = 0;
    int refused = 0;
    int targets = 0;  // located targets, over the accepted installations
    double median_deg = 0, p95_deg = 0, mean_deg = 0;
    double in_view = 0;  // share of located targets in the dome's picture
    // Share of the installations (accepted by both) in which this method's
    // median error is below the first method's.
    double better_than_first = 0;
    // Located targets whose given height this method could not use.
    int height_ignored = 0;
    // Accepted installations whose own median error is above 1 degree.
    int over_1deg = 0;
    // With SweepOptions::judge_flags: installations whose flags were
    // asked for, those with any pair flagged, and those where a flagged
    // pair is one the installer clicked off the ground.
    int flag_judged = 0, flagged = 0, flagged_off_ground = 0;
    // Against the single models of SweepOptions::single_models (other
    // than this method): the largest ratio of this method's median to a
    // single model's over the installations both accepted, and that
    // model (empty: none compared); the share of this method's accepted
    // installations whose median is more than 3 times that of the
    // installation's best single model.
    double vs_best_ratio = 0;
    std::string vs_best_model;
    double over_3x_best = 0;
};

struct ScenarioSummary {
    Scenario scenario;
    std::vector<MethodSummary> methods;  // in method order, then "floor"
};

struct SweepOptions {
    uint64_t seed = 1;
    int installations = 100;  // for each scenario
    int threads = 1;
    // The seed stream of each scenario; empty: its place in the list.
    // Scenarios given one stream draw the same installations' cameras.
    std::vector<uint64_t> streams;
    // Called now and then from the worker threads with (done, total).
    std::function<void(long, long)> progress;
    // Ask every method that can say which pairs it flags.
    bool judge_flags = false;
    // The methods that are one model each, that the others are judged
    // against (MethodSummary::vs_best_ratio).
    std::vector<std::string> single_models;
};

std::vector<ScenarioSummary> run_sweep(const std::vector<Scenario> &scenarios,
                                       const std::vector<Method> &methods,
                                       const SweepOptions &options);

// Method m against the single models among `names` (other than itself):
// sets s's vs_best_ratio, vs_best_model and over_3x_best from every
// method's outcomes, by_method[method][installation].
void compare_to_single_models(const std::vector<std::vector<const Outcome *>> &by_method,
                              const std::vector<std::string> &names,
                              const std::vector<std::string> &singles, size_t m, MethodSummary *s);

// The value below which a share q of the sorted values lie (nearest rank).
double quantile_sorted(const std::vector<double> &sorted, double q);

}  // namespace fptz_sim

#endif
