/*
 * Turns an extension report into text for the terminal and into a JSON object, keeping no state of
 * its own. Both forms walk the same four candidate slots, skip those that were not fitted and take
 * the names from one table, so they agree on which models appear. A figure below zero counts as
 * not computed, and one shared test decides in both whether more pairs are asked for.
 */
#include "choice_text.h"

#include "format_text.h"

namespace fptz_tool {

namespace {

// Indexed by the same k as the report's candidate arrays, so the order is fixed by the report. The
// names also serve as JSON keys.
constexpr const char *kCandidateNames[4] = {"rotation", "level plane", "plane", "core"};

// The degrees of a figure, or "-" where it was not computed.
std::string degrees(double v) {
    return v >= 0 ? format_text("%.2f", v) : std::string("-");
}

// Null keeps a reader of the JSON from taking a negative marker for a real error. NaN fails the
// comparison as well and becomes null.
nlohmann::json figure(double v) {
    return v >= 0 ? nlohmann::json(v) : nlohmann::json(nullptr);
}

const char *reason_text(int32_t reason) {
    switch (reason) {
        case QZFPTZ_EXT_REASON_ASKED:
            return "asked for";
        case QZFPTZ_EXT_REASON_LOWER_LOO:
            return "by leave-one-out error, the simpler kept unless clearly beaten";
        case QZFPTZ_EXT_REASON_FEW_PAIRS:
            return "too few pairs to compare the models";
        case QZFPTZ_EXT_REASON_OTHERS_OFF:
            return "the simpler models are degrees off";
        case QZFPTZ_EXT_REASON_SIMPLER_BIASED:
            return "the simpler model's residuals show what it misses";
        case QZFPTZ_EXT_REASON_CORE_RESIDUALS:
            return "the library's own fit of these few pairs has the lower residuals";
        default:
            return "";
    }
}

}  // namespace

// An uncheckable fit asks whatever its count. Otherwise both limits must hold: 5 pairs at 0.31 deg
// ask, 5 at 0.30 or 6 at 2.0 do not. A negative, uncomputed error never asks.
bool asks_for_more_pairs(const QZFPTZ_EXT_REPORT &r) {
    if (r.fit_checkable == 0) return true;
    return r.used_count <= kFewPairs && r.expected_error_deg > kAskMorePairsDeg;
}

std::string choice_text(const QZFPTZ_EXT_REPORT &r) {
    std::string s = format_text("extension's choice: %s\n", reason_text(r.reason));
    s += "  candidate    leave-one-out  residual rms  scatter  spare (deg)\n";
    for (int k = 0; k < 4; ++k) {
        if (r.candidate_fitted[k] == 0) continue;
        // The widths 13, 12, 7 and 5 follow the header's words. Figures go in as strings so that a
        // dash lines up like a number.
        s += format_text("  %-12s %13s  %12s  %7s  %5d%s\n", kCandidateNames[k],
                         degrees(r.candidate_loo_deg[k]).c_str(),
                         degrees(r.candidate_rms_deg[k]).c_str(),
                         degrees(r.candidate_scatter_deg[k]).c_str(), r.candidate_spare[k],
                         r.candidate_spare[k] <= 0 ? "  passes through the pairs" : "");
    }
    if (r.expected_error_deg >= 0) {
        s += format_text(
            "  expected error over the view: %.2f deg (from %d pairs' count and spread)\n",
            r.expected_error_deg, r.used_count);
    }
    if (r.has_base_tilt) s += format_text("  dome base tilt: %.1f deg\n", r.base_tilt_deg);
    if (r.fit_checkable == 0) {
        s += "MORE PAIRS: the model passes exactly through the pairs, so nothing they show "
             "checks it; click at least one more pair, spread over the picture\n";
    } else if (asks_for_more_pairs(r)) {
        s += format_text(
            "MORE PAIRS: with %d pairs the block is expected to point %.2f deg off over the "
            "view (above %.1f); click more pairs, spread over the picture\n",
            r.used_count, r.expected_error_deg, kAskMorePairsDeg);
    }
    return s;
}

nlohmann::json choice_json(const QZFPTZ_EXT_REPORT &r) {
    // Starts as an object so that a report with no fitted candidate gives {} and not null.
    nlohmann::json candidates = nlohmann::json::object();
    for (int k = 0; k < 4; ++k) {
        if (r.candidate_fitted[k] == 0) continue;
        candidates[kCandidateNames[k]] = {{"loo_deg", figure(r.candidate_loo_deg[k])},
                                          {"rms_residual_deg", figure(r.candidate_rms_deg[k])},
                                          {"scatter_deg", figure(r.candidate_scatter_deg[k])},
                                          {"spare", r.candidate_spare[k]}};
    }
    return {{"reason", reason_text(r.reason)},
            {"candidates", candidates},
            {"checkable", r.fit_checkable != 0},
            {"expected_error_deg", figure(r.expected_error_deg)},
            {"base_tilt_deg",
             r.has_base_tilt ? nlohmann::json(r.base_tilt_deg) : nlohmann::json(nullptr)},
            {"more_pairs", asks_for_more_pairs(r)}};
}

}  // namespace fptz_tool
