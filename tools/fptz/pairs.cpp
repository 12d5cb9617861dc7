/*
 * Turns rows of four numbers into checked pairs for a calibration. read_pairs loads the file and
 * pairs_from_rows does the rest: swap the columns if asked, check the number of rows, look for
 * swapped columns, then check each row. The swap comes first because the ranges apply to what a
 * column finally means. Faults throw InputError, while coordinates slightly outside the picture
 * only add a warning.
 */
#include "pairs.h"

#include <utility>

#include "errors.h"
#include "qzfptz.h"

namespace fptz_tool {

// The order is also the index into NumberRow::values, and field_at takes its names from here, so
// both must change together.
const std::vector<std::string> kPairColumns = {"master x", "master y", "dome pan", "dome tilt"};

namespace {

std::string field_at(const std::string &source, int line, size_t field) {
    return source + ":" + std::to_string(line) + ": field " + std::to_string(field + 1) + " (" +
           kPairColumns[field] + ")";
}

int32_t checked(const NumberRow &row, size_t field, int64_t lo, int64_t hi,
                const std::string &source, const char *range) {
    const int64_t v = row.values[field];
    // Tested in 64 bits before narrowing, so a huge number cannot wrap round into the range. Both
    // ends are allowed.
    if (v < lo || v > hi) {
        throw InputError(field_at(source, row.line, field) + " is " + std::to_string(v) +
                         ", outside " + range);
    }
    return static_cast<int32_t>(v);
}

bool fits_tilt(int64_t v) {
    return v >= -900 && v <= 900;
}

bool fits_pan(int64_t v) {
    return v >= 0 && v <= 3600;
}

// Tilts out of range in two rows or more while every pan would do as a
// tilt and every tilt as a pan: the columns were written tilt first (a
// pan near 0 fits as a tilt, so not every row gives it away).
void check_column_order(const std::vector<NumberRow> &rows, const std::string &source) {
    size_t tilts_out = 0;
    bool pans_fit_as_tilts = true, tilts_fit_as_pans = true;
    for (const NumberRow &row : rows) {
        tilts_out += fits_tilt(row.values[3]) ? 0 : 1;
        pans_fit_as_tilts = pans_fit_as_tilts && fits_tilt(row.values[2]);
        tilts_fit_as_pans = tilts_fit_as_pans && fits_pan(row.values[3]);
    }
    // Rows with pan 100, tilt 1800 and pan 200, tilt 2700 meet all three conditions. A single
    // negative tilt clears the file, since it could not be a pan.
    if (tilts_out >= 2 && pans_fit_as_tilts && tilts_fit_as_pans) {
        throw InputError(source + ": " + std::to_string(tilts_out) + " of " +
                         std::to_string(rows.size()) +
                         " dome tilts (column 4) are outside -900..900 and every dome pan "
                         "(column 3) would fit as a tilt: the pan and tilt columns look swapped. "
                         "The columns are master x, master y, dome pan, dome tilt; swap the last "
                         "two, or read the file with --swap-pan-tilt");
    }
}

}  // namespace

int32_t mirrored_pan(int32_t pan) {
    // 900 becomes 2700. The outer remainder brings 0 and 3600 both to 0, so the result stays
    // within 0..3599.
    return (3600 - pan % 3600) % 3600;
}

// Takes the list by value, so the caller's pairs keep their pans.
std::vector<Pair> with_mirrored_pans(std::vector<Pair> pairs) {
    for (Pair &p : pairs) p.pan = mirrored_pan(p.pan);
    return pairs;
}

PairFile pairs_from_rows(const std::vector<NumberRow> &given, const std::string &source,
                         const PairReading &how) {
    std::vector<NumberRow> rows = given;
    if (how.swap_pan_tilt) {
        // Swaps in the local copy; the rows passed in stay as read.
        for (NumberRow &row : rows) std::swap(row.values[2], row.values[3]);
    }
    PairFile file;
    file.source = source;
    if (rows.empty()) {
        throw InputError(source +
                         ": no pairs; a calibration needs at least 1 (and a dependable "
                         "one 6 or more)");
    }
    // With more rows than the limit, index QZFPTZ_MAX_PAIRS exists and is the first row too many,
    // the one the message points to.
    if (rows.size() > static_cast<size_t>(QZFPTZ_MAX_PAIRS)) {
        throw InputError(source + ": " + std::to_string(rows.size()) +
                         " pairs; the library takes at most " + std::to_string(QZFPTZ_MAX_PAIRS) +
                         " (line " + std::to_string(rows[QZFPTZ_MAX_PAIRS].line) + " is pair " +
                         std::to_string(QZFPTZ_MAX_PAIRS + 1) + ")");
    }
    // One row out of range is a typo; all of them, a column order.
    if (!how.swap_pan_tilt && rows.size() >= 2) check_column_order(rows, source);
    const char *norm_range = "the picture (0..8192 norm units)";
    for (const NumberRow &row : rows) {
        Pair p;
        p.line = row.line;
        // Coordinates may lie up to kNormSlack outside the picture on either side; pan and tilt
        // get no such margin.
        p.x = checked(row, 0, -kNormSlack, kNormFull + kNormSlack, source, norm_range);
        p.y = checked(row, 1, -kNormSlack, kNormFull + kNormSlack, source, norm_range);
        p.pan = checked(row, 2, 0, 3600, source, "the pan range 0..3600 decidegrees");
        p.tilt = checked(row, 3, -900, 900, source, "the tilt range -900..900 decidegrees");
        // Only x and y can get here while outside their nominal range, so only they are looked at
        // for a warning.
        for (size_t field = 0; field < 2; ++field) {
            const int64_t v = row.values[field];
            if (v < 0 || v > kNormFull) {
                file.warnings.push_back(field_at(source, row.line, field) + " is " +
                                        std::to_string(v) +
                                        ", just outside the picture (0..8192); used as given");
            }
        }
        // Mirrored after the range check, so an error quotes the pan before mirroring.
        if (how.mirror_pan) p.pan = mirrored_pan(p.pan);
        file.pairs.push_back(p);
    }
    return file;
}

PairFile read_pairs(const std::string &path, const PairReading &how) {
    // The path doubles as the source name in messages.
    return pairs_from_rows(read_number_csv(path, kPairColumns), path, how);
}

}  // namespace fptz_tool
