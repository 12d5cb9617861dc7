// Calibration blocks as text and files: hex, decoded fields, block files.
#ifndef FPTZ_TOOL_BLOCK_FILE_H
#define FPTZ_TOOL_BLOCK_FILE_H

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "installation.h"

namespace fptz_tool {

struct RotationCheck {
    double orthonormality = 0;  // Frobenius norm of R^T R - I
    double determinant = 0;
};

std::string to_hex(const Block &block);
// InputError naming source unless the hex digits make a block of 24 or 72
// bytes or an extension block.
Block from_hex(const std::string &hex, const std::string &source);

RotationCheck check_rotation(const qzfptz::FisheyeMatrix &m);

// The fields of an extension block that the tool shows.
struct ExtFields {
    int32_t version = 0;  // 1, or 2 (a learnt lens; the map in metres with the geometry)
    double map[9] = {};   // dome ray ~ map * master ray
    bool metric = false;
    double offset[3] = {};  // version 2: derived from the map, R n and n
    double height = 0;
    int32_t lens_kind = 0, lens_family = 0, lens_count = 0;
    double lens_terms[5] = {};
    // Version 2 of a fixed master with the geometry: f and the principal
    // point in the ray's units (half the reference frame's width).
    bool has_focal = false;
    double focal[3] = {};
};
ExtFields ext_fields(const Block &block);

// {"size", "hex", and the decoded fields}.
nlohmann::json describe_block(const Block &block);

// A block file: raw bytes (.bin, or 24 or 72 bytes of anything but JSON, or
// an extension block, known by its magic) or JSON carrying "hex" at the top
// or under "block" (what `fptz calibrate` writes). InputError unless it is
// a block of 24 or 72 bytes or an extension block QZFPTZ_EXT_CheckBlock
// accepts.
Block read_block_file(const std::string &path);

}  // namespace fptz_tool

#endif
