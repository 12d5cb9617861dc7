// Replays the golden vectors through the exports and compares every integer
// and every block byte with what the library gave when the set was made.
//
//   run_vectors [PATH...]
//
// A PATH ending in .txt is one vector file; any other PATH is a folder
// holding memsize.txt, locate.txt and calibrate.txt. Without a PATH the
// folder compiled in as QZFPTZ_VECTOR_DIR is read.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "vector_case.h"
#include "vector_exec.h"

using qzfptz_vectors::Case;
using qzfptz_vectors::Outcome;

namespace {

constexpr int kShownMismatches = 8;

std::string join(const std::vector<int32_t> &v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s;
}

// A block as its values: six int32 or nine doubles, read little-endian.
std::string describe_block(const std::vector<unsigned char> &b, bool fisheye) {
    if (b.empty()) return "none";
    std::string s = qzfptz_vectors::to_hex(b) + " =";
    const size_t word = fisheye ? 8 : 4;
    for (size_t at = 0; at + word <= b.size(); at += word) {
        uint64_t bits = 0;
        for (size_t i = 0; i < word; ++i) bits |= static_cast<uint64_t>(b[at + i]) << (8 * i);
        char text[40];
        if (fisheye) {
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            std::snprintf(text, sizeof text, " %.17g", d);
        } else {
            std::snprintf(text, sizeof text, " %ld",
                          static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(bits))));
        }
        s += text;
    }
    return s;
}

// The first field that differs, or an empty string.
std::string compare(const Case &c, const Outcome &got) {
    const Outcome &want = c.expect;
    auto differs = [](const char *what, const std::string &w, const std::string &g) {
        return std::string(what) + ": expected " + w + ", got " + g;
    };
    auto num = [](int64_t v) { return std::to_string(v); };
    if (c.kind == 'S') {
        if (got.size != want.size) return differs("size", num(want.size), num(got.size));
        if (want.has_used && got.used != want.used) {
            return differs("used", num(want.used), num(got.used));
        }
        return {};
    }
    if (got.rc != want.rc) return differs("rc", num(want.rc), num(got.rc));
    if (c.kind == 'L') {
        if (got.pan != want.pan || got.tilt != want.tilt || got.zoom != want.zoom) {
            return differs("result", join({want.pan, want.tilt, want.zoom}),
                           join({got.pan, got.tilt, got.zoom}));
        }
        return {};
    }
    if (got.block_size != want.block_size) {
        return differs("block size", num(want.block_size), num(got.block_size));
    }
    if (got.block != want.block) {
        return differs("block", describe_block(want.block, c.fisheye()),
                       describe_block(got.block, c.fisheye()));
    }
    if (got.x != want.x) return differs("x after the call", join(want.x), join(got.x));
    if (got.y != want.y) return differs("y after the call", join(want.y), join(got.y));
    return {};
}

struct Tally {
    long passed = 0;
    long failed = 0;
    long by_kind[3] = {0, 0, 0};  // S, L, C

    void report(const std::string &where, const std::string &what) {
        ++failed;
        if (failed <= kShownMismatches) std::printf("MISMATCH %s: %s\n", where.c_str(), what.c_str());
        if (failed == kShownMismatches + 1) std::printf("(further mismatches not shown)\n");
    }
};

bool ends_with(const std::string &s, const char *tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool run_file(const std::string &path, qzfptz_vectors::Host &host, Tally &tally) {
    std::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
    if (!in) {
        std::printf("cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    long number = 0;
    long cases = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line[line.size() - 1] == '\r') line.erase(line.size() - 1);
        if (line.empty() || line[0] == '#') continue;
        ++cases;
        const std::string where = path + ":" + std::to_string(number);
        Case c;
        std::string error;
        if (!qzfptz_vectors::parse_case(line, &c, &error)) {
            tally.report(where, "malformed line: " + error);
            continue;
        }
        Outcome got;
        std::string problem;
        // Every case on its own alignment: answers must not depend on it.
        const size_t misalign = static_cast<size_t>(number * 7) % 16;
        std::string mismatch;
        if (!host.run(c, misalign, &got, &problem)) {
            mismatch = problem;
        } else {
            mismatch = compare(c, got);
        }
        if (!mismatch.empty()) {
            tally.report(where + " (" + c.id + ")", mismatch);
            continue;
        }
        ++tally.passed;
        ++tally.by_kind[c.kind == 'S' ? 0 : c.kind == 'L' ? 1 : 2];
    }
    if (cases == 0) {
        std::printf("%s holds no cases\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) paths.push_back(argv[i]);
#ifdef QZFPTZ_VECTOR_DIR
    if (paths.empty()) paths.push_back(QZFPTZ_VECTOR_DIR);
#endif
    if (paths.empty()) {
        std::printf("usage: run_vectors FOLDER|FILE.txt...\n");
        return 2;
    }
    std::vector<std::string> files;
    for (const std::string &p : paths) {
        if (ends_with(p, ".txt")) {
            files.push_back(p);
            continue;
        }
        for (const char *name : {"memsize.txt", "locate.txt", "calibrate.txt"}) {
            files.push_back(p + "/" + name);
        }
    }

    qzfptz_vectors::Host host;
    Tally tally;
    bool readable = true;
    for (const std::string &f : files) readable = run_file(f, host, tally) && readable;
    std::printf("%ld passed, %ld failed (memory size %ld, locate %ld, calibration %ld passed)\n",
                tally.passed, tally.failed, tally.by_kind[0], tally.by_kind[1], tally.by_kind[2]);
    return readable && tally.failed == 0 && tally.passed > 0 ? 0 : 1;
}
