// Calibration methods as the simulator drives them: a method takes the
// pairs and the host's setup and returns a fit that aims the dome at a
// target rectangle, or a refusal.
#ifndef FPTZ_SIM_METHOD_H
#define FPTZ_SIM_METHOD_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qzfptz.hpp"
#include "sim_installation.h"

namespace fptz_sim {

// What a host sends to locate a target: its rectangle (norm units) and,
// for a standing target, its height (0: not given) and the point to aim
// at as a fraction of that height from the foot.
struct Aiming {
    qzfptz::Rect rect{};
    double target_height_m = 0;
    double aim_fraction = 0.5;
    bool standing = false;  // the rectangle is a detector's box around a standing target
};

// Pan, tilt (decidegrees) and zoom value; height_ignored when the host
// gave a height the fit could not use (a core block, or no metric
// geometry), so the rectangle was located as it is.
struct Pointing {
    qzfptz::Aim aim{};
    bool height_ignored = false;
};

struct Fit {
    bool refused = false;
    // Pan, tilt (decidegrees) and zoom value for a rectangle in norm units.
    std::function<qzfptz::Aim(const qzfptz::Rect &)> aim;
    // A fit that can take what the host sends with a standing target; when
    // empty, `aim` locates the rectangle and a given height goes unused.
    std::function<Pointing(const Aiming &)> aim_target;
    // The pairs the fit flags as wrong (to click again), computed when
    // asked: some methods need further fits to say.
    std::function<std::vector<int>()> flagged;
};

// A fit from the host's setup (with the mount height where it is given)
// and the pairs.
using FitFunction = std::function<Fit(const LinkSetup &, const std::vector<qzfptz::PointPair> &)>;

struct Method {
    std::string name;
    FitFunction fit;
};

// A library instance configured for the setup; throws std::runtime_error
// if the library refuses to make one.
std::shared_ptr<qzfptz::Instance> make_instance(const LinkSetup &setup);

// A fit that locates with `block` through QZFPTZ_Locate on `instance`.
Fit fit_from_block(std::shared_ptr<qzfptz::Instance> instance, const LinkSetup &setup,
                   const qzfptz::Block &block);

// The library's own calibration, QZFPTZ_Cali, and its block.
Method core_method();

}  // namespace fptz_sim

#endif
