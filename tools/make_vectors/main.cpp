// Writes the golden vectors of tests/vectors/: memsize.txt, locate.txt and
// calibrate.txt, every expected value being what this build of the library
// answers. Regenerate only for a deliberate, documented change of results
// (tests/vectors/README.md).
//
//   make_vectors OUTPUT_FOLDER
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plans.h"

namespace {

// Writes one vector file: three comment lines, then one line per case in the order of the vector.
// The result is false when the file can't be opened or when the stream has failed by the end of
// the loop, so single insertions need no check of their own.
bool write(const std::string &path, const char *what,
           const std::vector<make_vectors::Case> &cases) {
    // Binary mode keeps a line end as a single \n on Windows too, so the same cases give the same
    // bytes on either platform.
    std::ofstream out(path.c_str(), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << "# qzfptz golden vectors: " << what << ".\n"
        << "# Made by tools/make_vectors; the format is described in README.md beside this file.\n"
        << "# Never edit by hand; " << cases.size() << " cases.\n";
    for (const make_vectors::Case &c : cases) out << qzfptz_vectors::format_case(c) << '\n';
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_vectors OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    make_vectors::Host host;
    std::vector<make_vectors::Case> sizes, locates, calibrations, fitted;
    make_vectors::plan_memory_sizes(host, sizes);
    make_vectors::plan_locates(host, locates);
    make_vectors::plan_calibrations(host, calibrations, fitted);
    // Locates with fitted blocks come out of the calibration plan but belong in locate.txt, after
    // the planned ones.
    locates.insert(locates.end(), fitted.begin(), fitted.end());

    // The && chain stops at the first file that fails; files written before it stay in the folder.
    const bool ok = write(dir + "/memsize.txt", "instance sizes for zoom table lengths", sizes) &&
                    write(dir + "/locate.txt", "locate requests", locates) &&
                    write(dir + "/calibrate.txt", "calibration requests", calibrations);
    if (!ok) {
        std::fprintf(stderr, "make_vectors: cannot write into %s\n", dir.c_str());
        return 1;
    }
    // The summary sorts calibrations by the library's answer: 1 is a fit that passed,
    // QZFPTZ_ERR_CALIBRATION one that was rejected, and any other code counts as refused.
    long passed = 0, rejected = 0, refused = 0;
    for (const make_vectors::Case &c : calibrations) {
        if (c.expect.rc == 1)
            ++passed;
        else if (c.expect.rc == QZFPTZ_ERR_CALIBRATION)
            ++rejected;
        else
            ++refused;
    }
    std::printf(
        "%zu size, %zu locate, %zu calibration cases (%ld fits passed, %ld rejected, "
        "%ld refused)\n",
        sizes.size(), locates.size(), calibrations.size(), passed, rejected, refused);
    return 0;
}
