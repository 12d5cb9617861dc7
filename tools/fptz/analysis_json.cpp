/*
 * Turns a finished calibration analysis into one JSON document, copying results and computing
 * nothing beyond rounding and 1-based numbering. analysis_to_json writes the run's settings, the
 * verdict and block, then the library's own check, and calls pair_json for each row. Acceptance
 * (rc 1) decides the shape: an accepted fit gets located directions and errors, a rejected one
 * gets the set of pairs to drop. The row flags and has_ fields must be final before the call.
 */
#include "analysis_json.h"

#include <cmath>

#include "block_file.h"

namespace fptz_tool {

namespace {

// Thousandths of a degree: finer digits only repeat the integer inputs.
double rounded(double v) {
    // Rounds to the nearest step, not down: 1.23456 becomes 1235 after scaling and is written as
    // 1.235.
    return std::round(v * 1000) / 1000;
}

nlohmann::json pair_json(const Analysis &a, const PairRow &row) {
    nlohmann::json j;
    j["pair"] = row.index;
    j["line"] = row.pair.line;
    j["master_x"] = row.pair.x;
    j["master_y"] = row.pair.y;
    j["dome_pan"] = row.pair.pan;
    j["dome_tilt"] = row.pair.tilt;
    // Without an accepted block there is no direction to compare with the reading, so these keys
    // are left out rather than written as zeros.
    if (a.accepted()) {
        j["located"] = {{"rc", status_code(row.at.status)},
                        {"pan", row.at.value.pan},
                        {"tilt", row.at.value.tilt},
                        {"zoom", row.at.value.zoom}};
        j["error_pan_deg"] = rounded(row.err_pan);
        j["error_tilt_deg"] = rounded(row.err_tilt);
        j["error_deg"] = rounded(row.err);
    }
    // The key's absence means no leave-one-out error exists for this pair; a zero would read as a
    // perfect prediction.
    if (row.loo) j["leave_one_out_deg"] = rounded(row.loo_err);
    if (row.loo_rejected) j["rejected_without_it"] = true;
    if (a.has_report) j["library_fit_error_deg"] = rounded(row.fit_err);
    if (a.has_residual_test) j["residual_share"] = row.share;
    j["flagged"] = row.flagged;
    if (row.off_ground) j["off_ground_height_m"] = rounded(row.off_ground_height);
    if (!a.accepted()) j["drop"] = row.dropped;
    return j;
}

}  // namespace

nlohmann::json analysis_to_json(const ToolConfig &config, const Installation &inst,
                                const std::string &pairs_source, const Analysis &a,
                                const std::vector<std::string> &warnings) {
    nlohmann::json j;
    j["config_file"] = config.source;
    j["pairs_file"] = pairs_source;
    j["camera"] = a.fisheye ? "fisheye" : "fixed";
    j["effective_config"] = config_to_json(inst.effective());
    j["zoom_table"] = config.zoom_table;
    j["count"] = a.rows.size();
    j["rc"] = a.rc;
    j["status"] = a.accepted() ? "accepted" : "rejected";
    // The key stays present as null on rejection, so a reader can test its value without first
    // testing for the key.
    j["block"] = a.accepted() ? describe_block(a.block) : nlohmann::json(nullptr);
    if (a.has_residual_test) {
        // The report describes the library's fit even when "fit" below names another method,
        // because use_method_block leaves it untouched.
        const QZFPTZ_EXT_REPORT &r = a.report;
        j["residual_test"] = {{"sum", r.fixed_residual_sum},
                              {"bound", kResidualBound},
                              {"passes", r.fixed_passed == 1},
                              {"values",
                               {r.fixed_values[0], r.fixed_values[1], r.fixed_values[2],
                                r.fixed_values[3], r.fixed_values[4], r.fixed_values[5]}},
                              {"reported_by", "QZFPTZ_EXT_CalibrateCore"}};
    } else if (a.has_report) {
        j["library_matrix"] = {{"orthonormality_error", a.report.fisheye_orthogonality},
                               {"determinant", a.report.fisheye_det}};
    }
    j["fit"] = a.fit;
    // Started as an explicit array so that no rows gives [] and not null.
    j["pairs"] = nlohmann::json::array();
    nlohmann::json flagged = nlohmann::json::array();
    for (const PairRow &row : a.rows) {
        j["pairs"].push_back(pair_json(a, row));
        if (row.flagged) flagged.push_back(row.index);
    }
    if (a.accepted()) j["median_error_deg"] = rounded(a.median_err);
    j["median_leave_one_out_deg"] = rounded(a.median_loo);
    j["flagged"] = flagged;
    if (!a.accepted()) {
        nlohmann::json drop = nlohmann::json::array();
        // drop_set holds 0-based positions while "pair" and "flagged" count from 1: {0, 4} is
        // written as [1, 5].
        for (int i : a.drop_set) drop.push_back(i + 1);
        j["drop"] = {{"pairs", drop}, {"library_accepts_without_them", a.drop_set_passes}};
    }
    j["warnings"] = warnings;
    return j;
}

}  // namespace fptz_tool
