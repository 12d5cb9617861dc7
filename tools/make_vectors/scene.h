// Synthetic scenes: target rectangles, and point pairs whose dome angles
// come from the forward model (the library's own locate with the true
// block), with click noise and outliers as a person clicking would add.
#ifndef QZFPTZ_MAKE_VECTORS_SCENE_H
#define QZFPTZ_MAKE_VECTORS_SCENE_H

#include <cstdint>
#include <string>
#include <vector>

#include "installation.h"
#include "prng.h"
#include "vector_case.h"
#include "vector_exec.h"

namespace make_vectors {

using qzfptz_vectors::Case;
using qzfptz_vectors::Host;

// A case of the installation with no request yet.
Case base_case(char kind, const std::string &id, const Installation &s);

// A locate case of the installation with the given block.
Case locate_case(const std::string &id, const Installation &s,
                 const std::vector<unsigned char> &block, const int32_t rect[4]);

// Runs the case and records what the library answered as its expectation;
// a broken contract stops the generator.
void settle(Host &host, Case &c);

// A target rectangle in norm units: points, small and large boxes, empty
// and inverted ones, some reaching off the picture or to the int16 limits.
void random_rect(Prng &rng, int32_t rect[4]);

struct Pairs {
    std::vector<int32_t> x, y, pan, tilt;
};

struct Clicks {
    int32_t count;
    int32_t noise;            // largest click error, decidegrees
    int32_t outlier_percent;  // pairs whose dome angles are far off
};

// Master points spread over the picture (fixed) or the lens circle
// (fisheye), dome angles from the true block.
Pairs make_pairs(Prng &rng, Host &host, const Installation &s, const Clicks &clicks);

}  // namespace make_vectors

#endif
