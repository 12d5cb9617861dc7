/*
 * Formats in two passes over the same arguments: the first only measures, the second writes.
 */
#include "format_text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace fptz_tool {

std::string format_text(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out;
    // An encoding error (negative) gives an empty string.
    if (n > 0) {
        std::vector<char> text(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), fmt, again);
        out.assign(text.data(), static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

}  // namespace fptz_tool
