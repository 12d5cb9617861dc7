// fptz report: a picture of a calibration as an SVG file.
#include "analysis.h"
#include "calibrate_method.h"
#include "commands.h"
#include "config_json.h"
#include "errors.h"
#include "file_io.h"
#include "geometry_text.h"
#include "lens_text.h"
#include "pairs.h"
#include "report_arrows.h"
#include "report_svg.h"
#include "setup_checks.h"
#include "text_report.h"

namespace fptz_tool {

// Follows the steps of run_calibrate up to the method's block, but draws the result and stores no
// block. The picture is written before the exit status is worked out, so the file exists even when
// the status is not 0.
int run_report(const ReportOptions &o, std::ostream &out) {
    const ToolConfig config = load_config(o.config);
    const PairFile pairs = read_pairs(o.pairs, o.reading);
    Installation inst(config.image_width, config.image_height, config.zoom_table, config.config);
    inst.set_master_hfov(o.hfov);
    inst.set_click_accuracy(o.click_accuracy);
    Analysis a = analyse(inst, pairs.pairs);
    const MirrorCheck mirror = check_mirrored_pans(inst, pairs.pairs, a);
    a.suspect_setup = mirror.suggested || !missing_settings(config).empty();
    // Printed ahead of the method and the verdict, because a mirrored pan would explain a bad
    // result in both.
    if (mirror.suggested) out << "MIRRORED PAN? " << mirror.text << "\n";
    const MethodOutcome method = apply_method(o.method, inst, pairs.pairs, a, o.mount_height);
    use_method_block(method, inst, pairs.pairs, &a);
    // report_arrows fills this in along with the arrows, so it has to run before report_svg, which
    // is given both.
    ArrowSource source = ArrowSource::none;
    const std::vector<Arrow> arrows = report_arrows(inst, a, &source);
    // A rejected fit still gets its picture: it shows which pairs to fix.
    write_file_atomically(o.svg, report_svg(inst, a, arrows, source, drop_set_text(a),
                                            "fptz report: " + pairs.source));
    out << "method: " << method.name << (method.why.empty() ? "" : ", chosen because " + method.why)
        << "\n";
    if (method.planar.ok())
        out << geometry_text(method.planar.report, "") << lens_text(method.planar.report);
    print_verdict(out, a);
    out << "picture written to " << o.svg << "\n";
    // A rejected fit ends with 1, a degenerate or flagged one with 4. There is no option to accept
    // such a fit here, as nothing is stored.
    if (!a.accepted()) return kExitRejected;
    const bool dependable = degenerate_fisheye(pairs.pairs, a).empty() && !a.any_flagged();
    return dependable ? kExitOk : kExitUndependable;
}

}  // namespace fptz_tool
