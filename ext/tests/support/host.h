// A host of the extension in the tests: a core instance between guard
// zones, configured for a synthetic installation, with calibrate and locate
// helpers that go through the public entry points.
#ifndef QZFPTZ_EXT_TEST_HOST_H
#define QZFPTZ_EXT_TEST_HOST_H

#include <cstdint>
#include <utility>
#include <vector>

#include "qzfptz_ext.h"
#include "support/instance.h"
#include "support/synthetic.h"

namespace ext_test {

// A record of a growing kind, zeroed, its size set as a host sets it.
template <typename T>
T sized() {
    T r{};
    r.size = static_cast<int32_t>(sizeof r);
    return r;
}

struct CalibrationRun {
    int32_t status = 0;
    QZFPTZ_EXT_BLOCK block{};
    QZFPTZ_EXT_REPORT report = sized<QZFPTZ_EXT_REPORT>();
};

class Host {
public:
    explicit Host(const Installation &inst) : inst_(inst) { configure(instance_.memory(), inst); }
    // With a zoom table of the host's own.
    Host(const Installation &inst, std::vector<int32_t> zoom_table)
        : inst_(inst), instance_(std::move(zoom_table), inst.width, inst.height) {
        configure(instance_.memory(), inst);
    }

    void *memory() { return instance_.memory(); }
    qzfptz_test::Instance &instance() { return instance_; }
    const Installation &installation() const { return inst_; }

    QZFPTZ_EXT_CALI_PARAM param(const Pairs &p, int32_t model = QZFPTZ_EXT_MODEL_AUTO,
                                double height = 0, int32_t flags = 0) const {
        QZFPTZ_EXT_CALI_PARAM c = sized<QZFPTZ_EXT_CALI_PARAM>();
        c.count = p.count();
        c.master_x = p.x.data();
        c.master_y = p.y.data();
        c.dome_pan = p.pan.data();
        c.dome_tilt = p.tilt.data();
        c.image_width = inst_.width;
        c.image_height = inst_.height;
        c.model = model;
        c.flags = flags;
        c.mount_height_m = height;
        return c;
    }

    CalibrationRun calibrate(const Pairs &p, int32_t model = QZFPTZ_EXT_MODEL_AUTO,
                             double height = 0, int32_t flags = 0) {
        CalibrationRun run;
        const QZFPTZ_EXT_CALI_PARAM c = param(p, model, height, flags);
        run.status = QZFPTZ_EXT_Calibrate(memory(), &c, &run.block, &run.report);
        return run;
    }

    // Locates a small rectangle around the world point's picture position;
    // the error in degrees against the true direction, or -1 when the
    // point is not in the picture or the locate fails.
    double locate_error(const QZFPTZ_EXT_BLOCK &block, Vec3 target, double half_px = 6,
                        double target_height = 0, int32_t *zoom = nullptr);

private:
    Installation inst_;
    qzfptz_test::Instance instance_;
};

// Median and 95th percentile of a set of values.
struct Spread {
    double median, p95;
};
Spread spread_of(std::vector<double> v);

// Random ground targets in the usable picture.
std::vector<Vec3> ground_targets(const Installation &inst, int32_t count, Rng &rng);

}  // namespace ext_test

#endif
