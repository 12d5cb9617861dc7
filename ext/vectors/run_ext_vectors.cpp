// Replays the extension's golden vectors through the shared libraries'
// exports and compares every outcome with the one recorded.
//   run_ext_vectors [--record FILE PLATFORM] [FILE...]
// Without a FILE it reads cases.txt and alternatives.txt of the folder it
// was built for. An A line is accepted only on a platform it names and only
// when the case's own expectation does not match; --record writes an A line
// for every case matching neither, for review.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ext_vector_case.h"
#include "vector_platform.h"

using namespace ext_vectors;

int main(int argc, char **argv) {
    std::vector<std::string> files;
    std::string record_file, record_platform;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--record" && i + 2 < argc) {
            record_file = argv[++i];
            record_platform = argv[++i];
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        files = {std::string(QZFPTZ_EXT_VECTOR_DIR) + "/cases.txt",
                 std::string(QZFPTZ_EXT_VECTOR_DIR) + "/alternatives.txt"};
    }
    const std::string family = vector_platform::family();
    std::vector<std::pair<std::string, Case>> cases;  // where, case
    std::map<std::string, std::vector<Case>> alternatives;
    for (const std::string &path : files) {
        std::ifstream in(path);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 2;
        }
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            Case c;
            std::string error;
            if (!parse_case(line, &c, &error)) {
                if (!error.empty()) {
                    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), number, error.c_str());
                    return 2;
                }
                continue;
            }
            if (c.kind == "A") {
                if (vector_platform::names_family(field(c.inputs, "platforms"), family))
                    alternatives[c.name].push_back(c);
            } else {
                cases.push_back({path + ":" + std::to_string(number), c});
            }
        }
    }
    std::FILE *record = record_file.empty() ? nullptr : std::fopen(record_file.c_str(), "w");
    int passed = 0, failed = 0, by_alternative = 0;
    for (const auto &entry : cases) {
        const Case &c = entry.second;
        const Fields got = run_case(c);
        const double tolerance = report_tolerance(c);
        std::string diff = compare(c.expected, got, tolerance);
        if (!diff.empty()) {
            for (const Case &a : alternatives[c.name]) {
                if (compare(a.expected, got, tolerance).empty()) {
                    diff.clear();
                    ++by_alternative;
                    break;
                }
            }
        }
        if (diff.empty()) {
            ++passed;
            continue;
        }
        ++failed;
        if (failed <= 8)
            std::printf("%s %s: %s\n", entry.first.c_str(), c.name.c_str(), diff.c_str());
        if (record != nullptr) {
            Case a;
            a.kind = "A";
            a.name = c.name;
            a.inputs = {{"platforms", record_platform}};
            a.expected = got;
            std::fprintf(record, "%s\n", format_case(a).c_str());
        }
    }
    if (record != nullptr) std::fclose(record);
    std::printf("%s: %d passed (%d by an alternative), %d failed\n", family.c_str(), passed,
                by_alternative, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
