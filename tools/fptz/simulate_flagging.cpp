/*
 * Measures on simulated installations how often calibration flags pairs, clean or with one pair
 * deliberately spoilt. run_flagging lays out one cell per camera kind, fitting lens, dome offset,
 * pair count and fault, expands the cells into jobs, and lets worker threads take jobs from a
 * shared counter. A job draws its trial, plants the fault, analyses the same pairs with the
 * library's fit and then with the tool's chosen model, and adds the result to its cell under a
 * mutex. flagging_tables finds the finished cells again by their settings and prints shares of the
 * calibrations counted.
 */
#include "simulate_flagging.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "analysis.h"
#include "calibrate_method.h"
#include "format_text.h"
#include "sim_random.h"
#include "sim_trial.h"
#include "simulate_methods.h"
#include "simulate_tables.h"

namespace fptz_tool {

namespace {

// The order fixes the column order in flagging_tables, whose header row is written out by hand:
// clean, swapped, pan off, click off. A change here needs the same change there.
constexpr PlantedFault kFaults[] = {PlantedFault::none, PlantedFault::swapped,
                                    PlantedFault::pan_off, PlantedFault::click_off};
constexpr uint64_t kFlagStream = 0x666c6167;  // "flag"

// Plants the fault in one pair, chosen from the seed; -1 when no pair can
// carry it (a swapped row is only plausible where the pan is a valid tilt,
// 0..900: the pairs reader refuses any other).
int plant(PlantedFault fault, std::vector<Pair> *pairs, fptz_sim::Rng &rng) {
    const int n = static_cast<int>(pairs->size());
    // The modulo keeps the index in range should the draw come out as n itself.
    const int start = static_cast<int>(rng.uniform(0, n)) % n;
    // Walks once round the list from the random start, so a pair that cannot carry the fault
    // passes it to the next one. With 8 pairs and start 6 the order is 6, 7, 0, 1 and so on up to
    // 5.
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        Pair &p = (*pairs)[static_cast<size_t>(i)];
        if (fault == PlantedFault::swapped) {
            // After the swap the old pan has to pass as a tilt and the old tilt as a pan, so pans
            // above 900 and negative tilts are passed over.
            if (p.pan > 900 || p.tilt < 0) continue;
            std::swap(p.pan, p.tilt);
        } else if (fault == PlantedFault::pan_off) {
            const int off = static_cast<int>(rng.uniform(50, 150));
            // The remainder of a negative number is negative in C++, hence the added 3600 and
            // second modulo: pan 20 with an offset of -100 gives -80, then 3520.
            p.pan = ((p.pan + (rng.uniform(0, 1) < 0.5 ? off : -off)) % 3600 + 3600) % 3600;
        } else {
            const double a = rng.uniform(0, 6.283185307179586);
            // Clamping keeps the point inside the picture, so near an edge the move is shorter
            // than 300 units: x = 8100 pushed straight right stops at 8192, 92 units away.
            p.x = std::clamp(p.x + static_cast<int32_t>(300 * std::cos(a)), 0, 8192);
            p.y = std::clamp(p.y + static_cast<int32_t>(300 * std::sin(a)), 0, 8192);
        }
        // The first pair that can carry the fault is the only one changed. Its index is what
        // counts() compares with the flagged rows, so the pairs must keep their order until then.
        return i;
    }
    return -1;
}

// Decides whether one calibration adds to its cell. Without a fault any flag counts, which is the
// undesired result; with a fault the flagged rows must be exactly the planted one.
bool counts(const Analysis &a, PlantedFault fault, int planted) {
    if (fault == PlantedFault::none) return a.any_flagged();
    for (size_t i = 0; i < a.rows.size(); ++i) {
        // Fails both ways: the planted row left unflagged, or another row flagged.
        if (a.rows[i].flagged != (static_cast<int>(i) == planted)) return false;
    }
    return true;
}

struct Job {
    size_t cell;
    int index;
};

}  // namespace

// Returns the cells in the order they are laid out, whatever order the threads finish in. progress
// is called without a check and from the worker threads, so it must hold a function and tolerate
// concurrent calls.
std::vector<FlagCell> run_flagging(const FlagPlan &plan, int threads,
                                   const std::function<void(long, long)> &progress) {
    std::vector<FlagCell> cells;
    const uint64_t per_kind = plan.offsets.size() * plan.pairs.size();
    for (size_t k = 0; k < plan.cameras.size(); ++k) {
        for (fptz_sim::LensFamily lens : plan.lenses) {
            if (!fptz_sim::lens_fits(lens, plan.cameras[k])) continue;
            for (size_t o = 0; o < plan.offsets.size(); ++o) {
                for (size_t n = 0; n < plan.pairs.size(); ++n) {
                    for (PlantedFault f : kFaults) {
                        FlagCell c;
                        c.kind = plan.cameras[k];
                        c.lens = lens;
                        // Lens and fault are left out of the number, so cells differing only in
                        // those share their seeds. With 4 offsets and 3 pair counts per_kind is
                        // 12, and k = 1, o = 2, n = 1 gives 12 + 6 + 1 = 19.
                        c.condition = k * per_kind + o * plan.pairs.size() + n;
                        c.pairs = plan.pairs[n];
                        c.offset = plan.offsets[o];
                        c.fault = f;
                        cells.push_back(c);
                    }
                }
            }
        }
    }
    std::vector<Job> jobs;
    for (size_t c = 0; c < cells.size(); ++c) {
        for (int i = 0; i < plan.installations; ++i) jobs.push_back({c, i});
    }
    std::atomic<size_t> next{0};
    std::atomic<long> done{0};
    std::mutex lock;
    const auto work = [&]() {
        // The atomic increment hands each job to one thread, and a thread stops at the first index
        // past the end.
        for (size_t j = next++; j < jobs.size(); j = next++) {
            const Job job = jobs[j];
            // Read without the lock: the settings are complete before the threads start, and
            // workers write only the three counters.
            const FlagCell &cell = cells[job.cell];
            fptz_sim::Scenario s;
            s.kind = cell.kind;
            s.pairs = cell.pairs;
            s.click_noise_px = plan.noise_px;
            s.dome_offset = cell.offset;
            s.targets = 1;
            s.lens = cell.lens;
            s.corner_distortion_min = plan.corner_min;
            s.corner_distortion_max = plan.corner_max;
            s.fisheye_edge_min_deg = plan.edge_min_deg;
            s.fisheye_edge_max_deg = plan.edge_max_deg;
            // The same installation for every fault of a condition.
            const uint64_t seed = fptz_sim::derive_seed(plan.seed, kFlagStream + cell.condition,
                                                        static_cast<uint64_t>(job.index));
            const fptz_sim::Trial trial = fptz_sim::draw_trial(s, seed);
            std::vector<Pair> pairs = tool_pairs(trial.pairs);
            // A generator of its own, so that planting takes no draws from the trial and the
            // faults of a condition start from identical pairs.
            fptz_sim::Rng rng(fptz_sim::derive_seed(seed, 1, static_cast<uint64_t>(cell.fault)));
            const int planted =
                cell.fault == PlantedFault::none ? -1 : plant(cell.fault, &pairs, rng);
            // An installation where no pair can be swapped is left out of the denominator as well
            // as the counts.
            bool counted = cell.fault == PlantedFault::none || planted >= 0;
            bool core_flagged = false, chosen = false;
            if (counted) {
                const fptz_sim::LinkSetup &setup = trial.installation.setup;
                Installation inst(setup.image_width, setup.image_height, setup.zoom_table,
                                  setup.config);
                Analysis a = analyse(inst, pairs);
                // Taken before use_method_block gets the analysis to rework for the chosen model;
                // the second count below reads the same object.
                core_flagged = counts(a, cell.fault, planted);
                const MethodOutcome m = auto_method(inst, pairs);
                use_method_block(m, inst, pairs, &a);
                chosen = counts(a, cell.fault, planted);
            }
            {
                std::lock_guard<std::mutex> hold(lock);
                FlagCell &out = cells[job.cell];
                out.installations += counted ? 1 : 0;
                out.core += core_flagged ? 1 : 0;
                out.chosen += chosen ? 1 : 0;
            }
            // Uncounted jobs are reported too, so the total is reached. As this runs outside the
            // lock, a higher count may arrive before a lower one.
            progress(++done, static_cast<long>(jobs.size()));
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works as well: 4 threads means 3 here plus the
    // caller, and 0 or less leaves the caller alone.
    for (int t = 1; t < std::max(1, threads); ++t) pool.emplace_back(work);
    work();
    // The workers hold references to this function's locals, so all must finish before it returns.
    for (std::thread &t : pool) t.join();
    return cells;
}

// plan must be the one the cells were run with, since cells are looked up by its values.
std::string flagging_tables(const FlagPlan &plan, const std::vector<FlagCell> &cells,
                            bool markdown) {
    std::string out = format_text(
        "Pairs to click again (`fptz calibrate`'s flags), %d calibrations a cell, %.0f px clicks, "
        "pairs spread over the picture. Clean: the share of calibrations with any pair flagged "
        "(fewer is better). Planted: one pair made wrong (pan and tilt swapped, in a pair whose "
        "pan is a valid tilt; the pan 5-15° off; the master point 300 norm units off); the "
        "share of calibrations where that pair is flagged and no other (more is better). Each "
        "cell: the library's fit (core) / the model the tool chooses (auto).\n\n",
        plan.installations, plan.noise_px);
    for (fptz_sim::MasterKind kind : plan.cameras) {
        for (fptz_sim::LensFamily lens : plan.lenses) {
            if (!fptz_sim::lens_fits(lens, kind)) continue;
            const std::string lens_part =
                lens == fptz_sim::LensFamily::own ? "" : ", " + fptz_sim::lens_name(lens) + " lens";
            out += table_heading(camera_name(kind) + " master" + lens_part + ": flagging", markdown,
                                 4);
            std::vector<std::vector<std::string>> t{{"dome", "pairs", "clean: any flagged",
                                                     "swapped: it alone", "pan off: it alone",
                                                     "click off: it alone"}};
            for (double offset : plan.offsets) {
                for (int n : plan.pairs) {
                    std::vector<std::string> row{offset == 0 ? std::string("co-located")
                                                             : format_text("%.1f m away", offset),
                                                 std::to_string(n)};
                    for (PlantedFault f : kFaults) {
                        for (const FlagCell &c : cells) {
                            // Exact comparison of the offsets works because the cells hold
                            // unaltered copies of the plan's values.
                            if (c.kind != kind || c.lens != lens || c.offset != offset ||
                                c.pairs != n || c.fault != f) {
                                continue;
                            }
                            // A cell with nothing counted divides by 1 and prints 0 % rather than
                            // dividing by zero. With 96 counted, core 3 and chosen 1 print as 3 %
                            // / 1 %.
                            const double k = c.installations > 0 ? c.installations : 1;
                            row.push_back(format_text("%.0f %% / %.0f %%", 100 * c.core / k,
                                                      100 * c.chosen / k));
                        }
                    }
                    t.push_back(row);
                }
            }
            out += render_table(t, markdown) + "\n";
        }
    }
    return out;
}

}  // namespace fptz_tool
