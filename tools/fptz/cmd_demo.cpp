// fptz demo: a complete calibration and a few locates on each bundled
// example installation, showing what a host stores and what it gets.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "analysis.h"
#include "commands.h"
#include "config_json.h"
#include "errors.h"
#include "examples_dir.h"
#include "pairs.h"
#include "rects.h"
#include "text_report.h"

namespace fptz_tool {

namespace fs = std::filesystem;

namespace {

// Collects the direct subfolders of root that hold both config.json and pairs.csv. Passing ec
// keeps a root that cannot be opened from throwing: the loop then has nothing to visit and the
// empty list reaches run_demo, which reports it.
std::vector<fs::path> installations(const std::string &root) {
    std::vector<fs::path> dirs;
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(root, ec)) {
        if (fs::exists(e.path() / "config.json") && fs::exists(e.path() / "pairs.csv")) {
            dirs.push_back(e.path());
        }
    }
    // Directory iteration has no specified order, so sorting by path keeps the demo's output the
    // same from run to run.
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

// Returns false only when the fit is rejected. Unreadable input leaves by exception instead, and a
// target that cannot be located still gets its row with its rc.
bool demo_one(const fs::path &dir, std::ostream &out) {
    const ToolConfig config = load_config((dir / "config.json").string());
    const PairFile pairs = read_pairs((dir / "pairs.csv").string());
    Installation inst(config.image_width, config.image_height, config.zoom_table, config.config);

    out << "== " << dir.filename().string();
    if (!config.about.empty()) out << ": " << config.about;
    out << "\n" << describe_setup(config, inst) << "\n";
    out << "calibrating from " << pairs.pairs.size() << " pairs (" << pairs.source << ")\n";
    const Analysis a = analyse(inst, pairs.pairs);
    if (a.accepted()) {
        out << "\nthe host stores the block QZFPTZ_Cali returns (" << a.block.size()
            << " bytes):\n";
        print_block(out, a.block, "  ");
    }
    out << "\n";
    print_pair_table(out, a);
    print_verdict(out, a);
    print_warnings(out, config.warnings);
    print_warnings(out, pairs.warnings);
    print_warnings(out, a.warnings);
    if (!a.accepted()) return false;

    const fs::path targets = dir / "targets.csv";
    // The targets are optional: an accepted installation without targets.csv still counts as a
    // success.
    if (fs::exists(targets)) {
        out << "\nthe host locates targets with the stored block (QZFPTZ_Locate, a fresh "
               "instance):\n";
        // Built from the same configuration but never calibrated here, so a.block is the only
        // thing carried over from the fit above.
        Installation later(config.image_width, config.image_height, config.zoom_table,
                           config.config);
        out << "  target rectangle (norm units)    rc    pan   tilt  zoom\n";
        for (const Rect &r : read_rects(targets.string())) {
            const LocateOutcome at = later.locate(a.block, {r.left, r.top, r.right, r.bottom});
            char text[160];
            // Angles and zoom are in tenths, so each is printed raw and then divided by 10: a pan
            // of 1234 also appears as 123.4 deg. snprintf cuts a long row at the buffer's size.
            std::snprintf(text, sizeof text,
                          "  (%5d,%5d)-(%5d,%5d)       %2d  %5d  %5d  %4d   pan %.1f deg, "
                          "tilt %.1f deg, zoom %.1fx\n",
                          r.left, r.top, r.right, r.bottom, status_code(at.status), at.value.pan,
                          at.value.tilt, at.value.zoom, at.value.pan / 10.0, at.value.tilt / 10.0,
                          at.value.zoom / 10.0);
            out << text;
        }
    }
    return true;
}

}  // namespace

int run_demo(const DemoOptions &o, std::ostream &out) {
    const std::string root = find_examples_dir(o.examples);
    const std::vector<fs::path> dirs = installations(root);
    if (dirs.empty()) {
        throw InputError(root + ": no installations (folders with config.json and pairs.csv)");
    }
    out << "fptz demo: " << dirs.size() << " example installations in " << root << "\n\n";
    bool all = true;
    for (const fs::path &dir : dirs) {
        // The call stands left of && so that later installations still run after a rejected one;
        // the other way round, the first false would skip the rest.
        all = demo_one(dir, out) && all;
        out << "\n";
    }
    return all ? kExitOk : kExitRejected;
}

}  // namespace fptz_tool
