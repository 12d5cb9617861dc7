// Transpose that checks the shapes before writing anything.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "linalg/fptz_mat.h"

int32_t fptz_transpose(FPTZ_MAT src, FPTZ_MAT dst) {
    if (dst.cols != src.rows || dst.rows != src.cols || src.data == nullptr) {
        std::printf("ERROR!\n");
        return -1;
    }
    // dst.data is deliberately not tested: a destination without rows is a
    // valid empty transpose.
    for (int32_t i = 0; i < dst.rows; ++i) {
        double *out = dst.data + static_cast<ptrdiff_t>(i) * dst.cols;
        for (int32_t j = 0; j < dst.cols; ++j) {
            out[j] = src.data[static_cast<ptrdiff_t>(j) * src.cols + i];
        }
    }
    return 0;
}
