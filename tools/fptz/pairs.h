// Calibration point pairs as an installer records them.
#ifndef FPTZ_TOOL_PAIRS_H
#define FPTZ_TOOL_PAIRS_H

#include <cstdint>
#include <string>
#include <vector>

#include "csv_reader.h"

namespace fptz_tool {

// A master-picture point (norm units) and the dome's pan and tilt
// (decidegrees) on the same scene point.
struct Pair {
    int32_t x = 0;
    int32_t y = 0;
    int32_t pan = 0;
    int32_t tilt = 0;
    int line = 0;  // line of the pairs file, 0 when made in memory
};

struct PairFile {
    std::string source;
    std::vector<Pair> pairs;
    std::vector<std::string> warnings;
};

// Clicked points may lie this many norm units outside 0..8192 (a host's
// rounding at the picture's edge); they are used as given, with a warning.
constexpr int32_t kNormSlack = 64;
constexpr int32_t kNormFull = 8192;

extern const std::vector<std::string> kPairColumns;

// How to read a pairs file recorded with another dome convention.
struct PairReading {
    bool swap_pan_tilt = false;  // the file's pan column holds tilts and the other way round
    bool mirror_pan = false;     // the dome's pan grows the other way: use 3600 - pan
};

// Checks ranges and the pair count (1..100); InputError names file, line and
// field, and says when the pan and tilt columns look swapped.
PairFile pairs_from_rows(const std::vector<NumberRow> &rows, const std::string &source,
                         const PairReading &how = {});

PairFile read_pairs(const std::string &path, const PairReading &how = {});

// 3600 - pan, kept in 0..3599.
int32_t mirrored_pan(int32_t pan);
std::vector<Pair> with_mirrored_pans(std::vector<Pair> pairs);

}  // namespace fptz_tool

#endif
