// What a learnt lens means to an integrator: its distortion at the
// picture's corner or its curve's distance from the configured one at the
// circle's edge, and the core's own settings that come closest to it, with
// what they still cost.
#ifndef QZFPTZ_EXT_LENS_SETTINGS_H
#define QZFPTZ_EXT_LENS_SETTINGS_H

#include "fit/ext_model.h"
#include "geometry/ext_lens.h"
#include "geometry/ext_rays.h"

namespace fptz_ext {

// No lens learnt: the configured settings are the closest, at no cost.
void describe_configured_lens(const Optics &o, LensFindings *f);

// A learnt lens. rotation (when ok) is the rotation model fitted with the
// lens: a fixed master's focal length and principal point, which make its
// rays metric for the cost.
void describe_learnt_lens(const Optics &o, const LensTerms &lens, const Model &rotation,
                          bool rotation_ok, LensFindings *f);

}  // namespace fptz_ext

#endif
