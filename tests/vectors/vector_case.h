// One golden-vector case: a whole host session (size query, init,
// configuration, one request) with the results the library gave when the
// set was made. The text form of a case is one line; README.md in this
// folder describes it.
#ifndef QZFPTZ_VECTOR_CASE_H
#define QZFPTZ_VECTOR_CASE_H

#include <cstdint>
#include <string>
#include <vector>

namespace qzfptz_vectors {

constexpr int kConfigWords = 32;
// Index of camera_kind among the configuration words.
constexpr int kCameraKindWord = 20;
constexpr int32_t kFisheyeKind = 4;

// What a session produced (or, read from a file, must produce).
struct Outcome {
    // Memory-size case: the size query's answer, and the init's answer on
    // 16-byte aligned memory when has_used is set.
    int32_t size = 0;
    bool has_used = false;
    int32_t used = 0;
    // Locate and calibration cases.
    int32_t rc = 0;
    int32_t pan = 0, tilt = 0, zoom = 0;
    // Calibration cases: the reported block (little-endian bytes, empty
    // when none) and the host's point arrays after the call.
    int32_t block_size = 0;
    std::vector<unsigned char> block;
    std::vector<int32_t> x, y;
};

struct Case {
    char kind = 0;  // 'S' memory size, 'L' locate, 'C' calibration
    std::string id;
    int32_t init_width = 0, init_height = 0;
    int32_t zoom_count = 0;
    std::vector<int32_t> zoom_table;  // zoom_count values, or none for 'S' cases
    int32_t config[kConfigWords] = {};

    // Locate: the stored block as little-endian bytes (24 for a fixed
    // master, 72 for a fisheye) and the size word handed over with it.
    int32_t block_size = 0;
    std::vector<unsigned char> block;
    int32_t rect[4] = {};  // left, top, right, bottom; norm units, int16 range
    int32_t image[2] = {};

    // Calibration: the pair count handed over and the four host arrays
    // (all of one length, which may differ from count when count is out of
    // range).
    int32_t count = 0;
    std::vector<int32_t> x, y, pan, tilt;

    Outcome expect;

    bool fisheye() const { return config[kCameraKindWord] == kFisheyeKind; }
};

// The case as one line (no newline).
std::string format_case(const Case &c);

// Reads one line. Returns false with a reason when the line is not a
// well-formed case.
bool parse_case(const std::string &line, Case *c, std::string *error);

// A recorded alternative outcome of a case: a line
//   A <case name> <platform> expect <the outcome's fields>
// for a platform whose math library answers a case differently
// (README.md lists each one with its cause).
std::string format_alternative(const Case &c, const std::string &platform, const Outcome &o);
bool parse_alternative_key(const std::string &line, std::string *id, std::string *platform);
// Reads the outcome of an A line that names case c.
bool parse_alternative(const std::string &line, const Case &c, Outcome *o, std::string *error);

// Bytes of little-endian words as lower-case hex, and back.
std::string to_hex(const std::vector<unsigned char> &bytes);
bool from_hex(const std::string &hex, std::vector<unsigned char> *bytes);

}  // namespace qzfptz_vectors

#endif
