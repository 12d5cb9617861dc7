// Replays the golden vectors through the exports and compares every integer
// and every block byte with what the library gave when the set was made.
//
//   run_vectors [--all] [--record FILE PLATFORM] [PATH...]
//
// A PATH ending in .txt is one vector file; any other PATH is a folder
// holding memsize.txt, locate.txt, calibrate.txt and alternatives.txt.
// Without a PATH the folder compiled in as QZFPTZ_VECTOR_DIR is read.
// --all shows every mismatch instead of the first few. --record writes an
// A line (README.md) for every case that matches neither its expectation
// nor an alternative of this platform, for review before it is committed.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "vector_case.h"
#include "vector_exec.h"
#include "vector_platform.h"

using qzfptz_vectors::Case;
using qzfptz_vectors::Outcome;

namespace {

// Reports one to eight are printed and the ninth prints a single notice instead, unless --all is
// given; the count of failures goes on regardless.
constexpr int kShownMismatches = 8;

// The comma goes before each value but the first, so {3,-1,7} becomes "3,-1,7", the same spelling
// the vector files use for lists.
std::string join(const std::vector<int32_t> &v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s;
}

// A block as its values: six int32 or nine doubles, read little-endian.
std::string describe_block(const std::vector<unsigned char> &b, bool fisheye) {
    // An empty vector means that the call reported no block, which is a legitimate expectation for
    // a refused calibration.
    if (b.empty()) return "none";
    std::string s = qzfptz_vectors::to_hex(b) + " =";
    const size_t word = fisheye ? 8 : 4;
    // Bytes at the end that do not fill a word are left out of the values but still show in the
    // hex text before the equals sign.
    for (size_t at = 0; at + word <= b.size(); at += word) {
        uint64_t bits = 0;
        // Shifting byte i by 8*i builds the value independently of the host's own byte order: 01
        // 02 00 00 gives 1 + 2*256 = 513.
        for (size_t i = 0; i < word; ++i) bits |= static_cast<uint64_t>(b[at + i]) << (8 * i);
        char text[40];
        if (fisheye) {
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            // Seventeen significant digits tell any two different doubles apart, so a difference
            // in the last bit is visible in the message.
            std::snprintf(text, sizeof text, " %.17g", d);
        } else {
            // The narrowing to 32 bits before the signed cast restores the sign: ff ff ff ff is
            // printed as -1, not 4294967295.
            std::snprintf(text, sizeof text, " %ld",
                          static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(bits))));
        }
        s += text;
    }
    return s;
}

// The first field that differs, or an empty string.
std::string compare(const Case &c, const Outcome &got) {
    // Fields are checked in a fixed order and the first difference ends the comparison, so a
    // message names one field even when several differ. Only fields that belong to the case's kind
    // are looked at.
    const Outcome &want = c.expect;
    auto differs = [](const char *what, const std::string &w, const std::string &g) {
        return std::string(what) + ": expected " + w + ", got " + g;
    };
    auto num = [](int64_t v) { return std::to_string(v); };
    if (c.kind == 'S') {
        if (got.size != want.size) return differs("size", num(want.size), num(got.size));
        // Without used= in the expectation the init is not run for a memory-size case, and
        // got.used then holds nothing to compare.
        if (want.has_used && got.used != want.used) {
            return differs("used", num(want.used), num(got.used));
        }
        return {};
    }
    // The return code comes before the values, so a call that was refused is reported as such and
    // not as a wrong result.
    if (got.rc != want.rc) return differs("rc", num(want.rc), num(got.rc));
    if (c.kind == 'L') {
        if (got.pan != want.pan || got.tilt != want.tilt || got.zoom != want.zoom) {
            return differs("result", join({want.pan, want.tilt, want.zoom}),
                           join({got.pan, got.tilt, got.zoom}));
        }
        return {};
    }
    // This is the size word the library reported. It is kept apart from the number of bytes in
    // block, because a failed call may leave a size and no bytes.
    if (got.block_size != want.block_size) {
        return differs("block size", num(want.block_size), num(got.block_size));
    }
    // The comparison is byte for byte with no tolerance, so for a fisheye even 0.0 against -0.0
    // counts as a difference.
    if (got.block != want.block) {
        return differs("block", describe_block(want.block, c.fisheye()),
                       describe_block(got.block, c.fisheye()));
    }
    // The library receives these two arrays writable, so what it leaves in them is part of the
    // outcome.
    if (got.x != want.x) return differs("x after the call", join(want.x), join(got.x));
    if (got.y != want.y) return differs("y after the call", join(want.y), join(got.y));
    return {};
}

struct Alternatives {
    std::string family = vector_platform::family();
    // Case name -> A lines recorded for this platform family.
    std::map<std::string, std::vector<std::string>> lines;

    // Adds the lines of one file to those already held, so several files can be loaded one after
    // another. Only the name and platform are read here; the outcome fields need the case's kind
    // and array length, so accept() parses them later.
    bool load(const std::string &path) {
        std::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
        if (!in) {
            std::printf("cannot read %s\n", path.c_str());
            return false;
        }
        std::string line;
        while (std::getline(in, line)) {
            // The file is opened in binary mode, so a carriage return from a CRLF line end is
            // still there and would otherwise stick to the last field.
            if (!line.empty() && line[line.size() - 1] == '\r') line.erase(line.size() - 1);
            if (line.empty() || line[0] == '#') continue;
            std::string id, platform;
            if (!qzfptz_vectors::parse_alternative_key(line, &id, &platform)) {
                std::printf("%s: not an A line: %.60s\n", path.c_str(), line.c_str());
                return false;
            }
            // Lines for other families are dropped at this point, so accept() need not look at the
            // platform again. A case may collect several lines.
            if (vector_platform::names_family(platform, family)) lines[id].push_back(line);
        }
        return true;
    }

    // True when an alternative of this platform matches what the library gave.
    bool accept(const Case &c, const Outcome &got) const;
};

// Both members are set up by main() when --record is given; otherwise run_file gets a null pointer
// and writes nothing.
struct Recorder {
    std::ofstream out;
    std::string platform;
};

// by_kind splits up passed, and by_alternative counts the part of passed that missed its own
// expectation, so neither is to be added to it.
struct Tally {
    long passed = 0;
    long failed = 0;
    long by_alternative = 0;
    long by_kind[3] = {0, 0, 0};  // S, L, C
    bool show_all = false;

    void report(const std::string &where, const std::string &what) {
        ++failed;
        if (show_all || failed <= kShownMismatches) {
            std::printf("MISMATCH %s: %s\n", where.c_str(), what.c_str());
        }
        if (!show_all && failed == kShownMismatches + 1) {
            std::printf("(further mismatches not shown; --all shows them)\n");
        }
    }
};

bool Alternatives::accept(const Case &c, const Outcome &got) const {
    const auto found = lines.find(c.id);
    if (found == lines.end()) return false;
    // One recorded line has to match as a whole; fields from two alternatives are not combined.
    for (const std::string &line : found->second) {
        Outcome alternative;
        std::string error;
        // A line whose outcome does not parse for this case counts as no match, so the case is
        // still reported as a mismatch.
        if (!qzfptz_vectors::parse_alternative(line, c, &alternative, &error)) continue;
        // Swapping the expectation in a copy lets compare() apply exactly the rules used for the
        // case itself.
        Case with = c;
        with.expect = alternative;
        if (compare(with, got).empty()) return true;
    }
    return false;
}

bool ends_with(const std::string &s, const char *tail) {
    const size_t n = std::strlen(tail);
    // The length test comes first because s.size() - n would wrap around for a string shorter than
    // the tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Returns false only when the file cannot be opened or holds no cases. Mismatches and malformed
// lines go to the tally, so one bad line does not stop the rest of the file.
bool run_file(const std::string &path, qzfptz_vectors::Host &host, const Alternatives &alternatives,
              Recorder *recorder, Tally &tally) {
    std::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
    if (!in) {
        std::printf("cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    long number = 0;
    long cases = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number in a message is the real line
        // number in the file.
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
        // A filled problem means that the session itself broke down, so there is no complete
        // outcome to hold against an alternative or to record.
        if (!mismatch.empty() && !problem.empty()) {
            tally.report(where + " (" + c.id + ")", mismatch);
            continue;
        }
        if (!mismatch.empty()) {
            if (alternatives.accept(c, got)) {
                ++tally.by_alternative;
            } else {
                tally.report(where + " (" + c.id + ")", mismatch);
                // Recording does not turn the mismatch into a pass: the case stays failed and the
                // exit status stays 1.
                if (recorder) {
                    recorder->out << qzfptz_vectors::format_alternative(c, recorder->platform, got)
                                  << '\n';
                }
                continue;
            }
        }
        ++tally.passed;
        ++tally.by_kind[c.kind == 'S' ? 0 : c.kind == 'L' ? 1 : 2];
    }
    // A file reduced to comments or nothing would otherwise look like a success.
    if (cases == 0) {
        std::printf("%s holds no cases\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<std::string> paths;
    Tally tally;
    Alternatives alternatives;
    Recorder recorder;
    bool recording = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--all") {
            tally.show_all = true;
        } else if (a == "--record" && i + 2 < argc) {
            // Reached only with two operands left; a shorter --record falls through to the unknown
            // option message. Opening truncates the file, so earlier content is gone even if no
            // case is recorded.
            recorder.out.open(argv[i + 1], std::ios::out | std::ios::binary | std::ios::trunc);
            recorder.platform = argv[i + 2];
            i += 2;
            // load() filters by the same family test, so a line recorded under a foreign platform
            // name would be ignored when read back here.
            if (!recorder.out ||
                !vector_platform::names_family(recorder.platform, alternatives.family)) {
                std::printf(
                    "--record: cannot write the file, or the platform does not start "
                    "with %s\n",
                    alternatives.family.c_str());
                return 2;
            }
            recording = true;
        } else if (a.compare(0, 2, "--") == 0) {
            std::printf("unknown option %s\n", a.c_str());
            return 2;
        } else {
            paths.push_back(a);
        }
    }
#ifdef QZFPTZ_VECTOR_DIR
    if (paths.empty()) paths.push_back(QZFPTZ_VECTOR_DIR);
#endif
    if (paths.empty()) {
        std::printf("usage: run_vectors [--all] [--record FILE PLATFORM] FOLDER|FILE.txt...\n");
        return 2;
    }
    std::vector<std::string> files;
    // Also turns false for an alternatives file with a malformed key and for a vector file without
    // cases.
    bool readable = true;
    // Vector files are only queued here while alternatives are loaded at once, so the order of the
    // paths on the command line does not matter.
    for (const std::string &p : paths) {
        if (ends_with(p, "alternatives.txt")) {
            // The call stands left of && so that it runs even after an earlier path has failed.
            readable = alternatives.load(p) && readable;
        } else if (ends_with(p, ".txt")) {
            files.push_back(p);
        } else {
            readable = alternatives.load(p + "/alternatives.txt") && readable;
            for (const char *name : {"memsize.txt", "locate.txt", "calibrate.txt"}) {
                files.push_back(p + "/" + name);
            }
        }
    }

    // One host serves every file, so its memory buffer is reused from case to case.
    qzfptz_vectors::Host host;
    for (const std::string &f : files) {
        readable =
            run_file(f, host, alternatives, recording ? &recorder : nullptr, tally) && readable;
    }
    std::printf(
        "%ld passed, %ld failed (memory size %ld, locate %ld, calibration %ld passed; "
        "%ld through an alternative recorded for %s)\n",
        tally.passed, tally.failed, tally.by_kind[0], tally.by_kind[1], tally.by_kind[2],
        tally.by_alternative, alternatives.family.c_str());
    if (!readable) std::printf("some vector files could not be read\n");
    // Success needs at least one passed case as well as no failure. Errors in the command line
    // have returned 2 before this point.
    return readable && tally.failed == 0 && tally.passed > 0 ? 0 : 1;
}
