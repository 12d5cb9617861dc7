// What `fptz simulate` sweeps: camera kinds and their master lenses, pair
// counts, click noise and dome offsets on a grid, target heights and
// bunched pairs at one typical point of it, and the cases of real scenes
// (standing targets in detector boxes, and more) with the mount height
// given to the extension.
#ifndef FPTZ_TOOL_SIMULATE_PLAN_H
#define FPTZ_TOOL_SIMULATE_PLAN_H

#include <cstdint>
#include <string>
#include <vector>

#include "sim_sweep.h"

namespace fptz_tool {

enum class SceneCase;
// Every case, in the tables' order.
const std::vector<SceneCase> &all_scene_cases();

// The real-scene cases, each against a host that gives the extension the
// mount height. `ground`: 8 spread pairs on the ground, 2 px, targets on
// the ground, the others' reference; `standing`: people, vehicles and
// objects in detector boxes, aimed at a point of their height, without
// and with the host giving their height; `off_ground`: 2-3 of the pairs
// on a wall or a 1 m platform instead (the same installations and other
// pairs as `ground`); `pairs_4`, `pairs_6`: that few pairs; `bunched_third`:
// the pairs spread over one third of the picture; `clicks_5px`: the ground
// case's clicks with 5 px noise; `tilted_base`: the dome's pan axis 3
// degrees off the vertical.
enum class SceneCase {
    ground,
    standing,
    standing_height,
    off_ground,
    pairs_4,
    pairs_6,
    bunched_third,
    clicks_5px,
    tilted_base
};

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
    bool extras = true;  // the heights and bunched-pairs conditions, and the scenes
    // The typical point where the extras are run: 8 pairs, 2 px.
    int typical_pairs = 8;
    double typical_noise = 2;
    // The scenes: which cases, at which dome offsets; the detector's box
    // margin and edge jitter (pixels) and the point aimed at (a fraction
    // of the target's height from its foot).
    std::vector<SceneCase> scene_cases = all_scene_cases();
    std::vector<double> scene_offsets{0, 1, 2};
    double box_margin_px = 4, box_jitter_px = 1.5, aim_fraction = 0.5;
};

// The results of one camera kind.
struct CameraResults {
    fptz_sim::MasterKind kind;
    std::vector<fptz_sim::LensFamily> lenses;
    std::vector<std::string> methods;  // then "floor"
    std::vector<fptz_sim::ScenarioSummary> summaries;
    // The scenes, with their own methods (those above and the extension
    // held to each of its models); scene_cases[i] is scenes[i]'s case.
    std::vector<std::string> scene_methods;  // then "floor"
    std::vector<fptz_sim::ScenarioSummary> scenes;
    std::vector<SceneCase> scene_cases;
};

// A case's name on the command line and in the CSV ("standing-height"),
// and its description in tables.
std::string scene_name(SceneCase c);
std::string scene_text(SceneCase c);
bool scene_from_name(const std::string &name, SceneCase *c);

std::string camera_name(fptz_sim::MasterKind kind);

// The plan's lenses that fit a camera kind, in the plan's order.
std::vector<fptz_sim::LensFamily> lenses_for(const SimulatePlan &plan, fptz_sim::MasterKind kind);

// The methods measured for a camera kind, the library's own fit first;
// the scenes' add the extension held to each of its models.
std::vector<fptz_sim::Method> methods_for(fptz_sim::MasterKind kind);
std::vector<fptz_sim::Method> scene_methods_for(fptz_sim::MasterKind kind);
// The scene methods that are one model each (the library's fit, the
// fisheye's rotation block, the extension held to a model): what the
// methods that choose (planar: the extension's AUTO; auto) are judged by.
const std::vector<std::string> &single_model_names();

// The scenes of a camera kind: every lens, case and scene offset, with
// each one's case and seed stream (alike for the cases that share their
// pair count and offset, so that they draw the same installations).
std::vector<fptz_sim::Scenario> scene_scenarios(const SimulatePlan &plan, fptz_sim::MasterKind kind,
                                                std::vector<SceneCase> *cases,
                                                std::vector<uint64_t> *streams);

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
// A scene's summary; null if absent.
const fptz_sim::ScenarioSummary *scene_cell(const CameraResults &r, SceneCase c, double offset,
                                            fptz_sim::LensFamily lens = fptz_sim::LensFamily::own);

}  // namespace fptz_tool

#endif
