// Seeded random matrices of the shapes the solvers meet: 3n x 9 for a
// fisheye fit, 2n x 6 for each step of a fixed one.
#ifndef QZFPTZ_BENCH_MATRICES_H
#define QZFPTZ_BENCH_MATRICES_H

#include <cstdint>
#include <vector>

namespace bench {

struct Shape {
    int32_t rows, cols;
};

extern const Shape kPinvShapes[6];

// Entries uniform in [-1, 1), the seed taken from the shape.
std::vector<double> random_matrix(Shape shape);

}  // namespace bench

#endif
