// Real lens shapes in the simulator, checked by facts from outside their
// own code: pictures that invert themselves, the corner distortion and
// field of view measured on the rays, textbook projection radii, and the
// default fisheye curve's distance from each projection.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim_lens_draw.h"
#include "sim_random.h"
#include "sim_trial.h"

namespace fptz_sim {
namespace {

const LensFamily kFixedLenses[] = {LensFamily::barrel, LensFamily::wave, LensFamily::division,
                                   LensFamily::real_fixed};
const LensFamily kFisheyeLenses[] = {LensFamily::equidistant, LensFamily::equisolid,
                                     LensFamily::stereographic, LensFamily::orthographic,
                                     LensFamily::real_fisheye};

Installation drawn(LensFamily lens, uint64_t seed, double corner_min = 0.03,
                   double corner_max = 0.18) {
    Scenario s;
    s.kind = lens_fits(lens, MasterKind::fixed) ? MasterKind::fixed : MasterKind::fisheye;
    s.lens = lens;
    s.corner_distortion_min = corner_min;
    s.corner_distortion_max = corner_max;
    Rng rng(derive_seed(2024, static_cast<uint64_t>(lens), seed));
    return draw_installation(s, rng);
}

// A level fixed camera looking along +x from 5 m, before its lens.
Installation bare_fixed() {
    FixedChoice c;
    c.heading_deg = 0;
    c.tilt_deg = 0;
    return fixed_installation(5, c, {}, 0);
}

// The angle off the optical axis of the ray through a pixel.
double off_axis_deg(const MasterCamera &m, double u, double v) {
    Vec3 d;
    EXPECT_TRUE(m.ray(u, v, &d)) << u << " " << v;
    return angle_deg(d, m.axes.forward);
}

TEST(SimLenses, PicturesInvertThemselvesToTheCorners) {
    for (const LensFamily lens :
         {LensFamily::barrel, LensFamily::wave, LensFamily::division, LensFamily::equidistant,
          LensFamily::equisolid, LensFamily::stereographic, LensFamily::orthographic}) {
        SCOPED_TRACE(lens_name(lens));
        for (uint64_t i = 0; i < 12; ++i) {
            const MasterCamera m = drawn(lens, i).master;
            ASSERT_EQ(m.lens, lens);
            Rng rng(i);
            int seen = 0;
            // Scene points back from their pixels.
            for (int k = 0; k < 300; ++k) {
                const Vec3 p{rng.uniform(-25, 25), rng.uniform(-25, 25), k % 2 ? 1.7 : 0.0};
                double u = 0, v = 0;
                if (!m.project(p, &u, &v)) continue;
                ++seen;
                Vec3 back;
                ASSERT_TRUE(m.back_project(u, v, p.z, &back));
                EXPECT_NEAR(length(back - p), 0, 1e-6);
            }
            EXPECT_GT(seen, 20);
            // Pixels back from their rays, the picture's corners and the
            // lens circle's rim included.
            const bool fisheye = m.kind == MasterKind::fisheye;
            for (int k = 0; k < 200; ++k) {
                double u = 0, v = 0;
                if (fisheye) {
                    const double a = rng.uniform(0, 2 * kPi);
                    const double r =
                        m.fisheye.radius * (k < 8 ? 1 - 1e-9 : std::sqrt(rng.uniform()));
                    u = m.fisheye.cx + r * std::cos(a);
                    v = m.fisheye.cy + r * std::sin(a);
                    if (u < 0 || v < 0 || u > m.width - 1 || v > m.height - 1) continue;
                } else {
                    // The corners just inside, where rounding cannot leave.
                    u = k < 4 ? 1e-6 + (k & 1) * (m.width - 1 - 2e-6) : rng.uniform(0, m.width - 1);
                    v = k < 4 ? 1e-6 + (k >> 1) * (m.height - 1 - 2e-6)
                              : rng.uniform(0, m.height - 1);
                }
                Vec3 d;
                ASSERT_TRUE(m.ray(u, v, &d)) << u << " " << v;
                double a = 0, b = 0;
                ASSERT_TRUE(m.project(m.position + 10.0 * d, &a, &b)) << u << " " << v;
                EXPECT_NEAR(a, u, 1e-6);
                EXPECT_NEAR(b, v, 1e-6);
            }
        }
    }
}

TEST(SimLenses, RadiusGrowsPastThePictureAtTheStrongestDistortion) {
    // A lens whose radius turned back inside its picture would show two
    // scene points at one pixel, or none at its corners.
    for (const LensFamily lens : kFixedLenses) {
        SCOPED_TRACE(lens_name(lens));
        for (uint64_t i = 0; i < 300; ++i) {
            const MasterCamera m =
                drawn(lens, i, kMaxCornerDistortion, kMaxCornerDistortion).master;
            const FixedDistortion &d = m.pinhole.distortion;
            double last = -1;
            for (int k = 0; k <= 400; ++k) {
                const double rd = d.distorted_radius(d.max_ideal_radius * k / 400);
                ASSERT_GT(rd, last) << "draw " << i;
                last = rd;
            }
            for (int k = 0; k < 4; ++k) {
                Vec3 ray;
                EXPECT_TRUE(m.ray((k & 1) * (m.width - 1.0), (k >> 1) * (m.height - 1.0), &ray))
                    << "draw " << i << " corner " << k;
            }
        }
    }
    for (const LensFamily lens : kFisheyeLenses) {
        SCOPED_TRACE(lens_name(lens));
        for (uint64_t i = 0; i < 300; ++i) {
            const FisheyeCurve &c = drawn(lens, i).master.fisheye.curve;
            double last = -1;
            for (int k = 0; k <= 400; ++k) {
                const double r = c.radius_at(c.max_theta * k / 400);
                ASSERT_GT(r, last) << "draw " << i;
                last = r;
            }
        }
    }
}

TEST(SimLenses, CornerDistortionAndFieldOfViewAreTheOnesAskedFor) {
    struct Case {
        const char *what;
        LensFamily family;
        double hfov, corner, tail, third;
    };
    const Case cases[] = {
        {"mild barrel, two coefficients", LensFamily::barrel, 82, -0.03, 0.2, 0},
        {"strong barrel, k2 < 0", LensFamily::barrel, 106, -0.18, -0.3, 0},
        {"barrel, three coefficients", LensFamily::barrel, 95, -0.12, 0.4, 0.08},
        {"division", LensFamily::division, 100, -0.15, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Installation in = bare_fixed();
        FixedLensShape sh;
        sh.family = c.family;
        sh.hfov_deg = c.hfov;
        sh.corner = c.corner;
        sh.tail = c.tail;
        sh.third = c.third;
        give_fixed_lens(sh, &in);
        const MasterCamera &m = in.master;
        const PinholeLens &p = m.pinhole;
        const FixedDistortion &d = p.distortion;
        // Across the picture's width at the principal point's height.
        EXPECT_NEAR(off_axis_deg(m, 0, p.cy) + off_axis_deg(m, m.width, p.cy), c.hfov, 1e-9);
        const double corners[4][2] = {{0, 0}, {1920, 0}, {0, 1080}, {1920, 1080}};
        for (const auto &corner : corners) {
            // (r_distorted - r_ideal) / r_ideal, the ideal radius the
            // pinhole's for the ray's angle.
            const double rd = std::hypot(corner[0] - p.cx, corner[1] - p.cy);
            const double ideal = std::tan(off_axis_deg(m, corner[0], corner[1]) * kDegree);
            EXPECT_NEAR((rd - p.focal * ideal) / (p.focal * ideal), c.corner, 1e-9);
            // The textbook formulas on the model's coefficients.
            const double r2 = ideal * ideal;
            const double formula = d.model == FixedDistortion::Model::division
                                       ? d.lambda * (rd / p.focal) * (rd / p.focal)
                                       : r2 * (d.k1 + r2 * (d.k2 + r2 * d.k3));
            EXPECT_NEAR(formula, c.corner, 1e-9);
        }
        EXPECT_EQ(c.third == 0, d.k3 == 0);
        EXPECT_EQ(in.setup.config.lens_kind, 0);  // the integrator's start: correction off
    }
}

TEST(SimLenses, WaveLensTurnsBackAtItsLowPoint) {
    Installation in = bare_fixed();
    FixedLensShape sh;
    sh.family = LensFamily::wave;
    sh.hfov_deg = 90;
    sh.low = -0.05;
    sh.tail = 1.05;
    give_fixed_lens(sh, &in);
    const FixedDistortion &d = in.master.pinhole.distortion;
    EXPECT_LT(d.k1, 0);
    EXPECT_GT(d.k2, 0);
    // Along the diagonal: down to the low point inside the picture, then
    // back up past zero before the corner.
    const double corner = std::hypot(960.0, 540.0) / in.master.pinhole.focal;
    double lowest = 0, where = 0, last = 0;
    for (int k = 1; k <= 1000; ++k) {
        const double rd = corner * k / 1000;
        double x = 0, y = 0;
        ASSERT_TRUE(d.undistort(rd, 0, &x, &y));
        last = (rd - x) / x;
        if (last < lowest) {
            lowest = last;
            where = static_cast<double>(k) / 1000;
        }
    }
    EXPECT_NEAR(lowest, -0.05, 1e-4);
    EXPECT_GT(where, 0.3);
    EXPECT_LT(where, 0.9);
    EXPECT_GT(last, 0);
}

TEST(SimLenses, DrawnFixedLensesSpanThePublishedRanges) {
    double widest = 0, narrowest = 180, strongest = 0, mildest = 1;
    for (uint64_t i = 0; i < 300; ++i) {
        const MasterCamera m = drawn(LensFamily::barrel, i).master;
        const double hfov =
            off_axis_deg(m, 0, m.pinhole.cy) + off_axis_deg(m, m.width, m.pinhole.cy);
        const double rd = std::hypot(m.pinhole.cx, m.pinhole.cy);
        const double ideal = m.pinhole.focal * std::tan(off_axis_deg(m, 0, 0) * kDegree);
        const double corner = (rd - ideal) / ideal;
        widest = std::max(widest, hfov);
        narrowest = std::min(narrowest, hfov);
        strongest = std::min(strongest, corner);
        mildest = std::min(mildest, -corner);
    }
    // Decentring and a centre a few pixels off move them a little.
    EXPECT_NEAR(narrowest, 80, 1.0);
    EXPECT_NEAR(widest, 107, 1.0);
    EXPECT_NEAR(strongest, -0.18, 0.01);
    EXPECT_NEAR(mildest, 0.03, 0.01);
}

TEST(SimLenses, ProjectionsGiveTheirTextbookRadii) {
    struct Case {
        FisheyeProjection p;
        double theta_deg, radius_over_focal;
    };
    const Case cases[] = {
        {FisheyeProjection::equidistant, 90, kPi / 2},
        {FisheyeProjection::equidistant, 100, 100 * kDegree},
        {FisheyeProjection::equisolid, 90, std::sqrt(2.0)},
        {FisheyeProjection::equisolid, 180, 2},
        {FisheyeProjection::stereographic, 90, 2},
        {FisheyeProjection::stereographic, 60, 2 / std::sqrt(3.0)},
        {FisheyeProjection::orthographic, 30, 0.5},
    };
    for (const Case &c : cases) {
        FisheyeCurve curve;
        curve.projection = c.p;
        curve.focal = 700;
        curve.max_theta = kPi;
        EXPECT_NEAR(curve.radius_at(c.theta_deg * kDegree), 700 * c.radius_over_focal, 1e-9);
        // The inverse by bisection, to a micro-degree where the radius is flat.
        EXPECT_NEAR(curve.angle_at(700 * c.radius_over_focal) / kDegree, c.theta_deg, 1e-5);
    }
    // Kannala-Brandt: r = f (theta + k1 theta^3 + k2 theta^5).
    FisheyeCurve kb;
    kb.projection = FisheyeProjection::equidistant;
    kb.focal = 600;
    kb.k1 = 0.01;
    kb.k2 = -0.002;
    const double t = 1.3;
    EXPECT_NEAR(kb.radius_at(t), 600 * (t + 0.01 * std::pow(t, 3) - 0.002 * std::pow(t, 5)), 1e-9);
}

TEST(SimLenses, FisheyeRimIsTheFieldOfViewAskedFor) {
    struct Case {
        FisheyeProjection p;
        double edge_deg, k1, k2;
    };
    const Case cases[] = {
        {FisheyeProjection::equidistant, 90, 0.006, -0.001},
        {FisheyeProjection::equisolid, 95, -0.008, 0.0015},
        {FisheyeProjection::stereographic, 100, 0.008, 0.0015},
        {FisheyeProjection::orthographic, 85, 0.004, -0.0007},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edge_deg);
        Installation in = fisheye_installation(5, FisheyeChoice{}, {}, 0);
        FisheyeLensShape sh;
        sh.projection = c.p;
        sh.edge_deg = c.edge_deg;
        sh.k1 = c.k1;
        sh.k2 = c.k2;
        sh.radius = 960;
        sh.centre_du = 7.3;
        sh.centre_dv = -4.1;
        sh.seen_du = 2;
        sh.seen_dv = -1;
        give_fisheye_lens(sh, &in);
        const MasterCamera &m = in.master;
        EXPECT_NEAR(m.fisheye.radius, 960, 1e-9);
        for (int k = 0; k < 8; ++k) {
            // Just inside the rim, where rounding cannot leave the circle.
            const double a = k * kPi / 4, r = 960 * (1 - 1e-12);
            const double u = m.fisheye.cx + r * std::cos(a), v = m.fisheye.cy + r * std::sin(a);
            EXPECT_NEAR(off_axis_deg(m, u, v), c.edge_deg, 1e-6);
        }
        // Beyond the rim the lens shows nothing.
        Vec3 d;
        EXPECT_FALSE(m.ray(m.fisheye.cx + 962, m.fisheye.cy, &d));
        // The host's circle: as measured, in norm units of 2048 pixels.
        const QZFPTZ_CONFIG &cfg = in.setup.config;
        EXPECT_NEAR(cfg.fisheye_cx / 4.0, 1024 + 7.3 + 2, 0.125);
        EXPECT_NEAR(cfg.fisheye_cy / 4.0, 1024 - 4.1 - 1, 0.125);
        EXPECT_EQ(cfg.fisheye_radius, 3840);
        EXPECT_EQ(cfg.fisheye_c2, -4453);  // the default curve
        EXPECT_EQ(cfg.fisheye_c1, -88750);
        EXPECT_EQ(cfg.fisheye_c0, 90000);
    }
}

TEST(SimLenses, DefaultFisheyeCurveIsNoneOfTheProjections) {
    // The default elevation polynomial, degrees off the axis at rho, from
    // its constants; and each projection at 90 degrees at the rim.
    const auto default_curve = [](double rho) {
        return 90 - (-4453 * rho * rho - 88750 * rho + 90000) / 1000.0;
    };
    struct Case {
        const char *what;
        double (*truth)(double rho);
        double worst_deg, worst_rho;
    };
    // What the host's default curve gets wrong on a real 180-degree lens:
    // 3.2 degrees at the rim on every one (it puts 93.2 there), and more
    // inside on all but the equidistant one.
    const Case cases[] = {
        {"equidistant", [](double rho) { return 90 * rho; }, 3.203, 1.0},
        {"equisolid", [](double rho) { return 2 * std::asin(rho * std::sqrt(0.5)) / kDegree; },
         5.012, 0.746},
        {"stereographic", [](double rho) { return 2 * std::atan(rho) / kDegree; }, -7.656, 0.481},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(default_curve(1) - c.truth(1), 3.203, 1e-3);
        double worst = 0, at = 0;
        for (int k = 0; k <= 1000; ++k) {
            const double rho = k / 1000.0, e = default_curve(rho) - c.truth(rho);
            if (std::fabs(e) > std::fabs(worst)) {
                worst = e;
                at = rho;
            }
        }
        EXPECT_NEAR(worst, c.worst_deg, 1e-3);
        EXPECT_NEAR(at, c.worst_rho, 1e-3);
    }
    // The simulated lenses agree: an equisolid lens of 90 degrees at the
    // rim sees 41.41 degrees off the axis at half its radius, where the
    // library's own lens (the default curve) sees 45.49.
    Installation in = fisheye_installation(5, FisheyeChoice{}, {}, 0);
    const double own = off_axis_deg(in.master, in.master.fisheye.cx + 500, in.master.fisheye.cy);
    FisheyeLensShape sh;
    sh.radius = 1000;
    give_fisheye_lens(sh, &in);
    const double real = off_axis_deg(in.master, in.master.fisheye.cx + 500, in.master.fisheye.cy);
    EXPECT_NEAR(own, 45.488, 1e-3);
    EXPECT_NEAR(real, 41.410, 1e-3);
}

TEST(SimLenses, EveryLensOfASeedHasTheSameCameras) {
    Scenario own;
    own.kind = MasterKind::fixed;
    own.dome_offset = 1;
    for (const LensFamily lens : {LensFamily::barrel, LensFamily::real_fixed}) {
        Scenario real = own;
        real.lens = lens;
        const Trial a = draw_trial(own, 77), b = draw_trial(real, 77);
        EXPECT_EQ(length(a.installation.dome.position - b.installation.dome.position), 0);
        EXPECT_EQ(a.installation.dome.pan_zero_deg, b.installation.dome.pan_zero_deg);
        EXPECT_EQ(length(a.installation.master.axes.forward - b.installation.master.axes.forward),
                  0);
        EXPECT_NE(a.installation.master.pinhole.focal, b.installation.master.pinhole.focal);
    }
}

TEST(SimLenses, LibrarysOwnLensesDrawWhatTheyDrewBefore) {
    // Pairs and target rectangles of seed 12345, dome 1 m away, as drawn
    // before real lenses existed: every earlier figure rests on them.
    struct Expected {
        MasterKind kind;
        std::vector<std::vector<int32_t>> pairs, rects;
    };
    const Expected cases[] = {
        {MasterKind::fisheye,
         {{6400, 4400, 2993, 349},
          {1072, 4068, 1160, 212},
          {3884, 2236, 289, 429},
          {4716, 6944, 2259, 237},
          {2172, 6560, 1717, 189},
          {3728, 5008, 2024, 771},
          {5360, 1732, 9, 262},
          {7228, 2824, 3231, 112}},
         {{5992, 5628, 6336, 5988}, {2212, 1864, 2564, 2208}, {4388, 7120, 4580, 7288}}},
        {MasterKind::fixed,
         {{6405, 4392, 2733, 203},
          {1443, 7176, 3396, 330},
          {4468, 7813, 3019, 436},
          {1643, 3611, 3316, 147},
          {3674, 3475, 3076, 159},
          {7838, 4354, 2597, 172},
          {6546, 7889, 2721, 406},
          {231, 4734, 3451, 179}},
         {{7151, 4536, 7834, 5340}, {128, 5227, 973, 6243}, {5987, 6463, 6951, 7935}}},
    };
    for (const Expected &e : cases) {
        Scenario s;
        s.kind = e.kind;
        s.targets = 3;
        s.dome_offset = 1;
        const Trial t = draw_trial(s, 12345);
        ASSERT_EQ(t.pairs.size(), e.pairs.size());
        for (size_t i = 0; i < e.pairs.size(); ++i) {
            const qzfptz::PointPair &p = t.pairs[i];
            EXPECT_EQ((std::vector<int32_t>{p.master.x, p.master.y, p.dome.pan, p.dome.tilt}),
                      e.pairs[i]);
        }
        ASSERT_EQ(t.targets.size(), e.rects.size());
        for (size_t i = 0; i < e.rects.size(); ++i) {
            const qzfptz::Rect &r = t.targets[i].rect;
            EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}), e.rects[i]);
        }
    }
}

}  // namespace
}  // namespace fptz_sim
