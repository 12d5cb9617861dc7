// fptz calibrate: the block from a configuration and pairs, with the checks
// an installer needs before storing it.
#include <string>

#include "analysis.h"
#include "analysis_json.h"
#include "block.h"
#include "calibrate_method.h"
#include "commands.h"
#include "config_json.h"
#include "errors.h"
#include "file_io.h"
#include "pairs.h"
#include "text_report.h"

namespace fptz_tool {

namespace {

bool ends_with_json(const std::string &path) {
    return path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
}

}  // namespace

int run_calibrate(const CalibrateOptions &o, std::ostream &out) {
    const ToolConfig config = load_config(o.config);
    const PairFile pairs = read_pairs(o.pairs);
    Instance inst(config.image_width, config.image_height, config.zoom_table, config.config);
    Analysis a = analyse(inst, pairs.pairs);
    const MethodOutcome method = apply_method(o.method, inst, pairs.pairs, a);
    const int32_t library_rc = a.rc;
    use_method_block(method, &a);

    std::vector<std::string> warnings = config.warnings;
    warnings.insert(warnings.end(), pairs.warnings.begin(), pairs.warnings.end());
    warnings.insert(warnings.end(), a.warnings.begin(), a.warnings.end());
    nlohmann::json doc = analysis_to_json(config, inst, pairs.source, a, warnings);
    doc["method"] = {{"name", method.name}, {"why", method.why}};

    if (o.json) {
        out << doc.dump(2) << "\n";
    } else {
        out << "configuration: " << config.source << "\n"
            << describe_setup(config, inst) << "\n"
            << "pairs: " << pairs.source << " (" << pairs.pairs.size() << ")\n"
            << "method: " << method.name
            << (method.why.empty() ? "" : ", chosen because " + method.why) << "\n";
        if (method.name != "specified") out << "(the pair table below is the library's own fit)\n";
        if (a.accepted()) {
            out << "QZFPTZ_Cali: " << library_rc
                << (method.name == "specified" ? std::string(", a block of ")
                                               : "; the " + method.name + " fit's block of ")
                << a.block.size() << " bytes; what a host stores:\n";
            print_block(out, a.block, "  ");
        }
        out << "\n";
        print_pair_table(out, a);
        out << "\n";
        print_verdict(out, a);
        print_warnings(out, warnings);
    }
    if (!a.accepted()) {
        if (!o.out.empty() && !o.json) out << "nothing written to " << o.out << "\n";
        return kExitRejected;
    }
    if (!o.out.empty()) {
        if (ends_with_json(o.out)) {
            write_file_atomically(o.out, doc.dump(2) + "\n");
        } else {
            write_file_atomically(o.out, std::string(a.block.begin(), a.block.end()));
        }
        if (!o.json) out << "block written to " << o.out << "\n";
    }
    return kExitOk;
}

}  // namespace fptz_tool
