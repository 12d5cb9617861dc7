/*
 * Turns a finished calibration into what the host receives: the contents of a block to encode and
 * the report that goes with it. block_contents_of must run first, because it settles the block's
 * version and whether the geometry and focal length survive scaling to metres. fill_report then
 * takes those flags from the block rather than from the calibration, so the two outputs agree on
 * whether there is an offset. The helpers write into a report that fill_report has zeroed, and
 * simply skip what does not apply.
 */
#include "api/ext_report.h"

#include <cmath>
#include <cstring>

#include "fit/ext_metric_geometry.h"
#include "geometry/ext_math.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

// fill_candidates copies the noise source into the report as a plain number with no mapping, so
// the internal constants must equal the public ones.
static_assert(kNoiseAssumed == QZFPTZ_EXT_NOISE_ASSUMED && kNoiseHost == QZFPTZ_EXT_NOISE_HOST &&
                  kNoisePairs == QZFPTZ_EXT_NOISE_PAIRS,
              "noise sources as the header numbers them");

namespace {

// The multiple s of the fitted map nearest (least squares) the metric map
// G = R (h I - d n^T) of the recovered geometry: for the plane models G
// itself up to rounding, for the rotation model the rotation in metres.
double metric_scale(const Calibration &c, const double *map) {
    // Multiplying out G gives h R - (R d) n^T. With R d computed once, each element is h * R[i][j]
    // - rd[i] * n[j].
    double rd[3];
    mat_vec3(c.rotation, c.offset, rd);
    double gm = 0, mm = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double g = c.height * c.rotation[3 * i + j] - rd[i] * c.normal[j];
            gm += g * map[3 * i + j];
            mm += map[3 * i + j] * map[3 * i + j];
        }
    }
    // Minimising the sum of (s * map - G)^2 over s gives this quotient. If every map entry is half
    // of G's, it is 2. An all-zero map gives 0 / 0, a NaN that block_contents_of rejects along
    // with a negative or zero scale.
    return gm / mm;
}

int32_t report_flag(bool b) {
    return b ? 1 : 0;
}

void fill_lens(const Calibration &c, int32_t master_kind, QZFPTZ_EXT_REPORT *r) {
    const LensTerms &lens = c.lens;
    const LensFindings &f = c.lens_findings;
    r->lens_supported = f.supported;
    r->lens_criterion = f.criterion;
    // Scores mean something only where terms were considered; -1 marks a
    // count that was not fitted.
    for (int k = 0; k <= kLensTermCount && f.criterion != kLensCriterionNone; ++k) {
        // The negated comparison skips a NaN as well as the -1 mark. Bit k of has_lens_score
        // stands for k terms, so scores for zero and two terms alone give 1 + 4 = 5.
        if (!(f.score[k] >= 0)) continue;
        r->has_lens_score |= 1 << k;
        r->lens_score[k] = f.score[k];
    }
    // The support, criterion and scores are already written, so the host still sees how the terms
    // were judged when no lens was learnt. The remaining lens fields stay zero.
    if (lens.kind == kLensNone) return;
    r->lens_kind = lens.kind;
    r->lens_family = lens.family;
    r->lens_count = lens.count;
    for (int k = 0; k < kLensTermCount; ++k) r->lens_terms[k] = lens.term[k];
    if (master_kind == kMasterFixed) {
        r->lens_corner_distortion_pct = f.corner_distortion_pct;
        r->has_core_lens = report_flag(f.core_settings_searched != 0);
        if (r->has_core_lens) {
            r->core_lens_radius = f.core_lens_radius;
            r->core_lens_scale = f.core_lens_scale;
        }
    } else {
        r->lens_edge_deviation_deg = f.edge_deviation_deg;
        r->has_core_fisheye = report_flag(f.core_settings_searched != 0);
        if (r->has_core_fisheye) {
            r->core_fisheye_c2 = f.core_fisheye_c2;
            r->core_fisheye_c1 = f.core_fisheye_c1;
            r->core_fisheye_c0 = f.core_fisheye_c0;
        }
    }
    if (r->has_core_lens || r->has_core_fisheye)
        r->core_settings_cost_deg = f.core_settings_cost_deg;
}

// The geometry's standard errors and a fixed master's focal length, in
// the reference frame's pixels.
void fill_spread_and_focal(const Calibration &c, const BlockContents &block, QZFPTZ_EXT_REPORT *r) {
    // The block's flag is tested too, because block_contents_of may drop geometry that the
    // calibration has; errors would then be reported for an offset that is not there.
    if (block.has_geometry && c.has_spread) {
        r->has_spread = 1;
        for (int k = 0; k < 3; ++k) r->offset_sd_m[k] = c.offset_sd[k];
        r->dome_height_sd_m = c.dome_height_sd;
    }
    const double unit = c.ray_unit_px;
    if (c.has_focal_estimate) {
        r->has_focal_estimate = 1;
        r->focal_estimate_px = unit * c.focal_estimate;
        r->focal_estimate_sd_px = unit * c.focal_estimate_sd;
        r->focal_determined =
            report_flag(c.focal_estimate_sd < kFocalDeterminedRelSd * c.focal_estimate);
    }
    // The estimate above is reported even when the block carries no focal length. Only the focal
    // length actually in use depends on has_focal.
    if (!block.has_focal) return;
    r->focal_source = c.focal_source;
    r->focal_length_px = unit * c.focal[0];
    r->focal_length_sd_px = unit * c.focal_sd;
    // The focal length is in ray units and the picture's half width is one such unit, so a focal
    // length of 1 gives 2 * atan(1) = 90 degrees.
    r->hfov_deg = 2 * portable::atan(1 / c.focal[0]) * kDegPerRad;
    // The middle column lies at one unit. With unit 960 and a shift of 0.1, the principal point is
    // at 960 + 96 = 1056 pixels.
    r->principal_x_px = unit + unit * c.focal[1];
    r->principal_y_px = c.reference_middle_y + unit * c.focal[2];
}

// The fitted map of a fixed master's rays as a map of their metric
// directions: M K, K = A^-1 = [[f, 0, c_x], [0, f, c_y], [0, 0, 1]].
void map_of_metric_rays(const Calibration &c, double *out) {
    const double k[9] = {c.focal[0], 0, c.focal[1], 0, c.focal[0], c.focal[2], 0, 0, 1};
    mat_mul3(c.map, k, out);
}

// The candidates AUTO judged, in the report's candidate order.
void fill_candidates(const Calibration &c, QZFPTZ_EXT_REPORT *r) {
    for (int k = 0; k < 4; ++k) {
        r->candidate_fitted[k] = report_flag(c.candidate_fitted[k]);
        r->candidate_spare[k] = c.candidate_spare[k];
        r->candidate_loo_deg[k] = c.candidate_loo[k];
        r->candidate_rms_deg[k] = c.candidate_rms[k];
        r->candidate_scatter_deg[k] = c.candidate_scatter[k];
    }
    r->fit_checkable = report_flag(c.checkable);
    r->expected_error_deg = c.expected_error;
    r->has_base_tilt = report_flag(c.has_base_tilt);
    r->base_tilt_deg = c.has_base_tilt ? c.base_tilt : 0;
    r->noise_source = c.noise.source;
    r->noise_pairs = c.noise.pairs;
    r->noise_px = c.noise.px;
    r->flag_floor_deg = c.noise.floor_deg;
}

// The pairs found off the ground and their heights.
void fill_off_ground(const Calibration &c, int32_t count, QZFPTZ_EXT_REPORT *r) {
    const OffGround &g = c.off_ground;
    r->off_ground_shown = report_flag(g.shown);
    r->off_ground_count = g.count;
    for (int32_t i = 0; i < count; ++i) {
        r->off_ground[i] = report_flag(g.off[i]);
        r->off_ground_height_m[i] = g.off[i] ? g.height[i] : 0;
        r->off_ground_height_sd_m[i] = g.off[i] ? g.height_sd[i] : 0;
    }
}

}  // namespace

// A block with neither a lens nor a usable focal length is version 1 and keeps the fitted map,
// rotation and offset as they are. Otherwise it is version 2, which holds no rotation or offset:
// the map is scaled to metres instead, and the ground normal is also given in the dome's frame.
BlockContents block_contents_of(const Calibration &c, int32_t master_kind) {
    BlockContents b{};
    b.model = c.model;
    b.master_kind = master_kind;
    for (int k = 0; k < 9; ++k) b.map[k] = c.map[k];
    const bool focal = c.has_geometry && c.focal_source != kFocalNone;
    if (c.lens.kind == kLensNone && !focal) {
        b.version = 1;
        b.has_geometry = c.has_geometry;
        if (c.has_geometry) {
            for (int k = 0; k < 9; ++k) b.rotation[k] = c.rotation[k];
            for (int k = 0; k < 3; ++k) {
                b.offset[k] = c.offset[k];
                b.normal[k] = c.normal[k];
            }
            b.height = c.height;
        }
        return b;
    }
    b.version = 2;
    b.lens = c.lens;
    if (!c.has_geometry) return b;
    double fitted[9];
    for (int k = 0; k < 9; ++k) fitted[k] = c.map[k];
    // With a focal length the stored map acts on metric directions, not on the fitted rays, so
    // focal must be stored together with this map.
    if (focal) map_of_metric_rays(c, fitted);
    const double s = metric_scale(c, fitted);
    double map[9], dome_normal[3];
    for (int k = 0; k < 9; ++k) map[k] = s * fitted[k];
    mat_vec3(c.rotation, c.normal, dome_normal);
    // The scaled values stay in locals until all have proved finite. On failure b still holds the
    // unscaled map and has_geometry false, which is a consistent block.
    bool finite = s > 0 && std::isfinite(s);
    for (double v : map) finite = finite && std::isfinite(v);
    for (double v : dome_normal) finite = finite && std::isfinite(v);
    if (!finite) {
        // Without the geometry a block with no lens is of version 1, as
        // before a fixed master's geometry existed.
        if (c.lens.kind == kLensNone) b.version = 1;
        return b;
    }
    b.has_geometry = true;
    for (int k = 0; k < 9; ++k) b.map[k] = map[k];
    for (int k = 0; k < 3; ++k) {
        b.normal[k] = c.normal[k];
        b.dome_normal[k] = dome_normal[k];
    }
    b.height = c.height;
    b.has_focal = focal;
    if (focal) {
        for (int k = 0; k < 3; ++k) b.focal[k] = c.focal[k];
    }
    return b;
}

void fill_report(const Calibration &c, const BlockContents &block, int32_t count,
                 QZFPTZ_EXT_REPORT *r) {
    // The early returns and skipped branches of the helpers rely on this zeroing. The size field
    // also stays zero here, and write_report sets it.
    std::memset(r, 0, sizeof *r);
    r->model = c.model;
    r->reason = c.reason;
    r->count = count;
    r->used_count = c.used_count;
    r->left_out = c.left_out;
    r->has_offset = report_flag(block.has_geometry);
    r->rotation_loo_deg = c.rotation_loo_rms;
    r->plane_loo_deg = c.plane_loo_rms;
    r->level_loo_deg = c.level_loo_rms;
    r->rms_residual_deg = c.rms_residual;
    if (block.has_geometry) {
        for (int k = 0; k < 3; ++k) {
            r->offset_m[k] = c.offset[k];
            r->ground_normal[k] = c.normal[k];
        }
        r->dome_height_m = c.dome_height;
    }
    // count must not exceed the 100 entries of the report's per-pair arrays, as nothing here
    // bounds it.
    for (int32_t i = 0; i < count; ++i) {
        r->residual_deg[i] = c.residual[i];
        r->loo_deg[i] = c.loo[i];
    }
    r->master_kind = block.master_kind;
    fill_lens(c, block.master_kind, r);
    fill_spread_and_focal(c, block, r);
    fill_candidates(c, r);
    fill_off_ground(c, count, r);
    for (int32_t i = 0; i < count; ++i) r->flag_scale[i] = c.flag_scale[i];
}

}  // namespace fptz_ext
