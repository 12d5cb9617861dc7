/*
 * Wraps three fits as simulator methods, each a name and a callback from a setup and its pairs to
 * a Fit. Every call builds its own instance or installation from the setup, so calls share no
 * state through this code. A fit that fails or leaves an empty block comes back marked refused;
 * otherwise the Fit carries the way to aim with that block.
 */
#include "simulate_methods.h"

#include <memory>

#include "calibrate_method.h"
#include "fit_rotation.h"

namespace fptz_tool {

namespace {

fptz_sim::Fit refused() {
    fptz_sim::Fit f;
    f.refused = true;
    return f;
}

// For blocks of the library's own format only, as it hands on block.core(); the instance goes
// along with the Fit.
fptz_sim::Fit located_with(std::shared_ptr<qzfptz::Instance> instance,
                           const fptz_sim::LinkSetup &setup, const Block &block) {
    if (block.empty()) return refused();
    return fptz_sim::fit_from_block(std::move(instance), setup, block.core());
}

std::shared_ptr<Installation> installation_for(const fptz_sim::LinkSetup &setup) {
    return std::make_shared<Installation>(setup.image_width, setup.image_height, setup.zoom_table,
                                          setup.config);
}

// Any block, core or extension, through the installation's locate.
fptz_sim::Fit located_with(std::shared_ptr<Installation> inst, const Block &block) {
    if (block.empty()) return refused();
    fptz_sim::Fit f;
    // Captures the shared pointer and a copy of the block, because aim is called after the fit
    // callback's locals are gone.
    f.aim = [inst, block](const qzfptz::Rect &r) { return inst->locate(block, r).value; };
    return f;
}

}  // namespace

// Copies coordinates and angles without any change of unit, one output pair per input and in the
// same order.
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
        // The rotation fit works from the configuration and image size alone; the instance is
        // needed afterwards to locate with the block.
        if (!fit_rotation_block(instance->config(), setup.image_width, setup.image_height,
                                tool_pairs(pairs), &block)) {
            return refused();
        }
        return located_with(instance, setup, block);
    };
    return m;
}

fptz_sim::Method planar_method() {
    fptz_sim::Method m;
    m.name = "planar";
    m.fit = [](const fptz_sim::LinkSetup &setup, const std::vector<qzfptz::PointPair> &pairs) {
        auto inst = installation_for(setup);
        const ExtRun run = inst->ext_calibrate(tool_pairs(pairs), QZFPTZ_EXT_MODEL_AUTO);
        if (!run.ok()) return refused();
        return located_with(inst, run.block);
    };
    return m;
}

fptz_sim::Method auto_method_for_simulation() {
    fptz_sim::Method m;
    m.name = "auto";
    m.fit = [](const fptz_sim::LinkSetup &setup, const std::vector<qzfptz::PointPair> &pairs) {
        auto inst = installation_for(setup);
        const MethodOutcome chosen = auto_method(*inst, tool_pairs(pairs));
        // fitted is tested first, so a block is used only when the automatic choice produced one.
        if (!chosen.fitted) return refused();
        return located_with(inst, chosen.block);
    };
    return m;
}

}  // namespace fptz_tool
