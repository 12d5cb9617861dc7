/*
 * Ties each lens family to its printed name and to the kind of master that can carry it. One table
 * serves both directions of the name lookup, so a name that lens_name prints is one that
 * lens_from_name reads back.
 */
#include "sim_lens_family.h"

namespace fptz_sim {

namespace {

struct Named {
    LensFamily family;
    const char *name;
};

constexpr Named kNames[] = {
    {LensFamily::own, "own"},
    {LensFamily::barrel, "barrel"},
    {LensFamily::wave, "wave"},
    {LensFamily::division, "division"},
    {LensFamily::real_fixed, "real-fixed"},
    {LensFamily::equidistant, "equidistant"},
    {LensFamily::equisolid, "equisolid"},
    {LensFamily::stereographic, "stereographic"},
    {LensFamily::orthographic, "orthographic"},
    {LensFamily::real_fisheye, "real-fisheye"},
};

}  // namespace

// A family with no row in the table comes out as "?", which lens_from_name rejects.
std::string lens_name(LensFamily f) {
    for (const Named &n : kNames) {
        if (n.family == f) return n.name;
    }
    return "?";
}

// On an unknown name *f keeps its old value. The match is exact, including case: "real-fixed" is
// found, "Real-Fixed" is not.
bool lens_from_name(const std::string &name, LensFamily *f) {
    for (const Named &n : kNames) {
        if (name == n.name) {
            *f = n.family;
            return true;
        }
    }
    return false;
}

bool lens_fits(LensFamily f, MasterKind kind) {
    switch (f) {
        case LensFamily::own:
            return true;
        case LensFamily::barrel:
        case LensFamily::wave:
        case LensFamily::division:
        case LensFamily::real_fixed:
            return kind == MasterKind::fixed;
        case LensFamily::equidistant:
        case LensFamily::equisolid:
        case LensFamily::stereographic:
        case LensFamily::orthographic:
        case LensFamily::real_fisheye:
            return kind == MasterKind::fisheye;
    }
    return false;
}

}  // namespace fptz_sim
