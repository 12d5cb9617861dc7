// qzfptz.hpp's view of the extension: records sized as a host sets them,
// the report's lens as typed C++ (empty where a value does not apply), and
// the fisheye presets as the C export gives them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "qzfptz.hpp"
#include "support/host.h"

namespace {

namespace ext = qzfptz::ext;

// Checks the typed C++ view against the C interface beneath it. Reports come either from a real
// calibration through a Host or from a record filled by hand, which reaches combinations of fields
// a fit might not give; lens_of, choice_of and off_ground_of then turn them into optionals and
// enums. The preset and locate tests instead make the same request through the wrapper and through
// the C function and compare the answers. Each test builds what it needs, so their order does not
// matter.
TEST(WrapperExt, RecordsCarryTheirSize) {
    const auto cali = ext::record<QZFPTZ_EXT_CALI_PARAM>();
    const auto report = ext::record<QZFPTZ_EXT_REPORT>();
    const auto locate = ext::record<QZFPTZ_EXT_LOCATE_PARAM>();
    EXPECT_EQ(cali.size, static_cast<int32_t>(sizeof cali));
    EXPECT_EQ(report.size, static_cast<int32_t>(sizeof report));
    EXPECT_EQ(locate.size, static_cast<int32_t>(sizeof locate));
    EXPECT_EQ(cali.count, 0);
    EXPECT_EQ(locate.block, nullptr);
}

TEST(WrapperExt, LensOfAReportKeepsOnlyWhatApplies) {
    // A real fit without a lens term: nothing learnt, nothing to offer.
    ext_test::Rng rng(61);
    // The false asks for a master that is not a fisheye, which is why the report must read as
    // MasterKind::fixed below.
    const ext_test::Installation inst =
        ext_test::random_installation(rng, false, ext_test::Vec3{0.5, 0, 0});
    ext_test::Host host(inst);
    const ext_test::CalibrationRun run = host.calibrate(ext_test::spread_pairs(inst, 9, 1, rng));
    ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
    const ext::LensReport none = ext::lens_of(run.report);
    EXPECT_EQ(none.master, ext::MasterKind::fixed);
    EXPECT_FALSE(none.learnt());
    EXPECT_FALSE(none.corner_distortion_pct || none.edge_deviation_deg || none.core_lens ||
                 none.core_fisheye || none.core_settings_cost_deg);

    QZFPTZ_EXT_REPORT r = ext::record<QZFPTZ_EXT_REPORT>();
    r.master_kind = QZFPTZ_EXT_MASTER_FISHEYE;
    r.lens_kind = QZFPTZ_EXT_LENS_FISHEYE_CURVE;
    r.lens_family = QZFPTZ_EXT_PROJECTION_STEREOGRAPHIC;
    r.lens_count = 2;
    r.lens_terms[0] = 1.02;
    r.lens_criterion = QZFPTZ_EXT_LENS_CRITERION_INFORMATION;
    // Bit i says whether lens_score[i] counts. 0b101 sets bits 0 and 2, so the scores 3 and 1 come
    // through and the 99 at index 1 must come out empty.
    r.has_lens_score = 0b101;
    r.lens_score[0] = 3;
    r.lens_score[1] = 99;  // not flagged: not a figure
    r.lens_score[2] = 1;
    r.lens_edge_deviation_deg = 2.5;
    r.lens_corner_distortion_pct = 7;  // not a fisheye's figure
    // Only the fisheye's core figures are filled in, so core_fisheye must hold a value while
    // core_lens stays empty.
    r.has_core_fisheye = 1;
    r.core_fisheye_c2 = 31625;
    r.core_fisheye_c1 = -122188;
    r.core_fisheye_c0 = 90281;
    r.core_settings_cost_deg = 0.4;
    const ext::LensReport l = ext::lens_of(r);
    EXPECT_TRUE(l.learnt());
    EXPECT_EQ(l.kind, ext::LensKind::fisheye_curve);
    EXPECT_EQ(l.family, ext::Projection::stereographic);
    EXPECT_EQ(l.criterion, ext::LensCriterion::information);
    // Exact comparison of doubles is right here: the wrapper has to hand over the stored value,
    // with no arithmetic that could round it.
    EXPECT_EQ(l.terms[0], 1.02);
    EXPECT_EQ(l.score[0], 3.0);
    EXPECT_FALSE(l.score[1]);
    EXPECT_EQ(l.score[2], 1.0);
    EXPECT_EQ(l.edge_deviation_deg, 2.5);
    EXPECT_FALSE(l.corner_distortion_pct);
    // An assert rather than an expect, since the next line dereferences the optional.
    ASSERT_TRUE(l.core_fisheye);
    EXPECT_EQ(l.core_fisheye->c1, -122188);
    EXPECT_FALSE(l.core_lens);
    EXPECT_EQ(l.core_settings_cost_deg, 0.4);
}

TEST(WrapperExt, ChoiceOfAReportLeavesEmptyWhatWasNotComputed) {
    // 4 pairs of a fixed master: the plane passes through them, the
    // rotation is checked; a core fit judges no candidate.
    ext_test::Rng rng(62);
    const ext_test::Installation inst =
        ext_test::random_installation(rng, false, ext_test::Vec3{0, 0, 0});
    ext_test::Host host(inst);
    const ext_test::Pairs pairs = ext_test::spread_pairs(inst, 4, 1, rng);
    const ext_test::CalibrationRun run = host.calibrate(pairs);
    ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
    const ext::ChoiceReport c = ext::choice_of(run.report);
    EXPECT_TRUE(c.checkable);
    const ext::CandidateReport &plane = c.candidates[QZFPTZ_EXT_CANDIDATE_PLANE];
    EXPECT_TRUE(plane.exact());
    // A plane that goes through all four points leaves no residual to judge it by, so these
    // figures must be empty and not a flattering zero.
    EXPECT_FALSE(plane.loo_deg || plane.scatter_deg);
    const ext::CandidateReport &rotation = c.candidates[QZFPTZ_EXT_CANDIDATE_ROTATION];
    // All three must be present before the dereference below, which ties the typed figure to the C
    // report's own field.
    ASSERT_TRUE(rotation.loo_deg && rotation.rms_deg && rotation.scatter_deg);
    EXPECT_EQ(*rotation.loo_deg, run.report.rotation_loo_deg);
    EXPECT_FALSE(c.candidates[QZFPTZ_EXT_CANDIDATE_CORE].fitted);
    ASSERT_TRUE(c.expected_error_deg);
    EXPECT_GT(*c.expected_error_deg, 0);
    EXPECT_FALSE(c.base_tilt_deg);  // a fixed master's base is not measured

    // A fresh report, so no figure from the calibration above can be mistaken for one of the core
    // fit.
    QZFPTZ_EXT_REPORT core = ext::record<QZFPTZ_EXT_REPORT>();
    unsigned char block[QZFPTZ_FISHEYE_BLOCK_SIZE];
    int32_t size = 0;
    const QZFPTZ_EXT_CALI_PARAM p = host.param(pairs);
    QZFPTZ_EXT_CalibrateCore(host.memory(), &p, nullptr, block, &size, &core);
    const ext::ChoiceReport none = ext::choice_of(core);
    EXPECT_FALSE(none.expected_error_deg || none.base_tilt_deg || none.checkable);
    // Covers the plane and rotation slots too, though the same four pairs gave results for both in
    // the first report.
    for (const ext::CandidateReport &k : none.candidates) EXPECT_FALSE(k.fitted);
}

// The off-ground pairs as the C record holds them: a height (with its
// standard error) for each flagged pair only, none from a record that stops
// before the fields.
TEST(WrapperExt, OffGroundPairsAreTheRecords) {
    QZFPTZ_EXT_REPORT r = ext::record<QZFPTZ_EXT_REPORT>();
    // The pair count sets the length of height_m: four slots, one for each pair, flagged or not.
    // Only index 2 is flagged, so count() is 1 while the size is 4.
    r.count = 4;
    r.off_ground_shown = 1;
    r.off_ground_count = 1;
    r.off_ground[2] = 1;
    r.off_ground_height_m[2] = 1.25;
    r.off_ground_height_sd_m[2] = 0.05;
    const ext::OffGroundReport g = ext::off_ground_of(r);
    EXPECT_TRUE(g.shown);
    ASSERT_EQ(g.height_m.size(), 4u);
    EXPECT_EQ(g.count(), 1);
    ASSERT_TRUE(g.height_m[2]);
    EXPECT_EQ(g.height_m[2]->value, 1.25);
    EXPECT_EQ(g.height_m[2]->sd, 0.05);
    EXPECT_FALSE(g.height_m[0] || g.height_m[1] || g.height_m[3]);
    // The record now claims to end just before off_ground_shown, as one from a host built with a
    // shorter struct would. The values are still in memory behind that point, so an empty result
    // shows that the reader goes by size and not by content.
    r.size = static_cast<int32_t>(offsetof(QZFPTZ_EXT_REPORT, off_ground_shown));
    const ext::OffGroundReport old = ext::off_ground_of(r);
    EXPECT_FALSE(old.shown);
    EXPECT_TRUE(old.height_m.empty());
}

TEST(WrapperExt, FisheyePresetIsTheCExport) {
    const auto p = ext::fisheye_curve_for(ext::Projection::equisolid, 170);
    ASSERT_TRUE(p);
    int32_t c2 = 0, c1 = 0, c0 = 0;
    double residual = 0;
    // Same family and same angle as the wrapper call above, so curve and residual must agree
    // exactly, not just closely.
    ASSERT_EQ(
        QZFPTZ_EXT_FisheyeCurveFor(QZFPTZ_EXT_PROJECTION_EQUISOLID, 170, &c2, &c1, &c0, &residual),
        QZFPTZ_EXT_OK);
    EXPECT_EQ(p.value.curve.c2, c2);
    EXPECT_EQ(p.value.curve.c1, c1);
    EXPECT_EQ(p.value.curve.c0, c0);
    EXPECT_EQ(p.value.residual_deg, residual);
    const auto refused = ext::fisheye_curve_for(ext::Projection::orthographic, 190);
    EXPECT_FALSE(refused);
    // The typed status keeps the C error's number, so a caller can cast it back and compare it
    // with the C constants.
    EXPECT_EQ(static_cast<int32_t>(refused.status), QZFPTZ_EXT_ERR_PARAM);
    EXPECT_FALSE(ext::fisheye_curve_for(ext::Projection::none, 180));
}

// The wrapper's locate asks what the C record asks: the same reading for
// every way of aiming, and the findings typed, empty where they do not
// apply.
TEST(WrapperExt, LocateAsksAsTheRecordDoes) {
    ext_test::Rng rng(62);
    const ext_test::Installation inst =
        ext_test::random_installation(rng, true, ext_test::Vec3{1, 0, 0});
    ext_test::Host host(inst);
    const ext_test::CalibrationRun run =
        host.calibrate(ext_test::spread_pairs(inst, 8, 1, rng), QZFPTZ_EXT_MODEL_AUTO, 5);
    ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
    const qzfptz::Rect rect{2900, 2000, 3300, 2800};
    // Fields are standing, fraction and target height. The cases are the defaults, a height alone,
    // standing at the usual 0.5, standing at 0.8, and standing at 0 with a height.
    const ext::Aiming aims[] = {
        {}, {false, 0.5, 1.7}, {true, 0.5, 0}, {true, 0.8, 0}, {true, 0, 1.6}};
    for (const ext::Aiming &a : aims) {
        const qzfptz::Result<ext::Located> got = ext::locate(
            host.memory(), run.block.bytes, run.block.size, rect, inst.width, inst.height, a);
        ASSERT_TRUE(got.ok()) << a.standing << " " << a.fraction;
        QZFPTZ_EXT_LOCATE_PARAM p = ext::record<QZFPTZ_EXT_LOCATE_PARAM>();
        p.block = run.block.bytes;
        p.block_size = run.block.size;
        p.left = rect.left;
        p.top = rect.top;
        p.right = rect.right;
        p.bottom = rect.bottom;
        p.image_width = inst.width;
        p.image_height = inst.height;
        p.target_height_m = a.target_height_m;
        if (a.standing) {
            p.aim_flags = QZFPTZ_EXT_AIM_STANDING;
            // 0.5 is what standing means without a fraction, so it goes without the second flag.
            // 0.8 sets both flags, and so does 0, where the flag is what tells a requested zero
            // from a field left unset.
            if (a.fraction != 0.5) {
                p.aim_flags |= QZFPTZ_EXT_AIM_FRACTION;
                p.aim_fraction = a.fraction;
            }
        }
        // The findings are written through p.info, so this record needs its size set and has to
        // live until the C call returns.
        QZFPTZ_EXT_LOCATE_INFO info = ext::record<QZFPTZ_EXT_LOCATE_INFO>();
        p.info = &info;
        QZFPTZ_LOCATE_RESULT want{};
        ASSERT_EQ(QZFPTZ_EXT_Locate(host.memory(), &p, &want), QZFPTZ_EXT_OK);
        EXPECT_EQ(got.value.aim.pan, want.pan);
        EXPECT_EQ(got.value.aim.tilt, want.tilt);
        EXPECT_EQ(got.value.aim.zoom, want.zoom);
        const ext::Findings &f = got.value.found;
        EXPECT_EQ(static_cast<int32_t>(f.aimed), info.aim);
        // Presence is checked in both directions: a height exactly when the C record names a
        // source for it, a distance exactly when it reports the foot on the ground.
        EXPECT_EQ(f.target_height_m.has_value(), info.height_source != QZFPTZ_EXT_HEIGHT_NONE);
        EXPECT_EQ(f.distance_m.has_value(), info.foot_on_ground != 0);
        // With neither standing nor a height asked for, the aim is the centre of the rectangle and
        // nothing is measured.
        if (!a.standing && a.target_height_m == 0) {
            EXPECT_EQ(f.aimed, ext::Aimed::centre);
            EXPECT_FALSE(f.target_height_m || f.target_width_m || f.distance_m);
        }
        // Holds for the 1.7 and 1.6 cases: a height the caller supplies is reported as given,
        // standing or not.
        if (a.target_height_m > 0) {
            EXPECT_EQ(f.height_source, ext::HeightSource::given);
        }
    }
    // A refusal is the extension's code.
    const auto bad = ext::locate(host.memory(), run.block.bytes, 72, rect, inst.width, inst.height);
    // The bytes, rectangle and image size are those that worked above; only the stated block size,
    // 72, differs, so the refusal comes from that.
    EXPECT_EQ(static_cast<int32_t>(bad.status), QZFPTZ_EXT_ERR_BLOCK_FOREIGN);
}

}  // namespace
