// QZFPTZ_Cali for both kinds of master at 4, 20 and 100 pairs, and the
// fixed fit's loop with each peer's pseudo-inverse in place of ours.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "fixed_fit_loop.h"
#include "pages_touched.h"
#include "peers.h"
#include "scenes.h"

namespace {

void run_cali(benchmark::State &state, bench::Camera camera, int32_t count) {
    const bench::Setup setup{camera, 1, false};
    bench::Host host(setup);
    const bench::Pairs pairs = bench::make_pairs(setup, count);
    bench::Pairs scratch;
    QZFPTZ_CALI_RESULT out{};
    int32_t status = 0;
    for (auto _ : state) {
        // The call rewrites the points in place, so each gets a fresh copy.
        status = bench::calibrate(host, pairs, &scratch, &out);
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
    }
    state.counters["ok"] = status == QZFPTZ_OK ? 1 : 0;
    const bench::PageCount pages = bench::pages_touched(
        host.memory(), host.size(), [&] { bench::calibrate(host, pairs, &scratch, &out); });
    state.counters["pages"] = static_cast<double>(pages.touched);
    state.counters["pages_total"] = static_cast<double>(pages.total);
}

// The loop with our own pseudo-inverse must give the block that QZFPTZ_Cali
// gives, or the peers' rows would not time the library's fit.
bool loop_matches_library(const bench::Pairs &pairs, const bench::FitInput &in) {
    const bench::Setup setup{bench::Camera::Fixed, 1, false};
    bench::Host host(setup);
    bench::Pairs scratch;
    QZFPTZ_CALI_RESULT out{};
    const int32_t status = bench::calibrate(host, pairs, &scratch, &out);
    bench::FixedFitLoop loop(in.count());
    auto ours = bench::make_pinv(bench::Pinv::Qzfptz, 2 * in.count(), 6);
    const bench::FitResult r = loop.run(in, ours.get());
    if ((status == QZFPTZ_OK) != (r.status == 1)) return false;
    return status != QZFPTZ_OK || std::memcmp(out.block, &r.block, sizeof r.block) == 0;
}

void run_fixed_loop(benchmark::State &state, int which, int32_t count) {
    bench::use_one_thread();
    const bench::Pairs pairs =
        bench::make_pairs(bench::Setup{bench::Camera::Fixed, 1, false}, count);
    const bench::FitInput in = bench::fit_input(pairs);
    if (!loop_matches_library(pairs, in)) {
        state.SkipWithError("the loop does not reproduce the library's fit");
        return;
    }
    std::unique_ptr<bench::PinvRoutine> pinv;
    if (which >= 0) pinv = bench::make_pinv(static_cast<bench::Pinv>(which), 2 * count, 6);
    bench::FixedFitLoop loop(count);
    bench::FitResult r{};
    for (auto _ : state) {
        r = loop.run(in, pinv.get());
        benchmark::DoNotOptimize(r);
    }
    state.counters["ok"] = r.status == 1 ? 1 : 0;
}

bool register_all() {
    for (const int32_t count : {4, 20, 100}) {
        benchmark::RegisterBenchmark(("cali/fisheye/" + std::to_string(count)).c_str(), run_cali,
                                     bench::Camera::Fisheye, count)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("cali/fixed/" + std::to_string(count)).c_str(), run_cali,
                                     bench::Camera::Fixed, count)
            ->Unit(benchmark::kMicrosecond);
    }
    // -1: the loop with no pseudo-inverse at all.
    for (int i = -1; i < static_cast<int>(bench::Pinv::Count); ++i) {
        const std::string name = std::string("fixed_loop/100/") +
                                 (i < 0 ? "none" : bench::pinv_name(static_cast<bench::Pinv>(i)));
        benchmark::RegisterBenchmark(name.c_str(), run_fixed_loop, i, 100)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}

const bool registered = register_all();

}  // namespace
