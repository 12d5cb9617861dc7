// fptz calibrate: the block from a configuration and pairs, with the checks
// an installer needs before storing it. What the settings leave out and a
// mirrored pan come first: they are likelier causes than the pairs.
#include <string>

#include "analysis.h"
#include "analysis_json.h"
#include "block_file.h"
#include "calibrate_method.h"
#include "choice_text.h"
#include "commands.h"
#include "config_json.h"
#include "errors.h"
#include "file_io.h"
#include "format_text.h"
#include "geometry_text.h"
#include "lens_text.h"
#include "pairs.h"
#include "setup_checks.h"
#include "text_report.h"

namespace fptz_tool {

namespace {

// Writes the likely setup faults ahead of the fit's own results, and nothing at all when there are
// none. The fit is read only to word the advice: an accepted fit with flagged pairs gives "flagged
// pairs", one that was not accepted gives "rejected fit".
void print_findings(std::ostream &out, const std::vector<std::string> &missing,
                    const MirrorCheck &mirror, const Analysis &a) {
    if (mirror.suggested) out << "MIRRORED PAN? " << mirror.text << "\n";
    if (!missing.empty()) {
        out << "SETTINGS LEFT TO THE LIBRARY'S DEFAULTS:\n";
        for (const std::string &m : missing) out << "  - " << m << "\n";
        // An accepted fit without flags still gets the list above, but no advice, because there is
        // no bad result to explain.
        if (!a.accepted() || a.any_flagged()) {
            out << "The settings are the likelier cause of the "
                << (a.accepted() ? "flagged pairs" : "rejected fit")
                << ": set them in the configuration and calibrate again before clicking any "
                   "pair again.\n";
        }
    }
    // The blank line sets the findings apart from the setup that follows, so it appears only if
    // something was printed.
    if (mirror.suggested || !missing.empty()) out << "\n";
}

}  // namespace

// Analyses the pairs with the library's fit, checks the setup against that, then lets the chosen
// method put its own block into the analysis. One JSON document gathers the results and serves
// both --json and an output file ending in .json. The exit status is decided last, after the
// report is printed, so a refused fit is still explained.
int run_calibrate(const CalibrateOptions &o, std::ostream &out) {
    // Further down an empty name means that no file was asked for, so without this test an empty
    // --out would store nothing and could still end with status 0.
    if (o.out_given && o.out.empty()) throw InputError("--out: an empty file name");
    const ToolConfig config = load_config(o.config);
    const PairFile pairs = read_pairs(o.pairs, o.reading);
    Installation inst(config.image_width, config.image_height, config.zoom_table, config.config);
    // The field of view and click accuracy go into the installation before analyse, which receives
    // nothing else but the pairs.
    inst.set_master_hfov(o.hfov);
    inst.set_click_accuracy(o.click_accuracy);
    Analysis a = analyse(inst, pairs.pairs);
    const std::vector<std::string> missing = missing_settings(config);
    const MirrorCheck mirror = check_mirrored_pans(inst, pairs.pairs, a);
    // Set only now because the mirror check needs the finished analysis; from here on the flag
    // travels with it.
    a.suspect_setup = mirror.suggested || !missing.empty();
    // Taken before use_method_block gets to change the analysis, so it judges the fit that analyse
    // made.
    const std::string degenerate = degenerate_fisheye(pairs.pairs, a);
    const MethodOutcome method = apply_method(o.method, inst, pairs.pairs, a, o.mount_height);
    // Kept apart because use_method_block may change the analysis, while the text below quotes the
    // result of QZFPTZ_Cali itself next to the method's block.
    const int32_t library_rc = a.rc;
    use_method_block(method, inst, pairs.pairs, &a);

    // One list for both outputs, in the order configuration, pairs, analysis.
    std::vector<std::string> warnings = config.warnings;
    warnings.insert(warnings.end(), pairs.warnings.begin(), pairs.warnings.end());
    warnings.insert(warnings.end(), a.warnings.begin(), a.warnings.end());
    nlohmann::json doc = analysis_to_json(config, inst, pairs.source, a, warnings);
    doc["missing_settings"] = missing;
    if (mirror.suggested) doc["mirrored_pan"] = mirror.text;
    if (!degenerate.empty()) doc["degenerate"] = degenerate;
    if (o.reading.mirror_pan) doc["pans_mirrored"] = true;
    doc["method"] = {{"name", method.name}, {"why", method.why}};
    // A negative median means the fit was not measured. One measured fit is enough to write all
    // three, so a reader of the file can meet negative numbers here and must not take them for
    // errors in degrees.
    if (method.loo_planar >= 0 || method.loo_core >= 0 || method.loo_rotation >= 0) {
        doc["method"]["leave_one_out_median_deg"] = {{"core", method.loo_core},
                                                     {"rotation", method.loo_rotation},
                                                     {"planar", method.loo_planar}};
    }
    // The report is read only when the planar fit succeeded, but it is written whichever method
    // was chosen, so "extension" in the file does not mean that the stored block is an extension
    // block.
    if (method.planar.ok()) {
        const QZFPTZ_EXT_REPORT &r = method.planar.report;
        // left_out changes from an index counted from 0, negative for none, to a pair number
        // counted from 1, with 0 for none: -1 becomes 0 and 2 becomes 3.
        doc["extension"] = {{"model", ext_model_name(r.model)},
                            {"left_out", r.left_out < 0 ? 0 : r.left_out + 1},
                            {"rotation_loo_deg", r.rotation_loo_deg},
                            {"plane_loo_deg", r.plane_loo_deg},
                            {"level_plane_loo_deg", r.level_loo_deg},
                            {"rms_residual_deg", r.rms_residual_deg}};
        // Without an offset both keys are absent, not zero, so a reader has to look for them
        // first.
        if (r.has_offset) {
            doc["extension"]["dome_offset_m"] = {r.offset_m[0], r.offset_m[1], r.offset_m[2]};
            doc["extension"]["dome_height_m"] = r.dome_height_m;
        }
        doc["extension"]["geometry"] = geometry_json(r);
        doc["extension"]["lens"] = lens_json(r);
        doc["extension"]["choice"] = choice_json(r);
        // Whatever is neither the host's value nor measured from the pairs is reported as assumed.
        const char *noise_from = r.noise_source == QZFPTZ_EXT_NOISE_HOST    ? "host"
                                 : r.noise_source == QZFPTZ_EXT_NOISE_PAIRS ? "pairs"
                                                                            : "assumed";
        doc["extension"]["clicks"] = {{"scatter_px", r.noise_px},
                                      {"source", noise_from},
                                      {"flag_floor_deg", r.flag_floor_deg}};
    }

    // Says nothing about rejection, which is tested separately and earlier. It decides the exit
    // status and whether the block is stored, not what is printed.
    const bool dependable = degenerate.empty() && !a.any_flagged();
    if (o.json) {
        // With --json this document is all that goes to out; the later messages test o.json too,
        // so that the output still parses.
        out << doc.dump(2) << "\n";
    } else {
        out << "configuration: " << config.source << "\n";
        print_findings(out, missing, mirror, a);
        out << describe_setup(config, inst) << "\n"
            << "pairs: " << pairs.source << " (" << pairs.pairs.size() << ")"
            << (o.reading.mirror_pan ? ", pans mirrored (3600 - pan)" : "")
            << (o.reading.swap_pan_tilt ? ", pan and tilt columns swapped" : "") << "\n"
            << "method: " << method.name
            << (method.why.empty() ? "" : ", chosen because " + method.why) << "\n";
        if (a.accepted()) {
            // The wording keeps the library's code and the block apart: for core the block is the
            // library's own ("a block of"), while for rotation the line reads "; the rotation
            // fit's block of", since the code then belongs to another fit.
            out << "QZFPTZ_Cali: " << library_rc
                << (method.name == "core" ? std::string(", a block of ")
                                          : "; the " + method.name + " fit's block of ")
                << a.block.size() << " bytes; what a host stores"
                << (a.block.is_ext() ? " (for QZFPTZ_EXT_Locate of qzfptz_ext)" : "") << ":\n";
            print_block(out, a.block, "  ");
            if (method.planar.ok()) out << geometry_text(method.planar.report, "  ");
        } else if (method.name != "core") {
            out << "QZFPTZ_Cali: " << library_rc << "; the " << method.name
                << " fit gives no block\n";
        }
        // Whichever block is stored: a lens the pairs show concerns both.
        if (method.planar.ok()) {
            out << lens_text(method.planar.report) << choice_text(method.planar.report);
        }
        if (!degenerate.empty()) {
            out << "DEGENERATE: " << degenerate
                << ".\nThe library returned a block, but it is no calibration: spread at least "
                   "four pairs over the whole lens circle.\n";
        }
        out << "\n";
        print_pair_table(out, a);
        out << "\n";
        print_verdict(out, a);
        print_warnings(out, warnings);
    }
    // Comes before the test for dependability, so a rejected fit ends with status 1 even if it has
    // flagged pairs, and --accept cannot store it.
    if (!a.accepted()) {
        if (!o.out.empty() && !o.json) out << "nothing written to " << o.out << "\n";
        return kExitRejected;
    }
    // Applies without --out as well, so a script that only checks a calibration still gets status
    // 4. With --accept the whole branch is skipped: the block is stored and the status is 0.
    if (!dependable && !o.accept) {
        if (!o.json) {
            out << "not dependable (" << (degenerate.empty() ? "flagged pairs" : "degenerate fit")
                << "): "
                << (o.out.empty() ? std::string("exit status 4")
                                  : "nothing written to " + o.out + " (--accept stores it anyway)")
                << "\n";
        }
        return kExitUndependable;
    }
    if (!o.out.empty()) {
        // The name picks the form: site.json or site.JSON gets the whole document, any other name
        // the bare bytes of the block.
        if (has_extension(o.out, ".json")) {
            write_file_atomically(o.out, doc.dump(2) + "\n");
        } else {
            // The string only carries the bytes. It is built from a range, not from a C string, so
            // zero bytes inside the block do not cut it short.
            const std::vector<unsigned char> bytes = a.block.to_bytes();
            write_file_atomically(o.out, std::string(bytes.begin(), bytes.end()));
        }
        if (!o.json) out << "block written to " << o.out << "\n";
    }
    return kExitOk;
}

}  // namespace fptz_tool
