// Seeded installations for the benchmarks: an instance configured through
// the public interface, and pairs made by locating known blocks, so that
// every calibration sees realistic, fittable input.
#ifndef QZFPTZ_BENCH_SCENES_H
#define QZFPTZ_BENCH_SCENES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qzfptz.h"

namespace bench {

enum class Camera { Fisheye, Fixed };

struct Setup {
    Camera camera;
    int32_t zoom_mode;     // 1 extent, 4 tilt, other: no zoom
    bool lens_correction;  // fixed masters only; a fisheye stores it and ignores it
};

constexpr int32_t kImageWidth = 1280;
constexpr int32_t kImageHeight = 720;

// One instance in memory of its own. The memory is page-aligned so that
// pages_touched can protect it page by page.
class Host {
public:
    explicit Host(const Setup &setup);
    ~Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    void *memory() const { return memory_; }
    size_t size() const { return size_; }

private:
    std::vector<int32_t> zoom_;
    void *memory_ = nullptr;
    size_t size_ = 0;
};

// count pairs in norm units and dome readings, as a host hands them over.
struct Pairs {
    std::vector<int32_t> x, y, pan, tilt;
    int32_t count() const { return static_cast<int32_t>(x.size()); }
};

// Pairs for an instance of this setup: seeded points inside the picture
// (inside the lens circle for a fisheye), dome readings located from a
// known block, a fisheye's with up to 2 decidegrees of seeded reading error
// (a fixed fit judges its residuals, so its readings are left exact).
Pairs make_pairs(const Setup &setup, int32_t count);

// The stored block that the benchmark's locates use, by calibrating 20
// pairs on an instance of the same setup.
std::vector<unsigned char> make_block(const Setup &setup);

// QZFPTZ_Cali on a fresh copy of the pairs (the call rewrites the points).
int32_t calibrate(const Host &host, const Pairs &pairs, Pairs *scratch, QZFPTZ_CALI_RESULT *out);

// A target of about 160 x 90 pixels.
QZFPTZ_LOCATE_PARAM locate_param(const std::vector<unsigned char> &block);

}  // namespace bench

#endif
