/*
 * Scores each method by fitting it to a trial's pairs, then sending the dome to targets with known
 * world positions. Fits and the floor both go through judge, so their errors and in-view counts
 * are measured alike. A refused fit yields an outcome without errors, yet keeps its place in the
 * results.
 */
#include "sim_evaluate.h"

#include <cmath>

namespace fptz_sim {

namespace {

void judge(const Trial &t, const Target &target, double pan_deg, double tilt_deg, int32_t zoom,
           Outcome *out) {
    const Dome &d = t.installation.dome;
    const Vec3 truth = target.world - d.position;
    // Both directions start at the dome, so the error is an angle whatever the target's distance.
    out->errors_deg.push_back(angle_deg(truth, d.direction(pan_deg, tilt_deg)));
    if (d.sees(target.world, pan_deg, tilt_deg, zoom)) ++out->in_view;
}

}  // namespace

Outcome evaluate_fit(const Trial &t, const Fit &fit) {
    Outcome out;
    if (fit.refused || (!fit.aim && !fit.aim_target)) {
        out.refused = true;
        return out;
    }
    for (const Target &target : t.targets) {
        Aiming ask;
        ask.rect = target.rect;
        ask.target_height_m = target.given_height_m;
        ask.aim_fraction = target.aim_fraction;
        ask.standing = target.standing;
        Pointing p;
        // Preferred when present, since it receives the height and standing flag; plain aim gets
        // the rectangle alone.
        if (fit.aim_target) {
            p = fit.aim_target(ask);
        } else {
            p.aim = fit.aim(ask.rect);
            p.height_ignored = ask.target_height_m > 0;
        }
        // Pan and tilt arrive in decidegrees: 1234 becomes 123.4 degrees.
        judge(t, target, p.aim.pan / 10.0, p.aim.tilt / 10.0, p.aim.zoom, &out);
        if (p.height_ignored) ++out.height_ignored;
    }
    return out;
}

Outcome evaluate_floor(const Trial &t) {
    Outcome out;
    for (const Target &target : t.targets) {
        double pan = 0, tilt = 0;
        // An exact pan of 123.47 is judged as 123.4, so each angle loses less than 0.1 degree.
        t.installation.dome.aim_at(target.world, &pan, &tilt);
        // The widest view: the floor is about the angle alone.
        judge(t, target, std::trunc(pan * 10) / 10, std::trunc(tilt * 10) / 10, 10, &out);
    }
    return out;
}

std::vector<Outcome> evaluate_methods(const Trial &t, const std::vector<Method> &methods,
                                      bool judge_flags) {
    std::vector<Outcome> out;
    for (const Method &m : methods) {
        const Fit fit = m.fit(t.installation.setup, t.pairs);
        out.push_back(evaluate_fit(t, fit));
        if (judge_flags && !fit.refused && fit.flagged) {
            out.back().flags_judged = true;
            out.back().flagged = fit.flagged();
            for (int i : out.back().flagged) {
                // A negative index becomes a huge size_t and fails the bound check; it stays in
                // flagged but is not counted as off the ground.
                const size_t k = static_cast<size_t>(i);
                if (k < t.pair_off_ground.size() && t.pair_off_ground[k])
                    ++out.back().flagged_off_ground;
            }
        }
    }
    // Added after the loop, so that entry i belongs to methods[i].
    out.push_back(evaluate_floor(t));
    return out;
}

}  // namespace fptz_sim
