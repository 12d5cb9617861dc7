#include "pairs.h"

#include "errors.h"
#include "qzfptz.h"

namespace fptz_tool {

const std::vector<std::string> kPairColumns = {"master x", "master y", "dome pan", "dome tilt"};

namespace {

std::string field_at(const std::string &source, int line, size_t field) {
    return source + ":" + std::to_string(line) + ": field " + std::to_string(field + 1) + " (" +
           kPairColumns[field] + ")";
}

int32_t checked(const NumberRow &row, size_t field, int64_t lo, int64_t hi,
                const std::string &source, const char *range) {
    const int64_t v = row.values[field];
    if (v < lo || v > hi) {
        throw InputError(field_at(source, row.line, field) + " is " + std::to_string(v) +
                         ", outside " + range);
    }
    return static_cast<int32_t>(v);
}

}  // namespace

PairFile pairs_from_rows(const std::vector<NumberRow> &rows, const std::string &source) {
    PairFile file;
    file.source = source;
    if (rows.empty()) {
        throw InputError(source +
                         ": no pairs; a calibration needs at least 1 (and a dependable "
                         "one 6 or more)");
    }
    if (rows.size() > static_cast<size_t>(QZFPTZ_MAX_PAIRS)) {
        throw InputError(source + ": " + std::to_string(rows.size()) +
                         " pairs; the library takes at most " + std::to_string(QZFPTZ_MAX_PAIRS) +
                         " (line " + std::to_string(rows[QZFPTZ_MAX_PAIRS].line) + " is pair " +
                         std::to_string(QZFPTZ_MAX_PAIRS + 1) + ")");
    }
    const char *norm_range = "the picture (0..8192 norm units)";
    for (const NumberRow &row : rows) {
        Pair p;
        p.line = row.line;
        p.x = checked(row, 0, -kNormSlack, kNormFull + kNormSlack, source, norm_range);
        p.y = checked(row, 1, -kNormSlack, kNormFull + kNormSlack, source, norm_range);
        p.pan = checked(row, 2, 0, 3600, source, "the pan range 0..3600 decidegrees");
        p.tilt = checked(row, 3, -900, 900, source, "the tilt range -900..900 decidegrees");
        for (size_t field = 0; field < 2; ++field) {
            const int64_t v = row.values[field];
            if (v < 0 || v > kNormFull) {
                file.warnings.push_back(field_at(source, row.line, field) + " is " +
                                        std::to_string(v) +
                                        ", just outside the picture (0..8192); used as given");
            }
        }
        file.pairs.push_back(p);
    }
    return file;
}

std::vector<RawPair> as_raw(const std::vector<Pair> &pairs) {
    std::vector<RawPair> raw;
    for (const Pair &p : pairs) raw.push_back({p.x, p.y, p.pan, p.tilt});
    return raw;
}

PairFile read_pairs(const std::string &path) {
    return pairs_from_rows(read_number_csv(path, kPairColumns), path);
}

}  // namespace fptz_tool
