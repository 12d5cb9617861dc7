/*
 * Fills matrices with reproducible random entries, so every routine tried on one shape gets the
 * same numbers.
 */
#include "matrices.h"

#include <random>

namespace bench {

const Shape kPinvShapes[6] = {{300, 9}, {30, 9}, {12, 9}, {200, 6}, {50, 6}, {16, 6}};

std::vector<double> random_matrix(Shape shape) {
    // 200 x 6 gives seed 200006; shapes under 1000 columns never share one.
    std::mt19937_64 rng(static_cast<uint64_t>(shape.rows) * 1000u +
                        static_cast<uint64_t>(shape.cols));
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> a(static_cast<size_t>(shape.rows) * static_cast<size_t>(shape.cols));
    for (double &v : a) v = value(rng);
    return a;
}

}  // namespace bench
