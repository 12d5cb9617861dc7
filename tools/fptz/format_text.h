// printf-style formatting into a std::string, for the tool's reports.
#ifndef FPTZ_TOOL_FORMAT_TEXT_H
#define FPTZ_TOOL_FORMAT_TEXT_H

#include <string>

namespace fptz_tool {

#if defined(__GNUC__)
std::string format_text(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
#else
std::string format_text(const char *fmt, ...);
#endif

}  // namespace fptz_tool

#endif
