// Reading CSV files of whole numbers (point pairs, target rectangles).
#ifndef FPTZ_TOOL_CSV_READER_H
#define FPTZ_TOOL_CSV_READER_H

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace fptz_tool {

struct NumberRow {
    int line = 0;  // 1-based line in the file
    std::vector<int64_t> values;
};

// One row per line with exactly columns.size() comma-separated whole
// numbers. Lines whose first non-blank character is '#' and blank lines
// are skipped; the first remaining line is a header when none of its
// fields is a number. Errors name source, line and field (1-based, with
// its column name).
std::vector<NumberRow> parse_number_csv(std::istream &in, const std::string &source,
                                        const std::vector<std::string> &columns);

std::vector<NumberRow> read_number_csv(const std::string &path,
                                       const std::vector<std::string> &columns);

enum class WholeNumber { ok, empty, fraction, not_a_number, too_large };

// A whole number: optional sign and digits, or a decimal form with an
// integral value ("2300.0"); anything else says why it is not one.
WholeNumber parse_whole_number(const std::string &text, int64_t *value);

}  // namespace fptz_tool

#endif
