// Dense row-major matrix header and the decomposition workspace that is
// carved out of memory lent by the caller. Headers never own storage.
#ifndef FPTZ_MAT_H
#define FPTZ_MAT_H

#include <cstdint>

// Element (i, j) lies at data[i * cols + j]: rows are packed, so cols is
// also the row stride.
struct FPTZ_MAT {
    double *data;
    int32_t rows;
    int32_t cols;
};

// Workspace of one singular value decomposition. u and v keep the singular
// vectors as rows (the transposes of U and V); w keeps the singular values;
// buffer is the scratch of the decomposition and the back-substitution,
// 2 * (max + 1)^2 doubles for a matrix whose larger side is max.
struct FPTZ_SVD_WORK {
    FPTZ_MAT *u;
    FPTZ_MAT *v;
    FPTZ_MAT *w;
    double *buffer;
};

// Shape to carve for and the arena to carve from. The solvers fill this
// record field by field, so its order is fixed.
struct FPTZ_SVD_WORK_PARAM {
    int32_t rows;
    int32_t cols;
    void *arena;
    int32_t arena_size;
};

// Carves the record, the three headers, the buffer and the storage of u, v
// and w from the arena, each on a 16-byte boundary and zero-filled. Null
// for a non-positive side, a null arena or an arena that is too small.
FPTZ_SVD_WORK *fptz_svd_workspace(FPTZ_SVD_WORK_PARAM param);

// The same carve with only the record and the headers zero-filled: for
// fptz_pinv, which writes every value of the buffer and of u, v and w that
// it reads. A fisheye fit of 100 pairs is spared filling 1.45 MB of which
// it uses a few kilobytes, and leaves those pages untouched.
FPTZ_SVD_WORK *fptz_svd_workspace_unfilled(FPTZ_SVD_WORK_PARAM param);

// dst(i, j) = src(j, i). 0 on success; -1 and "ERROR!\n" on stdout when the
// shapes do not match or src has no data, dst left untouched.
int32_t fptz_transpose(FPTZ_MAT src, FPTZ_MAT dst);

#endif
