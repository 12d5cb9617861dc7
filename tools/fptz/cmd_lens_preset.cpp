// fptz lens-preset: the core's fisheye polynomial closest to a projection
// and field of view, from the extension's QZFPTZ_EXT_FisheyeCurveFor.
#include <nlohmann/json.hpp>

#include "commands.h"
#include "errors.h"
#include "format_text.h"
#include "lens_text.h"
#include "qzfptz.hpp"

namespace fptz_tool {

// Turns the projection's name into the extension's number, asks for the closest curve and prints
// it under the names the configuration uses, so the three values can be copied over. Both errors
// are thrown before anything is printed.
int run_lens_preset(const LensPresetOptions &o, std::ostream &out) {
    const int32_t projection = projection_of(o.projection);
    // 0 stands for a word that names no projection, and must be caught before the cast below makes
    // an enum value of it.
    if (projection == 0) {
        throw InputError("lens-preset: \"" + o.projection +
                         "\" is no projection; give equidistant, equisolid, stereographic or "
                         "orthographic");
    }
    const auto preset =
        qzfptz::ext::fisheye_curve_for(static_cast<qzfptz::ext::Projection>(projection), o.fov_deg);
    // The projection is known to be valid by now, so a missing result is put down to the angle.
    // The limit quoted depends on the projection: 200 deg is refused for orthographic with "at
    // most 180".
    if (!preset) {
        throw InputError(format_text(
            "lens-preset: a field of view of %g deg is out of range for %s (above 0 and %s)",
            o.fov_deg, o.projection.c_str(),
            projection == QZFPTZ_EXT_PROJECTION_ORTHOGRAPHIC    ? "at most 180"
            : projection == QZFPTZ_EXT_PROJECTION_STEREOGRAPHIC ? "below 360"
                                                                : "at most 360"));
    }
    const qzfptz::ext::CoreFisheyeCurve &c = preset.value.curve;
    if (o.json) {
        const nlohmann::json j = {
            {"projection", o.projection}, {"fov_deg", o.fov_deg},
            {"fisheye_c2", c.c2},         {"fisheye_c1", c.c1},
            {"fisheye_c0", c.c0},         {"worst_residual_deg", preset.value.residual_deg}};
        out << j.dump(2) << "\n";
        return kExitOk;
    }
    // Above 180 deg the text adds a note on the core's limit: at 200 deg the circle's edge lies
    // 100 deg off the axis, and the core holds everything past 90 at 90.
    out << format_text("%s fisheye, %g deg across the lens circle: the closest core curve is\n",
                       o.projection.c_str(), o.fov_deg)
        << format_text("  \"fisheye_c2\": %d, \"fisheye_c1\": %d, \"fisheye_c0\": %d\n", c.c2, c.c1,
                       c.c0)
        << format_text(
               "worst angle from the projection over the circle: %.2f deg (what the core's "
               "quadratic cannot follow%s)\n",
               preset.value.residual_deg,
               o.fov_deg > 180 ? "; the core holds angles beyond 90 deg off the axis at 90" : "")
        << "The library's default curve (-4453, -88750, 90000) is one particular lens, 93.2 deg "
           "off the axis at the circle's edge;\nset these three in the configuration instead, "
           "with the lens circle (fisheye_cx, fisheye_cy, fisheye_radius).\n"
           "The extension's calibration learns the lens from the pairs and says how far it is "
           "from the configured curve.\n";
    return kExitOk;
}

}  // namespace fptz_tool
