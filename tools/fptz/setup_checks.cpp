/*
 * Three separate checks that only report: one reads the configuration, one calibrates a second
 * time with mirrored pans, and one judges a fisheye fit that was already accepted. The last two
 * take the Analysis of the original fit, so that has to be made first from the same pairs. An
 * empty vector, suggested left false or an empty string means there is nothing to tell. Errors
 * here are angles in degrees between where a block points and where the pair says the dome
 * pointed.
 */
#include "setup_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "angles.h"
#include "block_file.h"
#include "format_text.h"
#include "text_report.h"
#include "weak_spots.h"

namespace fptz_tool {

namespace {

// Below this the matrix maps the master's rays onto a plane or a line.
constexpr double kSingularDeterminant = 0.5;
// A fisheye fit is clearly better when it misses its own pairs by less
// than this part of the other's median error.
constexpr double kClearlyBetter = 0.5;

// Measures a block against the pairs it was fitted to. Pairs the block cannot locate are left out,
// so the median speaks only for the located ones; with none located, median gets a count of 0.
double median_own_error(Installation &inst, const Block &block, const std::vector<Pair> &pairs) {
    std::vector<double> errs;
    for (const Pair &p : pairs) {
        const LocateOutcome at = inst.locate_point(block, p.x, p.y);
        if (at.ok()) errs.push_back(angle_between_deg(at.value.pan, at.value.tilt, p.pan, p.tilt));
    }
    return median(errs.data(), static_cast<int>(errs.size()));
}

// Greedy count: a point is new when no kept point lies within kSamePointNorm on both axes. The
// result can depend on order. With tolerance T, x values 0, 0.8T, 1.6T keep the first and last
// (2), but starting from 0.8T keeps only that one (1).
size_t distinct_points(const std::vector<Pair> &pairs) {
    std::vector<const Pair *> kept;
    for (const Pair &p : pairs) {
        const bool seen = std::any_of(kept.begin(), kept.end(), [&](const Pair *q) {
            return std::abs(q->x - p.x) <= kSamePointNorm && std::abs(q->y - p.y) <= kSamePointNorm;
        });
        if (!seen) kept.push_back(&p);
    }
    return kept.size();
}

}  // namespace

std::vector<std::string> missing_settings(const ToolConfig &c) {
    std::vector<std::string> missing;
    if (!c.has("camera_kind"))
        missing.push_back("camera_kind (the library assumes a fixed master)");
    // One missing dimension is enough to report both, with the values in use.
    if (!c.has("image_width") || !c.has("image_height")) {
        missing.push_back(format_text("the image size (image_width, image_height; %dx%d assumed)",
                                      c.image_width, c.image_height));
    }
    if (c.fisheye()) {
        std::string lens;
        // The elevation polynomial's defaults suit a common lens; the circle
        // is the installation's own.
        for (const char *f : {"fisheye_cx", "fisheye_cy", "fisheye_radius"}) {
            // Joins only the absent names: with just fisheye_cx set, the text lists "fisheye_cy,
            // fisheye_radius".
            if (!c.has(f)) lens += std::string(lens.empty() ? "" : ", ") + f;
        }
        if (!lens.empty()) missing.push_back("the lens circle (" + lens + ")");
    } else if (!c.has("lens_kind") && !c.has("custom_optics")) {
        // Reached only when both keys are absent; naming either one counts as a decision about the
        // lens.
        missing.push_back(format_text(
            "lens_kind and custom_optics (the library's default lens correction stays on: "
            "lens_kind %d, radius %d, scale %d)",
            c.config.lens_kind, c.config.lens_radius, c.config.lens_scale));
    } else if (c.config.custom_optics != 0 && (!c.has("lens_radius") || !c.has("lens_scale") ||
                                               !c.has("video_width") || !c.has("video_height"))) {
        missing.push_back(
            "with custom_optics on, the fields a preset would set (lens_radius, lens_scale, "
            "video_width, video_height)");
    }
    return missing;
}

MirrorCheck check_mirrored_pans(Installation &inst, const std::vector<Pair> &pairs,
                                const Analysis &a) {
    MirrorCheck m;
    const std::vector<Pair> mirrored = with_mirrored_pans(pairs);
    const qzfptz::Result<Block> other = inst.calibrate(mirrored);
    // No mirrored fit means no evidence for a mirrored dome, so the default, suggested false, goes
    // back.
    if (!other.ok()) return m;
    if (!a.fisheye) {
        // For a fixed master acceptance alone decides: rejected as given and accepted when
        // mirrored. The errors are not compared.
        if (a.accepted()) return m;
        m.suggested = true;
        m.text =
            "The library rejects this fit, but accepts the same pairs with mirrored pans "
            "(3600 - pan): the dome's pan most likely grows the other way (a dome mounted "
            "upside down, or set to count the other way). Do not drop pairs: calibrate with "
            "--mirror-pan, and have the host mirror the pans it sends and reads (3600 - pan).";
        return m;
    }
    // The comparison below reads a.block and its determinant, which need an accepted fit.
    if (!a.accepted()) return m;
    // Each block is measured on the pans it was fitted to; testing the mirrored block on the
    // original pans would count the mirroring itself as error.
    const double own = median_own_error(inst, a.block, pairs);
    const double flipped = median_own_error(inst, other.value, mirrored);
    // A fit of mirrored pans comes out as a mirror (det near -1) that may
    // still match its pairs; mirrored back it is a rotation.
    // The determinants as the extension reports them for the library's fits.
    const double det = a.report.fisheye_det;
    const double other_det = inst.core_fit(mirrored).report.fisheye_det;
    // The 1 degree floor keeps small errors from triggering advice: 0.8 against 0.1 is ignored,
    // while 4 against 1.5 passes because 1.5 is below half of 4.
    const bool better = own > 1 && flipped < kClearlyBetter * own;
    // The second route needs no gain in error, only a loss of at most 0.5 degrees: det -0.98
    // turning into 0.97 with medians 0.4 and 0.7 still suggests mirroring.
    const bool rotation_instead_of_mirror =
        det < -kSingularDeterminant && other_det > kSingularDeterminant && flipped <= own + 0.5;
    if (better || rotation_instead_of_mirror) {
        m.suggested = true;
        m.text = "With mirrored pans (3600 - pan) the fisheye fit misses its pairs by a median " +
                 degrees(flipped) + " instead of " + degrees(own) +
                 format_text(" and its matrix is %s (det %.2f instead of %.2f)",
                             other_det > 0 ? "a rotation" : "a mirror", other_det, det) +
                 ": the dome's pan most likely grows the other way. Do not drop pairs: "
                 "calibrate with --mirror-pan, and have the host mirror the pans it sends and "
                 "reads (3600 - pan).";
    }
    return m;
}

std::string degenerate_fisheye(const std::vector<Pair> &pairs, const Analysis &a) {
    if (!a.fisheye || !a.accepted()) return "";
    const size_t points = distinct_points(pairs);
    // Tested before the determinant, so repeated clicks on one spot are named as the cause
    // whatever the matrix looks like.
    if (points < 3) {
        return format_text(
            "%zu distinct master point%s: the pairs do not span the picture, so "
            "the matrix is not fixed in every direction",
            points, points == 1 ? "" : "s");
    }
    const double det = a.report.fisheye_det;
    // The negated comparison also catches a NaN determinant, which a plain "less than" would let
    // through.
    if (!(std::fabs(det) >= kSingularDeterminant)) {
        return format_text(
            "the matrix is nearly singular (det %.3f): the pairs do not span the "
            "picture",
            det);
    }
    return "";
}

}  // namespace fptz_tool
