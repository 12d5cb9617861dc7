// The command line: subcommands and their options.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "calibrate_method.h"
#include "cli_simulate.h"
#include "commands.h"
#include "config_json.h"
#include "errors.h"

namespace fptz_tool {

namespace {

// Shared by calibrate and report, so that one pairs file is read the same way by both. The flags
// write into the given struct during the parse, so it must still be alive then. Pans are in
// decidegrees: mirrored, 900 becomes 2700.
void add_reading_flags(CLI::App *cmd, PairReading *reading) {
    cmd->add_flag("--mirror-pan", reading->mirror_pan,
                  "the dome's pan grows the other way: calibrate with 3600 - pan (the host then "
                  "mirrors the pans it sends and reads)");
    cmd->add_flag("--swap-pan-tilt", reading->swap_pan_tilt,
                  "the pairs file has the tilt in column 3 and the pan in column 4");
}

}  // namespace

// Declares every subcommand, parses once, makes the checks that span several options and then runs
// the chosen command, whose return value becomes the exit status. The option structs are locals
// that CLI11 writes into during the parse, so each must be declared before it and stay in scope
// until its command has run. An InputError raised after the parse is not caught here and passes to
// the caller.
int run_cli(int argc, char **argv) {
    CLI::App app{
        "fptz: calibrate, check and try a master camera / PTZ dome linkage with the "
        "qzfptz library.\nExit status: 0 success, 1 calibration rejected by the "
        "library, 2 bad input, 3 internal error, 4 a block that is no dependable calibration "
        "(degenerate fisheye fit or flagged pairs; not stored without --accept)."};
    app.set_version_flag("--version", version_text());
    // Exactly one subcommand must be given. The dispatch at the end relies on this when it falls
    // through to demo.
    app.require_subcommand(1);

    CalibrateOptions cal;
    CLI::App *calibrate = app.add_subcommand(
        "calibrate",
        "Calibrate from a configuration and point pairs; print the block, where it sends each "
        "pair, leave-one-out errors and the pairs to click again.");
    calibrate
        ->add_option("--config", cal.config,
                     "configuration JSON: QZFPTZ_CONFIG fields by name, \"zoom_table\"")
        ->required();
    calibrate
        ->add_option("--pairs", cal.pairs,
                     "pairs CSV: master x, master y (norm units), dome pan, dome tilt "
                     "(decidegrees)")
        ->required();
    calibrate->add_option("--out", cal.out,
                          "write the block: raw bytes, or the JSON record for a name ending "
                          "in .json; nothing is written when the calibration fails");
    calibrate->add_flag("--json", cal.json, "print JSON instead of the tables");
    calibrate->add_flag("--accept", cal.accept,
                        "store a degenerate fit or one with flagged pairs all the same");
    add_reading_flags(calibrate, &cal.reading);
    // The parser takes any word here. Which methods exist depends on the master kind, which comes
    // from the configuration, and apply_method throws InputError for one that kind has not.
    calibrate->add_option("--method", cal.method, method_help());
    calibrate->add_option("--mount-height", cal.mount_height,
                          "the master's height above the ground, metres: the extension's fit "
                          "then gives the dome's offset in metres (a fixed master's where the "
                          "pairs or --hfov give its focal length)");
    // The range includes both ends, so 0 is accepted. It stops just short of 180 degrees, where a
    // flat picture's focal length, half the width over tan(hfov / 2), shrinks to zero.
    calibrate
        ->add_option("--hfov", cal.hfov,
                     "a fixed master's horizontal field of view across its reference "
                     "frame, degrees: its focal length where the pairs do not pin it down")
        ->check(CLI::Range(0.0, 179.999));
    calibrate
        ->add_option("--click-accuracy", cal.click_accuracy,
                     "how far the clicks scatter from the point the dome looks at, pixels of "
                     "the master picture (one standard deviation): a pair is flagged only "
                     "beyond what that scatter explains; without it the fit reads the scatter "
                     "off the pairs")
        ->check(CLI::Range(0.0, QZFPTZ_EXT_CLICK_MAX_PX));
    // The footer is built from config_field_names, so a field added there shows up in the help
    // without an edit here. The separator goes before each name but the first.
    std::string names;
    for (const std::string &n : config_field_names()) names += (names.empty() ? "" : ", ") + n;
    calibrate->footer("Configuration fields: " + names +
                      ".\nFields not given keep the library's defaults; keys starting with _ are "
                      "notes.");

    LocateOptions loc;
    CLI::App *locate = app.add_subcommand("locate", "Pan, tilt and zoom for target rectangles.");
    locate->add_option("--config", loc.config, "configuration JSON")->required();
    locate
        ->add_option("--block", loc.block,
                     "calibration block: raw bytes (.bin; a core block or an extension block, "
                     "told by its magic) or JSON from calibrate --out X.json")
        ->required();
    CLI::Option *rect = locate->add_option("--rect", loc.rect, "one target: l,t,r,b in norm units");
    CLI::Option *rects = locate->add_option("--rects", loc.rects, "CSV of targets: l,t,r,b");
    // Giving both is refused by the parser itself. Giving neither is not covered by this and is
    // tested after the parse.
    rect->excludes(rects);
    locate->add_flag("--mirror-pan", loc.mirror_pan,
                     "print 3600 - pan, for a block calibrated with --mirror-pan");
    locate->add_option("--target-height", loc.target_height,
                       "extension blocks with the mounting height: the target stands on the "
                       "ground under the rectangle's foot and is this tall (metres); aim at its "
                       "middle (with --standing: this height stands for the measured one)");
    locate->add_flag("--standing", loc.standing,
                     "extension blocks: each rectangle is the box a detector draws around a target "
                     "standing on the ground; aim at its middle (or --aim-fraction), its height "
                     "measured from the box (with the mounting height) unless --target-height "
                     "gives it");
    // The option's handle is kept because only its count, read after the parse, tells a fraction
    // typed by the user from the default left in the struct.
    CLI::Option *fraction = locate->add_option(
        "--aim-fraction", loc.aim_fraction,
        "with --standing: the point aimed at, a fraction of the target's height from its foot "
        "(0 the foot, 0.5 the middle, 0.8 a face, 1 the top)");
    locate->add_flag("--json", loc.json,
                     "print JSON: one record a target with its rectangle, return code, pan, tilt "
                     "and zoom, and with --standing what the box showed");

    ReportOptions rep;
    CLI::App *report = app.add_subcommand(
        "report", "Draw the calibration as an SVG picture (written even for a rejected fit).");
    report->add_option("--config", rep.config, "configuration JSON")->required();
    report->add_option("--pairs", rep.pairs, "pairs CSV")->required();
    report->add_option("--svg", rep.svg, "the SVG file to write")->required();
    // The report has its own options struct, but its reading flags, method help and ranges repeat
    // those of calibrate, so that the same arguments can describe the same fit to both. A limit
    // changed for one command has to be changed for the other too.
    add_reading_flags(report, &rep.reading);
    report->add_option("--method", rep.method, method_help());
    report->add_option("--mount-height", rep.mount_height,
                       "the master's height above the ground, metres");
    report
        ->add_option("--hfov", rep.hfov,
                     "a fixed master's horizontal field of view, degrees (as for calibrate)")
        ->check(CLI::Range(0.0, 179.999));
    report
        ->add_option("--click-accuracy", rep.click_accuracy,
                     "how far the clicks scatter, master picture pixels (as for calibrate)")
        ->check(CLI::Range(0.0, QZFPTZ_EXT_CLICK_MAX_PX));

    DemoOptions demo;
    CLI::App *demo_cmd =
        app.add_subcommand("demo", "Calibrate and locate on the bundled example installations.");
    demo_cmd->add_option("--examples", demo.examples, "folder of example installations");

    LensPresetOptions preset;
    CLI::App *lens_preset = app.add_subcommand(
        "lens-preset",
        "The core's fisheye curve (fisheye_c2, fisheye_c1, fisheye_c0) closest to a fisheye "
        "projection of a given field of view, and what it leaves.");
    lens_preset
        ->add_option("projection", preset.projection,
                     "equidistant, equisolid, stereographic or orthographic")
        ->required();
    lens_preset->add_option("--fov", preset.fov_deg,
                            "full field of view across the lens circle, degrees (default 180)");
    lens_preset->add_flag("--json", preset.json, "print JSON");

    // Two holders for one command: sim takes the values that can be used as typed, sim_words the
    // lists that check_simulate has yet to turn into plan entries. Both are filled by reference
    // during the parse.
    SimulateOptions sim;
    SimulateWords sim_words;
    CLI::App *simulate = add_simulate_command(app, sim, sim_words);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // CLI11 throws for --help and --version as well as for mistakes. exit prints the fitting
        // text and returns 0 for those two, and its own code otherwise, such as 106 for a missing
        // required option. Any such code is folded into the tool's bad input status, to keep to
        // the exit statuses the help promises.
        const int status = app.exit(e);
        return status == 0 ? kExitOk : kExitBadInput;
    }
    // Counts are meaningful only once parse has returned, so this and out_given below are set here
    // and not where the options are declared.
    loc.aim_fraction_given = fraction->count() > 0;
    // A subcommand converts to true when it was given on the command line. Without this test,
    // locate could start with no target at all, since neither option is marked required.
    if (*locate && loc.rect.empty() && loc.rects.empty()) {
        throw InputError("locate: give --rect l,t,r,b or --rects FILE");
    }
    cal.out_given = calibrate->count("--out") > 0;
    if (*simulate) {
        // Has to come before the run: until then the camera, lens and scene words and the LO,HI
        // ranges have not reached the plan.
        check_simulate(sim, sim_words);
        return run_simulate(sim, std::cout);
    }
    if (*calibrate) return run_calibrate(cal, std::cout);
    if (*locate) return run_locate(loc, std::cout);
    if (*report) return run_report(rep, std::cout);
    if (*lens_preset) return run_lens_preset(preset, std::cout);
    // Only demo is left, because the parse accepts exactly one subcommand and the others have
    // returned above.
    return run_demo(demo, std::cout);
}

}  // namespace fptz_tool
