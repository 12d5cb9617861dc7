#include "calibrate_method.h"

#include "errors.h"
#include "fisheye_method.h"
#include "fit_fixed_converged.h"
#include "reference_frame.h"

namespace fptz_tool {

MethodOutcome apply_method(const std::string &requested, Installation &inst,
                           const std::vector<Pair> &pairs, const Analysis &a) {
    MethodOutcome m;
    const bool fisheye = inst.fisheye();
    if (requested == "rotation" && !fisheye) {
        throw InputError(
            "--method rotation is for a fisheye master; a fixed master takes "
            "specified or converged");
    }
    if (requested == "converged" && fisheye) {
        throw InputError(
            "--method converged is for a fixed master; a fisheye takes specified "
            "or rotation");
    }
    if (!requested.empty() && requested != "specified" && requested != "rotation" &&
        requested != "converged") {
        throw InputError(
            "--method takes specified, rotation (fisheye) or converged (fixed), not \"" +
            requested + "\"");
    }
    std::string name = requested;
    if (name.empty() && fisheye) {
        const MethodChoice c = choose_fisheye_method(inst, pairs);
        name = method_name(c.method);
        m.why = c.why;
    } else if (name.empty()) {
        name = "specified";
        m.why =
            "the default for a fixed master: the converged fit gains only about 0.02 deg "
            "where the cameras share a place (fptz simulate) and has no residual test to "
            "refuse an installation";
    }
    m.name = name;
    if (name == "specified") {
        m.fitted = a.accepted();
        m.block = a.block;
    } else if (name == "rotation") {
        m.fitted = fisheye_block(inst, pairs, FisheyeMethod::rotation, &m.block);
        if (!m.fitted && requested.empty()) {
            // The pairs fix no rotation; the library's block goes on to be
            // judged (and reported degenerate) as any other.
            m.name = "specified";
            m.why = "the pairs do not fix a rotation (fewer than two directions)";
            m.fitted = a.accepted();
            m.block = a.block;
        }
    } else {
        ConvergedFixed fit;
        const FixedFrame frame =
            fixed_frame(inst.effective(), inst.image_width(), inst.image_height());
        m.fitted = fit_fixed_converged(fixed_model_input(frame, as_raw(pairs)), &fit);
        if (m.fitted) m.block = converged_block(fit);
    }
    return m;
}

void use_method_block(const MethodOutcome &m, Analysis *a) {
    if (m.name == "specified") return;
    a->block = m.fitted ? m.block : Block{};
    a->rc = m.fitted ? QZFPTZ_OK : QZFPTZ_ERR_CALIBRATION;
}

}  // namespace fptz_tool
