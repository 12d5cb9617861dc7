#include "fit/ext_fixed_off_ground.h"

#include <cmath>

#include "fit/ext_median.h"
#include "fit/ext_refine.h"
#include "fit/ext_search_limits.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

constexpr int32_t kIterations = 50;
// As for a fisheye: five ground pairs stay, a freed pair must lower the
// whitened cost by a 4 sigma drop of one residual, heights are shown
// where the typical pair's is known to a quarter metre.
constexpr int32_t kMinGroundPairs = 5;
constexpr double kFreedGain = 16.0;
constexpr double kShownHeightSd = 0.25;
// The median length of a 2-d unit normal vector: sqrt(2 ln 2).
constexpr double kMedianNormal2 = 1.1774100225154747;
// The scatter's scale beyond which the pairs are not judged.
constexpr double kMostScale = 3.0;
// A set's pairs are each charged this (a 3 sigma drop of one residual):
// their heights must stand out too.
constexpr double kSetGain = 9.0;
// A ground pair misses by this many of its (scaled) scatters at most.
constexpr double kMissSigmas = 4.0;
// Sets of pairs are searched among at most this many pairs.
constexpr int32_t kMostSetPairs = 12;

// The model's metric rays (its intrinsics applied to the configured rays)
// and each pair's expected scatter at the dome, radians.
void metric_rays(const PairSet &pairs, const Selection &sel, const Model &m, PoseRays *out) {
    double scatter[kMaxPairs];
    expected_pair_scatter_deg(pairs, sel, m, scatter);
    for (int32_t i = 0; i < pairs.count; ++i) {
        const double *x = pairs.master[i];
        out->ray[i][0] = m.a[0] * x[0] + m.a[2] * x[2];
        out->ray[i][1] = m.a[0] * x[1] + m.a[3] * x[2];
        out->ray[i][2] = x[2];
        normalize3(out->ray[i]);
        out->sigma[i] = scatter[i] > 0 ? scatter[i] / kDegPerRad : 1e-3;
    }
}

Pose pose_of(const Model &m, double mount_height) {
    Pose p;
    for (int k = 0; k < 9; ++k) p.r[k] = m.r[k];
    for (int k = 0; k < 3; ++k) p.base[k] = mount_height * m.t[k];
    return p;
}

// The clicks' scale the ground pairs show under a model: their errors'
// median over a 2-d normal one's, never below 1.
double scatter_scale(const PairSet &pairs, const Selection &use, const bool *free, const Model &m) {
    double scatter[kMaxPairs], r[kMaxPairs];
    expected_pair_scatter_deg(pairs, use, m, scatter);
    Prediction pred;
    prediction_of(m, &pred);
    int32_t n = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (use.use[i] && !free[i] && scatter[i] > 0) {
            r[n++] = predicted_error_deg(pairs, i, pred) / scatter[i];
        }
    }
    if (n == 0) return 1;
    const double s = median_in_place(r, n) / kMedianNormal2;
    return s > 1 ? s : 1;
}

struct Search {
    Selection meet;  // the pairs the model is fitted to
    bool free[kMaxPairs];
    int32_t count;
    Model model;
    double cost;
};

// The search's pairs as a fit takes them: the freed ones by their depth.
Selection fitted_pairs(const PairSet &pairs, const Selection &meet, const bool *free) {
    Selection s = meet;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!free[i] || !s.use[i]) continue;
        s = select_without(s, i);
        s.free_depth[i] = true;
        ++s.free_count;
    }
    return s;
}

double refit(const PairSet &pairs, const Selection &meet, const bool *free, Model *m) {
    return refine(pairs, fitted_pairs(pairs, meet, free), m, kIterations);
}

bool room_for_one_more(const Search &s, int32_t total) {
    return s.cost >= 0 && s.meet.count - s.count > kMinGroundPairs && 2 * (s.count + 1) <= total;
}

// Frees the pair that lowers the cost most while its rays then meet above
// the ground; one whose rays miss even then is set aside (a mis-click,
// left to the wrong-pair search).
void search_by_freeing(const PairSet &pairs, const Selection &sel, double mount_height, Search *s) {
    while (room_for_one_more(*s, sel.count)) {
        int32_t best = -1;
        double best_cost = s->cost;
        Model best_model = s->model;
        for (int32_t i = 0; i < pairs.count; ++i) {
            if (!s->meet.use[i] || s->free[i]) continue;
            Model tried = s->model;
            s->free[i] = true;
            const double c = refit(pairs, s->meet, s->free, &tried);
            s->free[i] = false;
            if (c >= 0 && c < best_cost) {
                best = i;
                best_cost = c;
                best_model = tried;
            }
        }
        if (best < 0) break;
        s->free[best] = true;
        const double scale = scatter_scale(pairs, s->meet, s->free, best_model);
        s->free[best] = false;
        if (s->cost - best_cost < kFreedGain * scale * scale) break;
        PoseRays rays;
        metric_rays(pairs, s->meet, best_model, &rays);
        const Pose pose = pose_of(best_model, mount_height);
        if (off_ground_sigmas(pairs, rays, best, pose, scale, mount_height) > 0) {
            s->free[best] = true;
            ++s->count;
            s->model = best_model;
            s->cost = best_cost;
            continue;
        }
        Meeting at;
        if (meeting_of(pairs, rays, best, pose, mount_height, scale * rays.sigma[best], &at) &&
            at.gap < 3 * scale * rays.sigma[best]) {
            break;  // it meets, but not above the ground
        }
        s->meet = select_without(s->meet, best);
        s->cost = refit(pairs, s->meet, s->free, &s->model);
    }
}

// Whether every pair held to the ground fits within its clicks' scatter
// (times scale): a mis-click left among them is no ground for freeing others.
bool ground_fits(const PairSet &pairs, const Search &s, double scale) {
    double scatter[kMaxPairs];
    expected_pair_scatter_deg(pairs, s.meet, s.model, scatter);
    Prediction pred;
    prediction_of(s.model, &pred);
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!s.meet.use[i] || s.free[i] || !(scatter[i] > 0)) continue;
        if (!(predicted_error_deg(pairs, i, pred) < kMissSigmas * scale * scatter[i])) return false;
    }
    return true;
}

// Whether every freed pair of a fitted search meets above the ground, and
// the pairs held to it fit.
bool all_freed_above(const PairSet &pairs, const Search &s, double mount_height) {
    const double scale = scatter_scale(pairs, s.meet, s.free, s.model);
    if (!ground_fits(pairs, s, scale)) return false;
    PoseRays rays;
    metric_rays(pairs, s.meet, s.model, &rays);
    const Pose pose = pose_of(s.model, mount_height);
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (s.free[i] && !(off_ground_sigmas(pairs, rays, i, pose, scale, mount_height) > 0)) {
            return false;
        }
    }
    return s.cost >= 0;
}

// Whether each freed pair of a fitted set earns its charge: held to the
// ground again (the others still free) the cost rises by more than that.
// A mis-click whose error runs along its epipolar line looks off the
// ground; a ground pair freed beside it gains nothing.
bool each_freed_earns(const PairSet &pairs, const Search &s, double charge) {
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!s.free[i]) continue;
        Search t = s;
        t.free[i] = false;
        const double c = refit(pairs, t.meet, t.free, &t.model);
        if (!(c - s.cost >= charge)) return false;
    }
    return true;
}

// Every set of two and of three pairs freed at once, for few pairs: pairs
// off the ground drag the ground plane so far that a ground pair then
// looks off it, and freeing one at a time would start from that one. The
// cheapest set, each freed pair charged what freeing one must gain, is
// kept when all of its pairs meet above the ground.
void search_sets(const PairSet &pairs, const Selection &sel, double mount_height, Search *s) {
    int32_t index[kMaxPairs];
    int32_t n = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (sel.use[i]) index[n++] = i;
    }
    if (n > kMostSetPairs) return;
    Search best = *s;
    double best_charged = s->cost;
    for (int32_t size = 2; size <= 3; ++size) {
        if (n - size < kMinGroundPairs || 2 * size > n) break;
        int32_t pick[3] = {0, 1, 2};
        for (;;) {
            Search t = *s;
            for (int32_t k = 0; k < size; ++k) t.free[index[pick[k]]] = true;
            t.count = size;
            t.cost = refit(pairs, t.meet, t.free, &t.model);
            const double scale = t.cost >= 0 ? scatter_scale(pairs, t.meet, t.free, t.model) : 1;
            const double charged = t.cost + kSetGain * size * scale * scale;
            if (t.cost >= 0 && charged < best_charged && all_freed_above(pairs, t, mount_height) &&
                each_freed_earns(pairs, t, kSetGain * scale * scale)) {
                best = t;
                best_charged = charged;
            }
            // The next set in lexicographic order.
            int32_t k = size - 1;
            while (k >= 0 && pick[k] == n - size + k) --k;
            if (k < 0) break;
            ++pick[k];
            for (int32_t j = k + 1; j < size; ++j) pick[j] = pick[j - 1] + 1;
        }
    }
    *s = best;
}

// The cost of the level plane without the one pair whose leaving out
// lowers it most (a mis-click's explanation of the pairs), or -1.
double cost_without_worst(const PairSet &pairs, const Selection &sel, const Model &level) {
    double best = -1;
    bool none[kMaxPairs] = {};
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        Model m = level;
        const double c = refit(pairs, select_without(sel, i), none, &m);
        if (c >= 0 && (best < 0 || c < best)) best = c;
    }
    return best;
}

}  // namespace

Selection find_fixed_off_ground(const PairSet &pairs, const Selection &sel, const Model &level,
                                double mount_height, OffGround *found, Model *fitted) {
    *found = OffGround{};
    Selection ground = sel;
    if (level.kind != kLevelPlaneFixed || !(mount_height > 0) || sel.count > kMostSearchedPairs) {
        return ground;
    }
    Search s{};
    s.meet = sel;
    s.model = level;
    s.cost = refit(pairs, s.meet, s.free, &s.model);
    search_sets(pairs, sel, mount_height, &s);
    search_by_freeing(pairs, sel, mount_height, &s);
    PoseRays rays;
    metric_rays(pairs, s.meet, s.model, &rays);
    const Pose pose = pose_of(s.model, mount_height);
    double sd[kMaxPairs];
    int32_t m = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        Meeting at;
        if (s.meet.use[i] && meeting_of(pairs, rays, i, pose, mount_height, rays.sigma[i], &at)) {
            sd[m++] = at.height_sd;
        }
    }
    found->shown = m > 0 && median_in_place(sd, m) < kShownHeightSd;
    // One pair alone is not told from a reading misread along its
    // epipolar line, nor are pairs freed beside a mis-click that the
    // ground pairs still show.
    const double scale = scatter_scale(pairs, s.meet, s.free, s.model);
    if (!found->shown || s.count < 2 || scale > kMostScale || !ground_fits(pairs, s, scale)) {
        return ground;
    }
    // A mis-click's two angles left out explain the pairs as well: it is
    // left to the wrong-pair search.
    const double without_one = cost_without_worst(pairs, sel, level);
    if (without_one >= 0 && without_one + 2 * kSetGain <= s.cost + kSetGain * s.count) {
        return ground;
    }
    for (int32_t i = 0; i < pairs.count; ++i) {
        Meeting at;
        if (!s.free[i] || !meeting_of(pairs, rays, i, pose, mount_height, rays.sigma[i], &at)) {
            continue;
        }
        found->off[i] = true;
        found->height[i] = at.height;
        found->height_sd[i] = at.height_sd;
        ground = select_without(ground, i);
        ground.free_depth[i] = true;
        ++ground.free_count;
        ++found->count;
    }
    for (int k = 0; k < 9; ++k) found->rotation[k] = pose.r[k];
    for (int k = 0; k < 3; ++k) found->base[k] = pose.base[k];
    *fitted = s.model;
    return ground;
}

}  // namespace fptz_ext
