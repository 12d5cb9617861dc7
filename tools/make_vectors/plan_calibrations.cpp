#include "plans.h"
#include "variants.h"

namespace make_vectors {

namespace {

struct SceneKind {
    const char *what;
    bool fisheye;
    PanPlacement pans;
    int32_t count_lo, count_hi;
    int32_t noise_lo, noise_hi;
    int32_t outliers_lo, outliers_hi;  // percent of pairs
    int how_many;
};

// Clean and noisy clicks, seams, many and few pairs, outliers, and pairs
// that belong to no installation at all (every pair an outlier).
const SceneKind kScenes[] = {
    {"fixed.clean", false, PanPlacement::anywhere, 6, 40, 0, 1, 0, 0, 45},
    {"fixed.noisy", false, PanPlacement::anywhere, 6, 40, 1, 4, 0, 0, 30},
    {"fixed.seam", false, PanPlacement::seam, 6, 40, 0, 2, 0, 0, 45},
    {"fixed.many", false, PanPlacement::anywhere, 41, 100, 0, 1, 0, 0, 12},
    {"fixed.outliers", false, PanPlacement::anywhere, 8, 40, 1, 3, 5, 30, 20},
    {"fixed.unrelated", false, PanPlacement::anywhere, 4, 30, 0, 0, 100, 100, 12},
    {"fixed.few", false, PanPlacement::anywhere, 1, 5, 0, 1, 0, 0, 10},
    {"fisheye.clean", true, PanPlacement::anywhere, 3, 40, 0, 1, 0, 0, 40},
    {"fisheye.noisy", true, PanPlacement::anywhere, 3, 60, 1, 5, 0, 0, 40},
    {"fisheye.many", true, PanPlacement::anywhere, 61, 100, 0, 3, 0, 0, 15},
    {"fisheye.outliers", true, PanPlacement::anywhere, 8, 60, 1, 3, 5, 30, 20},
    {"fisheye.unrelated", true, PanPlacement::anywhere, 3, 30, 0, 0, 100, 100, 8},
    {"fisheye.few", true, PanPlacement::anywhere, 1, 2, 0, 1, 0, 0, 6},
};

constexpr int kLocatesPerBlock = 3;

Installation installation_for(Prng &rng, bool fisheye, PanPlacement pans) {
    return fisheye ? random_fisheye(rng) : random_fixed(rng, pans);
}

Case calibration_case(const std::string &id, const Installation &s, const Pairs &p) {
    Case c = base_case('C', id, s);
    c.count = static_cast<int32_t>(p.x.size());
    c.x = p.x;
    c.y = p.y;
    c.pan = p.pan;
    c.tilt = p.tilt;
    return c;
}

// Locates with a fitted block: at calibration points and anywhere.
void add_fitted_locates(Prng &rng, Host &host, const Installation &s, const Case &cal,
                        std::vector<Case> &locates) {
    for (int k = 0; k < kLocatesPerBlock; ++k) {
        int32_t rect[4];
        if (k == 0) {
            const size_t i = static_cast<size_t>(rng.range(0, cal.count - 1));
            rect[0] = rect[2] = cal.x[i];
            rect[1] = rect[3] = cal.y[i];
        } else {
            random_rect(rng, rect);
        }
        Case c = locate_case(cal.id + ".locate" + std::to_string(k), s, cal.expect.block, rect);
        settle(host, c);
        locates.push_back(c);
    }
}

void add_scenes(Prng &rng, Host &host, std::vector<Case> &calibrations,
                std::vector<Case> &locates) {
    for (const SceneKind &k : kScenes) {
        for (int i = 0; i < k.how_many; ++i) {
            const Installation s = installation_for(rng, k.fisheye, k.pans);
            Clicks clicks{rng.range(k.count_lo, k.count_hi), rng.range(k.noise_lo, k.noise_hi),
                          rng.range(k.outliers_lo, k.outliers_hi)};
            if (i == 0 && k.count_hi == 100) clicks.count = 100;
            Case c = calibration_case(std::string(k.what) + "." + std::to_string(i), s,
                                      make_pairs(rng, host, s, clicks));
            // Now and then a host converts with another picture size.
            if (rng.percent(8)) {
                c.image[0] = rng.range(0, 4096);
                c.image[1] = rng.range(0, 3072);
            }
            settle(host, c);
            calibrations.push_back(c);
            if (c.expect.rc == 1) add_fitted_locates(rng, host, s, c, locates);
        }
    }
}

// Pair counts outside 1..100 (the arrays hold 101 or 1000 pairs where the
// count says so, so that a wrongly accepted count gives a wrong answer
// rather than a stray read) and the counts 1 and 100 beside them.
void add_counts(Prng &rng, Host &host, std::vector<Case> &calibrations) {
    static const int32_t kCounts[] = {0, -1, 101, 1000, INT32_MIN, INT32_MAX, 1, 100};
    for (int32_t count : kCounts) {
        for (bool fisheye : {false, true}) {
            const Installation s = installation_for(rng, fisheye, PanPlacement::anywhere);
            const int32_t held = count == 101 || count == 1000 || count == 100 ? count
                                 : count == 1                                  ? 1
                                                                               : 5;
            Case c = calibration_case(
                std::string(count == 1 || count == 100 ? "accept" : "refuse") + ".count." +
                    std::to_string(count) + (fisheye ? ".fisheye" : ".fixed"),
                s, make_pairs(rng, host, s, Clicks{held, 1, 0}));
            c.count = count;
            settle(host, c);
            calibrations.push_back(c);
        }
    }
}

void add_configurations(Prng &rng, Host &host, VariantList list, int per_variant,
                        std::vector<Case> &calibrations) {
    for (size_t k = 0; k < list.count; ++k) {
        const Variant &v = list.items[k];
        for (int i = 0; i < per_variant; ++i) {
            const Installation s = installation_for(rng, v.fisheye, PanPlacement::anywhere);
            // The pairs come from the working installation; then it breaks.
            Case c = calibration_case(
                std::string(v.what) + (v.fisheye ? ".fisheye." : ".fixed.") + std::to_string(i), s,
                make_pairs(rng, host, s, Clicks{rng.range(4, 20), 1, 0}));
            v.apply(rng, c);
            settle(host, c);
            calibrations.push_back(c);
        }
    }
}

// Dome pans spread over exactly a half turn (left as they are) and one
// decidegree more (moved across the seam), for both camera kinds.
void add_pan_spreads(Prng &rng, Host &host, std::vector<Case> &calibrations) {
    for (int32_t spread : {1800, 1801}) {
        for (int i = 0; i < 4; ++i) {
            const bool fisheye = i % 2 == 0;
            const Installation s = installation_for(rng, fisheye, PanPlacement::anywhere);
            Pairs p = make_pairs(rng, host, s, Clicks{rng.range(5, 20), 1, 0});
            const int32_t lo = rng.range(1, 3599 - spread);
            const size_t n = p.pan.size();
            for (size_t k = 0; k < n; ++k) {
                p.pan[k] = lo + static_cast<int32_t>(static_cast<int64_t>(spread) * k / (n - 1));
            }
            calibrations.push_back(calibration_case("edge.pan_spread." + std::to_string(spread) +
                                                        (fisheye ? ".fisheye." : ".fixed.") +
                                                        std::to_string(i),
                                                    s, p));
            settle(host, calibrations.back());
        }
    }
}

// Fixed fits whose summed residuals come out at exactly the bound of 100
// (passed) and at 101 (rejected). The seeds were found once by searching
// seeds of this very procedure with the residual total in view; a change
// to random_fixed or make_pairs needs a new search.
void add_residual_bound(Host &host, std::vector<Case> &calibrations) {
    struct Seeded {
        uint64_t seed;
        const char *what;
    };
    static const Seeded kSeeds[] = {
        {135, "at_bound"}, {301, "at_bound"}, {545, "above_bound"}, {624, "above_bound"}};
    for (const Seeded &k : kSeeds) {
        Prng rng(k.seed);
        const Installation s = random_fixed(rng, PanPlacement::anywhere);
        const Clicks clicks{rng.range(6, 30), rng.range(1, 3), 0};
        calibrations.push_back(
            calibration_case(std::string("edge.residual.") + k.what + "." + std::to_string(k.seed),
                             s, make_pairs(rng, host, s, clicks)));
        settle(host, calibrations.back());
    }
}

}  // namespace

void plan_calibrations(Host &host, std::vector<Case> &calibrations, std::vector<Case> &locates) {
    Prng rng(0x63616c6962726174);
    add_scenes(rng, host, calibrations, locates);
    add_counts(rng, host, calibrations);
    add_pan_spreads(rng, host, calibrations);
    add_residual_bound(host, calibrations);
    add_configurations(rng, host, refused_configurations(), 4, calibrations);
    add_configurations(rng, host, accepted_configurations(), 3, calibrations);
}

}  // namespace make_vectors
