// The pseudo-inverse step of the tool's copy of the fixed-camera fit: the
// library's own decomposition (src/linalg, compiled into the copy), with a
// workspace carved as the library carves it, so the copy's 1000
// iterations follow the library's own.
#ifndef FPTZ_TOOL_FIT_PINV_H
#define FPTZ_TOOL_FIT_PINV_H

#include <cstdint>
#include <vector>

struct FPTZ_SVD_WORK;

namespace fptz_tool {

class PseudoInverse {
public:
    PseudoInverse(int32_t rows, int32_t cols);
    PseudoInverse(const PseudoInverse &) = delete;
    PseudoInverse &operator=(const PseudoInverse &) = delete;
    // x = pinv(a) * b for the rows x cols row-major a; x has cols values.
    // The workspace persists between calls, as the library's does.
    void solve(const double *a, const double *b, double *x);

private:
    int32_t m_, n_;
    std::vector<unsigned char> arena_;
    FPTZ_SVD_WORK *work_;
    std::vector<double> pinv_;
};

}  // namespace fptz_tool

#endif
