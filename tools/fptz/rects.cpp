/*
 * Turns parsed number rows into rectangles with 16-bit edges. The file reader and the --rect
 * parser both go through rects_from_rows, so range errors and the refusal of an empty list are the
 * same for either source, and InputError carries the source name.
 */
#include "rects.h"

#include <sstream>

#include "errors.h"

namespace fptz_tool {

// The order matters: rects_from_rows takes values by position and names the faulty field from the
// same index.
const std::vector<std::string> kRectColumns = {"left", "top", "right", "bottom"};

std::vector<Rect> rects_from_rows(const std::vector<NumberRow> &rows, const std::string &source) {
    std::vector<Rect> rects;
    for (const NumberRow &row : rows) {
        int16_t v[4];
        for (size_t i = 0; i < 4; ++i) {
            // The library takes 16-bit edges.
            if (row.values[i] < -32768 || row.values[i] > 32767) {
                throw InputError(source + ":" + std::to_string(row.line) + ": field " +
                                 std::to_string(i + 1) + " (" + kRectColumns[i] + ") is " +
                                 std::to_string(row.values[i]) +
                                 ", outside the 16-bit range of a rectangle edge");
            }
            v[i] = static_cast<int16_t>(row.values[i]);
        }
        rects.push_back(Rect{v[0], v[1], v[2], v[3], row.line});
    }
    if (rects.empty()) throw InputError(source + ": no rectangles");
    return rects;
}

std::vector<Rect> read_rects(const std::string &path) {
    return rects_from_rows(read_number_csv(path, kRectColumns), path);
}

Rect parse_rect_text(const std::string &text) {
    std::istringstream in(text);
    const std::vector<NumberRow> rows = parse_number_csv(in, "--rect", kRectColumns);
    // Exactly one row also guarantees that front() below has an element.
    if (rows.size() != 1) throw InputError("--rect: expected l,t,r,b in norm units");
    return rects_from_rows(rows, "--rect").front();
}

}  // namespace fptz_tool
