// fptz locate: what the dome is told for one target or a list of them.
#include "block_file.h"
#include "commands.h"
#include "config_json.h"
#include "errors.h"
#include "installation.h"
#include "rects.h"
#include "text_report.h"

namespace fptz_tool {

int run_locate(const LocateOptions &o, std::ostream &out) {
    const ToolConfig config = load_config(o.config);
    const Block block = read_block_file(o.block);
    const size_t want = config.fisheye() ? QZFPTZ_FISHEYE_BLOCK_SIZE : QZFPTZ_FIXED_BLOCK_SIZE;
    if (block.size() != want) {
        throw InputError(o.block + ": a block of " + std::to_string(block.size()) + " bytes, but " +
                         config.source + " describes a " +
                         (config.fisheye() ? "fisheye master (72-byte blocks)"
                                           : "fixed master (24-byte blocks)"));
    }
    const std::vector<Rect> rects =
        o.rects.empty() ? std::vector<Rect>{parse_rect_text(o.rect)} : read_rects(o.rects);
    Installation inst(config.image_width, config.image_height, config.zoom_table, config.config);
    print_locate_header(out);
    for (const Rect &r : rects) {
        LocateOutcome at = inst.locate(block, {r.left, r.top, r.right, r.bottom});
        if (o.mirror_pan && at.ok()) at.value.pan = mirrored_pan(at.value.pan);
        print_locate_row(out, r, at);
    }
    return kExitOk;
}

}  // namespace fptz_tool
