// The extension measured by the installation simulator (tools/sim, whose
// geometry is its own): pointing error per master kind and dome offset,
// refusals, the cost of one planted wrong pair, and how often the
// recommended flagging rule marks pairs on clean and on spoiled
// installations. Not a unit test: it runs for minutes and prints tables.
//
//   ext_accuracy_study [--installations N] [--threads T] [--seed S]
//                      [--part accuracy|oracle|wrong|flag|all]
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "oracle_fit.h"
#include "qzfptz.hpp"
#include "qzfptz_ext.h"
#include "sim_evaluate.h"
#include "sim_sweep.h"
#include "sim_trial.h"
#include "support/flag_rule.h"

namespace {

using fptz_sim::Fit;
using fptz_sim::LinkSetup;
using fptz_sim::MasterKind;
using fptz_sim::Scenario;
using fptz_sim::Trial;
using qzfptz::PointPair;

// Written only by main before a part starts its threads, so the workers in ext_calibrate read it
// without a lock.
int32_t g_model = QZFPTZ_EXT_MODEL_AUTO;  // the model asked for, set once from the options

// A core instance in memory of our own, configured for the setup.
class Memory {
public:
    // The order matters: the library first says how many bytes this init record needs, then init
    // prepares that buffer, and only then is the configuration set on the prepared instance. The
    // configuration is passed as a local copy, so the caller's setup stays as it was.
    explicit Memory(const LinkSetup &s) {
        QZFPTZ_INIT_PARAM init{s.image_width, s.image_height, s.zoom_table.data(),
                               static_cast<int32_t>(s.zoom_table.size())};
        bytes_.assign(static_cast<size_t>(QZFPTZ_cal_mem_size(&init)), 0);
        QZFPTZ_init(bytes_.data(), &init);
        QZFPTZ_CONFIG c = s.config;
        QZFPTZ_set_config(bytes_.data(), &c);
    }
    void *get() { return bytes_.data(); }

private:
    // Sized once in the constructor and not resized afterwards, so the pointer from get() holds
    // for as long as this object lives.
    std::vector<unsigned char> bytes_;
};

// What one calibration leaves behind. The block is used for aiming only when status is
// QZFPTZ_EXT_OK; the report is also read by the diagnostic parts, whatever the status.
struct ExtRun {
    int32_t status = 0;
    QZFPTZ_EXT_BLOCK block{};
    QZFPTZ_EXT_REPORT report = qzfptz::ext::record<QZFPTZ_EXT_REPORT>();
    // Shared, because the aim function built by ext_fit needs the instance after the run itself
    // has gone out of scope.
    std::shared_ptr<Memory> memory;
};

// Splits the pairs into four parallel arrays and calibrates in a fresh core instance, so runs on
// different threads share no memory. The arrays keep the order of `pairs`; wrong_pair and flagging
// rely on this when they compare indices in the report with the index of the spoiled pair.
ExtRun ext_calibrate(const LinkSetup &s, const std::vector<PointPair> &pairs) {
    ExtRun run;
    run.memory = std::make_shared<Memory>(s);
    std::vector<int32_t> x, y, pan, tilt;
    for (const PointPair &p : pairs) {
        x.push_back(p.master.x);
        y.push_back(p.master.y);
        pan.push_back(p.dome.pan);
        tilt.push_back(p.dome.tilt);
    }
    QZFPTZ_EXT_CALI_PARAM param = qzfptz::ext::record<QZFPTZ_EXT_CALI_PARAM>();
    param.count = static_cast<int32_t>(pairs.size());
    // The pointers are taken only after the arrays are filled, since a push_back may move a
    // vector's storage. They refer to locals and must not be used after this function returns.
    param.master_x = x.data();
    param.master_y = y.data();
    param.dome_pan = pan.data();
    param.dome_tilt = tilt.data();
    param.image_width = s.image_width;
    param.image_height = s.image_height;
    param.model = g_model;
    run.status = QZFPTZ_EXT_Calibrate(run.memory->get(), &param, &run.block, &run.report);
    return run;
}

// Turns a run into the form the simulator evaluates. A refused run yields a fit with no aim
// function, marked so that Errors can count it apart from the measured ones.
Fit ext_fit(const ExtRun &run, const LinkSetup &s) {
    Fit f;
    if (run.status != QZFPTZ_EXT_OK) {
        f.refused = true;
        return f;
    }
    // Copies for the closure to capture by value: the fit may outlive both `run` and `s`. Copies
    // of the closure share one core instance through the pointer but hold their own block.
    const std::shared_ptr<Memory> memory = run.memory;
    const QZFPTZ_EXT_BLOCK block = run.block;
    const int32_t w = s.image_width, h = s.image_height;
    f.aim = [memory, block, w, h](const qzfptz::Rect &r) {
        QZFPTZ_EXT_LOCATE_PARAM p = qzfptz::ext::record<QZFPTZ_EXT_LOCATE_PARAM>();
        p.block = block.bytes;
        p.block_size = block.size;
        p.left = r.left;
        p.top = r.top;
        p.right = r.right;
        p.bottom = r.bottom;
        p.image_width = w;
        p.image_height = h;
        QZFPTZ_LOCATE_RESULT out{};
        QZFPTZ_EXT_Locate(memory->get(), &p, &out);
        return qzfptz::Aim{out.pan, out.tilt, out.zoom};
    };
    return f;
}

// Wraps calibration and aiming as one simulator method. It is the only one accuracy passes to
// run_sweep, which is why that table reads methods[0].
fptz_sim::Method ext_method() {
    fptz_sim::Method m;
    m.name = "ext";
    m.fit = [](const LinkSetup &s, const std::vector<PointPair> &pairs) {
        return ext_fit(ext_calibrate(s, pairs), s);
    };
    return m;
}

// A perfect calibration: the simulator's own cameras turn the rectangle's
// centre into the ground point and aim the dome at it, rounded as the
// library rounds. What is left is the rounding of rectangles and output.
Fit perfect_fit(const fptz_sim::Installation &in) {
    Fit f;
    f.aim = [in](const qzfptz::Rect &r) {
        // Rectangles are in 8192nds of the picture, so the centre is scaled to pixels. With left
        // 2048, right 4096 and a width of 1920, u is 0.5 * 6144 * 1920 / 8192 = 720.
        const double u = 0.5 * (r.left + r.right) * in.master.width / 8192.0;
        const double v = 0.5 * (r.top + r.bottom) * in.master.height / 8192.0;
        fptz_sim::Vec3 world;
        double pan = 0, tilt = 0;
        // When back_project gives no ground point, pan and tilt stay 0 and the fit still returns
        // an aim; it does not count as refused.
        if (in.master.back_project(u, v, 0, &world)) in.dome.aim_at(world, &pan, &tilt);
        // Tenths of a degree, wrapped after rounding: 359.96 degrees rounds to 3600, which the
        // remainder brings back to 0.
        const int32_t p = static_cast<int32_t>(std::lround(pan * 10)) % 3600;
        return qzfptz::Aim{p, static_cast<int32_t>(std::lround(tilt * 10)), 10};
    };
    return f;
}

// Runs body(index) for index in 0..count-1 on `threads` threads.
void parallel(int count, int threads, const std::function<void(int)> &body) {
    // A shared counter hands each index to exactly one thread, so uneven work balances itself. The
    // order of indices across threads is not fixed: body must write only to its own slot and draw
    // its randomness from the index, which keeps the results the same for any thread count.
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) body(i);
    };
    // The calling thread works too, so only threads - 1 are started, and with a count of 1 or less
    // everything runs in the caller. Joining before the return is what lets callers read the
    // result slots without a lock.
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread &t : pool) t.join();
}

// Defaults for the command line. Besides the names in the usage text, part also takes "diag" and
// "where".
struct Options {
    int installations = 300;
    int threads = 4;
    uint64_t seed = 20240917;
    std::string part = "all";
};

double g_noise_px = 2;  // the study's click noise, set once from the options

// One cell of a table. Fields not set here keep the simulator's defaults, and the click noise
// comes from the global, so main must have read the options first.
Scenario scenario(MasterKind kind, double offset, int pairs) {
    Scenario s;
    s.kind = kind;
    s.dome_offset = offset;
    s.pairs = pairs;
    s.click_noise_px = g_noise_px;
    return s;
}

// The order of these values and of kKinds numbers the cells, and accuracy and oracle derive their
// seeds from that number. Inserting a value gives the cells after it different installations.
const double kOffsets[] = {0, 0.3, 1, 2};
const MasterKind kKinds[] = {MasterKind::fisheye, MasterKind::fixed};

const char *kind_name(MasterKind k) {
    return k == MasterKind::fisheye ? "fisheye" : "fixed";
}

// Pools the errors of many installations into one sample. A refused one adds to the count but
// contributes no error, so the quantiles describe accepted fits only and must be read beside the
// refusals.
struct Errors {
    std::vector<double> all;
    int refused = 0;
    void add(const fptz_sim::Outcome &o) {
        if (o.refused) {
            ++refused;
            return;
        }
        all.insert(all.end(), o.errors_deg.begin(), o.errors_deg.end());
    }
    // Sorts in place because quantile_sorted needs ascending input; after the first call the
    // errors are no longer in the order they were added.
    double q(double p) {
        std::sort(all.begin(), all.end());
        return fptz_sim::quantile_sorted(all, p);
    }
};

// Sweeps the extension over all cells, then evaluates the perfect calibration on trials drawn
// here. The two halves of a row compare like with like only while run_sweep draws installation i
// of cell c from the same derived seed as the loop below.
void accuracy(const Options &o) {
    std::vector<Scenario> cells;
    for (MasterKind k : kKinds) {
        for (double d : kOffsets) cells.push_back(scenario(k, d, 8));
    }
    fptz_sim::SweepOptions so;
    so.seed = o.seed;
    so.installations = o.installations;
    so.threads = o.threads;
    const auto sums = fptz_sim::run_sweep(cells, {ext_method()}, so);
    // The perfect calibration on the same installations.
    std::vector<Errors> perfect(cells.size());
    for (size_t c = 0; c < cells.size(); ++c) {
        std::vector<fptz_sim::Outcome> out(static_cast<size_t>(o.installations));
        parallel(o.installations, o.threads, [&](int i) {
            const Trial t = fptz_sim::draw_trial(
                cells[c], fptz_sim::derive_seed(o.seed, c, static_cast<uint64_t>(i)));
            out[static_cast<size_t>(i)] = fptz_sim::evaluate_fit(t, perfect_fit(t.installation));
        });
        // Added after the threads have joined, since Errors::add has no lock.
        for (const auto &x : out) perfect[c].add(x);
    }
    std::printf("accuracy, 8 spread pairs, %.1f px, 5 m, %d installations a cell\n", g_noise_px,
                o.installations);
    std::printf("%-8s %6s %8s %8s %8s %9s %9s\n", "master", "offset", "median", "95th", "refused",
                "perf.med", "perf.95th");
    for (size_t c = 0; c < sums.size(); ++c) {
        const auto &m = sums[c].methods[0];
        std::printf("%-8s %6.1f %8.3f %8.3f %8d %9.3f %9.3f\n", kind_name(sums[c].scenario.kind),
                    sums[c].scenario.dome_offset, m.median_deg, m.p95_deg, m.refused,
                    perfect[c].q(0.5), perfect[c].q(0.95));
    }
}

// The extension beside oracles that know the simulator's lens and mount
// height and fit only what their model leaves open (see oracle_fit.h), on
// the same installations as the accuracy table: how far the extension is
// from what the pairs allow at all.
void oracle(const Options &o) {
    const study::Oracle kOracles[] = {
        study::Oracle::rotation,           study::Oracle::metric,
        study::Oracle::metric_level,       study::Oracle::heading_only,
        study::Oracle::rotation_pixels,    study::Oracle::metric_pixels,
        study::Oracle::rotation_focal,     study::Oracle::rotation_lens,
        study::Oracle::metric_lens,        study::Oracle::rotation_focal_middle,
        study::Oracle::metric_focal_middle};
    // Three leading columns (ext, perfect, perfect-px) and one per oracle: 3 + 11 = 14 here. The
    // header, the slots out[3 + j] and the printed row all follow the order of kOracles, so an
    // oracle added there needs no other change.
    const size_t kColumns = 3 + sizeof(kOracles) / sizeof(kOracles[0]);
    std::printf("oracles, 8 spread pairs, %.1f px, 5 m, %d installations a cell (median/95th)\n",
                g_noise_px, o.installations);
    std::printf("%-8s %6s %13s %13s %13s", "master", "offset", "ext", "perfect", "perfect-px");
    for (study::Oracle k : kOracles) std::printf(" %13s", study::oracle_name(k));
    std::printf("\n");
    // Counts cells in the same nesting as accuracy builds its list, kinds outside and offsets
    // inside, so that the derived seeds agree. The workers read it by reference; it may advance
    // only after parallel has returned.
    size_t cell = 0;
    for (MasterKind k : kKinds) {
        for (double d : kOffsets) {
            const Scenario s = scenario(k, d, 8);
            std::vector<std::vector<fptz_sim::Outcome>> out(
                kColumns, std::vector<fptz_sim::Outcome>(static_cast<size_t>(o.installations)));
            parallel(o.installations, o.threads, [&](int i) {
                const size_t at = static_cast<size_t>(i);
                // The accuracy table's seeds: the same installations.
                const Trial t = fptz_sim::draw_trial(
                    s, fptz_sim::derive_seed(o.seed, cell, static_cast<uint64_t>(i)));
                const LinkSetup &setup = t.installation.setup;
                out[0][at] =
                    fptz_sim::evaluate_fit(t, ext_fit(ext_calibrate(setup, t.pairs), setup));
                out[1][at] = fptz_sim::evaluate_fit(t, perfect_fit(t.installation));
                out[2][at] =
                    fptz_sim::evaluate_fit(t, study::perfect_whole_pixel_fit(t.installation));
                for (size_t j = 0; j < kColumns - 3; ++j) {
                    out[3 + j][at] = fptz_sim::evaluate_fit(
                        t, study::oracle_fit(t.installation, t.pairs, kOracles[j]));
                }
            });
            std::printf("%-8s %6.1f", kind_name(k), d);
            // Refusals are not printed in this table, so a column's figures cover only the
            // installations its fit accepted.
            for (const auto &column : out) {
                Errors e;
                for (const auto &x : column) e.add(x);
                std::printf("  %5.3f/%5.3f", e.q(0.5), e.q(0.95));
            }
            std::printf("\n");
            std::fflush(stdout);
            ++cell;
        }
    }
}

// Where the tail comes from: the installations' own medians and the
// share of the pooled 95th percentile's excess carried by the worst tenth.
void diagnose(const Options &o) {
    // The seed uses cell 0 throughout, so every row draws from the same list of seeds and rows
    // differ by scenario alone. The where part uses the same seeds, so its rows for offsets 0 and
    // 2 break down the same trials.
    for (MasterKind k : kKinds) {
        for (double d : kOffsets) {
            const Scenario s = scenario(k, d, 8);
            std::vector<fptz_sim::Outcome> out(static_cast<size_t>(o.installations));
            std::vector<int32_t> model(out.size());
            parallel(o.installations, o.threads, [&](int i) {
                const Trial t = fptz_sim::draw_trial(
                    s, fptz_sim::derive_seed(o.seed + 7, 0, static_cast<uint64_t>(i)));
                const ExtRun run = ext_calibrate(t.installation.setup, t.pairs);
                model[static_cast<size_t>(i)] = run.report.model;
                out[static_cast<size_t>(i)] =
                    fptz_sim::evaluate_fit(t, ext_fit(run, t.installation.setup));
            });
            Errors all;
            std::vector<double> medians;
            int models[8] = {};
            for (size_t i = 0; i < out.size(); ++i) {
                all.add(out[i]);
                Errors one;
                one.add(out[i]);
                medians.push_back(one.q(0.5));
                // The mask keeps the index inside the eight slots. Refused runs are tallied as
                // well, and models other than the three printed ones are counted but not shown.
                ++models[model[i] & 7];
            }
            const double p95 = all.q(0.95);
            // A sorted copy, because medians[i] must stay matched to out[i] for the tail count
            // below.
            std::vector<double> sorted = medians;
            std::sort(sorted.begin(), sorted.end());
            // Installations whose own median reaches this 90th percentile form the worst tenth.
            // The loop then counts the errors above the pooled p95 and how many of them belong to
            // that group. It counts errors, not their size: 60 of 100 such errors print as 60%,
            // while a share near 10% would mean the tail is not tied to bad installations.
            const double cut = fptz_sim::quantile_sorted(sorted, 0.9);
            long above = 0, above_worst = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                for (double e : out[i].errors_deg) {
                    if (e <= p95) continue;
                    ++above;
                    if (medians[i] >= cut) ++above_worst;
                }
            }
            // The divisor is held at 1 or more, so a cell with no error above p95 prints 0%
            // instead of dividing by zero.
            std::printf(
                "%-8s %4.1f med-of-medians %.3f  90th %.3f  99th %.3f  p95 %.3f  worst "
                "tenth holds %.0f%% of the tail; models rot %d level %d plane %d\n",
                kind_name(k), d, fptz_sim::quantile_sorted(sorted, 0.5), cut,
                fptz_sim::quantile_sorted(sorted, 0.99), p95,
                100.0 * above_worst / std::max(1L, above), models[1], models[5], models[2]);
        }
    }
}

// The error by the target's place in the picture: distance from the
// picture's middle over its half diagonal (fisheye: over the lens radius).
void where(const Options &o) {
    for (MasterKind k : kKinds) {
        for (double d : {0.0, 2.0}) {
            const Scenario s = scenario(k, d, 8);
            // Five rings, each a fifth of the normalised distance wide.
            std::vector<std::vector<double>> bins(5);
            std::vector<Trial> trials(static_cast<size_t>(o.installations));
            std::vector<fptz_sim::Outcome> out(trials.size());
            parallel(o.installations, o.threads, [&](int i) {
                trials[static_cast<size_t>(i)] = fptz_sim::draw_trial(
                    s, fptz_sim::derive_seed(o.seed + 7, 0, static_cast<uint64_t>(i)));
                const Trial &t = trials[static_cast<size_t>(i)];
                out[static_cast<size_t>(i)] = fptz_sim::evaluate_fit(
                    t, ext_fit(ext_calibrate(t.installation.setup, t.pairs), t.installation.setup));
            });
            for (size_t i = 0; i < trials.size(); ++i) {
                const fptz_sim::MasterCamera &m = trials[i].installation.master;
                // Error j is matched to target j, so this relies on evaluate_fit reporting errors
                // in the order of the trial's targets. A refused fit with no errors simply adds
                // nothing.
                for (size_t j = 0; j < out[i].errors_deg.size(); ++j) {
                    const qzfptz::Rect &r = trials[i].targets[j].rect;
                    const double u = 0.5 * (r.left + r.right) * m.width / 8192.0;
                    const double v = 0.5 * (r.top + r.bottom) * m.height / 8192.0;
                    double rho = 0;
                    if (k == MasterKind::fisheye) {
                        rho = std::hypot(u - m.fisheye.cx, v - m.fisheye.cy) / m.fisheye.radius;
                    } else {
                        // Dividing by the half diagonal puts a corner of the picture at 1, as the
                        // lens circle's edge is for the fisheye.
                        rho = std::hypot(u - m.width / 2.0, v - m.height / 2.0) /
                              std::hypot(m.width / 2.0, m.height / 2.0);
                    }
                    // Truncation picks the ring: 0.37 * 5 = 1.85 goes to ring 1. A distance of 1
                    // or more would index past the end and is held in the last ring.
                    bins[std::min<size_t>(4, static_cast<size_t>(rho * 5))].push_back(
                        out[i].errors_deg[j]);
                }
            }
            std::printf("%-8s %4.1f", kind_name(k), d);
            for (auto &b : bins) {
                // Sorted for quantile_sorted; the number in brackets is the ring's error count,
                // which tells how far its quantiles can be relied on.
                std::sort(b.begin(), b.end());
                std::printf("  [%zu] %.3f/%.3f", b.size(), fptz_sim::quantile_sorted(b, 0.5),
                            fptz_sim::quantile_sorted(b, 0.95));
            }
            std::printf("\n");
        }
    }
}

// Ways an installer spoils one pair.
enum class Spoil { none, pan_off, swapped, master_off };

const char *spoil_name(Spoil s) {
    switch (s) {
        case Spoil::none:
            return "clean";
        case Spoil::pan_off:
            return "pan 5-15 off";
        case Spoil::swapped:
            return "pan/tilt swap";
        case Spoil::master_off:
            return "master 300 off";
    }
    return "";
}

// Spoils pair `which` in place, drawing its size from rng.
void spoil(Spoil how, int which, fptz_sim::Rng &rng, std::vector<PointPair> *pairs) {
    // Spoil::none matches no branch below, so the pair stays as it was and nothing is drawn from
    // rng.
    PointPair &p = (*pairs)[static_cast<size_t>(which)];
    if (how == Spoil::pan_off) {
        const double deg = rng.uniform(5, 15) * (rng.uniform() < 0.5 ? -1 : 1);
        // The remainder keeps the sign of its left side, so 3600 is added before a second one. Pan
        // 50 turned by -12.3 degrees gives 50 - 123 = -73, and then 3527.
        p.dome.pan =
            ((p.dome.pan + static_cast<int32_t>(std::lround(deg * 10))) % 3600 + 3600) % 3600;
    } else if (how == Spoil::swapped) {
        // The raw values change places without a range check: pan 2000 and tilt 300 become pan 300
        // and tilt 2000. The closer the two were, the less the pair is spoiled.
        std::swap(p.dome.pan, p.dome.tilt);
    } else if (how == Spoil::master_off) {
        // Moves the click 300 units of the 8192 grid in a random direction, about 70 pixels across
        // a 1920 picture. Holding the result inside the picture shortens the move near a border: x
        // = 100 moved straight left ends at 0, only 100 units away. The L suffixes match the long
        // that lround makes of the sum.
        const double a = rng.uniform(0, 2 * fptz_sim::kPi);
        p.master.x = std::min(8191L, std::max(0L, p.master.x + std::lround(300 * std::cos(a))));
        p.master.y = std::min(8191L, std::max(0L, p.master.y + std::lround(300 * std::sin(a))));
    }
}

// Fits each installation twice, with its true pairs and with one spoiled, and evaluates both
// against the same unspoiled trial. The difference between the two halves of a row is therefore
// the cost of the wrong pair.
void wrong_pair(const Options &o) {
    std::printf("\none wrong pair among 12 (the same installations clean and spoiled)\n");
    std::printf("%-8s %6s %-15s %8s %8s %8s %8s %7s\n", "master", "offset", "spoil", "median",
                "95th", "clean", "clean95", "found");
    const Spoil kinds[] = {Spoil::pan_off, Spoil::swapped, Spoil::master_off};
    for (MasterKind k : kKinds) {
        for (double d : kOffsets) {
            for (Spoil how : kinds) {
                const Scenario s = scenario(k, d, 12);
                std::vector<fptz_sim::Outcome> clean(static_cast<size_t>(o.installations));
                std::vector<fptz_sim::Outcome> bad(clean.size());
                std::vector<int> found(clean.size());
                parallel(o.installations, o.threads, [&](int i) {
                    // Depends on the index alone, so all kinds, offsets and spoils start from the
                    // same seeds.
                    const uint64_t seed =
                        fptz_sim::derive_seed(o.seed + 1, 0, static_cast<uint64_t>(i));
                    const Trial t = fptz_sim::draw_trial(s, seed);
                    const LinkSetup &setup = t.installation.setup;
                    clean[static_cast<size_t>(i)] =
                        fptz_sim::evaluate_fit(t, ext_fit(ext_calibrate(setup, t.pairs), setup));
                    // A separate stream for the spoiling, so that choosing and bending a pair does
                    // not repeat the numbers that drew the trial. It is the same for each kind of
                    // spoil, so they all hit the same pair of an installation.
                    fptz_sim::Rng rng(seed ^ 0x5eed);
                    const int which = static_cast<int>(rng.uniform() * t.pairs.size());
                    std::vector<PointPair> pairs = t.pairs;
                    spoil(how, which, rng, &pairs);
                    const ExtRun run = ext_calibrate(setup, pairs);
                    bad[static_cast<size_t>(i)] = fptz_sim::evaluate_fit(t, ext_fit(run, setup));
                    // A hit means the calibration left out exactly the spoiled pair; leaving out
                    // another one, or none, is a miss.
                    found[static_cast<size_t>(i)] = run.report.left_out == which;
                    if (std::getenv("STUDY_MISSES") && run.report.left_out != which) {
                        // The 12 here and the indices 6 and 11 below are tied to the 12 pairs
                        // asked of scenario above and must change with them. The sort works on a
                        // copy, as loo_deg[which] is still read by pair index.
                        std::vector<double> loo(run.report.loo_deg, run.report.loo_deg + 12);
                        std::sort(loo.begin(), loo.end());
                        std::printf(
                            "  miss %d: pair %d pan %d tilt %d (was %d %d) left_out %d, "
                            "its loo %.2f, others' median %.2f max %.2f model %d\n",
                            i, which, pairs[static_cast<size_t>(which)].dome.pan,
                            pairs[static_cast<size_t>(which)].dome.tilt,
                            t.pairs[static_cast<size_t>(which)].dome.pan,
                            t.pairs[static_cast<size_t>(which)].dome.tilt, run.report.left_out,
                            run.report.loo_deg[which], loo[6], loo[11], run.report.model);
                    }
                });
                Errors c, b;
                int hits = 0;
                for (size_t i = 0; i < clean.size(); ++i) {
                    c.add(clean[i]);
                    b.add(bad[i]);
                    hits += found[i];
                }
                // The share found is taken over all installations, refused ones included.
                std::printf("%-8s %6.1f %-15s %8.3f %8.3f %8.3f %8.3f %6.1f%%\n", kind_name(k), d,
                            spoil_name(how), b.q(0.5), b.q(0.95), c.q(0.5), c.q(0.95),
                            100.0 * hits / o.installations);
            }
        }
    }
}

// Applies the flagging rule to each report and prints one share per spoil. The clean column is a
// false alarm rate, where low is good; in the others high is good.
void flagging(const Options &o) {
    std::printf(
        "\nflagging: clean = share with any pair flagged; spoiled = share with exactly "
        "the wrong pair flagged\n");
    std::printf("%-8s %6s %5s %8s %14s %14s %14s\n", "master", "offset", "pairs", "clean",
                "pan 5-15 off", "pan/tilt swap", "master 300 off");
    const Spoil kinds[] = {Spoil::none, Spoil::pan_off, Spoil::swapped, Spoil::master_off};
    const int counts[] = {8, 12, 20};
    for (MasterKind k : kKinds) {
        for (double d : kOffsets) {
            for (int n : counts) {
                std::printf("%-8s %6.1f %5d", kind_name(k), d, n);
                for (Spoil how : kinds) {
                    const Scenario s = scenario(k, d, n);
                    std::vector<int> hit(static_cast<size_t>(o.installations));
                    parallel(o.installations, o.threads, [&](int i) {
                        // The pair count enters the seed but the spoil does not, so the four
                        // columns of a row use the same installations and the same chosen pair.
                        const uint64_t seed = fptz_sim::derive_seed(
                            o.seed + 2, static_cast<uint64_t>(n), static_cast<uint64_t>(i));
                        const Trial t = fptz_sim::draw_trial(s, seed);
                        fptz_sim::Rng rng(seed ^ 0xf1a6);
                        const int which = static_cast<int>(rng.uniform() * t.pairs.size());
                        std::vector<PointPair> pairs = t.pairs;
                        spoil(how, which, rng, &pairs);
                        const ExtRun run = ext_calibrate(t.installation.setup, pairs);
                        const std::vector<int32_t> f = ext_test::flagged_by_rule(run.report);
                        if (how == Spoil::none) {
                            // On clean pairs a refusal counts against the extension just as a
                            // flagged pair does.
                            hit[static_cast<size_t>(i)] = run.status != QZFPTZ_EXT_OK || !f.empty();
                        } else {
                            // Strict on purpose of the column: a refusal, a second flagged pair
                            // beside the right one, or a single wrong index all count as a miss.
                            hit[static_cast<size_t>(i)] =
                                run.status == QZFPTZ_EXT_OK && f.size() == 1 && f[0] == which;
                        }
                    });
                    int sum = 0;
                    for (int h : hit) sum += h;
                    // The two formats differ only in width, to line up with the header's narrow
                    // clean column and its wider spoil columns.
                    std::printf(how == Spoil::none ? " %7.1f%%" : " %13.1f%%",
                                100.0 * sum / o.installations);
                }
                std::printf("\n");
                std::fflush(stdout);
            }
        }
    }
}

}  // namespace

// Reads options as name and value pairs, then runs the chosen parts one after another. The two
// globals are set in this loop, before any part starts a thread.
int main(int argc, char **argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--installations")
            o.installations = std::atoi(argv[i + 1]);
        else if (a == "--threads")
            o.threads = std::atoi(argv[i + 1]);
        else if (a == "--seed")
            o.seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--part")
            o.part = argv[i + 1];
        else if (a == "--noise")
            g_noise_px = std::atof(argv[i + 1]);
        else if (a == "--model")
            g_model = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (o.part == "all" || o.part == "accuracy") accuracy(o);
    // The oracle, diag and where parts run only when named; "all" covers accuracy, wrong and flag.
    if (o.part == "oracle") oracle(o);
    if (o.part == "diag") diagnose(o);
    if (o.part == "where") where(o);
    if (o.part == "all" || o.part == "wrong") wrong_pair(o);
    if (o.part == "all" || o.part == "flag") flagging(o);
    std::fflush(stdout);
    return 0;
}
