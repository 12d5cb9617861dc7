/*
 * Runs every scenario's installations as numbered tasks shared among threads, then sums them up on
 * the calling thread. Workers claim task numbers from an atomic counter, and each task draws a
 * trial from its own seed and stores its outcomes in its own slot. After the join, pointers into
 * those slots are grouped by method, and both the summaries and the comparison with the single
 * models read them through these pointers. The result slots must therefore stay in place until the
 * summing up is done.
 */
#include "sim_sweep.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

namespace fptz_sim {

namespace {

// An installation's median error; -1 when it has none.
double installation_median(const Outcome &o) {
    // Zero is a valid median, so "none" is negative and callers test for less than 0.
    if (o.refused || o.errors_deg.empty()) return -1;
    std::vector<double> e = o.errors_deg;
    std::sort(e.begin(), e.end());
    return quantile_sorted(e, 0.5);
}

// The pooled median of a method's errors over the installations where
// both it and `other` have errors.
double common_median(const std::vector<const Outcome *> &runs,
                     const std::vector<const Outcome *> &other) {
    std::vector<double> all;
    for (size_t i = 0; i < runs.size(); ++i) {
        // An empty list in `runs` needs no test because it adds nothing. Swapping the two
        // arguments therefore selects the same installations, which compare_to_single_models
        // relies on.
        if (runs[i]->refused || other[i]->refused || other[i]->errors_deg.empty()) continue;
        all.insert(all.end(), runs[i]->errors_deg.begin(), runs[i]->errors_deg.end());
    }
    if (all.empty()) return -1;
    std::sort(all.begin(), all.end());
    return quantile_sorted(all, 0.5);
}

MethodSummary summarise(const std::string &name, const std::vector<const Outcome *> &runs,
                        const std::vector<const Outcome *> &first) {
    MethodSummary s;
    s.method = name;
    s.installations = static_cast<int>(runs.size());
    std::vector<double> all;
    long in_view = 0;
    int compared = 0, better = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Outcome &o = *runs[i];
        // A refusal still counts in `installations` but adds nothing to the errors or the other
        // tallies.
        if (o.refused) {
            ++s.refused;
            continue;
        }
        all.insert(all.end(), o.errors_deg.begin(), o.errors_deg.end());
        in_view += o.in_view;
        s.height_ignored += o.height_ignored;
        // The -1 of an installation without errors is not above 1, so it is not counted.
        if (installation_median(o) > 1) ++s.over_1deg;
        if (o.flags_judged) {
            ++s.flag_judged;
            if (!o.flagged.empty()) ++s.flagged;
            if (o.flagged_off_ground > 0) ++s.flagged_off_ground;
        }
        const Outcome &f = *first[i];
        // Skips only the comparison with the first method; this installation's errors are already
        // pooled above.
        if (f.refused || o.errors_deg.empty() || f.errors_deg.empty()) continue;
        std::vector<double> a = o.errors_deg, b = f.errors_deg;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ++compared;
        // Strictly less, so ties do not count and the first method scores 0 against itself.
        if (quantile_sorted(a, 0.5) < quantile_sorted(b, 0.5)) ++better;
    }
    s.targets = static_cast<int>(all.size());
    if (!all.empty()) {
        std::sort(all.begin(), all.end());
        // These figures are taken over targets, not installations, so an installation with more
        // located targets weighs more.
        s.median_deg = quantile_sorted(all, 0.5);
        s.p95_deg = quantile_sorted(all, 0.95);
        double sum = 0;
        for (double e : all) sum += e;
        s.mean_deg = sum / static_cast<double>(all.size());
        s.in_view = static_cast<double>(in_view) / static_cast<double>(all.size());
    }
    s.better_than_first = compared > 0 ? static_cast<double>(better) / compared : 0;
    return s;
}

}  // namespace

void compare_to_single_models(const std::vector<std::vector<const Outcome *>> &by_method,
                              const std::vector<std::string> &names,
                              const std::vector<std::string> &singles, size_t m, MethodSummary *s) {
    std::vector<size_t> others;
    for (size_t k = 0; k < names.size(); ++k) {
        if (k != m && std::find(singles.begin(), singles.end(), names[k]) != singles.end()) {
            others.push_back(k);
        }
    }
    if (others.empty()) return;
    const std::vector<const Outcome *> &runs = by_method[m];
    for (size_t k : others) {
        // Both medians cover the same installations, so a method gains nothing in the ratio by
        // refusing the hard ones.
        const double mine = common_median(runs, by_method[k]);
        const double theirs = common_median(by_method[k], runs);
        // A single model whose median is 0 cannot serve as a divisor and is passed over.
        if (mine < 0 || !(theirs > 0)) continue;
        // Keeps the largest ratio, that is the toughest rival. With mine at 0.3 against 0.2 and
        // 0.6 the ratios are 1.5 and 0.5, and 1.5 stays. The empty name lets the first comparable
        // model in whatever its ratio.
        if (s->vs_best_model.empty() || mine / theirs > s->vs_best_ratio) {
            s->vs_best_ratio = mine / theirs;
            s->vs_best_model = names[k];
        }
    }
    int judged = 0, far = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const double mine = installation_median(*runs[i]);
        if (mine < 0) continue;
        // The best rival is chosen afresh for each installation, so it can be a different model
        // each time.
        double best = -1;
        for (size_t k : others) {
            const double e = installation_median(*by_method[k][i]);
            if (e >= 0 && (best < 0 || e < best)) best = e;
        }
        if (best < 0) continue;
        ++judged;
        // With a best of 0.2 degrees, 0.7 counts as far and 0.5 does not.
        if (mine > 3 * best) ++far;
    }
    s->over_3x_best = judged > 0 ? static_cast<double>(far) / judged : 0;
}

double quantile_sorted(const std::vector<double> &sorted, double q) {
    if (sorted.empty()) return 0;
    // Ranks count from 1. Ten values give rank 5, index 4, for q = 0.5, and rank 10, index 9, for
    // q = 0.95, so an even count yields the lower middle value and not an average. The input must
    // be in ascending order.
    const double rank = std::ceil(q * static_cast<double>(sorted.size()));
    size_t i = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
    if (i >= sorted.size()) i = sorted.size() - 1;
    return sorted[i];
}

std::vector<ScenarioSummary> run_sweep(const std::vector<Scenario> &scenarios,
                                       const std::vector<Method> &methods,
                                       const SweepOptions &options) {
    const long per = options.installations;
    const long total = static_cast<long>(scenarios.size()) * per;
    // results[task] holds the methods' outcomes and then the floor's.
    std::vector<std::vector<Outcome>> results(static_cast<size_t>(total));
    std::atomic<long> next{0}, done{0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    auto worker = [&] {
        for (;;) {
            // Each number is handed out once, so a worker can write its result slot without a
            // lock.
            const long task = next.fetch_add(1);
            if (task >= total) return;
            try {
                // With 100 installations per scenario, task 250 is scenario 2, installation 50.
                // When there are none, total is 0 and this division is not reached.
                const long cell = task / per, index = task % per;
                const uint64_t stream = options.streams.empty()
                                            ? static_cast<uint64_t>(cell)
                                            : options.streams.at(static_cast<size_t>(cell));
                const uint64_t seed =
                    derive_seed(options.seed, stream, static_cast<uint64_t>(index));
                const Trial trial = draw_trial(scenarios[static_cast<size_t>(cell)], seed);
                results[static_cast<size_t>(task)] =
                    evaluate_methods(trial, methods, options.judge_flags);
            } catch (...) {
                // Only the first exception is kept. Moving the counter to total makes the other
                // workers stop once their current task is finished.
                std::lock_guard<std::mutex> hold(failure_lock);
                if (!failure) failure = std::current_exception();
                next.store(total);
                return;
            }
            // No lock is held here, so the callback can run on several threads at once and its
            // counts can arrive out of order.
            const long d = done.fetch_add(1) + 1;
            if (options.progress) options.progress(d, total);
        }
    };
    const int threads = std::max(1, options.threads);
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) pool.emplace_back(worker);
    // The calling thread works too, so one thread fewer is started, and none when `threads` is 1.
    worker();
    for (std::thread &t : pool) t.join();
    // Rethrown only after the join, since the workers use this function's locals by reference.
    if (failure) std::rethrow_exception(failure);

    std::vector<ScenarioSummary> out;
    for (size_t c = 0; c < scenarios.size(); ++c) {
        ScenarioSummary s;
        s.scenario = scenarios[c];
        std::vector<std::vector<const Outcome *>> by_method(methods.size() + 1);
        std::vector<std::string> names;
        for (size_t m = 0; m <= methods.size(); ++m) {
            names.push_back(m < methods.size() ? methods[m].name : "floor");
            // Index m equal to methods.size() is the floor, so each task's outcomes must hold one
            // entry more than there are methods.
            for (long i = 0; i < per; ++i) by_method[m].push_back(&results[c * per + i][m]);
        }
        for (size_t m = 0; m <= methods.size(); ++m) {
            s.methods.push_back(summarise(names[m], by_method[m], by_method[0]));
            if (m < methods.size())
                compare_to_single_models(by_method, names, options.single_models, m,
                                         &s.methods.back());
        }
        out.push_back(s);
    }
    return out;
}

}  // namespace fptz_sim
