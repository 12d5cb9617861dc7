// Target rectangles for locates: from the command line or a CSV file.
#ifndef FPTZ_TOOL_RECTS_H
#define FPTZ_TOOL_RECTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "csv_reader.h"

namespace fptz_tool {

// Norm units; edges may lie outside the picture (a target partly out of view).
struct Rect {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
    int line = 0;
};

extern const std::vector<std::string> kRectColumns;

std::vector<Rect> rects_from_rows(const std::vector<NumberRow> &rows, const std::string &source);

std::vector<Rect> read_rects(const std::string &path);

// "l,t,r,b" as given to --rect.
Rect parse_rect_text(const std::string &text);

}  // namespace fptz_tool

#endif
