/*
 * Scores pointing on a trial's targets by angle error and by presence in the picture. evaluate_fit
 * takes its angles from the fit and evaluate_floor from the true geometry, and both pass them to
 * judge, which appends one error a target in target order. evaluate_methods puts the floor last,
 * the place where run_sweep looks for it.
 */
#include "sim_evaluate.h"

#include <cmath>

namespace fptz_sim {

namespace {

void judge(const Trial &t, const Target &target, double pan_deg, double tilt_deg, int32_t zoom,
           Outcome *out) {
    const Dome &d = t.installation.dome;
    const Vec3 truth = target.world - d.position;
    out->errors_deg.push_back(angle_deg(truth, d.direction(pan_deg, tilt_deg)));
    if (d.sees(target.world, pan_deg, tilt_deg, zoom)) ++out->in_view;
}

}  // namespace

Outcome evaluate_fit(const Trial &t, const Fit &fit) {
    Outcome out;
    // Calling an empty std::function would throw, so a fit without aim counts as refused.
    if (fit.refused || !fit.aim) {
        out.refused = true;
        return out;
    }
    for (const Target &target : t.targets) {
        const qzfptz::Aim aim = fit.aim(target.rect);
        judge(t, target, aim.pan / 10.0, aim.tilt / 10.0, aim.zoom, &out);
    }
    return out;
}

Outcome evaluate_floor(const Trial &t) {
    Outcome out;
    for (const Target &target : t.targets) {
        // A true pan of 123.47 becomes 123.4, leaving 0.07 degrees of pan error.
        double pan = 0, tilt = 0;
        t.installation.dome.aim_at(target.world, &pan, &tilt);
        // The widest view: the floor is about the angle alone.
        judge(t, target, std::trunc(pan * 10) / 10, std::trunc(tilt * 10) / 10, 10, &out);
    }
    return out;
}

std::vector<Outcome> evaluate_methods(const Trial &t, const std::vector<Method> &methods) {
    std::vector<Outcome> out;
    for (const Method &m : methods)
        out.push_back(evaluate_fit(t, m.fit(t.installation.setup, t.pairs)));
    out.push_back(evaluate_floor(t));
    return out;
}

}  // namespace fptz_sim
