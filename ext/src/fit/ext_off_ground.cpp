#include "fit/ext_off_ground.h"

#include <cmath>

#include "fit/ext_free_depth_pose.h"
#include "fit/ext_median.h"
#include "fit/ext_search_limits.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

constexpr int32_t kPoseIterations = 50;
// The ground pairs a search leaves at the least: the level plane's six
// parameters with four residuals to spare.
constexpr int32_t kMinGroundPairs = 5;
// A pair is off the ground when its rays meet this many standard errors
// above it, and meet there within this many of one angle's scatter.
constexpr double kHeightSigmas = 4.0;
constexpr double kGapSigmas = 3.0;
// ...and below this share of the master's height: a reading misread along
// the rays' plane also meets above the ground, mostly near the master (a
// wall's or a platform's points are clicked well below it).
constexpr double kHighestShare = 0.6;
// Heights are shown where the typical pair's height is known to this
// (a 1 m platform then stands out).
constexpr double kShownHeightSd = 0.25;
// A pair whose rays miss each other by this many (scaled) scatters is not
// used to find the pose: a mis-click, left to the wrong-pair search.
constexpr double kMissSigmas = 4.0;
// The scatter's scale beyond which a pose's pairs are not judged (clicks
// good to about 6 px against the 2 px the scatter assumes).
constexpr double kMostScale = 3.0;
// The median |x| of a unit normal variable.
constexpr double kMedianAbsNormal = 0.6744897501960817;
// Freeing a pair's depth must lower the whitened cost by more than this
// (a 4 sigma drop of one residual).
constexpr double kFreedGain = 16.0;

// The scatter's scale the pairs show: their free residuals' median over a
// normal one's, never below 1.
double scatter_scale(const PairSet &pairs, const PoseRays &rays, const Selection &use,
                     const Pose &pose) {
    double r[kMaxPairs];
    int32_t m = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (use.use[i]) r[m++] = std::fabs(free_residual(pairs, rays, i, pose));
    }
    if (m == 0) return 1;
    const double s = median_in_place(r, m) / kMedianAbsNormal;
    return s > 1 ? s : 1;
}

// The free pose's base scaled so that the pairs' points sit on the ground
// as most of them do (the off-ground ones meet nearer the master).
void scale_to_ground(const PairSet &pairs, const PoseRays &rays, const Selection &use,
                     double mount_height, Pose *pose) {
    double f[kMaxPairs];
    int32_t m = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        Meeting at;
        if (!use.use[i] || !meeting_of(pairs, rays, i, *pose, mount_height, 0, &at)) continue;
        const double depth = mount_height - at.height;
        if (depth > 0) f[m++] = mount_height / depth;
    }
    if (m == 0) return;
    const double k = median_in_place(f, m);
    if (!(k > 0) || !std::isfinite(k)) return;
    for (double &v : pose->base) v *= k;
}

// A height's standard error from its own clicks and from the pose's
// covariance (its gradient in the pose's increments, by central
// differences).
double height_sd_with_pose(const PairSet &pairs, const PoseRays &rays, int32_t i, const Pose &pose,
                           double mount_height, const double *cov, const Meeting &at) {
    constexpr double kStep = 1e-6;
    double grad[6];
    for (int k = 0; k < 6; ++k) {
        double p[6] = {};
        Pose plus, minus;
        Meeting a, b;
        p[k] = kStep;
        moved_pose(pose, p, &plus);
        p[k] = -kStep;
        moved_pose(pose, p, &minus);
        if (!meeting_of(pairs, rays, i, plus, mount_height, 0, &a) ||
            !meeting_of(pairs, rays, i, minus, mount_height, 0, &b)) {
            return at.height_sd;
        }
        grad[k] = (a.height - b.height) / (2 * kStep);
    }
    double v = at.height_sd * at.height_sd;
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 6; ++b) v += grad[a] * cov[a * 6 + b] * grad[b];
    }
    return v >= 0 && std::isfinite(v) ? std::sqrt(v) : at.height_sd;
}

// A search's state: the pairs the pose is fitted to, those of them with
// their depth free, the pose and its cost.
struct Search {
    Selection meet;
    bool free[kMaxPairs];
    int32_t count;
    Pose pose;
    double cost;
};

bool room_for_one_more(const Search &s, int32_t total) {
    return s.cost >= 0 && s.meet.count - s.count > kMinGroundPairs && 2 * (s.count + 1) <= total;
}

// From the pose fitted to every pair with its depth free: the pairs that
// meet clearly above the ground, the most certain first, and the pose
// fitted with the others on the ground. A pair whose rays clearly miss is
// set aside first (at most two).
void search_from_free_pose(const PairSet &pairs, const PoseRays &rays, const Selection &sel,
                           double mount_height, Search *s) {
    bool all[kMaxPairs];
    for (int32_t i = 0; i < pairs.count; ++i) all[i] = true;
    fit_pose(pairs, rays, s->meet, all, mount_height, kPoseIterations, &s->pose);
    for (int k = 0; k < 2 && s->meet.count > kMinGroundPairs + 1; ++k) {
        const double scale = scatter_scale(pairs, rays, s->meet, s->pose);
        int32_t worst = -1;
        double worst_r = 0;
        for (int32_t i = 0; i < pairs.count; ++i) {
            if (!s->meet.use[i]) continue;
            const double r = std::fabs(free_residual(pairs, rays, i, s->pose)) / scale;
            if (r > worst_r) {
                worst = i;
                worst_r = r;
            }
        }
        if (worst < 0 || worst_r <= kMissSigmas) break;
        s->meet = select_without(s->meet, worst);
        fit_pose(pairs, rays, s->meet, all, mount_height, kPoseIterations, &s->pose);
    }
    const double scale = scatter_scale(pairs, rays, s->meet, s->pose);
    scale_to_ground(pairs, rays, s->meet, mount_height, &s->pose);
    for (int pass = 0; pass < 2; ++pass) {
        double sigmas[kMaxPairs];
        for (int32_t i = 0; i < pairs.count; ++i) {
            s->free[i] = false;
            sigmas[i] = s->meet.use[i]
                            ? off_ground_sigmas(pairs, rays, i, s->pose, scale, mount_height)
                            : 0;
        }
        s->count = 0;
        s->cost = 0;
        while (room_for_one_more(*s, sel.count)) {
            int32_t best = -1;
            for (int32_t i = 0; i < pairs.count; ++i) {
                if (!s->free[i] && sigmas[i] > 0 && (best < 0 || sigmas[i] > sigmas[best])) {
                    best = i;
                }
            }
            if (best < 0) break;
            s->free[best] = true;
            ++s->count;
        }
        s->cost = fit_pose(pairs, rays, s->meet, s->free, mount_height, kPoseIterations, &s->pose);
    }
}

// One pair's depth freed at a time: the one whose freeing lowers the
// cost the most, while that is more than noise explains and its rays then
// meet clearly above the ground. A pair whose rays miss each other is set
// aside instead.
void search_by_freeing(const PairSet &pairs, const PoseRays &rays, const Selection &sel,
                       double mount_height, Search *s) {
    while (room_for_one_more(*s, sel.count)) {
        int32_t best = -1;
        double best_cost = s->cost;
        Pose best_pose = s->pose;
        for (int32_t i = 0; i < pairs.count; ++i) {
            if (!s->meet.use[i] || s->free[i]) continue;
            Pose tried = s->pose;
            s->free[i] = true;
            const double c =
                fit_pose(pairs, rays, s->meet, s->free, mount_height, kPoseIterations, &tried);
            s->free[i] = false;
            if (c >= 0 && c < best_cost) {
                best = i;
                best_cost = c;
                best_pose = tried;
            }
        }
        if (best < 0) break;
        // The scale from the pairs' median (a mis-click among them would
        // widen a mean's, and pass itself).
        const double scale = scatter_scale(pairs, rays, s->meet, best_pose);
        if (s->cost - best_cost < kFreedGain * scale * scale) break;
        if (off_ground_sigmas(pairs, rays, best, best_pose, scale, mount_height) > 0) {
            s->free[best] = true;
            ++s->count;
            s->pose = best_pose;
            s->cost = best_cost;
            continue;
        }
        Meeting at;
        if (meeting_of(pairs, rays, best, best_pose, mount_height, scale * rays.sigma[best], &at) &&
            at.gap < kGapSigmas * scale * rays.sigma[best]) {
            break;
        }
        s->meet = select_without(s->meet, best);
        s->cost = fit_pose(pairs, rays, s->meet, s->free, mount_height, kPoseIterations, &s->pose);
    }
}

// A search's cost with each freed or set-aside pair charged what freeing
// one must gain.
double charged(const Search &s, const Selection &sel) {
    return s.cost + kFreedGain * (s.count + sel.count - s.meet.count);
}

}  // namespace

bool meeting_of(const PairSet &pairs, const PoseRays &rays, int32_t i, const Pose &pose,
                double mount_height, double sigma, Meeting *out) {
    const double *d = rays.ray[i];
    double e[3];
    mat_t_vec3(pose.r, pairs.dome[i], e);
    if (!normalize3(e)) return false;
    const double *base = pose.base;
    // Closest points of the master's line s d and the dome's base + u e.
    const double b = dot3(d, e);
    const double denom = 1 - b * b;
    if (!(denom > 1e-12)) return false;
    const double dw = -dot3(d, base);
    const double ew = -dot3(e, base);
    const double s = (b * ew - dw) / denom;
    const double u = (ew - b * dw) / denom;
    if (!(s > 0) || !(u > 0)) return false;
    double mid[3], gap[3];
    for (int k = 0; k < 3; ++k) {
        const double p = s * d[k];
        const double q = base[k] + u * e[k];
        mid[k] = (p + q) / 2;
        gap[k] = p - q;
    }
    const double *n = pose.r + 6;
    // An angle's error at the dome moves the meeting along the master's
    // ray by the dome's distance over the sine of the rays' angle.
    out->height = mount_height - dot3(n, mid);
    out->height_sd = u * sigma / std::sqrt(denom) * std::fabs(dot3(n, d));
    out->gap = norm3(gap) / u;
    return std::isfinite(out->height) && std::isfinite(out->height_sd) && std::isfinite(out->gap);
}

double off_ground_sigmas(const PairSet &pairs, const PoseRays &rays, int32_t i, const Pose &pose,
                         double scale, double mount_height) {
    Meeting at;
    if (!meeting_of(pairs, rays, i, pose, mount_height, scale * rays.sigma[i], &at)) return 0;
    if (at.height < kHighestShare * mount_height && at.height > kHeightSigmas * at.height_sd &&
        at.gap < kGapSigmas * scale * rays.sigma[i]) {
        return at.height / at.height_sd;
    }
    return 0;
}

Selection find_off_ground(const PairSet &pairs, const Selection &sel, const Model &level,
                          double mount_height, OffGround *found) {
    *found = OffGround{};
    PoseRays rays;
    pose_rays_of(pairs, level, &rays);
    // Two searches, each of which the other's failures pass: from the pose
    // that leaves every depth free (the off-ground pairs do not pull it),
    // then freeing more; and freeing one pair at a time from the level
    // plane's pose. The cheaper one is kept.
    Search a{};
    a.meet = sel;
    pose_of_level(level, mount_height, &a.pose);
    search_from_free_pose(pairs, rays, sel, mount_height, &a);
    Search b{};
    b.cost = -1;
    if (sel.count <= kMostSearchedPairs) {
        search_by_freeing(pairs, rays, sel, mount_height, &a);
        b.meet = sel;
        pose_of_level(level, mount_height, &b.pose);
        b.cost = fit_pose(pairs, rays, b.meet, b.free, mount_height, kPoseIterations, &b.pose);
        search_by_freeing(pairs, rays, sel, mount_height, &b);
    }
    const Search &s = a.cost >= 0 && (b.cost < 0 || charged(a, sel) <= charged(b, sel)) ? a : b;
    double sd[kMaxPairs];
    int32_t m = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        Meeting at;
        if (s.meet.use[i] && meeting_of(pairs, rays, i, s.pose, mount_height, rays.sigma[i], &at)) {
            sd[m++] = at.height_sd;
        }
    }
    found->shown = m > 0 && median_in_place(sd, m) < kShownHeightSd;
    Selection ground = sel;
    // A pose the pairs scatter about far more than clicks do tells nothing;
    // and one pair alone meeting above the ground is not told from a
    // reading misread along the rays' plane: it is judged as any other.
    if (!found->shown || scatter_scale(pairs, rays, s.meet, s.pose) > kMostScale || s.count < 2) {
        return ground;
    }
    double cov[36];
    const bool spread = pose_covariance(pairs, rays, s.meet, s.free, mount_height, s.pose, cov);
    for (int32_t i = 0; i < pairs.count; ++i) {
        Meeting at;
        if (!s.free[i] || !meeting_of(pairs, rays, i, s.pose, mount_height, rays.sigma[i], &at)) {
            continue;
        }
        found->off[i] = true;
        found->height[i] = at.height;
        found->height_sd[i] =
            spread ? height_sd_with_pose(pairs, rays, i, s.pose, mount_height, cov, at)
                   : at.height_sd;
        ground = select_without(ground, i);
    }
    for (int32_t i = 0; i < pairs.count; ++i) found->count += found->off[i] ? 1 : 0;
    for (int k = 0; k < 9; ++k) found->rotation[k] = s.pose.r[k];
    for (int k = 0; k < 3; ++k) found->base[k] = s.pose.base[k];
    return ground;
}

}  // namespace fptz_ext
