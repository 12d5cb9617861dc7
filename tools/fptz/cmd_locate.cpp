// fptz locate: what the dome is told for one target or a list of them.
#include <nlohmann/json.hpp>

#include "block_file.h"
#include "commands.h"
#include "config_json.h"
#include "errors.h"
#include "installation.h"
#include "rects.h"
#include "text_report.h"

namespace fptz_tool {

namespace {

// What the extension's locate found of a standing target; null where a
// value does not apply.
nlohmann::json findings_json(const QZFPTZ_EXT_LOCATE_INFO &info) {
    // Values that may be absent arrive as optionals, and maybe turns an empty one into a JSON
    // null, so each key is present for every target.
    const qzfptz::ext::Findings f = qzfptz::ext::findings_of(info);
    const auto maybe = [](const std::optional<double> &v) {
        return v ? nlohmann::json(*v) : nlohmann::json();
    };
    const char *aimed = f.aimed == qzfptz::ext::Aimed::on_ground    ? "on_ground"
                        : f.aimed == qzfptz::ext::Aimed::in_picture ? "in_picture"
                                                                    : "centre";
    // Stays a null pointer when the height was neither given nor measured. A JSON string cannot be
    // built from a null pointer, hence the test where it is used.
    const char *source = f.height_source == qzfptz::ext::HeightSource::given      ? "given"
                         : f.height_source == qzfptz::ext::HeightSource::measured ? "measured"
                                                                                  : nullptr;
    return {{"aimed", aimed},
            {"height_source", source ? nlohmann::json(source) : nlohmann::json()},
            {"target_height_m", maybe(f.target_height_m)},
            {"target_width_m", maybe(f.target_width_m)},
            {"distance_m", maybe(f.distance_m)},
            {"foot", {{"x", f.foot.x}, {"y", f.foot.y}}},
            {"top", {{"x", f.top.x}, {"y", f.top.y}}}};
}

}  // namespace

// Checks that block, configuration and options fit together before any target is located, then
// aims at each rectangle in turn. A target that cannot be located does not stop the run or change
// the exit status; its own status goes into its row.
int run_locate(const LocateOptions &o, std::ostream &out) {
    const ToolConfig config = load_config(o.config);
    const Block block = read_block_file(o.block);
    // The size tells the master's kind only for core blocks, 72 bytes for fisheye and 24 for
    // fixed. An extension block states its kind itself, with 1 for fisheye, so its size is not
    // compared.
    const size_t want = config.fisheye() ? QZFPTZ_FISHEYE_BLOCK_SIZE : QZFPTZ_FIXED_BLOCK_SIZE;
    if (block.is_ext()) {
        if ((block.ext_master_kind() == 1) != config.fisheye()) {
            throw InputError(o.block + ": an extension block calibrated for a " +
                             (block.ext_master_kind() == 1 ? "fisheye" : "fixed") +
                             " master, but " + config.source + " describes a " +
                             (config.fisheye() ? "fisheye" : "fixed") + " master");
        }
    } else if (block.size() != want) {
        throw InputError(o.block + ": a block of " + std::to_string(block.size()) + " bytes, but " +
                         config.source + " describes a " +
                         (config.fisheye() ? "fisheye master (72-byte blocks)"
                                           : "fixed master (24-byte blocks)"));
    }
    if (o.target_height != 0 && !block.is_ext()) {
        throw InputError(
            "--target-height needs an extension block (calibrate --method planar "
            "--mount-height H); " +
            o.block + " is a core block");
    }
    // Written as a negated comparison so that NaN, which fails every comparison, is refused along
    // with negative heights.
    if (!(o.target_height >= 0)) throw InputError("--target-height: a height of 0 or more");
    // The flag is needed because a typed 0.5 looks the same as the default.
    if (o.aim_fraction_given && !o.standing) {
        throw InputError("--aim-fraction needs --standing (the rectangles are detectors' boxes)");
    }
    // Both ends are allowed, and NaN is refused here too.
    if (!(o.aim_fraction >= 0 && o.aim_fraction <= 1)) {
        throw InputError(
            "--aim-fraction: a fraction of the target's height from 0 (the foot) "
            "to 1 (the top)");
    }
    if (o.standing && !block.is_ext()) {
        throw InputError("--standing needs an extension block; " + o.block + " is a core block");
    }
    // A list file takes precedence, and the single rectangle is then not even parsed. Otherwise
    // that rectangle becomes a list of one, so the code below handles both alike.
    const std::vector<Rect> rects =
        o.rects.empty() ? std::vector<Rect>{parse_rect_text(o.rect)} : read_rects(o.rects);
    Installation inst(config.image_width, config.image_height, config.zoom_table, config.config);
    const qzfptz::ext::Aiming aiming{o.standing, o.aim_fraction, o.target_height};
    // Shared by all calls of aim and overwritten by each, so the findings of one target must be
    // read before the next is aimed at.
    QZFPTZ_EXT_LOCATE_INFO info{};
    auto aim = [&](const Rect &r) {
        // A fresh record for each target keeps the findings of the one before from showing
        // through.
        info = qzfptz::ext::record<QZFPTZ_EXT_LOCATE_INFO>();
        // A core block has no findings to give, so it gets a null pointer in place of the record.
        LocateOutcome at = inst.locate(block, {r.left, r.top, r.right, r.bottom}, aiming,
                                       block.is_ext() ? &info : nullptr);
        // Undoes the mirroring of a block calibrated with mirrored pans: 900 becomes 2700. A
        // failed target has no pan to turn, so its value is left alone.
        if (o.mirror_pan && at.ok()) at.value.pan = mirrored_pan(at.value.pan);
        return at;
    };
    if (o.json) {
        // One record a target, so scripts need no CSV parsing.
        nlohmann::json list = nlohmann::json::array();
        for (const Rect &r : rects) {
            const LocateOutcome at = aim(r);
            nlohmann::json row = {
                {"rect",
                 {{"left", r.left}, {"top", r.top}, {"right", r.right}, {"bottom", r.bottom}}},
                {"rc", status_code(at.status)},
                {"pan", at.value.pan},
                {"tilt", at.value.tilt},
                {"zoom", at.value.zoom}};
            // The key appears only with --standing, and is null for a target that could not be
            // located, since info then holds no result.
            if (o.standing) row["found"] = at.ok() ? findings_json(info) : nlohmann::json();
            list.push_back(row);
        }
        out << list.dump(2) << "\n";
        return kExitOk;
    }
    print_locate_header(out);
    for (const Rect &r : rects) {
        print_locate_row(out, r, aim(r));
    }
    return kExitOk;
}

}  // namespace fptz_tool
