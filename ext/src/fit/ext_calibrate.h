// One extension calibration: both models fitted, judged by their
// leave-one-out errors, a wrong pair left out, and the metric geometry
// recovered when the mounting height is known; then, where the pairs show a
// lens the configuration does not model, the same with its terms learnt
// (QZFPTZ_EXT_MODEL_AUTO only: a named model is fitted on the configured
// optics as named).
#ifndef QZFPTZ_EXT_CALIBRATE_H
#define QZFPTZ_EXT_CALIBRATE_H

#include <cstdint>

#include "fit/ext_click_noise.h"
#include "fit/ext_linear.h"
#include "fit/ext_model.h"
#include "fit/ext_off_ground.h"
#include "fit/ext_pairs.h"
#include "geometry/ext_lens.h"

namespace fptz_ext {

struct CalibrationOptions {
    int32_t model;  // QZFPTZ_EXT_MODEL_AUTO, _ROTATION, _PLANE or _LEVEL_PLANE
    bool keep_all_pairs;
    double mount_height;  // metres, 0 when unknown
    // A fixed master's metric geometry asked for (with a mounting height):
    // its focal length from the pairs, else from hfov_deg (0: none given).
    bool fixed_geometry;
    double hfov_deg;
    // The host's click accuracy, pixels of the master picture (0: read it
    // off the pairs).
    double click_px;
};

// Grouped by what the fields tell, not packed: a few bytes of padding in a
// record of kilobytes that lives once per call.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
struct Calibration {
    int32_t model;   // QZFPTZ_EXT_MODEL_ROTATION, _PLANE or _LEVEL_PLANE
    int32_t reason;  // QZFPTZ_EXT_REASON_*
    double map[9];
    int32_t used_count;
    int32_t left_out;         // or -1
    double rotation_loo_rms;  // -1 when not fitted
    double level_loo_rms;
    double plane_loo_rms;
    double rms_residual;
    double residual[kMaxPairs];
    double loo[kMaxPairs];
    // Metric geometry (fisheye master with a mounting height).
    bool has_geometry;
    double rotation[9];
    double offset[3];  // metres, master frame
    double normal[3];
    double height;
    double dome_height;
    // The geometry's standard errors, metres, when the fit's normal matrix
    // gives them.
    bool has_spread;
    double offset_sd[3];
    double dome_height_sd;
    // A fixed master's metric geometry: where its focal length came from
    // (a FocalSource), f and the principal point in the ray's units (see
    // MetricGeometry) and f's standard error; and what the pairs say of f
    // (has_focal_estimate), whether or not the geometry took it.
    int32_t focal_source;
    double focal[3];
    double focal_sd;
    bool has_focal_estimate;
    double focal_estimate;
    double focal_estimate_sd;
    // The reference frame's pixels per ray unit and its middle row, that
    // the report's pixels are counted in.
    double ray_unit_px;
    double reference_middle_y;
    // The learnt lens the map applies to (kind kLensNone: the configured
    // optics, and every field above as without a lens search), and what
    // the search found.
    LensTerms lens;
    LensFindings lens_findings;
    // How AUTO judged the candidates (rotation, level plane, plane and the
    // core's fit, by QZFPTZ_EXT_CANDIDATE_*), and what can be trusted of
    // the result.
    bool checkable;  // the chosen model leaves residuals to check it by
    bool candidate_fitted[4];
    int32_t candidate_spare[4];
    double candidate_loo[4];      // -1 when not computed
    double candidate_rms[4];      // -1 when not fitted
    double candidate_scatter[4];  // -1 when nothing is left over
    double expected_error;        // degrees over the view, -1 when unknown
    bool has_base_tilt;
    double base_tilt;  // degrees, the free plane's
    // The pairs kept out of the fit as off the ground, with their heights
    // under the level plane fitted to the ground pairs.
    OffGround off_ground;
    ClickNoise noise;  // the clicks' scatter the wrong-pair search took
    // Per pair, how much wider than the flag rule's its bounds are (1 for
    // the pairs not fitted): at the rim, far from the others.
    double flag_scale[kMaxPairs];
};

// Pairs each model needs to be fitted at all.
int32_t min_pairs(int32_t model, int32_t master_kind);

// QZFPTZ_EXT_OK, QZFPTZ_EXT_ERR_TOO_FEW_PAIRS or QZFPTZ_EXT_ERR_NO_FIT.
int32_t calibrate(const PairSet &pairs, const CalibrationOptions &options, Arena arena,
                  Calibration *out);

// Leave-one-out errors (degrees) of a fitted model over the selected pairs,
// each refitted from the model without its pair; -1 where there are too
// few pairs left; rest (may be null) the root mean square error of the
// other pairs in each of those fits. Returns the errors' root mean square,
// or -1.
double leave_one_out(const PairSet &pairs, const Selection &sel, const Model &model,
                     int32_t min_count, double *errors, double *rest);

}  // namespace fptz_ext

#endif
