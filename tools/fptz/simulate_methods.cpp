#include "simulate_methods.h"

#include "fisheye_method.h"
#include "fit_fixed_converged.h"
#include "fit_rotation.h"
#include "reference_frame.h"

namespace fptz_tool {

namespace {

fptz_sim::Fit refused() {
    fptz_sim::Fit f;
    f.refused = true;
    return f;
}

fptz_sim::Fit located_with(std::shared_ptr<qzfptz::Instance> instance,
                           const fptz_sim::LinkSetup &setup, const Block &block) {
    if (block.empty()) return refused();
    return fptz_sim::fit_from_block(std::move(instance), setup, block);
}

}  // namespace

std::vector<Pair> tool_pairs(const std::vector<qzfptz::PointPair> &pairs) {
    std::vector<Pair> out;
    for (const qzfptz::PointPair &p : pairs) {
        Pair q;
        q.x = p.master.x;
        q.y = p.master.y;
        q.pan = p.dome.pan;
        q.tilt = p.dome.tilt;
        out.push_back(q);
    }
    return out;
}

fptz_sim::Method rotation_method() {
    fptz_sim::Method m;
    m.name = "rotation";
    m.fit = [](const fptz_sim::LinkSetup &setup, const std::vector<qzfptz::PointPair> &pairs) {
        auto instance = fptz_sim::make_instance(setup);
        Block block;
        if (!fit_rotation_block(instance->config(), setup.image_width, setup.image_height,
                                tool_pairs(pairs), &block)) {
            return refused();
        }
        return located_with(instance, setup, block);
    };
    return m;
}

fptz_sim::Method auto_fisheye_method() {
    fptz_sim::Method m;
    m.name = "chosen";
    m.fit = [](const fptz_sim::LinkSetup &setup, const std::vector<qzfptz::PointPair> &pairs) {
        Installation inst(setup.image_width, setup.image_height, setup.zoom_table, setup.config);
        const std::vector<Pair> tp = tool_pairs(pairs);
        const MethodChoice choice = choose_fisheye_method(inst, tp);
        Block block;
        if (!fisheye_block(inst, tp, choice.method, &block)) return refused();
        return located_with(fptz_sim::make_instance(setup), setup, block);
    };
    return m;
}

fptz_sim::Method converged_method() {
    fptz_sim::Method m;
    m.name = "converged";
    m.fit = [](const fptz_sim::LinkSetup &setup, const std::vector<qzfptz::PointPair> &pairs) {
        auto instance = fptz_sim::make_instance(setup);
        const FixedFrame frame =
            fixed_frame(instance->config(), setup.image_width, setup.image_height);
        ConvergedFixed fit;
        if (!fit_fixed_converged(fixed_model_input(frame, as_raw(tool_pairs(pairs))), &fit))
            return refused();
        return located_with(instance, setup, converged_block(fit));
    };
    return m;
}

}  // namespace fptz_tool
