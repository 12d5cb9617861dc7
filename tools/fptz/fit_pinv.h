// The pseudo-inverse step of the tool's copy of the fixed-camera fit: the
// library's Golub-Reinsch decomposition, operation for operation, so the
// copy's 1000 iterations follow the library's own.
#ifndef FPTZ_TOOL_FIT_PINV_H
#define FPTZ_TOOL_FIT_PINV_H

#include <cstdint>
#include <vector>

namespace fptz_tool {

class PseudoInverse {
public:
    PseudoInverse(int32_t rows, int32_t cols);
    // x = pinv(a) * b for the rows x cols row-major a; x has cols values.
    // The work arrays persist between calls, as the library's workspace does.
    void solve(const double *a, const double *b, double *x);

private:
    int32_t m_, n_, lo_, big_;
    std::vector<double> copy_, ut_, vt_, w_, scratch_, pinv_;
};

}  // namespace fptz_tool

#endif
