// A calibration as the tool checks it: the block, where it sends each pair,
// leave-one-out predictions, the fixed camera's residual test (from the
// extension's report on the library's own fit) and the pairs to click again.
#ifndef FPTZ_TOOL_ANALYSIS_H
#define FPTZ_TOOL_ANALYSIS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "installation.h"
#include "pairs.h"

namespace fptz_tool {

// A pair is flagged when its leave-one-out error is this many times the
// median and above the floor: kFlagMinDegrees for clicks good to 2 px, more
// for sloppier ones (the extension's flag_floor_deg, which scales with the
// clicks' scatter). Pairs are flagged one at a time, worst first, each round
// judged again without the pairs flagged so far: one wrong pair pulls its
// neighbours' predictions off too.
constexpr double kFlagRatio = 3;
constexpr double kFlagMinDegrees = 1;
// The library rejects a fixed-camera fit whose residual sum exceeds this.
constexpr int64_t kResidualBound = 100;

struct PairRow {
    Pair pair;
    int index = 0;  // 1-based, in file order
    // Where the calibrated block sends the pair's master point, and the
    // error against the dome's reading (block minus reading, degrees).
    bool located = false;
    LocateOutcome at;
    double err_pan = 0, err_tilt = 0, err = 0;
    // Calibrated without this pair, predicted for it.
    bool loo = false;
    double loo_err = 0;
    bool loo_rejected = false;  // fixed: the library rejects the fit without it
    // The library's own fit (also when refused): how far it misses the
    // pair, degrees; for a fixed camera the pair's share of the residual test.
    double fit_err = 0;
    int64_t share = -1;
    // With the flagged pairs left out too: the leave-one-out error again.
    bool loo_clean = false;
    double loo_clean_err = 0;
    bool flagged = false;  // click again
    // How much wider than the flag rule's the pair's bounds are (the
    // extension's flag_scale: at the rim, far from the others).
    double bound_scale = 1;
    // The extension found the pair's point off the ground (on a wall, a
    // platform): not wrong, kept out of the ground's map; metres up.
    bool off_ground = false;
    double off_ground_height = 0;
    bool dropped = false;  // in the set of pairs whose removal makes the fit pass
    double drop_err = 0;   // how far the fit without that set misses this pair
};

struct Analysis {
    bool fisheye = false;
    int32_t rc = 0;  // QZFPTZ_Cali's result, or 1 / -10282 for the method's own fit
    Block block;     // empty unless rc is 1
    // The fit the rows, leave-one-out errors and flags are of: "core"
    // (the library's) unless a method's block replaced it.
    std::string fit = "core";
    int32_t ext_rc = 0;  // an extension fit's return code
    std::vector<PairRow> rows;
    // QZFPTZ_EXT_CalibrateCore on the same pairs: the library's fit
    // with its residual test (fixed camera) or distance from a rotation.
    bool has_report = false;
    QZFPTZ_EXT_REPORT report = qzfptz::ext::record<QZFPTZ_EXT_REPORT>();
    bool has_residual_test = false;  // fixed camera
    std::vector<int> drop_set;       // rejected fit: 0-based pairs whose removal passes
    bool drop_set_passes = false;
    Block drop_block;  // the library's block without the drop set, when it passes
    double median_err = 0, median_loo = 0;
    int worst_err = -1, worst_loo = -1;  // 0-based rows
    // The floor a flagged pair's error is above, degrees, and the clicks'
    // scatter it scales with (pixels; where that came from: QZFPTZ_EXT_NOISE_*).
    double flag_floor_deg = kFlagMinDegrees;
    double noise_px = 2;
    int32_t noise_source = QZFPTZ_EXT_NOISE_ASSUMED;
    std::vector<std::string> warnings;
    // The settings or the pan convention are the likelier cause of what goes
    // wrong: pairs are not told to be clicked again.
    bool suspect_setup = false;

    bool accepted() const { return rc == 1; }
    bool any_flagged() const {
        for (const PairRow &r : rows) {
            if (r.flagged) return true;
        }
        return false;
    }
};

// Runs every calibration through inst. InputError when the library refuses
// the request (QZFPTZ_ERR_PARAM).
Analysis analyse(Installation &inst, const std::vector<Pair> &pairs);

// Where a fit made without the pairs `out` sends pair j: false when there
// is no such fit.
using PredictWithout =
    std::function<bool(const std::vector<int> &out, size_t j, double *error_deg)>;

// Flags pairs by their leave-one-out errors (rows' loo, loo_err), worst
// first, each round judged again by `predict` without the pairs flagged so
// far.
void flag_by_leave_one_out(const std::vector<Pair> &pairs, const PredictWithout &predict,
                           Analysis *a);

// Locates every pair with a.block and fills the rows' errors.
void locate_pairs(Installation &inst, Analysis *a);
// Medians and worst rows of the errors and leave-one-out errors.
void summarise(Analysis *a);
bool stands_out(double err, double median_err, double floor_deg);

// The flag floor of the installation's host-given click accuracy (or of
// 2 px), before an extension fit reads the clicks off the pairs.
void set_host_floor(const Installation &inst, Analysis *a);
// The floor and scatter an extension fit's report took; the core's own
// flags judged again with them.
void take_extension_floor(Installation &inst, const std::vector<Pair> &pairs,
                          const QZFPTZ_EXT_REPORT &r, Analysis *a);

}  // namespace fptz_tool

#endif
