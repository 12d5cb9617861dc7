/*
 * Reads comma-separated rows of whole numbers against a fixed list of columns. The file is loaded
 * whole and walked line by line: blank lines and '#' comments are skipped, an optional header is
 * recognised, and the rest is split, trimmed and converted field by field. The caller gets rows
 * with exactly one value a column, or an InputError naming the line of the first problem. Quotes
 * have no special meaning, so a comma always separates.
 */
#include "csv_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "errors.h"
#include "file_io.h"

namespace fptz_tool {

namespace {

// Text made only of blanks becomes empty. '\r' counts as blank, so files with Windows line ends
// read the same.
std::string trim(const std::string &s) {
    const char *blank = " \t\r\n";
    const size_t first = s.find_first_not_of(blank);
    if (first == std::string::npos) return std::string();
    const size_t last = s.find_last_not_of(blank);
    return s.substr(first, last - first + 1);
}

std::vector<std::string> split_fields(const std::string &line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        // For the last field comma is npos, and substr cuts the huge count at the end of the line.
        // A trailing comma yields one more, empty field: "1,2," gives three.
        fields.push_back(trim(line.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

std::string describe_columns(const std::vector<std::string> &columns) {
    std::string s;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i != 0) s += ", ";
        s += columns[i];
    }
    return s;
}

std::string where(const std::string &source, int line) {
    return source + ":" + std::to_string(line) + ": ";
}

std::string field_name(const std::vector<std::string> &columns, size_t i) {
    // i counts from 0 and the message from 1. i must be below columns.size().
    return "field " + std::to_string(i + 1) + " (" + columns[i] + ")";
}

}  // namespace

// Sorts the text into one of the WholeNumber kinds and writes *value only when it returns ok. The
// text must already be trimmed, since a blank inside it makes it not_a_number.
WholeNumber parse_whole_number(const std::string &text, int64_t *value) {
    if (text.empty()) return WholeNumber::empty;
    size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    bool digits_only = i < text.size();
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') digits_only = false;
    }
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would look like a
    // failure here.
    errno = 0;
    if (digits_only) {
        // Plain digits take the integer route because a double would round large ones:
        // 9007199254740993 would become 9007199254740992.
        const long long v = std::strtoll(text.c_str(), nullptr, 10);
        if (errno == ERANGE) return WholeNumber::too_large;
        *value = v;
        return WholeNumber::ok;
    }
    // Decimal forms only: no "inf", "nan" or hexadecimal numbers.
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) {
            return WholeNumber::not_a_number;
        }
    }
    char *end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1.2.3" leaves ".3" over and is
    // refused, as is a lone "+".
    if (end == text.c_str() || *end != '\0') return WholeNumber::not_a_number;
    // The bound lies below 2^53, up to which a double holds every whole number, so the conversion
    // to int64_t is exact. "1e400" becomes infinite and ends here too.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e15) return WholeNumber::too_large;
    // "1.5" is a fraction, while "2e3" and "7.0" go on as 2000 and 7.
    if (d != std::floor(d)) return WholeNumber::fraction;
    *value = static_cast<int64_t>(d);
    return WholeNumber::ok;
}

std::vector<NumberRow> parse_number_csv(std::istream &in, const std::string &source,
                                        const std::vector<std::string> &columns) {
    std::vector<NumberRow> rows;
    std::string raw;
    int line = 0;
    bool first_content = true;
    while (std::getline(in, raw)) {
        // Skipped lines are counted too, so that messages give the line number an editor shows.
        ++line;
        // Drops a UTF-8 byte order mark, which trim would leave in place and which would make the
        // first number unreadable.
        if (line == 1 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
        const std::string text = trim(raw);
        if (text.empty() || text[0] == '#') continue;
        const std::vector<std::string> fields = split_fields(text);
        // Only the first line with content may be a header; a later line of words is an error.
        const bool header_candidate = first_content;
        first_content = false;
        if (header_candidate) {
            bool any_number = false;
            for (const std::string &f : fields) {
                int64_t v = 0;
                const WholeNumber kind = parse_whole_number(f, &v);
                // A fraction or an oversized number also counts as a number, so a first row of
                // "1.5,x" is reported as bad data and not skipped as a header.
                if (kind != WholeNumber::not_a_number && kind != WholeNumber::empty) {
                    any_number = true;
                }
            }
            if (!any_number) {
                // Only the number of header columns is compared; their names and order are not.
                if (fields.size() != columns.size()) {
                    throw InputError(where(source, line) + "header has " +
                                     std::to_string(fields.size()) + " columns, expected " +
                                     std::to_string(columns.size()) + " (" +
                                     describe_columns(columns) + ")");
                }
                continue;
            }
        }
        // Too few fields is tested first so that the message can name the first missing column,
        // whose index is fields.size().
        if (fields.size() < columns.size()) {
            throw InputError(where(source, line) + "expected " + std::to_string(columns.size()) +
                             " fields (" + describe_columns(columns) + "), found " +
                             std::to_string(fields.size()) + "; " +
                             field_name(columns, fields.size()) + " is missing");
        }
        if (fields.size() > columns.size()) {
            throw InputError(where(source, line) + "expected " + std::to_string(columns.size()) +
                             " fields (" + describe_columns(columns) + "), found " +
                             std::to_string(fields.size()));
        }
        NumberRow row;
        row.line = line;
        for (size_t i = 0; i < fields.size(); ++i) {
            int64_t v = 0;
            const std::string what = where(source, line) + field_name(columns, i);
            // Every kind but ok throws, so v holds a converted value when it is stored below.
            switch (parse_whole_number(fields[i], &v)) {
                case WholeNumber::ok:
                    break;
                case WholeNumber::empty:
                    throw InputError(what + " is empty");
                case WholeNumber::fraction:
                    throw InputError(what + ": '" + fields[i] + "' is not a whole number");
                case WholeNumber::too_large:
                    throw InputError(what + ": '" + fields[i] + "' is far too large");
                case WholeNumber::not_a_number:
                    throw InputError(what + ": '" + fields[i] + "' is not a number");
            }
            row.values.push_back(v);
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<NumberRow> read_number_csv(const std::string &path,
                                       const std::vector<std::string> &columns) {
    std::istringstream in(read_file(path));
    return parse_number_csv(in, path, columns);
}

}  // namespace fptz_tool
