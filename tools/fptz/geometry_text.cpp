/*
 * Turns an extension fit's report into indented text lines for people and a JSON object for the
 * record. Both functions first pass the raw report through geometry_of and then read only that
 * view, whose optional fields decide what appears. The text leaves out what is absent, while the
 * JSON keeps the key and writes null, so its set of top-level keys is the same for every report.
 */
#include "geometry_text.h"

#include "format_text.h"
#include "qzfptz.hpp"

namespace fptz_tool {

namespace {

// An unlisted source gives an empty string, not null, so the result can go straight to a %s.
const char *source_text(qzfptz::ext::FocalSource s) {
    switch (s) {
        case qzfptz::ext::FocalSource::fitted:
            return "recovered from the pairs";
        case qzfptz::ext::FocalSource::given:
            return "from --hfov";
        default:
            return "";
    }
}

}  // namespace

std::string geometry_text(const QZFPTZ_EXT_REPORT &r, const std::string &indent) {
    const qzfptz::ext::GeometryReport g = qzfptz::ext::geometry_of(r);
    std::string s;
    if (g.present) {
        s += indent + format_text(
                          "the dome sits (%.2f, %.2f, %.2f) m from the master, %.2f m "
                          "above the ground",
                          g.offset_m[0], g.offset_m[1], g.offset_m[2], g.dome_height_m);
        // One format call dereferences both optionals, so the standard errors are printed only
        // when offset and height each have one.
        if (g.offset_sd_m && g.dome_height_sd_m) {
            s += format_text(" (standard errors %.2f, %.2f, %.2f m; %.2f m)", (*g.offset_sd_m)[0],
                             (*g.offset_sd_m)[1], (*g.offset_sd_m)[2], *g.dome_height_sd_m);
        }
        s += "\n";
    }
    // A settled focal length hides the bare estimate here; geometry_json writes the two
    // independently.
    if (g.focal) {
        const qzfptz::ext::FocalLength &f = *g.focal;
        s += indent + format_text("the master's focal length %.1f px", f.focal_px.value);
        if (f.focal_px.sd > 0) s += format_text(" +- %.1f", f.focal_px.sd);
        s += format_text(" (%.1f deg across), principal point (%.1f, %.1f) px, %s\n", f.hfov_deg,
                         f.principal_x_px, f.principal_y_px, source_text(f.source));
    } else if (g.focal_estimate_px) {
        s += indent + format_text(
                          "the pairs put the master's focal length at %.1f +- %.1f px: "
                          "%s; give --hfov for the metric geometry\n",
                          g.focal_estimate_px->value, g.focal_estimate_px->sd,
                          g.focal_determined ? "pinned down" : "not pinned down (over 5 %)");
    }
    return s;
}

nlohmann::json geometry_json(const QZFPTZ_EXT_REPORT &r) {
    const qzfptz::ext::GeometryReport g = qzfptz::ext::geometry_of(r);
    nlohmann::json j;
    j["present"] = g.present;
    // Both arms are wrapped in json because the conditional operator needs one common type.
    j["offset_sd_m"] = g.offset_sd_m ? nlohmann::json(*g.offset_sd_m) : nlohmann::json(nullptr);
    j["dome_height_sd_m"] =
        g.dome_height_sd_m ? nlohmann::json(*g.dome_height_sd_m) : nlohmann::json(nullptr);
    if (g.focal) {
        const qzfptz::ext::FocalLength &f = *g.focal;
        // Two-way choice: every source other than fitted is recorded as "hfov".
        j["focal"] = {{"source", f.source == qzfptz::ext::FocalSource::fitted ? "pairs" : "hfov"},
                      {"focal_px", f.focal_px.value},
                      {"focal_sd_px", f.focal_px.sd},
                      {"hfov_deg", f.hfov_deg},
                      {"principal_px", {f.principal_x_px, f.principal_y_px}}};
    } else {
        j["focal"] = nullptr;
    }
    if (g.focal_estimate_px) {
        j["focal_estimate"] = {{"focal_px", g.focal_estimate_px->value},
                               {"focal_sd_px", g.focal_estimate_px->sd},
                               {"determined", g.focal_determined}};
    } else {
        j["focal_estimate"] = nullptr;
    }
    return j;
}

}  // namespace fptz_tool
