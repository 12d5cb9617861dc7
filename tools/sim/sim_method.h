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

struct Fit {
    bool refused = false;
    // Pan, tilt (decidegrees) and zoom value for a rectangle in norm units.
    std::function<qzfptz::Aim(const qzfptz::Rect &)> aim;
};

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
