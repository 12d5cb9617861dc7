// What fptz calibrate and report say of the lens, from hand-made reports:
// nothing without a lens term; with one, the finding, the closest core
// settings and their cost; JSON null where a field does not apply.
#include <gtest/gtest.h>

#include <string>

#include "lens_text.h"
#include "qzfptz.hpp"

namespace {

using fptz_tool::lens_json;
using fptz_tool::lens_text;

// Builds a fixed-master report with a learnt radial lens for the tests below. The values it sets
// differ from one another, so a match in the text or the JSON points to one field.
QZFPTZ_EXT_REPORT fixed_with_lens() {
    QZFPTZ_EXT_REPORT r = qzfptz::ext::record<QZFPTZ_EXT_REPORT>();
    r.master_kind = QZFPTZ_EXT_MASTER_FIXED;
    r.lens_kind = QZFPTZ_EXT_LENS_RADIAL;
    r.lens_count = 2;
    r.lens_terms[0] = -0.21;
    r.lens_terms[1] = 0.04;
    r.lens_supported = 1;
    r.lens_criterion = QZFPTZ_EXT_LENS_CRITERION_LEAVE_ONE_OUT;
    // A bit mask over lens_score: 0x7 sets bits 0 to 2, so the three scores below count as present
    // and index 3 does not.
    r.has_lens_score = 0x7;
    r.lens_score[0] = 0.9;
    r.lens_score[1] = 0.2;
    r.lens_score[2] = 0.11;
    r.lens_corner_distortion_pct = -12.4;
    r.has_core_lens = 1;
    r.core_lens_radius = 812;
    r.core_lens_scale = 1100;
    r.core_settings_cost_deg = 0.27;
    return r;
}

// lens_kind stays as record() leaves it while lens_supported and the criterion are set, so those
// two fields alone must not produce any text. The JSON still carries its keys, with null in them.
TEST(LensText, NothingWithoutALensTerm) {
    QZFPTZ_EXT_REPORT r = qzfptz::ext::record<QZFPTZ_EXT_REPORT>();
    r.master_kind = QZFPTZ_EXT_MASTER_FISHEYE;
    r.lens_supported = 1;
    r.lens_criterion = QZFPTZ_EXT_LENS_CRITERION_LEAVE_ONE_OUT;
    EXPECT_EQ(lens_text(r), "");
    const nlohmann::json j = lens_json(r);
    EXPECT_EQ(j["kind"], "none");
    EXPECT_TRUE(j["terms"].is_null());
    EXPECT_TRUE(j["core_settings"].is_null());
    EXPECT_TRUE(j["edge_deviation_deg"].is_null());
    // No score bit is set here, so even the first entry is null; the array itself must still be
    // there to index.
    EXPECT_TRUE(j["score_by_terms"][0].is_null());
}

TEST(LensText, FixedMasterSaysTheLensAndTheClosestCoreSettings) {
    const std::string t = lens_text(fixed_with_lens());
    EXPECT_NE(t.find("the pairs show a lens the configuration does not model"), std::string::npos)
        << t;
    EXPECT_NE(t.find("radial distortion, 2 terms, -12.4 % at the picture's corner"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("leave-one-out"), std::string::npos) << t;
    EXPECT_NE(t.find("lens_radius 812, lens_scale 1100"), std::string::npos) << t;
    EXPECT_NE(t.find("0.27 deg"), std::string::npos) << t;
    const nlohmann::json j = lens_json(fixed_with_lens());
    EXPECT_EQ(j["kind"], "radial");
    EXPECT_EQ(j["core_settings"]["lens_radius"], 812);
    // Index 2 is the last score whose bit is set in 0x7. Index 3 must be null and not 0, which
    // would read as a perfect score.
    EXPECT_DOUBLE_EQ(j["score_by_terms"][2].get<double>(), 0.11);
    EXPECT_TRUE(j["score_by_terms"][3].is_null());
    EXPECT_TRUE(j["edge_deviation_deg"].is_null());
    EXPECT_DOUBLE_EQ(j["corner_distortion_pct"].get<double>(), -12.4);
}

// The fisheye's counterpart of the fixed-master test: the deviation at the circle's edge takes the
// place of the corner distortion, and three curve coefficients that of radius and scale.
TEST(LensText, FisheyeGivesTheThreeCoefficients) {
    QZFPTZ_EXT_REPORT r = qzfptz::ext::record<QZFPTZ_EXT_REPORT>();
    r.master_kind = QZFPTZ_EXT_MASTER_FISHEYE;
    r.lens_kind = QZFPTZ_EXT_LENS_FISHEYE_CURVE;
    r.lens_family = QZFPTZ_EXT_PROJECTION_EQUISOLID;
    r.lens_count = 3;
    r.lens_edge_deviation_deg = -3.1;
    r.has_core_fisheye = 1;
    r.core_fisheye_c2 = -14907;
    r.core_fisheye_c1 = -74199;
    r.core_fisheye_c0 = 89553;
    r.core_settings_cost_deg = 0.71;
    const std::string t = lens_text(r);
    EXPECT_NE(t.find("a fisheye curve of the equisolid family, 3 terms"), std::string::npos) << t;
    EXPECT_NE(t.find("-3.10 deg from the configured curve at the circle's edge"), std::string::npos)
        << t;
    EXPECT_NE(t.find("fisheye_c2 -14907, fisheye_c1 -74199, fisheye_c0 89553"), std::string::npos)
        << t;
    EXPECT_NE(t.find("0.71 deg"), std::string::npos) << t;
    // Without closest settings the text says the core block keeps the error.
    r.has_core_fisheye = 0;
    // Only the flag is cleared; the coefficients and the cost of 0.71 are still in the record. The
    // output must therefore go by has_core_fisheye and not by whether the numbers look filled in.
    EXPECT_NE(lens_text(r).find("no core settings"), std::string::npos);
    EXPECT_TRUE(lens_json(r)["core_settings_cost_deg"].is_null());
}

}  // namespace
