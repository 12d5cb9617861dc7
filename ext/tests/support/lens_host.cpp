/*
 * Runs the fit and the aim on the extension's internal functions, using the memory of a host that
 * is already configured. The calibration that comes out, lens and map together, is then used to
 * aim at world points or handed to the flagging rule. Aiming errors are angles against the
 * synthetic scene's own direction.
 */
#include "support/lens_host.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "api/ext_instance.h"
#include "geometry/ext_lens.h"
#include "geometry/ext_vec.h"
#include "locate/ext_locate.h"

namespace ext_test {

LensRun calibrate_internal(Host &host, const Pairs &p, int32_t model, double height,
                           int32_t flags) {
    LensRun run;
    // param holds pointers into the vectors of p, so p must stay alive and unchanged until the
    // pairs have been turned into rays.
    const QZFPTZ_EXT_CALI_PARAM param = host.param(p, model, height, flags);
    const std::unique_ptr<fptz_ext::PairSet> pairs(new fptz_ext::PairSet);
    fptz_ext::pairs_as_rays(host.memory(), &param, pairs.get());
    const fptz_ext::CalibrationOptions options{
        model,  (flags & QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS) != 0,
        height, (flags & QZFPTZ_EXT_FLAG_FIXED_GEOMETRY) != 0,
        0,      0};
    run.status =
        fptz_ext::calibrate(*pairs, options, fptz_ext::solver_arena(host.memory()), &run.cal);
    return run;
}

double aim_error_internal(Host &host, const fptz_ext::Calibration &cal, Vec3 target,
                          double half_px) {
    const Installation &inst = host.installation();
    double x = 0, y = 0;
    if (!project(inst, target, &x, &y)) return -1;
    // Each edge goes to norm units and back to pixels, so the centre carries the rounding of those
    // units just as a rectangle given to locate would.
    const double left =
        fptz_ext::norm_to_pixels_exact(to_norm(x - half_px, inst.width), inst.width);
    const double right =
        fptz_ext::norm_to_pixels_exact(to_norm(x + half_px, inst.width), inst.width);
    const double top =
        fptz_ext::norm_to_pixels_exact(to_norm(y - half_px, inst.height), inst.height);
    const double bottom =
        fptz_ext::norm_to_pixels_exact(to_norm(y + half_px, inst.height), inst.height);
    const fptz_ext::Optics o = fptz_ext::optics_of(host.memory());
    double u[3], w[3];
    fptz_ext::master_ray_with_lens(o, cal.lens, 0.5 * (left + right), 0.5 * (top + bottom), u);
    // The lens is already applied in u, so the map only has to take a straightened master ray to a
    // dome direction.
    fptz_ext::mat_vec3(cal.map, u, w);
    int32_t pan = 0, tilt = 0;
    fptz_ext::rounded_angles(w, &pan, &tilt);
    double truth[3], got[3];
    dome_truth(inst, target, truth);
    reading_ray(pan, tilt, got);
    return angle_between_deg(truth, got);
}

std::vector<int32_t> flagged_internal(const fptz_ext::Calibration &cal, int32_t count) {
    QZFPTZ_EXT_REPORT r{};
    r.count = count;
    r.left_out = cal.left_out;
    // Copied by pair index, because the rule returns indices. A negative loo stays out of the
    // rule's median.
    for (int32_t i = 0; i < count; ++i) {
        r.loo_deg[i] = cal.loo[i];
        r.flag_scale[i] = cal.flag_scale[i];
    }
    return flagged_by_rule(r);
}

}  // namespace ext_test
