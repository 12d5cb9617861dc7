// How often `fptz calibrate` asks to click pairs again: on clean simulated
// installations (it should not), and with one planted wrong pair (it
// should name that pair and no other). Measured for the library's own fit
// and for the model the tool chooses (--method auto).
#ifndef FPTZ_TOOL_SIMULATE_FLAGGING_H
#define FPTZ_TOOL_SIMULATE_FLAGGING_H

#include <functional>
#include <string>
#include <vector>

#include "simulate_plan.h"

namespace fptz_tool {

enum class PlantedFault { none, swapped, pan_off, click_off };

struct FlagCell {
    fptz_sim::MasterKind kind = fptz_sim::MasterKind::fisheye;
    fptz_sim::LensFamily lens = fptz_sim::LensFamily::own;
    // The camera kind, offset and pair count: every lens and fault of one
    // condition draws the same installations' cameras.
    uint64_t condition = 0;
    int pairs = 8;
    double offset = 0;
    PlantedFault fault = PlantedFault::none;
    int installations = 0;  // calibrations counted
    // Clean: calibrations with any pair flagged. Planted: calibrations
    // where the planted pair is flagged and no other.
    int core = 0, chosen = 0;
};

struct FlagPlan {
    std::vector<fptz_sim::MasterKind> cameras;
    // As in SimulatePlan: each kind runs the lenses that fit it.
    std::vector<fptz_sim::LensFamily> lenses{fptz_sim::LensFamily::own};
    double corner_min = 0.03, corner_max = 0.18;
    double edge_min_deg = 0, edge_max_deg = 0;
    std::vector<int> pairs{8, 12, 20};
    std::vector<double> offsets{0, 0.3, 1, 2};
    int installations = 100;
    uint64_t seed = 1;
    double noise_px = 2;
};

// progress(done, total) counts calibrations.
std::vector<FlagCell> run_flagging(const FlagPlan &plan, int threads,
                                   const std::function<void(long, long)> &progress);

std::string flagging_tables(const FlagPlan &plan, const std::vector<FlagCell> &cells,
                            bool markdown);

}  // namespace fptz_tool

#endif
