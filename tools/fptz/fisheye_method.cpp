/*
 * Makes a fisheye block by one of two fits and decides which fit suits a set of pairs. The
 * decision scores each fit by dropping one pair at a time, fitting the rest and measuring the
 * angle by which the dropped pair is missed. Scoring builds its blocks through fisheye_block(),
 * the same entry a final fit can use, so the score describes the block that method really
 * produces.
 */
#include "fisheye_method.h"

#include <algorithm>

#include "angles.h"
#include "fit_rotation.h"
#include "format_text.h"
#include "qzfptz.h"

namespace fptz_tool {

const char *method_name(FisheyeMethod m) {
    return m == FisheyeMethod::rotation ? "rotation" : "core";
}

bool fisheye_block(Installation &inst, const std::vector<Pair> &pairs, FisheyeMethod m,
                   Block *block) {
    if (m == FisheyeMethod::core) {
        const qzfptz::Result<Block> fit = inst.calibrate(pairs);
        // A failed core fit leaves *block as it was, while the rotation fit clears it first, so
        // the block means something only when true is returned.
        if (fit.ok()) *block = fit.value;
        return fit.ok();
    }
    return fit_rotation_block(inst.effective(), inst.image_width(), inst.image_height(), pairs,
                              block);
}

double loo_median_deg(Installation &inst, const std::vector<Pair> &pairs, FisheyeMethod m) {
    std::vector<double> errors;
    for (size_t i = 0; i < pairs.size(); ++i) {
        std::vector<Pair> rest = pairs;
        rest.erase(rest.begin() + static_cast<long>(i));
        Block block;
        // A pair whose removal makes the fit impossible is left out of the median and does not
        // count as an error.
        if (!fisheye_block(inst, rest, m, &block)) continue;
        const Pair &p = pairs[i];
        const LocateOutcome at = inst.locate_point(block, p.x, p.y);
        errors.push_back(angle_between_deg(at.value.pan, at.value.tilt, p.pan, p.tilt));
    }
    // No angle is negative, so -1 marks that no fit succeeded; choose_fisheye_method() tests for
    // it with >= 0.
    if (errors.empty()) return -1;
    return median(errors.data(), static_cast<int>(errors.size()));
}

MethodChoice choose_fisheye_method(Installation &inst, const std::vector<Pair> &pairs) {
    MethodChoice c;
    if (static_cast<int>(pairs.size()) < kMinPairsToCompare) {
        c.method = FisheyeMethod::rotation;
        c.why = format_text("with fewer than %d pairs only the rotation is fixed by the pairs",
                            kMinPairsToCompare);
        return c;
    }
    c.loo_core = loo_median_deg(inst, pairs, FisheyeMethod::core);
    c.loo_rotation = loo_median_deg(inst, pairs, FisheyeMethod::rotation);
    // With a rotation error of 0.40 degrees the matrix needs less than 0.30 to win, so 0.31 keeps
    // the rotation. An unmeasured matrix also keeps the rotation, and an unmeasured rotation gives
    // core.
    c.method =
        c.loo_rotation >= 0 && !(c.loo_core >= 0 && c.loo_core < kCoreMargin * c.loo_rotation)
            ? FisheyeMethod::rotation
            : FisheyeMethod::core;
    const bool rotation = c.method == FisheyeMethod::rotation;
    c.why = format_text(
        "the library's matrix %s predict each pair from the others clearly better (median %.2f "
        "deg against %.2f deg for the rotation); fptz simulate shows the rotation pointing better "
        "when the cameras share a place and the matrix when the dome is mounted away from the "
        "master",
        rotation ? "does not" : "does", c.loo_core, c.loo_rotation);
    return c;
}

}  // namespace fptz_tool
