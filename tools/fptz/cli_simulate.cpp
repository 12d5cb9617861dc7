/*
 * Declares the simulate subcommand and turns what was typed into a sweep plan. Plain numbers are
 * bound straight to the plan, while names and LO,HI ranges wait in SimulateWords, because they
 * must be translated or checked against other options first. add_simulate_command has to run
 * before the parse and check_simulate after it, before the sweep starts, and both structs must
 * outlive the parse. A refused value ends in an InputError that names its option, by which time
 * the plan may already be partly changed.
 */
#include "cli_simulate.h"

#include <algorithm>

#include "errors.h"
#include "format_text.h"
#include "sim_lens_draw.h"

namespace fptz_tool {

namespace {

using fptz_sim::LensFamily;
using fptz_sim::MasterKind;

// Beyond these the drawn shapes stop being lenses anyone sells.
constexpr double kCornerMaxPercent = 100 * fptz_sim::kMaxCornerDistortion;
// Both ends are allowed. The upper one gives way to a lower limit when an orthographic lens is
// among those asked for.
constexpr double kEdgeMinDeg = 70, kEdgeMaxDeg = 110;
// Wider margins and looser edges than any detector draws.
constexpr double kMaxBoxMarginPx = 20, kMaxBoxJitterPx = 10;

// The names are typed out here and again in the error of lens_families, while lens_from_name
// decides what is accepted. A new lens name needs all three.
const char *const kLensHelp =
    "master lenses: own (the library's models), barrel, wave, division, real-fixed (fixed "
    "masters); equidistant, equisolid, stereographic, orthographic, real-fisheye (fisheyes). A "
    "real lens is drawn per installation and the host keeps an integrator's starting "
    "settings; each camera kind runs the lenses that fit it";

// Matches whole words in lower case only, and one unknown word refuses the whole list. The order
// typed is kept.
std::vector<MasterKind> camera_kinds(const std::vector<std::string> &cameras) {
    std::vector<MasterKind> out;
    for (const std::string &c : cameras) {
        if (c == "fisheye") {
            out.push_back(MasterKind::fisheye);
        } else if (c == "fixed") {
            out.push_back(MasterKind::fixed);
        } else {
            throw InputError("simulate: --cameras takes fisheye and fixed, not \"" + c + "\"");
        }
    }
    return out;
}

// Repeats are dropped and the first mention sets the place: own,barrel,own gives own, barrel. The
// starting value of f is only a placeholder, since it is used only after lens_from_name has
// accepted the name.
std::vector<LensFamily> lens_families(const std::vector<std::string> &lenses) {
    std::vector<LensFamily> out;
    for (const std::string &name : lenses) {
        LensFamily f = LensFamily::own;
        if (!fptz_sim::lens_from_name(name, &f)) {
            throw InputError(
                "simulate: --lens takes own, barrel, wave, division, real-fixed, "
                "equidistant, equisolid, stereographic, orthographic and "
                "real-fisheye, not \"" +
                name + "\"");
        }
        if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    }
    return out;
}

// One fitting kind is enough. With no kinds at all the answer is false.
bool fits_any(LensFamily f, const std::vector<MasterKind> &kinds) {
    for (MasterKind k : kinds) {
        if (fptz_sim::lens_fits(f, k)) return true;
    }
    return false;
}

// A LO,HI range: two values, LO at most HI, both within [min, max].
void check_range(const std::vector<double> &v, const char *option, double min, double max,
                 const char *unit) {
    // The size is tested first, so v[0] and v[1] are read only when both exist. The comparisons
    // are negated so that NaN, for which each of them is false, is refused too. With limits 70 and
    // 110, 90,100 passes, 100,90 fails the order and 60,100 the lower limit.
    if (v.size() != 2 || !(v[0] <= v[1]) || !(v[0] >= min) || !(v[1] <= max)) {
        throw InputError(format_text("simulate: %s takes LO,HI with %g <= LO <= HI <= %g (%s)",
                                     option, min, max, unit));
    }
}

// Built from all_scene_cases, so that the help and the error message list the same cases. The
// brackets make the comma a prefix for each name after the first.
std::string scene_names() {
    std::string names;
    for (SceneCase c : all_scene_cases()) names += (names.empty() ? "" : ", ") + scene_name(c);
    return names;
}

std::string scene_help() {
    return "real-scene cases, each with the mount height given, at --scene-offsets: " +
           scene_names() + " (default: all), or none";
}

// The word none counts only when it stands alone, and gives an empty list, meaning no scenes. In a
// longer list it is looked up like any other word. Repeats are dropped as for the lenses.
std::vector<SceneCase> scene_cases(const std::vector<std::string> &words) {
    std::vector<SceneCase> out;
    if (words.size() == 1 && words[0] == "none") return out;
    for (const std::string &w : words) {
        SceneCase c = SceneCase::ground;
        if (!scene_from_name(w, &c))
            throw InputError("simulate: --scenes takes " + scene_names() + " or none, not \"" + w +
                             "\"");
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
    return out;
}

}  // namespace

// The app owns the subcommand. The returned pointer lets the caller ask after the parse whether
// simulate was the one given. The options keep references into o and words, so neither may be
// moved or destroyed before the parse.
CLI::App *add_simulate_command(CLI::App &app, SimulateOptions &o, SimulateWords &words) {
    CLI::App *sim = app.add_subcommand(
        "simulate",
        "Measure how well the dome points: many seeded simulated installations swept over camera "
        "kind, master lens, number of pairs, click noise and dome offset, each calibrated by "
        "every method and judged on held-out targets. Prints summary tables (with several "
        "lenses, one table a camera kind with the lenses side by side); the same seed gives the "
        "same numbers on any number of threads.");
    SimulatePlan &p = o.plan;
    // capture_default_str copies the value the plan holds at this moment into the help, so the
    // plan's defaults must be in place before this function is called.
    sim->add_option("--seed", p.seed, "seed of the whole sweep")->capture_default_str();
    sim->add_option("--installations", p.installations, "installations a condition")
        ->capture_default_str();
    sim->add_option("--targets", p.targets, "held-out targets an installation")
        ->capture_default_str();
    // The delimiter lets one argument carry several values, as in fisheye,fixed. No default is
    // captured, because it is worked out from the lenses after the parse.
    sim->add_option("--cameras", words.cameras,
                    "master kinds: fisheye, fixed (default: those the lenses fit)")
        ->delimiter(',');
    sim->add_option("--lens", words.lenses, kLensHelp)->delimiter(',');
    sim->add_option("--corner-distortion", words.corner_percent,
                    "barrel and division lenses: LO,HI per cent of radial distortion at the "
                    "picture's corners, drawn between (default 3,18; at most 20)")
        ->delimiter(',');
    sim->add_option("--fisheye-edge", words.edge_deg,
                    "real fisheyes: LO,HI degrees off the axis at the lens circle's rim, drawn "
                    "toward LO (default 90,100; orthographic 80,86)")
        ->delimiter(',');
    sim->add_option("--pairs", p.pairs, "numbers of pairs")->delimiter(',')->capture_default_str();
    sim->add_option("--noise", p.noise, "click noise, master pixels (standard deviation)")
        ->delimiter(',')
        ->capture_default_str();
    sim->add_option("--offsets", p.offsets, "dome distances from the master, metres")
        ->delimiter(',')
        ->capture_default_str();
    sim->add_option("--mount-height", p.mount_height, "master's height above the ground, metres")
        ->capture_default_str();
    // A callback is used because the flag clears a setting instead of raising one. It refers to
    // the plan inside o, not to anything local to this function, so it can still run once the
    // function has returned.
    sim->add_flag(
        "--no-extras", [&p](int64_t) { p.extras = false; },
        "leave out the target-height and bunched-pair conditions and the real scenes");
    sim->add_option("--scenes", words.scenes, scene_help())->delimiter(',');
    sim->add_option("--scene-offsets", p.scene_offsets,
                    "dome distances from the master for the real scenes, metres")
        ->delimiter(',')
        ->capture_default_str();
    sim->add_option("--box-margin", p.box_margin_px,
                    "standing targets: pixels a detector's box leaves around the target")
        ->capture_default_str();
    sim->add_option("--box-jitter", p.box_jitter_px,
                    "standing targets: spread of each edge of a detector's box, pixels (standard "
                    "deviation)")
        ->capture_default_str();
    sim->add_option("--aim-fraction", p.aim_fraction,
                    "standing targets: the point to aim at, a fraction of the target's height "
                    "from its foot (0 the foot, 1 the top)")
        ->capture_default_str();
    sim->add_option("--threads", o.threads, "worker threads (default: one a core)");
    sim->add_option("--csv", o.csv, "write every condition and method as CSV");
    sim->add_option("--svg", o.svg,
                    "write the plot of error against pairs (each camera kind's first lens)");
    sim->add_flag("--markdown", o.markdown, "print the tables as Markdown");
    sim->add_option("--flagging", o.flag_installations,
                    "also measure the pairs `fptz calibrate` flags, on this many calibrations a "
                    "cell (clean and with one planted wrong pair; 8, 12, 20 pairs, the offsets, "
                    "every lens; 2 px clicks, or the one --noise given)");
    return sim;
}

// The order matters: lenses are settled first, since the default cameras, the pairing checks and
// the limit for the fisheye edge are all derived from them. Options not given as words leave the
// plan's own lenses, scenes and ranges in place; only the cameras are always set anew.
void check_simulate(SimulateOptions &o, const SimulateWords &words) {
    SimulatePlan &plan = o.plan;
    if (!words.lenses.empty()) plan.lenses = lens_families(words.lenses);
    if (!words.cameras.empty()) {
        plan.cameras = camera_kinds(words.cameras);
    } else {
        // The kinds the lenses fit, in the usual order.
        std::vector<MasterKind> kinds;
        // Looping over the kinds outside and the lenses inside puts fisheye before fixed whatever
        // order the lenses came in, and the break adds a kind once however many lenses fit it.
        // With barrel alone, the cameras become fixed only.
        for (MasterKind k : {MasterKind::fisheye, MasterKind::fixed}) {
            for (LensFamily f : plan.lenses) {
                if (fptz_sim::lens_fits(f, k)) {
                    kinds.push_back(k);
                    break;
                }
            }
        }
        plan.cameras = kinds;
    }
    // The match is checked both ways. Lenses barrel,equidistant with only fixed cameras stop here,
    // as equidistant has no master. Barrel with fisheye,fixed passes here but stops in the next
    // loop, as the fisheye has no lens.
    for (LensFamily f : plan.lenses) {
        if (!fits_any(f, plan.cameras)) {
            throw InputError("simulate: --lens " + fptz_sim::lens_name(f) +
                             " fits no master kind of --cameras");
        }
    }
    for (MasterKind k : plan.cameras) {
        if (lenses_for(plan, k).empty()) {
            throw InputError("simulate: --lens has no lens for the " + camera_name(k) +
                             " master of --cameras");
        }
    }
    // No words keeps the plan's scenes, whereas the word none replaces them with an empty list.
    if (!words.scenes.empty()) plan.scene_cases = scene_cases(words.scenes);
    // Written as "not within the range" so that NaN is refused, here and in the checks that
    // follow. The plan's value is tested whether it was typed or is the default.
    if (!(plan.box_margin_px >= 0 && plan.box_margin_px <= kMaxBoxMarginPx))
        throw InputError(
            format_text("simulate: --box-margin takes 0 to %g pixels", kMaxBoxMarginPx));
    if (!(plan.box_jitter_px >= 0 && plan.box_jitter_px <= kMaxBoxJitterPx))
        throw InputError(
            format_text("simulate: --box-jitter takes 0 to %g pixels", kMaxBoxJitterPx));
    if (!(plan.aim_fraction >= 0 && plan.aim_fraction <= 1))
        throw InputError("simulate: --aim-fraction takes 0 (the foot) to 1 (the top)");
    for (double away : plan.scene_offsets) {
        if (!(away >= 0))
            throw InputError("simulate: --scene-offsets takes distances of 0 or more");
    }
    if (!words.corner_percent.empty()) {
        check_range(words.corner_percent, "--corner-distortion", 0, kCornerMaxPercent, "per cent");
        // The range check lets 0,0 through, which would draw no distortion at all. 0,5 is
        // accepted, since only HI has to be above zero.
        if (!(words.corner_percent[1] > 0)) {
            throw InputError("simulate: --corner-distortion needs some distortion: HI above 0");
        }
        // Per cent becomes a fraction: 3,18 is stored as 0.03 and 0.18.
        plan.corner_min = words.corner_percent[0] / 100;
        plan.corner_max = words.corner_percent[1] / 100;
    }
    if (!words.edge_deg.empty()) {
        // One edge range serves all the lenses, so a single orthographic lens in the list lowers
        // the upper limit for the others too. 90,100 is accepted for equidistant alone but refused
        // when orthographic is listed beside it.
        const bool ortho = std::find(plan.lenses.begin(), plan.lenses.end(),
                                     LensFamily::orthographic) != plan.lenses.end();
        check_range(words.edge_deg, "--fisheye-edge", kEdgeMinDeg,
                    ortho ? fptz_sim::kMaxOrthographicEdgeDeg : kEdgeMaxDeg,
                    ortho ? "degrees; an orthographic lens sees less than 90" : "degrees");
        plan.edge_min_deg = words.edge_deg[0];
        plan.edge_max_deg = words.edge_deg[1];
    }
}

}  // namespace fptz_tool
