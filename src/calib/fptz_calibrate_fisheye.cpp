#include <cmath>
#include <cstring>

#include "calib/fptz_arena.h"
#include "calib/fptz_calib.h"
#include "geometry/fptz_constants.h"
#include "linalg/fptz_svd.h"

namespace {

// Ray of an angle pair (h, v) in decidegrees.
void ray_of(int32_t h, int32_t v, double *ray) {
    const double a = h * FPTZ_PI / 1800;
    const double e = v * FPTZ_PI / 1800;
    ray[0] = std::cos(e) * std::cos(a);
    ray[1] = std::cos(e) * std::sin(a);
    ray[2] = std::sin(e);
}

}  // namespace

int32_t fptz_calibrate_fisheye(const int32_t *master_angles, const int32_t *dome_angles,
                               int32_t count, double *block, int32_t *block_size, void *arena) {
    // No pairs would hand a null workspace to the pseudo-inverse; more than
    // the tables hold would overrun them.
    if (count < 1 || count > FPTZ_CALIB_MAX_PAIRS) return -1;
    const int32_t n = count;
    const int32_t rows = 3 * n;

    fptz::ArenaCursor cursor(arena);
    double *a_data = cursor.take<double>(static_cast<size_t>(rows) * 9);
    double *pinv_data = cursor.take<double>(static_cast<size_t>(9) * rows);
    unsigned char *svd_arena = cursor.take<unsigned char>(static_cast<size_t>(9000) * rows);
    // A region of 38 doubles for each pair the tables hold; the dome rays,
    // three per pair and the right-hand side of the system, use its start.
    double *dome_rays = cursor.take<double>(38 * 100);

    FPTZ_SVD_WORK_PARAM param{rows, 9, svd_arena, 9000 * rows};
    FPTZ_SVD_WORK *work = fptz_svd_workspace_unfilled(param);

    for (int32_t i = 0; i < n; ++i) {
        double u[3];
        double *w = dome_rays + 3 * i;
        ray_of(dome_angles[2 * i], dome_angles[2 * i + 1], w);
        ray_of(master_angles[2 * i], master_angles[2 * i + 1], u);
        // Rows 3i..3i+2: one row of the matrix times u gives one component of w.
        for (int32_t r = 0; r < 3; ++r) {
            double *row = a_data + static_cast<size_t>(3 * i + r) * 9;
            for (int32_t c = 0; c < 9; ++c) row[c] = 0;
            row[3 * r] = u[0];
            row[3 * r + 1] = u[1];
            row[3 * r + 2] = u[2];
        }
    }

    const FPTZ_MAT a{a_data, rows, 9};
    const FPTZ_MAT pinv{pinv_data, 9, rows};
    fptz_pinv(a, work, pinv);

    double m[9];
    for (int32_t k = 0; k < 9; ++k) {
        const double *p = pinv_data + static_cast<size_t>(k) * rows;
        double sum = 0;
        for (int32_t i = 0; i < n; ++i) {
            const double *w = dome_rays + 3 * i;
            sum += p[3 * i] * w[0] + p[3 * i + 1] * w[1] + p[3 * i + 2] * w[2];
        }
        m[k] = sum;
    }
    std::memcpy(block, m, sizeof m);
    *block_size = 72;
    return 1;
}
