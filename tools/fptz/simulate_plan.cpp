/*
 * Turns a simulation plan into scenario lists, sweeps them for each camera kind, and finds single
 * results again for the report. A kind has up to two lists: the grid of offsets, pair counts and
 * click noise with its extras, and the named scenes that vary one typical setup. Beside each list
 * runs a list of random stream numbers, which decides which scenarios share their simulated
 * installations. run_plan builds all lists first to know the total work, then runs the sweeps one
 * after another. The lookup functions match on scenario settings and return null when nothing
 * fits.
 */
#include "simulate_plan.h"

#include <cmath>

#include "simulate_methods.h"

namespace fptz_tool {

namespace {

// Tolerant comparison for offsets and noise levels, so that a value computed slightly differently
// by a caller still finds its cell.
bool same(double a, double b) {
    return std::fabs(a - b) < 1e-9;
}

// Holds what grid and scene scenarios have in common; the callers add pairs, noise and offset.
fptz_sim::Scenario base(const SimulatePlan &plan, fptz_sim::MasterKind kind,
                        fptz_sim::LensFamily lens) {
    fptz_sim::Scenario s;
    s.kind = kind;
    s.mount_height = plan.mount_height;
    s.targets = plan.targets;
    s.lens = lens;
    s.corner_distortion_min = plan.corner_min;
    s.corner_distortion_max = plan.corner_max;
    s.fisheye_edge_min_deg = plan.edge_min_deg;
    s.fisheye_edge_max_deg = plan.edge_max_deg;
    return s;
}

// One lens's grid and extras.
std::vector<fptz_sim::Scenario> lens_scenarios(const SimulatePlan &plan, fptz_sim::MasterKind kind,
                                               fptz_sim::LensFamily lens) {
    // The position in this list becomes the stream number in plan_scenarios, so the order must not
    // depend on the lens. With 3 pair counts and 2 noise levels, offset 1, pair count 2, noise 1
    // sits at 1 * 6 + 2 * 2 + 1 = 11, and the extras follow the whole grid.
    std::vector<fptz_sim::Scenario> out;
    for (double offset : plan.offsets) {
        for (int pairs : plan.pairs) {
            for (double noise : plan.noise) {
                fptz_sim::Scenario s = base(plan, kind, lens);
                s.pairs = pairs;
                s.click_noise_px = noise;
                s.dome_offset = offset;
                out.push_back(s);
            }
        }
    }
    if (!plan.extras) return out;
    for (double offset : plan.offsets) {
        // Two extras per offset at the typical pair count and noise: first targets at heights,
        // then bunched pairs, never both together. extra_cell relies on that.
        for (int variant = 0; variant < 2; ++variant) {
            fptz_sim::Scenario s = base(plan, kind, lens);
            s.pairs = plan.typical_pairs;
            s.click_noise_px = plan.typical_noise;
            s.dome_offset = offset;
            s.targets_at_heights = variant == 0;
            s.bunched = variant == 1;
            out.push_back(s);
        }
    }
    return out;
}

// Scenes that share a pair count and dome offset draw the same
// installations' cameras, apart from every stream of the grid.
constexpr uint64_t kSceneStream = 0x5ce00000;

struct SceneDefinition {
    SceneCase c;
    const char *name;
    const char *text;
};

// Gives the names, the texts and the order of all_scene_cases(). A new case needs an entry here
// and a branch in scene().
const SceneDefinition kScenes[] = {
    {SceneCase::ground, "ground", "reference: 8 spread pairs and targets on the ground"},
    {SceneCase::standing, "standing", "standing targets in detector boxes, no target height"},
    {SceneCase::standing_height, "standing-height",
     "standing targets in detector boxes, target height given"},
    {SceneCase::off_ground, "off-ground", "2-3 of the pairs on a wall or a 1 m platform"},
    {SceneCase::pairs_4, "pairs-4", "4 pairs"},
    {SceneCase::pairs_6, "pairs-6", "6 pairs"},
    {SceneCase::bunched_third, "bunched-third", "pairs spread over one third of the picture"},
    {SceneCase::clicks_5px, "clicks-5px", "clicks good to 5 px"},
    {SceneCase::tilted_base, "tilted-base", "dome base tilted 3°"},
};

const SceneDefinition &definition(SceneCase c) {
    for (const SceneDefinition &d : kScenes) {
        if (d.c == c) return d;
    }
    // A case missing from the table is described as the first entry, the ground scene.
    return kScenes[0];
}

// Starts from the ground reference and changes just what the case is about, so that a difference
// from the ground result can be put down to that change.
fptz_sim::Scenario scene(const SimulatePlan &plan, fptz_sim::MasterKind kind,
                         fptz_sim::LensFamily lens, SceneCase c, double offset) {
    fptz_sim::Scenario s = base(plan, kind, lens);
    s.pairs = plan.typical_pairs;
    s.click_noise_px = plan.typical_noise;
    s.dome_offset = offset;
    // Set for the reference too, so methods that use the mount height have it in all scenes.
    s.mount_height_given = true;
    s.box_margin_px = plan.box_margin_px;
    s.box_jitter_px = plan.box_jitter_px;
    s.aim_fraction = plan.aim_fraction;
    switch (c) {
        case SceneCase::ground:
            break;
        case SceneCase::standing:
            s.target_kind = fptz_sim::TargetKind::standing;
            break;
        case SceneCase::standing_height:
            s.target_kind = fptz_sim::TargetKind::standing;
            s.target_height_given = true;
            break;
        case SceneCase::off_ground:
            s.off_ground_min = 2;
            s.off_ground_max = 3;
            break;
        case SceneCase::pairs_4:
            // Replaces the typical pair count and thereby also moves the scene to another random
            // stream, see scene_scenarios.
            s.pairs = 4;
            break;
        case SceneCase::pairs_6:
            s.pairs = 6;
            break;
        case SceneCase::bunched_third:
            s.bunched_third = true;
            break;
        case SceneCase::clicks_5px:
            s.click_noise_px = 5;
            break;
        case SceneCase::tilted_base:
            // Equal limits make the tilt a fixed 3 degrees instead of a range.
            s.dome_base_tilt_min_deg = s.dome_base_tilt_max_deg = 3;
            break;
    }
    return s;
}

}  // namespace

std::string scene_name(SceneCase c) {
    return definition(c).name;
}

std::string scene_text(SceneCase c) {
    return definition(c).text;
}

// Needs the exact name, case included. On failure *c keeps its old value.
bool scene_from_name(const std::string &name, SceneCase *c) {
    for (const SceneDefinition &d : kScenes) {
        if (name == d.name) {
            *c = d.c;
            return true;
        }
    }
    return false;
}

const std::vector<SceneCase> &all_scene_cases() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<SceneCase> cases = [] {
        std::vector<SceneCase> out;
        for (const SceneDefinition &d : kScenes) out.push_back(d.c);
        return out;
    }();
    return cases;
}

// Appends one entry to cases and to streams for each scenario returned, so the three stay aligned
// by index. Neither pointer may be null, unlike streams in plan_scenarios.
std::vector<fptz_sim::Scenario> scene_scenarios(const SimulatePlan &plan, fptz_sim::MasterKind kind,
                                                std::vector<SceneCase> *cases,
                                                std::vector<uint64_t> *streams) {
    std::vector<fptz_sim::Scenario> out;
    if (!plan.extras) return out;
    for (fptz_sim::LensFamily lens : lenses_for(plan, kind)) {
        for (double offset : plan.scene_offsets) {
            for (SceneCase c : plan.scene_cases) {
                const fptz_sim::Scenario s = scene(plan, kind, lens, c, offset);
                out.push_back(s);
                cases->push_back(c);
                // Pair count and offset in thousandths make the stream: 8 pairs at 0.3 add 800000
                // + 300. The lens and the case are left out, so ground and standing share
                // installations while pairs-4, at 400300, does not. Rounding guards against a
                // product just below the whole number, and offsets have to stay under 100 to keep
                // clear of the next pair count.
                streams->push_back(kSceneStream + static_cast<uint64_t>(s.pairs) * 100000 +
                                   static_cast<uint64_t>(std::lround(offset * 1000)));
            }
        }
    }
    return out;
}

std::string camera_name(fptz_sim::MasterKind kind) {
    return kind == fptz_sim::MasterKind::fisheye ? "fisheye" : "fixed";
}

// The rotation fit is made for fisheye masters, so the fixed list goes without it. run_plan takes
// its labels from this order.
std::vector<fptz_sim::Method> methods_for(fptz_sim::MasterKind kind) {
    if (kind == fptz_sim::MasterKind::fisheye)
        return {fptz_sim::core_method(), rotation_method(), planar_method(),
                auto_method_for_simulation()};
    return {fptz_sim::core_method(), planar_method(), auto_method_for_simulation()};
}

// Handed to the scene sweep for both camera kinds, although "rotation" is a method of the fisheye
// list only. planar and auto are absent because they choose among models themselves.
const std::vector<std::string> &single_model_names() {
    static const std::vector<std::string> names = {"core", "rotation", "ext-rotation", "ext-plane",
                                                   "ext-level"};
    return names;
}

std::vector<fptz_sim::Method> scene_methods_for(fptz_sim::MasterKind kind) {
    std::vector<fptz_sim::Method> out = methods_for(kind);
    // The temporary vector lives until the loop ends, and its elements can be moved from as
    // nothing else uses them.
    for (fptz_sim::Method &m : single_model_methods()) out.push_back(std::move(m));
    return out;
}

// Keeps the plan's order. When no lens fits the kind the result is empty, and so are its scenario
// lists.
std::vector<fptz_sim::LensFamily> lenses_for(const SimulatePlan &plan, fptz_sim::MasterKind kind) {
    std::vector<fptz_sim::LensFamily> out;
    for (fptz_sim::LensFamily f : plan.lenses) {
        if (fptz_sim::lens_fits(f, kind)) out.push_back(f);
    }
    return out;
}

std::vector<fptz_sim::Scenario> plan_scenarios(const SimulatePlan &plan, fptz_sim::MasterKind kind,
                                               std::vector<uint64_t> *streams) {
    std::vector<fptz_sim::Scenario> out;
    for (fptz_sim::LensFamily lens : lenses_for(plan, kind)) {
        const std::vector<fptz_sim::Scenario> one = lens_scenarios(plan, kind, lens);
        for (size_t i = 0; i < one.size(); ++i) {
            out.push_back(one[i]);
            // The number restarts at 0 for each lens, so the same grid point under two lenses gets
            // the same stream and the lenses are compared on equal draws. Callers that need no
            // streams may pass null.
            if (streams) streams->push_back(i);
        }
    }
    return out;
}

// progress may be empty here. When set, it sees one running count over all kinds and sweeps
// against a total fixed before the first sweep starts.
std::vector<CameraResults> run_plan(const SimulatePlan &plan, int threads,
                                    const std::function<void(long, long)> &progress) {
    // All of these are indexed by the camera's position in plan.cameras, so each gets exactly one
    // entry per kind, even an empty one.
    std::vector<std::vector<fptz_sim::Scenario>> lists, scene_lists;
    std::vector<std::vector<uint64_t>> streams, scene_streams;
    std::vector<std::vector<SceneCase>> cases;
    long total = 0;
    for (fptz_sim::MasterKind kind : plan.cameras) {
        streams.emplace_back();
        lists.push_back(plan_scenarios(plan, kind, &streams.back()));
        total += static_cast<long>(lists.back().size()) * plan.installations;
        scene_streams.emplace_back();
        cases.emplace_back();
        scene_lists.push_back(scene_scenarios(plan, kind, &cases.back(), &scene_streams.back()));
        total += static_cast<long>(scene_lists.back().size()) * plan.installations;
    }
    std::vector<CameraResults> out;
    long before = 0;
    for (size_t k = 0; k < plan.cameras.size(); ++k) {
        CameraResults r;
        r.kind = plan.cameras[k];
        r.lenses = lenses_for(plan, r.kind);
        const std::vector<fptz_sim::Method> methods = methods_for(r.kind);
        for (const fptz_sim::Method &m : methods) r.methods.push_back(m.name);
        // Makes the label list one longer than the methods passed to the sweep, with the floor
        // last.
        r.methods.push_back("floor");
        fptz_sim::SweepOptions o;
        // Each camera kind draws from its own seed stream.
        o.seed = fptz_sim::derive_seed(plan.seed, 0x5eed, static_cast<uint64_t>(r.kind));
        o.installations = plan.installations;
        o.threads = threads;
        o.streams = streams[k];
        // before is captured by value, which fixes the starting count of this sweep. If 2400
        // calibrations came earlier, the 50th here reports 2450.
        if (progress) o.progress = [&, before](long done, long) { progress(before + done, total); };
        r.summaries = fptz_sim::run_sweep(lists[k], methods, o);
        before += static_cast<long>(lists[k].size()) * plan.installations;
        // Without scenes the scene fields of the result stay empty, and scene_cell then finds
        // nothing.
        if (!scene_lists[k].empty()) {
            const std::vector<fptz_sim::Method> scene_methods = scene_methods_for(r.kind);
            for (const fptz_sim::Method &m : scene_methods) r.scene_methods.push_back(m.name);
            r.scene_methods.push_back("floor");
            // The options are reused: seed, installations and threads carry over, while the
            // streams must be replaced to fit the scene list.
            o.streams = scene_streams[k];
            o.judge_flags = true;
            o.single_models = single_model_names();
            if (progress) {
                // Made anew because the earlier function still holds the count from before the
                // grid sweep and would set progress back.
                o.progress = [&, before](long done, long) { progress(before + done, total); };
            }
            r.scenes = fptz_sim::run_sweep(scene_lists[k], scene_methods, o);
            // Pairs up with r.scenes by index, which rests on the sweep returning its summaries in
            // the order of the scenario list.
            r.scene_cases = cases[k];
            before += static_cast<long>(scene_lists[k].size()) * plan.installations;
        }
        out.push_back(std::move(r));
    }
    return out;
}

// The pointer leads into r.summaries, so r must outlive it unchanged.
const fptz_sim::ScenarioSummary *grid_cell(const CameraResults &r, int pairs, double noise,
                                           double offset, fptz_sim::LensFamily lens) {
    for (const fptz_sim::ScenarioSummary &s : r.summaries) {
        const fptz_sim::Scenario &c = s.scenario;
        // The extras are excluded explicitly, since one with the typical pair count and noise can
        // equal a grid cell in all the other settings.
        if (c.lens == lens && !c.bunched && !c.targets_at_heights && c.pairs == pairs &&
            same(c.click_noise_px, noise) && same(c.dome_offset, offset)) {
            return &s;
        }
    }
    return nullptr;
}

const fptz_sim::ScenarioSummary *scene_cell(const CameraResults &r, SceneCase c, double offset,
                                            fptz_sim::LensFamily lens) {
    for (size_t i = 0; i < r.scenes.size(); ++i) {
        const fptz_sim::Scenario &s = r.scenes[i].scenario;
        // The scenario does not record which case it came from, so the case is read from the list
        // kept beside it.
        if (r.scene_cases[i] == c && s.lens == lens && same(s.dome_offset, offset)) {
            return &r.scenes[i];
        }
    }
    return nullptr;
}

const fptz_sim::ScenarioSummary *extra_cell(const CameraResults &r, bool heights, bool bunched,
                                            double offset, fptz_sim::LensFamily lens) {
    for (const fptz_sim::ScenarioSummary &s : r.summaries) {
        const fptz_sim::Scenario &c = s.scenario;
        // Asking for neither heights nor bunched returns null; without that test a plain grid cell
        // of the same offset would match. Asking for both finds nothing, as no scenario has both.
        if (c.lens == lens && c.targets_at_heights == heights && c.bunched == bunched &&
            (heights || bunched) && same(c.dome_offset, offset)) {
            return &s;
        }
    }
    return nullptr;
}

}  // namespace fptz_tool
