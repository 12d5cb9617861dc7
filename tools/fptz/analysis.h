// A calibration as the tool checks it: the library's block, where it sends
// each pair, leave-one-out predictions, the fixed camera's residual test
// and the pairs to click again.
#ifndef FPTZ_TOOL_ANALYSIS_H
#define FPTZ_TOOL_ANALYSIS_H

#include <cstdint>
#include <string>
#include <vector>

#include "fixed_refit.h"
#include "installation.h"
#include "pairs.h"

namespace fptz_tool {

// A pair is flagged when its leave-one-out error is this many times the
// median and above kFlagMinDegrees. Pairs are flagged one at a time, worst
// first, each round judged again without the pairs flagged so far: one
// wrong pair pulls its neighbours' predictions off too.
constexpr double kFlagRatio = 3;
constexpr double kFlagMinDegrees = 1;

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
    // Fixed camera: the pair's residuals and share in the residual test.
    double ex = 0, ey = 0;
    int64_t share = -1;
    // With the flagged pairs left out too: the leave-one-out error again.
    bool loo_clean = false;
    double loo_clean_err = 0;
    bool flagged = false;  // click again
    bool dropped = false;  // in the set of pairs whose removal makes the fit pass
    double drop_err = 0;   // how far the fit without that set misses this pair
};

struct Analysis {
    bool fisheye = false;
    int32_t rc = 0;  // QZFPTZ_Cali's result
    Block block;     // empty unless rc is 1
    std::vector<PairRow> rows;
    bool has_refit = false;  // fixed camera: the tool's recomputed fit
    Refit refit;
    std::vector<int> drop_set;  // rejected fit: 0-based pairs whose removal passes
    bool drop_set_passes = false;
    Block drop_block;  // the library's block without the drop set, when it passes
    double median_err = 0, median_loo = 0;
    int worst_err = -1, worst_loo = -1;  // 0-based rows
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

}  // namespace fptz_tool

#endif
