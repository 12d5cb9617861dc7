// Pseudo-inverse driver used by the calibration solvers.
#include <cstdint>
#include <cstdio>

#include "linalg/fptz_svd.h"

namespace {

const double kEpsilon = 2.220446049250313e-16;

bool is_mat(const FPTZ_MAT &a) {
    return a.cols >= 1 && a.rows >= 1 && a.data != nullptr;
}

// The record does not keep the shape it was carved for, but the chunks are
// carved in a fixed order (buffer, u, v, w storage), so the gaps between
// their starts bound what each can hold. Sizes are compared as counts
// (gap / element size) so that no product can overflow.
bool workspace_serves(const FPTZ_SVD_WORK *work, int32_t m, int32_t n) {
    if (work == nullptr || work->u == nullptr || work->v == nullptr || work->w == nullptr ||
        work->buffer == nullptr) {
        return false;
    }
    if (work->u->data == nullptr || work->v->data == nullptr || work->w->data == nullptr)
        return false;

    const uintptr_t buffer = reinterpret_cast<uintptr_t>(work->buffer);
    const uintptr_t u = reinterpret_cast<uintptr_t>(work->u->data);
    const uintptr_t v = reinterpret_cast<uintptr_t>(work->v->data);
    const uintptr_t w = reinterpret_cast<uintptr_t>(work->w->data);
    if (u < buffer || v < u || w < v) return false;

    const uint64_t lo = static_cast<uint64_t>(m < n ? m : n);
    const uint64_t hi = static_cast<uint64_t>(m < n ? n : m);
    if (static_cast<uint64_t>(u - buffer) / 16u < hi * (hi + 2u) + 1u) return false;
    if (static_cast<uint64_t>(v - u) / 8u < lo * static_cast<uint64_t>(m)) return false;
    if (static_cast<uint64_t>(w - v) / 8u < lo * static_cast<uint64_t>(n)) return false;
    return true;
}

}  // namespace

double fptz_pinv(FPTZ_MAT src, FPTZ_SVD_WORK *work, FPTZ_MAT dst) {
    // A workspace that cannot hold this source is refused like a bad source:
    // nothing is touched.
    if (!is_mat(src) || !workspace_serves(work, src.rows, src.cols)) {
        std::printf("src isn't a mat!");
        return -1.0;
    }
    if (!is_mat(dst)) {
        std::printf("dst isn't a mat!");
        return -1.0;
    }

    const int32_t m = src.rows;
    const int32_t n = src.cols;
    const int32_t lo = m < n ? m : n;
    work->u->rows = lo;
    work->u->cols = m;
    work->v->rows = lo;
    work->v->cols = n;
    work->w->rows = lo;
    work->w->cols = 1;

    fptz_svd(src, work);

    // Smallest over largest singular value; a NaN or negligible largest
    // value gives 0 rather than a division by it.
    const double *w = work->w->data;
    double ratio = 0.0;
    if (w[0] >= kEpsilon) ratio = w[lo - 1] / w[0];

    // A shape error here is reported by the back-substitution itself; the
    // ratio of the finished decomposition is returned all the same.
    fptz_svd_backsub(work, dst);
    return ratio;
}
