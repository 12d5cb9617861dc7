/*
 * Words the lens findings of an extension fit as a paragraph for people and as JSON, and maps
 * projection constants to names and back. Both report functions read the raw report through
 * lens_of. The text is empty unless a lens was learnt, then names the lens, how it was chosen and
 * which core settings come nearest. The JSON is written in every case, with null where a value is
 * missing. The name helpers return an empty string for an unknown value, and callers test the
 * first character to drop the phrase or write null.
 */
#include "lens_text.h"

#include <cstring>

#include "format_text.h"
#include "qzfptz.hpp"

namespace fptz_tool {

namespace {

const char *criterion_text(qzfptz::ext::LensCriterion c) {
    switch (c) {
        case qzfptz::ext::LensCriterion::leave_one_out:
            return "leave-one-out error";
        case qzfptz::ext::LensCriterion::information:
            return "an information criterion";
        default:
            return "";
    }
}

// The plural follows the count: "1 term", but "0 terms" and "3 terms".
std::string terms_text(const qzfptz::ext::LensReport &l) {
    return format_text("%d term%s", l.count, l.count == 1 ? "" : "s");
}

// Turns an empty optional into JSON null, so a key stays present even when its value does not
// apply.
template <typename T>
nlohmann::json or_null(const std::optional<T> &v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

}  // namespace

const char *projection_name(int32_t projection) {
    switch (projection) {
        case QZFPTZ_EXT_PROJECTION_EQUIDISTANT:
            return "equidistant";
        case QZFPTZ_EXT_PROJECTION_EQUISOLID:
            return "equisolid";
        case QZFPTZ_EXT_PROJECTION_STEREOGRAPHIC:
            return "stereographic";
        case QZFPTZ_EXT_PROJECTION_ORTHOGRAPHIC:
            return "orthographic";
        default:
            return "";
    }
}

// Walks the constants from equidistant to orthographic and compares names, so projection_name
// stays the one table of spellings. This relies on those two being the lowest and highest of the
// named values; a new projection outside that range would not be found. The match is exact, case
// included.
int32_t projection_of(const std::string &name) {
    for (int32_t p = QZFPTZ_EXT_PROJECTION_EQUIDISTANT; p <= QZFPTZ_EXT_PROJECTION_ORTHOGRAPHIC;
         ++p) {
        if (name == projection_name(p)) return p;
    }
    return 0;
}

std::string lens_text(const QZFPTZ_EXT_REPORT &r) {
    const qzfptz::ext::LensReport l = qzfptz::ext::lens_of(r);
    if (!l.learnt()) return "";
    std::string what;
    // A learnt lens that is not radial is described as a fisheye curve.
    if (l.kind == qzfptz::ext::LensKind::radial) {
        what = "radial distortion, " + terms_text(l);
        if (l.corner_distortion_pct) {
            what += format_text(", %+.1f %% at the picture's corner", *l.corner_distortion_pct);
        }
    } else {
        // With a known family and two terms this reads "a fisheye curve of the equisolid family, 2
        // terms"; with an unknown one the family phrase drops out and the rest still reads as a
        // sentence.
        const char *family = projection_name(static_cast<int32_t>(l.family));
        what = std::string("a fisheye curve") +
               (*family != '\0' ? std::string(" of the ") + family + " family" : "") + ", " +
               terms_text(l);
        if (l.edge_deviation_deg) {
            // The plus flag prints the sign of positive values too, since the direction of the
            // deviation matters: +0.50 and -0.50 are different lenses.
            what += format_text(", %+.2f deg from the configured curve at the circle's edge",
                                *l.edge_deviation_deg);
        }
    }
    const char *criterion = criterion_text(l.criterion);
    if (*criterion != '\0') what += std::string(" (chosen by ") + criterion + ")";
    std::string s = "LENS: the pairs show a lens the configuration does not model: " + what +
                    ". The extension's block (version 2) carries it.\n";
    // Stays empty when the report has neither kind of core settings, and that emptiness selects
    // the closing sentence below. Lens correction settings take precedence over fisheye
    // coefficients.
    std::string settings;
    if (l.core_lens) {
        settings = format_text("lens_radius %d, lens_scale %d (lens correction on)",
                               l.core_lens->lens_radius, l.core_lens->lens_scale);
    } else if (l.core_fisheye) {
        settings = format_text("fisheye_c2 %d, fisheye_c1 %d, fisheye_c0 %d", l.core_fisheye->c2,
                               l.core_fisheye->c1, l.core_fisheye->c0);
    }
    if (settings.empty()) {
        s += "  The fit found no core settings that come close to it: a host of the core block "
             "keeps the lens error.\n";
        return s;
    }
    s += "  For a host that stores the core block, the closest core settings are " + settings +
         format_text(
             ";\n  they still cost %.2f deg (root mean square over the picture) against the "
             "extension's block.\n",
             l.core_settings_cost_deg ? *l.core_settings_cost_deg : 0.0);
    return s;
}

nlohmann::json lens_json(const QZFPTZ_EXT_REPORT &r) {
    const qzfptz::ext::LensReport l = qzfptz::ext::lens_of(r);
    static const char *const kKinds[] = {"none", "radial", "fisheye_curve"};
    // The kind indexes a three-entry table, so it is range-checked first and any other value is
    // written as "unknown".
    const int32_t kind = static_cast<int32_t>(l.kind);
    nlohmann::json j;
    j["kind"] = kind >= 0 && kind <= 2 ? kKinds[kind] : "unknown";
    const char *family = projection_name(static_cast<int32_t>(l.family));
    j["family"] = *family != '\0' ? nlohmann::json(family) : nlohmann::json(nullptr);
    j["count"] = l.count;
    // count is written even when nothing was learnt, but the terms themselves are then null.
    j["terms"] = l.learnt() ? nlohmann::json(l.terms) : nlohmann::json(nullptr);
    j["supported"] = l.supported;
    const char *criterion = criterion_text(l.criterion);
    j["criterion"] = *criterion != '\0' ? nlohmann::json(criterion) : nlohmann::json(nullptr);
    // Missing scores are pushed as null rather than skipped, so each score keeps its position in
    // the array.
    nlohmann::json scores = nlohmann::json::array();
    for (const auto &s : l.score) scores.push_back(or_null(s));
    j["score_by_terms"] = scores;
    j["corner_distortion_pct"] = or_null(l.corner_distortion_pct);
    j["edge_deviation_deg"] = or_null(l.edge_deviation_deg);
    // The keys inside core_settings tell a reader which kind of master they belong to; the same
    // order of precedence as in lens_text applies.
    if (l.core_lens) {
        j["core_settings"] = {{"lens_radius", l.core_lens->lens_radius},
                              {"lens_scale", l.core_lens->lens_scale}};
    } else if (l.core_fisheye) {
        j["core_settings"] = {{"fisheye_c2", l.core_fisheye->c2},
                              {"fisheye_c1", l.core_fisheye->c1},
                              {"fisheye_c0", l.core_fisheye->c0}};
    } else {
        j["core_settings"] = nullptr;
    }
    j["core_settings_cost_deg"] = or_null(l.core_settings_cost_deg);
    return j;
}

}  // namespace fptz_tool
