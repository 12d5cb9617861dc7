/*
 * Checks a simulation plan, runs its sweep on several threads and hands the results to the writers
 * of the CSV, the SVG and the summary. If asked, a second run for the flagging tables follows,
 * with a plan derived from the first. All checks come before the first run, so a bad value fails
 * at once and not after a long sweep. Files are written only when both runs are done.
 */
#include "cmd_simulate.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "errors.h"
#include "file_io.h"
#include "format_text.h"
#include "progress_bar.h"
#include "simulate_flagging.h"
#include "simulate_svg.h"
#include "simulate_tables.h"

namespace fptz_tool {

int run_simulate(const SimulateOptions &o, std::ostream &out) {
    const SimulatePlan &plan = o.plan;
    if (o.flag_installations < 0) throw InputError("simulate: --flagging takes 0 or more");
    if (plan.installations < 1 || plan.targets < 1) {
        throw InputError("simulate: --installations and --targets must be at least 1");
    }
    for (int p : plan.pairs) {
        if (p < 1 || p > QZFPTZ_MAX_PAIRS)
            throw InputError("simulate: pair counts must lie in 1..100");
    }
    if (plan.pairs.empty() || plan.noise.empty() || plan.offsets.empty() || plan.cameras.empty()) {
        throw InputError("simulate: every list of the sweep needs at least one value");
    }
    int threads = o.threads;
    // hardware_concurrency may return 0 when the number is not known; the maximum with 1 then
    // still gives one thread.
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const auto start = std::chrono::steady_clock::now();
    std::vector<CameraResults> results;
    {
        // The bar lives only in this block, so it is gone before the flagging run starts its own.
        ProgressBar bar("fptz simulate");
        results =
            run_plan(plan, threads, [&bar](long done, long total) { bar.update(done, total); });
    }
    FlagPlan flag_plan;
    std::vector<FlagCell> flag_cells;
    if (o.flag_installations > 0) {
        // The flagging run uses the sweep's cameras, lenses, ranges, offsets and seed, but its own
        // number of installations. With several click noises in the sweep none is picked, and
        // noise_px keeps the default of FlagPlan.
        flag_plan.cameras = plan.cameras;
        flag_plan.lenses = plan.lenses;
        flag_plan.corner_min = plan.corner_min;
        flag_plan.corner_max = plan.corner_max;
        flag_plan.edge_min_deg = plan.edge_min_deg;
        flag_plan.edge_max_deg = plan.edge_max_deg;
        flag_plan.offsets = plan.offsets;
        // One click noise asked for: the flagging clicks with it too.
        if (plan.noise.size() == 1) flag_plan.noise_px = plan.noise[0];
        flag_plan.installations = o.flag_installations;
        flag_plan.seed = plan.seed;
        ProgressBar bar("fptz simulate: flagging");
        flag_cells = run_flagging(flag_plan, threads,
                                  [&bar](long done, long total) { bar.update(done, total); });
    }
    // Covers both runs, but not the writing of the files.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!o.csv.empty()) write_file_atomically(o.csv, simulate_csv(results));
    if (!o.svg.empty()) write_file_atomically(o.svg, simulate_svg(plan, results));
    out << simulate_summary(plan, results, o.markdown);
    if (o.flag_installations > 0) out << flagging_tables(flag_plan, flag_cells, o.markdown);
    // Goes to standard error, so that out carries nothing but the tables.
    std::cerr << format_text("fptz simulate: %.1f s on %d threads", seconds, threads)
              << (o.csv.empty() ? "" : ", CSV " + o.csv) << (o.svg.empty() ? "" : ", SVG " + o.svg)
              << "\n";
    return kExitOk;
}

}  // namespace fptz_tool
