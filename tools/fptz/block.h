// Calibration blocks: hex text, decoded fields, files.
#ifndef FPTZ_TOOL_BLOCK_H
#define FPTZ_TOOL_BLOCK_H

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "instance.h"

namespace fptz_tool {

// The six int32 of a fixed-camera block, in block order.
struct FixedFields {
    int32_t focal_x;      // 0.1 reference pixel
    int32_t focal_y;      // 0.1 reference pixel
    int32_t center_x;     // reference pixel
    int32_t center_y;     // reference pixel
    int32_t pan_offset;   // decidegree, the model's pan sense
    int32_t tilt_offset;  // decidegree below the horizontal
};

struct RotationCheck {
    double orthonormality = 0;  // Frobenius norm of R^T R - I
    double determinant = 0;
};

std::string to_hex(const Block &block);
// InputError naming source for anything but an even count of hex digits.
Block from_hex(const std::string &hex, const std::string &source);

// The nine doubles of a fisheye block, row by row; block must be 72 bytes.
void fisheye_matrix(const Block &block, double rot[9]);
FixedFields fixed_fields(const Block &block);
RotationCheck check_rotation(const double rot[9]);

// {"size", "hex", and the decoded fields}.
nlohmann::json describe_block(const Block &block);

// A block file: raw bytes (.bin, or 24 or 72 bytes of anything but JSON)
// or JSON carrying "hex" at the top or under "block" (what `fptz calibrate`
// writes). InputError unless it is a block of 24 or 72 bytes.
Block read_block_file(const std::string &path);

}  // namespace fptz_tool

#endif
