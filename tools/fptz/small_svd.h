// Least squares for the tool's diagnostic refit: a one-sided Jacobi SVD of
// a tall matrix with few columns.
#ifndef FPTZ_TOOL_SMALL_SVD_H
#define FPTZ_TOOL_SMALL_SVD_H

namespace fptz_tool {

constexpr int kMaxSvdColumns = 8;

// x = A+ b, the smallest-norm least-squares solution of A x = b, with A
// rows x cols row-major (cols <= kMaxSvdColumns). Singular values at or
// below 2 * DBL_EPSILON times their sum count as zero.
void least_squares(const double *a, int rows, int cols, const double *b, double *x);

}  // namespace fptz_tool

#endif
