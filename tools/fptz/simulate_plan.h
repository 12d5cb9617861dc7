// What `fptz simulate` sweeps: camera kinds and their master lenses, pair
// counts, click noise and dome offsets on a grid, plus target heights and
// bunched pairs at one typical point of it.
#ifndef FPTZ_TOOL_SIMULATE_PLAN_H
#define FPTZ_TOOL_SIMULATE_PLAN_H

#include <cstdint>
#include <string>
#include <vector>

#include "sim_sweep.h"

namespace fptz_tool {

struct SimulatePlan {
    std::vector<fptz_sim::MasterKind> cameras{fptz_sim::MasterKind::fisheye,
                                              fptz_sim::MasterKind::fixed};
    // Each camera kind runs the lenses that fit it (own: both).
    std::vector<fptz_sim::LensFamily> lenses{fptz_sim::LensFamily::own};
    // Barrel and division lenses' corner distortion (fractions), and the
    // fisheyes' angle at the rim (0, 0: each projection's own range).
    double corner_min = 0.03, corner_max = 0.18;
    double edge_min_deg = 0, edge_max_deg = 0;
    std::vector<int> pairs{4, 6, 8, 12, 20};
    std::vector<double> noise{0, 1, 2, 4};
    std::vector<double> offsets{0, 0.3, 1, 2};
    double mount_height = 5;
    int installations = 100;
    int targets = 100;
    uint64_t seed = 1;
    bool extras = true;  // the heights and bunched-pairs conditions
    // The typical point where the extras are run: 8 pairs, 2 px.
    int typical_pairs = 8;
    double typical_noise = 2;
};

// The results of one camera kind.
struct CameraResults {
    fptz_sim::MasterKind kind;
    std::vector<fptz_sim::LensFamily> lenses;
    std::vector<std::string> methods;  // then "floor"
    std::vector<fptz_sim::ScenarioSummary> summaries;
};

std::string camera_name(fptz_sim::MasterKind kind);

// The plan's lenses that fit a camera kind, in the plan's order.
std::vector<fptz_sim::LensFamily> lenses_for(const SimulatePlan &plan, fptz_sim::MasterKind kind);

// The methods measured for a camera kind, the library's own fit first.
std::vector<fptz_sim::Method> methods_for(fptz_sim::MasterKind kind);

// Every lens's grid and extras, lens after lens; `streams` (if given)
// gets each scenario's seed stream, alike for the same condition of
// every lens so that they draw the same installations' cameras.
std::vector<fptz_sim::Scenario> plan_scenarios(const SimulatePlan &plan, fptz_sim::MasterKind kind,
                                               std::vector<uint64_t> *streams = nullptr);

// Runs the plan; progress(done, total) counts installations over all kinds.
std::vector<CameraResults> run_plan(const SimulatePlan &plan, int threads,
                                    const std::function<void(long, long)> &progress);

// The summary of the grid condition (pairs, noise, offset) on the ground
// with spread pairs; null if the plan has none.
const fptz_sim::ScenarioSummary *grid_cell(const CameraResults &r, int pairs, double noise,
                                           double offset,
                                           fptz_sim::LensFamily lens = fptz_sim::LensFamily::own);
// The extra condition at the typical point: targets at heights or
// bunched pairs; null if absent.
const fptz_sim::ScenarioSummary *extra_cell(const CameraResults &r, bool heights, bool bunched,
                                            double offset,
                                            fptz_sim::LensFamily lens = fptz_sim::LensFamily::own);

}  // namespace fptz_tool

#endif
