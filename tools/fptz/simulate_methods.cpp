/*
 * Wraps the tool's own fits as simulator methods, each a name and a function from a setup and
 * point pairs to a Fit. The fit function calibrates, returns a refused Fit when no usable block
 * results, and otherwise one whose functions aim the dome through that block. Those functions are
 * called after the fit has returned, so they capture shared ownership of the library instance or
 * Installation and copies of the rest. The methods that can name suspect pairs also set flagged,
 * which gives indexes into the pairs they were handed.
 */
#include "simulate_methods.h"

#include <memory>

#include "analysis.h"
#include "calibrate_method.h"
#include "fit_rotation.h"

namespace fptz_tool {

namespace {

fptz_sim::Fit refused() {
    fptz_sim::Fit f;
    f.refused = true;
    return f;
}

// For core blocks only: core() is empty for an extension block, which has to go through the
// Installation overload below.
fptz_sim::Fit located_with(std::shared_ptr<qzfptz::Instance> instance,
                           const fptz_sim::LinkSetup &setup, const Block &block) {
    if (block.empty()) return refused();
    return fptz_sim::fit_from_block(std::move(instance), setup, block.core());
}

// Shared, because the aiming functions of a Fit keep using the installation after the fit function
// has ended.
std::shared_ptr<Installation> installation_for(const fptz_sim::LinkSetup &setup) {
    return std::make_shared<Installation>(setup.image_width, setup.image_height, setup.zoom_table,
                                          setup.config);
}

// Any block, core or extension, through the installation's locate. A
// host whose target height is refused (no metric geometry) locates the
// box without it.
fptz_sim::Fit located_with(const std::shared_ptr<Installation> &inst, const Block &block) {
    if (block.empty()) return refused();
    fptz_sim::Fit f;
    f.aim = [inst, block](const qzfptz::Rect &r) { return inst->locate(block, r).value; };
    f.aim_target = [inst, block](const fptz_sim::Aiming &a) {
        fptz_sim::Pointing p;
        const bool ext = block.is_ext();
        // A core block is located with height 0, so it never enters the retry below; a height that
        // was given is reported as ignored at the end instead.
        const double height = ext ? a.target_height_m : 0;
        // The extension measures a standing target from its box.
        qzfptz::ext::Aiming aim{a.standing, a.aim_fraction, height};
        LocateOutcome at = inst->locate(block, a.rect, aim);
        // Only this status is retried. Any other outcome, failed or not, passes its value on as it
        // is.
        if (height > 0 && status_code(at.status) == QZFPTZ_EXT_ERR_NO_GEOMETRY) {
            aim.target_height_m = 0;
            at = inst->locate(block, a.rect, aim);
            p.height_ignored = true;
        }
        p.aim = at.value;
        if (!ext && a.target_height_m > 0) p.height_ignored = true;
        return p;
    };
    return f;
}

// The extension's fit of one model (or its own choice, AUTO), given the
// mount height where the host knows it.
fptz_sim::Method ext_method(const char *name, int32_t model) {
    fptz_sim::Method m;
    m.name = name;
    m.fit = [model](const fptz_sim::LinkSetup &setup, const std::vector<qzfptz::PointPair> &pairs) {
        auto inst = installation_for(setup);
        const ExtRun run = inst->ext_calibrate(tool_pairs(pairs), model, 0, setup.mount_height_m);
        if (!run.ok()) return refused();
        fptz_sim::Fit f = located_with(inst, run.block);
        const int32_t left_out = run.report.left_out;
        f.flagged = [left_out] {
            // At most one pair is flagged: left_out = 3 gives {3}, and a negative value gives an
            // empty list.
            return left_out >= 0 ? std::vector<int>{left_out} : std::vector<int>{};
        };
        return f;
    };
    return m;
}

}  // namespace

// Keeps the order, so that a row index in the tool's analysis is also the simulator's pair index.
// line stays 0, as for pairs made in memory.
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
        // Fits with the configuration read back from the instance, not with setup.config, so that
        // the fit and the later locates work from the same settings.
        if (!fit_rotation_block(instance->config(), setup.image_width, setup.image_height,
                                tool_pairs(pairs), &block)) {
            return refused();
        }
        return located_with(instance, setup, block);
    };
    return m;
}

fptz_sim::Method planar_method() {
    return ext_method("planar", QZFPTZ_EXT_MODEL_AUTO);
}

// The names are repeated in single_model_names() in simulate_plan.cpp and must match it.
std::vector<fptz_sim::Method> single_model_methods() {
    return {ext_method("ext-rotation", QZFPTZ_EXT_MODEL_ROTATION),
            ext_method("ext-plane", QZFPTZ_EXT_MODEL_PLANE),
            ext_method("ext-level", QZFPTZ_EXT_MODEL_LEVEL_PLANE)};
}

fptz_sim::Method auto_method_for_simulation() {
    fptz_sim::Method m;
    m.name = "auto";
    m.fit = [](const fptz_sim::LinkSetup &setup, const std::vector<qzfptz::PointPair> &pairs) {
        auto inst = installation_for(setup);
        const std::vector<Pair> tool = tool_pairs(pairs);
        const double height = setup.mount_height_m;
        const MethodOutcome chosen = auto_method(*inst, tool, height);
        // Tested before the block is used, so a failed choice is scored as a refusal.
        if (!chosen.fitted) return refused();
        fptz_sim::Fit f = located_with(inst, chosen.block);
        // What `fptz calibrate --method auto` asks to click again.
        f.flagged = [inst, tool, chosen] {
            // Runs when flags are asked for, not during the fit. The library's analysis comes
            // first because use_method_block works on an existing one, and the flags are read
            // after it.
            Analysis a = analyse(*inst, tool);
            use_method_block(chosen, *inst, tool, &a);
            std::vector<int> out;
            for (size_t i = 0; i < a.rows.size(); ++i) {
                if (a.rows[i].flagged) out.push_back(static_cast<int>(i));
            }
            return out;
        };
        return f;
    };
    return m;
}

}  // namespace fptz_tool
