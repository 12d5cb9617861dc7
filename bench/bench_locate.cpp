// QZFPTZ_Locate for each camera kind, zoom mode and lens-correction
// setting, beside the floor of the math-library calls it makes and the
// engine's own locate with the interface's work taken away.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/fptz_core.h"

#include "locate_floor.h"
#include "pages_touched.h"
#include "scenes.h"

namespace {

const bench::Setup kSetups[] = {
    {bench::Camera::Fisheye, 1, false}, {bench::Camera::Fisheye, 4, false},
    {bench::Camera::Fisheye, 0, false}, {bench::Camera::Fisheye, 1, true},
    {bench::Camera::Fisheye, 4, true},  {bench::Camera::Fisheye, 0, true},
    {bench::Camera::Fixed, 1, false},   {bench::Camera::Fixed, 4, false},
    {bench::Camera::Fixed, 0, false},   {bench::Camera::Fixed, 1, true},
    {bench::Camera::Fixed, 4, true},    {bench::Camera::Fixed, 0, true},
};

std::string setup_name(const bench::Setup &s) {
    std::string name = s.camera == bench::Camera::Fisheye ? "fisheye" : "fixed";
    name += s.zoom_mode == 1 ? "/extent" : s.zoom_mode == 4 ? "/tilt" : "/nozoom";
    name += s.lens_correction ? "/lens" : "/nolens";
    return name;
}

void run_locate(benchmark::State &state, bench::Setup setup) {
    bench::Host host(setup);
    const std::vector<unsigned char> block = bench::make_block(setup);
    const QZFPTZ_LOCATE_PARAM param = bench::locate_param(block);
    QZFPTZ_LOCATE_RESULT r{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(QZFPTZ_Locate(host.memory(), &param, &r));
        benchmark::DoNotOptimize(r);
    }
    const bench::PageCount pages = bench::pages_touched(
        host.memory(), host.size(), [&] { QZFPTZ_Locate(host.memory(), &param, &r); });
    state.counters["pages"] = static_cast<double>(pages.touched);
}

// The engine's locate on a request and frame made once: no argument checks,
// no conversion of the rectangle from norm units, no carving of the
// scratch, no request count. What is left is the geometry in the order its
// values depend on each other, which no interface around it can undercut.
void run_engine(benchmark::State &state, bench::Setup setup) {
    bench::Host host(setup);
    const std::vector<unsigned char> block = bench::make_block(setup);
    const QZFPTZ_LOCATE_PARAM param = bench::locate_param(block);
    fptz_core::PreparedLocate prepared;
    if (!fptz_core::prepare_locate(host.memory(), block.data(), static_cast<int32_t>(block.size()),
                                   fptz_core::norm_to_pixels(param.left, param.image_width),
                                   fptz_core::norm_to_pixels(param.top, param.image_height),
                                   fptz_core::norm_to_pixels(param.right, param.image_width),
                                   fptz_core::norm_to_pixels(param.bottom, param.image_height),
                                   &prepared)) {
        state.SkipWithError("the instance cannot answer");
        return;
    }
    int32_t pan = 0, tilt = 0, zoom = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fptz_core::run_locate(&prepared, &pan, &tilt, &zoom));
        benchmark::DoNotOptimize(pan);
        benchmark::DoNotOptimize(tilt);
        benchmark::DoNotOptimize(zoom);
    }
}

void run_floor(benchmark::State &state, bench::Setup setup) {
    const std::vector<unsigned char> block = bench::make_block(setup);
    const bench::LocateFloor floor(setup, block, bench::locate_param(block));
    for (auto _ : state) benchmark::DoNotOptimize(floor.run());
}

void run_floor_chained(benchmark::State &state, bench::Setup setup) {
    const std::vector<unsigned char> block = bench::make_block(setup);
    const bench::LocateFloor floor(setup, block, bench::locate_param(block));
    for (auto _ : state) benchmark::DoNotOptimize(floor.run_chained());
}

bool register_all() {
    for (const bench::Setup &s : kSetups) {
        benchmark::RegisterBenchmark(("locate/" + setup_name(s) + "/qzfptz").c_str(), run_locate,
                                     s);
        benchmark::RegisterBenchmark(("locate/" + setup_name(s) + "/engine").c_str(), run_engine,
                                     s);
        benchmark::RegisterBenchmark(("locate/" + setup_name(s) + "/floor").c_str(), run_floor, s);
        benchmark::RegisterBenchmark(("locate/" + setup_name(s) + "/floor_chained").c_str(),
                                     run_floor_chained, s);
    }
    return true;
}

const bool registered = register_all();

}  // namespace
