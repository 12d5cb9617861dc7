// Changes that make a request unanswerable (QZFPTZ_ERR_PARAM), and their
// accepted neighbours, which show that the checks reach no further than
// they should.
#ifndef QZFPTZ_MAKE_VECTORS_VARIANTS_H
#define QZFPTZ_MAKE_VECTORS_VARIANTS_H

#include <cstddef>

#include "scene.h"

namespace make_vectors {

// Configuration words by position in QZFPTZ_CONFIG.
enum ConfigWord {
    IMAGE_W = 0,
    IMAGE_H = 1,
    CUSTOM_OPTICS = 6,
    LENS_RADIUS = 7,
    LENS_SCALE = 8,
    VIDEO_W = 11,
    VIDEO_H = 12,
    FISHEYE_RADIUS = 15,
    LENS_KIND = 19
};

struct Variant {
    const char *what;
    bool fisheye;  // applies to a fisheye installation, else to a fixed one
    void (*apply)(Prng &, Case &);
};

struct VariantList {
    const Variant *items;
    size_t count;
};

// Configurations every request refuses, and accepted ones next to them.
VariantList refused_configurations();
VariantList accepted_configurations();

}  // namespace make_vectors

#endif
