// One golden-vector case of the extension: a line of text with the inputs
// of one call and the outcome recorded when the case was made, and the code
// that replays the inputs through the public exports (qzfptz.h and
// qzfptz_ext.h only) into an outcome of the same form. Format in README.md.
#ifndef QZFPTZ_EXT_VECTOR_CASE_H
#define QZFPTZ_EXT_VECTOR_CASE_H

#include <string>
#include <utility>
#include <vector>

namespace ext_vectors {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Case {
    std::string kind;  // C calibrate, S core fit, L locate, K check block, A alternative
    std::string name;
    Fields inputs;  // for A: one field, the platform names
    Fields expected;
};

// False for a line that is not a case (comment, blank) or is malformed;
// *error says which.
bool parse_case(const std::string &line, Case *c, std::string *error);
std::string format_case(const Case &c);

// The value of a field, or "" when it is missing.
std::string field(const Fields &f, const std::string &key);

// Replays a case's inputs (kinds C, S, L, K) and returns its outcome.
Fields run_case(const Case &c);

// The first difference between an outcome and an expectation, or "".
// Block bytes, codes and integers must match exactly; the report's doubles
// (degrees, metres) within the tolerance (0: the same value).
std::string compare(const Fields &expected, const Fields &got, double tolerance);

// The tolerance of a case's report doubles: none for the extension's own
// calibrations, whose arithmetic is the same on every platform; 1e-9 for
// the core fits, measured through the core's pointing, which uses the
// C library's sines.
double report_tolerance(const Case &c);

// Lower-case hex of bytes and back.
std::string to_hex(const unsigned char *p, size_t n);
std::vector<unsigned char> from_hex(const std::string &s);

}  // namespace ext_vectors

#endif
