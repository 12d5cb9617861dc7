// Norm units to pixels as the header defines them (v * size / 8192, in
// 64 bits, saturated to int32).
#ifndef FPTZ_TOOL_NORM_UNITS_H
#define FPTZ_TOOL_NORM_UNITS_H

#include <cstdint>
#include <limits>

namespace fptz_tool {

inline int32_t norm_to_pixels(int32_t v, int32_t size) {
    const int64_t p = static_cast<int64_t>(v) * size / 8192;
    if (p > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (p < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(p);
}

}  // namespace fptz_tool

#endif
