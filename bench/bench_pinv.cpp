// fptz_pinv against the peers on the same seeded matrices, each row with
// the pseudo-inverse's worst residual so that no speed is bought with
// precision.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "matrices.h"
#include "peers.h"

namespace {

void run_pinv(benchmark::State &state, bench::Pinv which, bench::Shape shape) {
    bench::use_one_thread();
    const std::vector<double> a = bench::random_matrix(shape);
    std::vector<double> x(a.size());
    auto routine = bench::make_pinv(which, shape.rows, shape.cols);
    for (auto _ : state) {
        routine->run(a.data(), x.data());
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    state.counters["residual"] = bench::pinv_residual(a.data(), x.data(), shape.rows, shape.cols);
}

bool register_all() {
    for (const bench::Shape &shape : bench::kPinvShapes) {
        for (int i = 0; i < static_cast<int>(bench::Pinv::Count); ++i) {
            const auto which = static_cast<bench::Pinv>(i);
            const std::string name = "pinv/" + std::to_string(shape.rows) + "x" +
                                     std::to_string(shape.cols) + "/" + bench::pinv_name(which);
            benchmark::RegisterBenchmark(name.c_str(), run_pinv, which, shape);
        }
    }
    return true;
}

const bool registered = register_all();

}  // namespace
