// Random installations: a configuration, a zoom table and the true
// calibration of the master camera against the dome.
#ifndef QZFPTZ_MAKE_VECTORS_INSTALLATION_H
#define QZFPTZ_MAKE_VECTORS_INSTALLATION_H

#include <cstdint>
#include <vector>

#include "prng.h"
#include "qzfptz.h"

namespace make_vectors {

struct Installation {
    int32_t init_width = 0, init_height = 0;
    std::vector<int32_t> zoom;
    QZFPTZ_CONFIG config{};
    // The true block, little-endian bytes: six int32 for a fixed master,
    // nine doubles for a fisheye.
    std::vector<unsigned char> truth;

    bool fisheye() const { return config.camera_kind == QZFPTZ_CAMERA_FISHEYE; }
};

// How the fixed master's dome pans lie: anywhere, or across 0/3600.
enum class PanPlacement { anywhere, seam };

Installation random_fixed(Prng &rng, PanPlacement pans);
Installation random_fisheye(Prng &rng);

std::vector<int32_t> random_zoom_table(Prng &rng);

// A fixed master block: focal x, focal y, centre x, centre y, pan offset,
// tilt offset.
std::vector<unsigned char> fixed_block_bytes(const int32_t values[6]);
std::vector<unsigned char> fisheye_block_bytes(const double values[9]);

// The reference height the library derives from the configured video
// resolution (as the presets leave it).
int32_t reference_height_of(const QZFPTZ_CONFIG &config);

}  // namespace make_vectors

#endif
