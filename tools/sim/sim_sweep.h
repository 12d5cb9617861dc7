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
};

std::vector<ScenarioSummary> run_sweep(const std::vector<Scenario> &scenarios,
                                       const std::vector<Method> &methods,
                                       const SweepOptions &options);

// The value below which a share q of the sorted values lie (nearest rank).
double quantile_sorted(const std::vector<double> &sorted, double q);

}  // namespace fptz_sim

#endif
