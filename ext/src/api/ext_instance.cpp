/*
 * Checks a request and turns its pairs into the rays and derivatives held in a PairSet, under the
 * optics read from the instance. The checks only return codes, so the caller must stop on a
 * failure itself.
 */
#include "api/ext_instance.h"

#include "engine/fptz_core.h"
#include "geometry/ext_lens.h"
#include "geometry/ext_rays.h"

namespace fptz_ext {

int32_t check_config(void *memory) {
    return fptz_core::configuration_answers(memory) ? QZFPTZ_EXT_OK : QZFPTZ_EXT_ERR_CONFIG;
}

// The arena only points into the instance's memory, and a core solver call uses the same region,
// so nothing kept there outlasts one.
Arena solver_arena(void *memory) {
    const fptz_core::Workspace w = fptz_core::solver_workspace(memory);
    return Arena{w.base, w.size};
}

int32_t check_pairs(const QZFPTZ_EXT_CALI_PARAM *p) {
    if (p->count < 1 || p->count > QZFPTZ_MAX_PAIRS) return QZFPTZ_EXT_ERR_PARAM;
    if (!p->master_x || !p->master_y || !p->dome_pan || !p->dome_tilt) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    if (p->image_width < 1 || p->image_height < 1) return QZFPTZ_EXT_ERR_PARAM;
    return QZFPTZ_EXT_OK;
}

// Reads the four arrays without testing them, so check_pairs must have passed.
void pairs_as_rays(const void *memory, const QZFPTZ_EXT_CALI_PARAM *p, PairSet *out) {
    const Optics o = optics_of(memory);
    out->count = p->count;
    out->master_kind = o.master_kind;
    out->optics = o;
    for (int32_t i = 0; i < p->count; ++i) {
        const double x = norm_to_pixels_exact(p->master_x[i], p->image_width);
        const double y = norm_to_pixels_exact(p->master_y[i], p->image_height);
        master_ray(o, x, y, out->master[i]);
        master_ray_derivatives(o, x, y, out->d_master_x[i], out->d_master_y[i]);
        lens_input(o, x, y, out->lens_in[i]);
        lens_inputs_moved(o, x, y, out->lens_moved[i]);
        dome_ray(p->dome_pan[i], p->dome_tilt[i], out->dome[i]);
        dome_tangents(p->dome_pan[i], p->dome_tilt[i], out->e_pan[i], out->e_tilt[i]);
    }
}

}  // namespace fptz_ext
