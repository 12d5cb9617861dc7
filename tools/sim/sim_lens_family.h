// The master lenses a scenario can ask for: the library's own models, or
// lens shapes it does not model, drawn per installation.
#ifndef FPTZ_SIM_LENS_FAMILY_H
#define FPTZ_SIM_LENS_FAMILY_H

#include <string>

namespace fptz_sim {

enum class MasterKind { fisheye, fixed };

enum class LensFamily {
    own,          // the library's models: pinhole (or corrected sphere), elevation polynomial
    barrel,       // fixed: two or three radial coefficients, barrel to the corners
    wave,         // fixed: k1 < 0, k2 > 0, the distortion turning back toward the corners
    division,     // fixed: the one-parameter division model
    real_fixed,   // fixed: barrel, wave or division, drawn per installation
    equidistant,  // fisheye projections, each with two higher-order terms
    equisolid,
    stereographic,
    orthographic,  // up to 86 degrees off the axis: its rim squeezes to nothing at 90
    real_fisheye,  // fisheye: equidistant, equisolid or stereographic, drawn per installation
};

// The name on the command line and in tables ("real-fixed").
std::string lens_name(LensFamily f);
// false for a name that is not a family.
bool lens_from_name(const std::string &name, LensFamily *f);
// Whether a master of this kind can have the lens (own: both).
bool lens_fits(LensFamily f, MasterKind kind);

}  // namespace fptz_sim

#endif
