/*
 * Declares the options of the simulate subcommand and carries the camera names over into the
 * sweep's plan. The two functions form a pair around the parse: add_simulate_command binds the
 * options before it, and check_simulate converts the collected names after it. Numbers and lists
 * go straight into SimulateOptions, and only the cameras take the detour through strings.
 */
#include "cli_simulate.h"

#include "errors.h"

namespace fptz_tool {

// CLI11 keeps references to o and cameras, so both must outlive the parse. The caller uses the
// returned pointer to see whether the subcommand was given.
CLI::App *add_simulate_command(CLI::App &app, SimulateOptions &o,
                               std::vector<std::string> &cameras) {
    CLI::App *sim = app.add_subcommand(
        "simulate",
        "Measure how well the dome points: many seeded simulated installations swept over camera "
        "kind, number of pairs, click noise and dome offset, each calibrated by every method and "
        "judged on held-out targets. Prints summary tables; the same seed gives the same numbers "
        "on any number of threads.");
    SimulatePlan &p = o.plan;
    // capture_default_str puts the value the plan holds at this moment into the help, so defaults
    // must be in place before this call.
    sim->add_option("--seed", p.seed, "seed of the whole sweep")->capture_default_str();
    sim->add_option("--installations", p.installations, "installations a condition")
        ->capture_default_str();
    sim->add_option("--targets", p.targets, "held-out targets an installation")
        ->capture_default_str();
    sim->add_option("--cameras", cameras, "master kinds: fisheye, fixed")->delimiter(',');
    sim->add_option("--pairs", p.pairs, "numbers of pairs")->delimiter(',')->capture_default_str();
    sim->add_option("--noise", p.noise, "click noise, master pixels (standard deviation)")
        ->delimiter(',')
        ->capture_default_str();
    sim->add_option("--offsets", p.offsets, "dome distances from the master, metres")
        ->delimiter(',')
        ->capture_default_str();
    sim->add_option("--mount-height", p.mount_height, "master's height above the ground, metres")
        ->capture_default_str();
    // The flag switches something off, so a callback stores false. Capturing p refers to o.plan
    // itself, which keeps the callback valid after this function returns.
    sim->add_flag(
        "--no-extras", [&p](int64_t) { p.extras = false; },
        "leave out the target-height and bunched-pair conditions");
    sim->add_option("--threads", o.threads, "worker threads (default: one a core)");
    sim->add_option("--csv", o.csv, "write every condition and method as CSV");
    sim->add_option("--svg", o.svg, "write the plot of error against pairs");
    sim->add_flag("--markdown", o.markdown, "print the tables as Markdown");
    sim->add_option("--flagging", o.flag_installations,
                    "also measure the pairs `fptz calibrate` flags, on this many calibrations a "
                    "cell (clean and with one planted wrong pair; 8, 12, 20 pairs, the offsets)");
    return sim;
}

// With no names the plan keeps its own cameras; otherwise the list replaces them, in the order
// given. "fixed,fisheye" yields fixed first.
void check_simulate(SimulateOptions &o, const std::vector<std::string> &cameras) {
    if (cameras.empty()) return;
    o.plan.cameras.clear();
    for (const std::string &c : cameras) {
        if (c == "fisheye") {
            o.plan.cameras.push_back(fptz_sim::MasterKind::fisheye);
        } else if (c == "fixed") {
            o.plan.cameras.push_back(fptz_sim::MasterKind::fixed);
        } else {
            throw InputError("simulate: --cameras takes fisheye and fixed, not \"" + c + "\"");
        }
    }
}

}  // namespace fptz_tool
