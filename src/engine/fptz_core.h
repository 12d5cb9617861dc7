// The core as the extension and the benchmarks see it: the configuration
// check, the optics, the solver workspace, the core's own fit with its
// detail, where the core points for a pixel, and the pieces the benchmarks
// time. Nothing of the engine's working records passes through here, so the
// engine may change inside without the other library noticing.
#ifndef FPTZ_CORE_H
#define FPTZ_CORE_H

#include <cstddef>
#include <cstdint>

struct FPTZ_SVD_WORK;

namespace fptz_core {

constexpr int32_t kMaxPairs = 100;
constexpr int32_t kFisheyeBlockSize = 72;
constexpr int32_t kFixedBlockSize = 24;

// ---- The instance -----------------------------------------------------------

// Whether the instance's configuration allows requests: every division a
// calibration or locate would make has a nonzero divisor.
bool configuration_answers(void *memory);

// The master's optics as the configuration holds them (pixels for the lens
// circle), read from an instance whose configuration answers.
struct Optics {
    bool fisheye;
    int32_t image_width, image_height;
    // Fisheye: lens circle and elevation polynomial (0.01 decidegree).
    int32_t fisheye_cx, fisheye_cy, fisheye_radius;
    int32_t fisheye_c2, fisheye_c1, fisheye_c0;
    // Fixed: the lens correction and the reference frame.
    bool lens_correction;
    int32_t lens_scale, lens_radius;
    int32_t reference_width, reference_height;
};
Optics optics(const void *memory);

// The zoom table entry nearest to wanted, as the core's locate picks it.
int32_t nearest_zoom(const void *memory, int32_t wanted);

// Memory the solvers use only during a call; lending it to another
// library's call disturbs no stored state.
struct Workspace {
    unsigned char *base;
    size_t size;
};
Workspace solver_workspace(void *memory);

// A norm-unit position in whole pixels, truncated as the core's exports do.
int32_t norm_to_pixels(int32_t v, int32_t size);

// A double as the core turns it into an integer: toward zero, saturated,
// NaN to 0.
int32_t trunc_to_int32(double v);

// ---- The core's fit ----------------------------------------------------------

// Pairs in master pixels and dome decidegrees, in the host's order, 1..100.
struct Pairs {
    const int32_t *x, *y, *pan, *tilt;
    int32_t count;
};

// What QZFPTZ_Cali would make of the pairs: the block (host byte order) and,
// for a fixed master, the residual test that judges it.
struct Fit {
    bool passed;  // a fisheye fit always; a fixed fit when its test passes
    int32_t block_size;
    union {
        double fisheye[9];
        int32_t fixed[6];  // focal x, y, centre x, y, pan offset, tilt offset
    } block;
    int64_t residual_total;             // fixed: the sum the test bounds
    int64_t residual_share[kMaxPairs];  // fixed: each pair's part of it
};
void fit(void *memory, const Pairs &pairs, Fit *out);

// Where the core's locate points the dome for a master pixel under a fitted
// block: pan and tilt in the dome's decidegrees, before any zoom.
void point_to_dome(const void *memory, const Fit &fit, int32_t x, int32_t y, int32_t *pan,
                   int32_t *tilt);

// ---- The decomposition ---------------------------------------------------------

// A workspace for m x n decompositions carved from memory; null when it does
// not fit.
FPTZ_SVD_WORK *svd_workspace(int32_t m, int32_t n, unsigned char *memory, size_t size);

// The singular value decomposition of the m x n matrix a (m >= n) into w
// (largest first), the n right vectors as rows of v and, when u is not
// null, the n left vectors as rows of u. a is not changed.
void svd(const double *a, int32_t m, int32_t n, FPTZ_SVD_WORK *work, double *w, double *u,
         double *v);

// The n x m pseudo-inverse of the m x n matrix a into x; the ratio of the
// smallest to the largest singular value, or -1 with nothing written.
double pinv(const double *a, int32_t m, int32_t n, FPTZ_SVD_WORK *work, double *x);

// ---- What the benchmarks time of the fixed fit and the locate -----------------

// The fixed fit's iterations on prepared input (reference pixels, pans in
// the model's sense, already unwrapped), each step's pseudo-inverse taken
// from step (or skipped when step is null): 1 when the result passes the
// residual test, else -1. The buffers hold 2 * count * 6, 2 * count * 6,
// 2 * count, count and count doubles.
struct FixedFitBuffers {
    double *jacobian, *pseudo_inverse, *residuals, *tilt_sin, *tilt_cos;
};
using PseudoInverseStep = void (*)(void *context, const double *jacobian, double *out);
int32_t fixed_fit_iterations(const int32_t *x, const int32_t *y, const int32_t *pan,
                             const int32_t *tilt, int32_t count, int32_t reference_width,
                             int32_t reference_height, const FixedFitBuffers &buffers,
                             PseudoInverseStep step, void *step_context, int32_t *block);

// The fixed fit's input made from host pixels and readings as the engine
// makes it: pans turned into the model's sense and unwrapped.
void fixed_fit_angles(const int32_t *dome_pan, int32_t count, int32_t *model_pan);

// A fixed master pixel in the reference frame, by the core's integer
// conversion with or without the lens correction.
void to_reference_frame(int32_t x, int32_t y, int32_t master_width, int32_t master_height,
                        int32_t reference_width, int32_t reference_height, bool lens_correction,
                        int32_t lens_scale, int32_t lens_radius, int32_t *out_x, int32_t *out_y);

// The fixed model's dome angles (model pan sense) of a reference-frame point.
void fixed_point_to_dome(const int32_t *block, int32_t x, int32_t y, int32_t *pan, int32_t *tilt);

// The engine's locate on a request prepared once: no argument checks, no
// conversion from norm units, no scratch carve. For timing what no
// interface around the geometry can undercut.
struct PreparedLocate {
    alignas(16) unsigned char opaque[160];
};
// The rectangle in master pixels; block as QZFPTZ_Locate takes it. False
// when the instance cannot answer.
bool prepare_locate(void *memory, const void *block, int32_t block_size, int32_t left, int32_t top,
                    int32_t right, int32_t bottom, PreparedLocate *out);
int32_t run_locate(PreparedLocate *prepared, int32_t *pan, int32_t *tilt, int32_t *zoom);

}  // namespace fptz_core

#endif
