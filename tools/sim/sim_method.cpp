/*
 * Wraps the library as a calibration method for the simulator. The fit function of core_method
 * makes a configured instance, calibrates it on the pairs, and passes instance and block to
 * fit_from_block, whose aim then locates target rectangles.
 */
#include "sim_method.h"

#include <stdexcept>

namespace fptz_sim {

std::shared_ptr<qzfptz::Instance> make_instance(const LinkSetup &setup) {
    auto made = qzfptz::Instance::create(setup.image_width, setup.image_height, setup.zoom_table);
    if (!made.ok()) throw std::runtime_error("the library refused to make an instance");
    auto instance = std::make_shared<qzfptz::Instance>(std::move(made.value));
    instance->configure(setup.config);
    return instance;
}

Fit fit_from_block(std::shared_ptr<qzfptz::Instance> instance, const LinkSetup &setup,
                   const qzfptz::Block &block) {
    Fit f;
    const int32_t w = setup.image_width, h = setup.image_height;
    // Everything is captured by value: the shared pointer keeps the instance alive as long as the
    // fit, and setup may go away.
    f.aim = [instance, block, w, h](const qzfptz::Rect &r) {
        return instance->locate(block, r, w, h).value;
    };
    return f;
}

Method core_method() {
    Method m;
    m.name = "core";
    m.fit = [](const LinkSetup &setup, const std::vector<qzfptz::PointPair> &pairs) {
        std::shared_ptr<qzfptz::Instance> instance = make_instance(setup);
        const auto cal = instance->calibrate(pairs, setup.image_width, setup.image_height);
        if (!cal.ok()) {
            // A refusal is returned, not thrown, so evaluate_fit records it and the sweep goes on.
            Fit refused;
            refused.refused = true;
            return refused;
        }
        return fit_from_block(instance, setup, cal.value);
    };
    return m;
}

}  // namespace fptz_sim
