// The rotation fit for a fisheye master: the proper rotation that best
// carries the master rays onto the dome rays (orthogonal Procrustes). Its
// 72-byte block is a matrix that QZFPTZ_Locate applies like any other;
// unlike the library's least-squares matrix it does not stretch rays, so
// targets below the cameras are not pulled off by the tilt's arcsine.
#ifndef FPTZ_TOOL_FIT_ROTATION_H
#define FPTZ_TOOL_FIT_ROTATION_H

#include <cstdint>
#include <vector>

#include "installation.h"
#include "pairs.h"
#include "qzfptz.h"

namespace fptz_tool {

// A master ray and the dome ray of the same pair, unit vectors in the
// frames the fisheye block maps between.
struct RayPair {
    double master[3];
    double dome[3];
};

// The rays the library's fisheye calibration forms from the pairs: master
// points to whole-decidegree azimuth and elevation by the lens polynomial,
// pans and azimuths unwrapped, angles to rays with pi taken as 3.1415926.
// effective: the configuration as the library holds it (centre and radius
// in pixels).
std::vector<RayPair> fisheye_ray_pairs(const QZFPTZ_CONFIG &effective, int32_t image_width,
                                       int32_t image_height, const std::vector<Pair> &pairs);

// The rotation R (row-major) minimising the sum of |R m_i - d_i|^2: from
// the SVD U S V^T of sum d_i m_i^T, R = U diag(1, 1, det(U V^T)) V^T.
// False when the rays do not fix a rotation (fewer than two directions).
bool procrustes_rotation(const std::vector<RayPair> &rays, double rot[9]);

// The singular value decomposition a = U diag(s) V^T of a 3x3 matrix
// (row-major), singular values in falling order.
void svd3(const double a[9], double u[9], double s[3], double v[9]);

// The fisheye block of a matrix: nine doubles row by row, native order.
Block matrix_block(const double rot[9]);

// The whole fit: false (and *block left empty) when the pairs do not fix
// a rotation.
bool fit_rotation_block(const QZFPTZ_CONFIG &effective, int32_t image_width, int32_t image_height,
                        const std::vector<Pair> &pairs, Block *block);

}  // namespace fptz_tool

#endif
