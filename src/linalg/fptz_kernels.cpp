// Inner loops shared by the decomposition and the back-substitution. Sums
// run in plain index order so that results are the same on every build.
#include <cstddef>
#include <cstdint>

#include "linalg/fptz_svd.h"

void fptz_axpy_rows(int32_t count, int32_t len, const double *x, int32_t dx, const double *a,
                    double *y, int32_t dy) {
    for (int32_t i = 0; i < count; ++i) {
        const double *xi = x + static_cast<ptrdiff_t>(i) * dx;
        double *yi = y + static_cast<ptrdiff_t>(i) * dy;
        const double s = a[i];
        for (int32_t j = 0; j < len; ++j) yi[j] = yi[j] + s * xi[j];
    }
}

void fptz_reflect_rows(int32_t count, int32_t len, const double *x, int32_t step, double *y,
                       double h) {
    // Row 0 is the one the reflector was built from; it is left alone.
    for (int32_t i = 1; i < count; ++i) {
        double *yi = y + static_cast<ptrdiff_t>(i) * step;
        double dot = 0.0;
        for (int32_t j = 0; j < len; ++j) dot = dot + x[j] * yi[j];
        const double s = h * dot;
        yi[-1] = s * x[-1];
        for (int32_t j = 0; j < len; ++j) yi[j] = yi[j] + s * x[j];
    }
}
