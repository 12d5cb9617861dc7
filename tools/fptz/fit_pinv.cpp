#include "fit_pinv.h"

#include <cstddef>

#include "linalg/fptz_svd.h"

namespace fptz_tool {

namespace {

// The fixed fit lends the decomposition 6000 bytes per row.
constexpr size_t kArenaPerRow = 6000;

}  // namespace

PseudoInverse::PseudoInverse(int32_t rows, int32_t cols)
    : m_(rows),
      n_(cols),
      arena_(kArenaPerRow * static_cast<size_t>(rows)),
      work_(fptz_svd_workspace(
          FPTZ_SVD_WORK_PARAM{rows, cols, arena_.data(), static_cast<int32_t>(arena_.size())})),
      pinv_(static_cast<size_t>(rows) * static_cast<size_t>(cols)) {}

void PseudoInverse::solve(const double *a, const double *b, double *x) {
    // fptz_pinv reads its source through a non-const header and leaves it
    // as it was.
    const FPTZ_MAT src{const_cast<double *>(a), m_, n_};
    const FPTZ_MAT dst{pinv_.data(), n_, m_};
    fptz_pinv(src, work_, dst);
    for (int32_t k = 0; k < n_; ++k) {
        const double *row = pinv_.data() + static_cast<size_t>(k) * m_;
        double sum = 0;
        for (int32_t j = 0; j < m_; ++j) sum += row[j] * b[j];
        x[k] = sum;
    }
}

}  // namespace fptz_tool
