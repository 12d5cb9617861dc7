// Exit statuses of fptz and the error type for bad input.
#ifndef FPTZ_TOOL_ERRORS_H
#define FPTZ_TOOL_ERRORS_H

#include <stdexcept>
#include <string>

namespace fptz_tool {

constexpr int kExitOk = 0;
constexpr int kExitRejected = 1;  // the library rejected a calibration
constexpr int kExitBadInput = 2;  // usage, unreadable, malformed or out-of-range input
constexpr int kExitInternal = 3;  // a fault of the tool itself
// A block that is no dependable calibration: a degenerate fisheye fit or
// a fit with a flagged pair. Nothing is stored unless --accept is given.
constexpr int kExitUndependable = 4;

// Bad input. The message names the file, and the line and field where it can.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace fptz_tool

#endif
