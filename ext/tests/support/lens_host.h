// The extension's calibration and aim reached through its internals, for
// the tests of the learnt lens: the calibration as the fit makes it (the
// lens with it) and the pointing error of aiming through it the way
// locate does, a rectangle's centre bent by the lens and mapped.
#ifndef QZFPTZ_EXT_TEST_LENS_HOST_H
#define QZFPTZ_EXT_TEST_LENS_HOST_H

#include <cstdint>

#include "fit/ext_calibrate.h"
#include "support/flag_rule.h"
#include "support/host.h"

namespace ext_test {

struct LensRun {
    int32_t status = 0;
    fptz_ext::Calibration cal{};
};

LensRun calibrate_internal(Host &host, const Pairs &p, int32_t model = QZFPTZ_EXT_MODEL_AUTO,
                           double height = 0, int32_t flags = 0);

// The error in degrees of aiming at a small rectangle around the world
// point's picture position, or -1 when the picture does not show it.
double aim_error_internal(Host &host, const fptz_ext::Calibration &cal, Vec3 target,
                          double half_px = 6);

// The flagging rule of the header applied to a calibration.
std::vector<int32_t> flagged_internal(const fptz_ext::Calibration &cal, int32_t count);

}  // namespace ext_test

#endif
