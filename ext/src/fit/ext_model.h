// The fitted models as a state and a small increment vector: the
// refinement moves the increments, then folds them into the state.
#ifndef QZFPTZ_EXT_MODEL_H
#define QZFPTZ_EXT_MODEL_H

#include <cstdint>

#include "geometry/ext_lens.h"

namespace fptz_ext {

enum ModelKind : int32_t {
    kRotationFisheye = 1,  // M = R                          increments: w(3)
    kRotationFixed = 2,    // M = R A, A = K^-1 of square pixels  w(3), 1/f, centre(2)
    kPlane = 3,            // M = H                           9 entries of H
    kMetricPlane = 4,      // M = R (I - t n^T), |n| = 1      w(3), t(3), n's 2 tangents
    kLevelPlane = 5,       // the same with n = R^T z: a level dome, whose
                           // pan axis is the ground's normal   w(3), t(3)
    kLevelPlaneFixed = 6,  // M = R (I - t n^T) A, n = R^T z, A as in
                           // kRotationFixed            w(3), t(3), 1/f, centre(2)
    kLevelPlaneFocal = 7,  // the same with 1/f held (a focal length the host
                           // gave)                     w(3), t(3), centre(2)
};

// Whether the model's map ends in a fixed master's A = K^-1.
inline bool has_intrinsics(ModelKind kind) {
    return kind == kRotationFixed || kind == kLevelPlaneFixed || kind == kLevelPlaneFocal;
}

// The largest model's increments: the plane's nine and a lens's five.
constexpr int32_t kMaxParams = 9 + kLensTermCount;

struct Model {
    ModelKind kind;
    double r[9];  // rotation (all but kPlane)
    double h[9];  // kPlane: H, unit Frobenius norm
    double a[4];  // fixed master: A = [[a0, 0, a2], [0, a1, a3], [0, 0, 1]], a0 = a1
    double t[3];  // kMetricPlane: dome position over the master's height
    double n[3];  // kMetricPlane: unit ground normal
    // The learnt lens that bends the master rays before the map (kind
    // kLensNone: the pairs' rays as they are), and which of its terms the
    // fit moves (bit k: term[k]); their increments follow the model's. A
    // fixed master's radial lens is centred on the model's principal point
    // (kRotationFixed, kLevelPlaneFixed) or on the picture's middle.
    LensTerms lens;
    int32_t lens_free;
    // What the lens's weak priors are taken about (set_lens_priors).
    double prior_edge_angle;  // fisheye: the configured curve's at the edge, radians
    double prior_corner_r2;   // fixed: the picture corner's squared radius
};

// Increments of the model kind, and of a model with its lens terms.
int32_t param_count(ModelKind kind);
int32_t model_param_count(const Model &m);
// Parameters a model really has, for comparing fits (the plane's scale
// and a fixed lens's centre taken from the model do not count).
int32_t effective_param_count(const Model &m);
// Lens terms the fit moves.
int32_t lens_free_count(const Model &m);

// The model's lens moved by increments p (null: none), its centre where
// the model puts it.
void model_lens(const Model &m, const double *p, LensTerms *out);

// Weak priors on the free lens terms, one residual each in the whitened
// units: what real lenses leave. Fisheye: the angle at the circle's edge
// within 6 degrees of the configured curve's, each shape term's share
// within 0.05, the circle centre within 1 per cent of its radius. Fixed:
// the distortion's parts at the picture's corner within 25 (k1) and 10
// (k2) per cent. They keep few pairs from bending the lens round noise.
void set_lens_priors(const Optics &o, Model *m);
void lens_prior_residuals(const Model &m, const double *p, double *out);

// The map of the model moved by increments p (null: none).
void model_matrix(const Model &m, const double *p, double *out);

// The plane models' geometry moved by increments p (null: none): the dome's
// position over the master's height t, the unit ground normal n and, for a
// fixed master, 1/f (0 for a fisheye); for the rotation models t = 0 and n
// the dome's vertical.
void model_geometry(const Model &m, const double *p, double *t, double *n, double *inv_focal);

// The epipole of a plane model with a rotation moved by increments p
// (null: none): the direction, in the dome's frame, along which a point
// off the plane moves its dome ray away from the plane's prediction (the
// dome's ray to the master, up to sign). False for models without one (the
// rotations, whose rays show no depth, and the free plane H).
bool model_epipole(const Model &m, const double *p, double *out);

// Folds increments into the state (rotations composed, H rescaled, the
// normal renormalised).
void model_apply(Model *m, const double *p);

// Extra residuals of weak priors, in the units of the whitened pair
// residuals (expected scatter 1). kMetricPlane: the ground normal near the
// dome's vertical when the pairs leave it undetermined (a dome at the
// master's position sees the same map for any plane). Fixed master: the
// principal point near the picture's middle, as lenses are mounted; few
// pairs pin it down only through the picture's corners, and the plane map
// cannot tell it from the dome's offset at all.
int32_t prior_count(ModelKind kind);
void prior_residuals(const Model &m, const double *p, double *out);

}  // namespace fptz_ext

#endif
