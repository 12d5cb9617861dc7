// Linear starts of the refinement, on the library's singular value
// decomposition: the normalised cross-product fit of H, the Procrustes
// rotation, the nearest rotation of a matrix and the fixed master's
// rotation and intrinsics read off H.
#ifndef QZFPTZ_EXT_LINEAR_H
#define QZFPTZ_EXT_LINEAR_H

#include <cstddef>
#include <cstdint>

#include "fit/ext_model.h"
#include "fit/ext_pairs.h"

namespace fptz_ext {

// Working memory lent by the instance.
struct Arena {
    unsigned char *base;
    size_t size;
};

// Bytes the linear fits need at most.
size_t linear_arena_bytes();

// H (unit Frobenius norm, oriented so that it points the rays forward) with
// dome ray x (H master ray) = 0 in the least-squares sense. False when the
// selected pairs leave more than one H (too few, repeated or collinear).
bool fit_plane_linear(const PairSet &pairs, const Selection &sel, Arena arena, double *h);

// The orthogonal map R (a rotation, or a mirrored one when the dome's pan
// turns the other way) best taking master rays to dome rays. False when the
// pairs do not fix it (fewer than two distinct directions).
bool fit_rotation_procrustes(const PairSet &pairs, const Selection &sel, Arena arena, double *r);

// The orthogonal matrix nearest to m (proper for a matrix of rank 2);
// false for a matrix of rank below 2.
bool nearest_rotation(const double *m, Arena arena, double *r);

// R and A of the fixed master's rotation model from H ~ R A; false when
// H^T H is not positive definite.
bool rotation_fixed_from_plane(const double *h, Arena arena, Model *model);

// The singular values (largest first), left vectors (rows of u) and right
// vectors (rows of v) of a 3x3 matrix.
bool svd3(const double *m, Arena arena, double *u, double *w, double *v);

}  // namespace fptz_ext

#endif
