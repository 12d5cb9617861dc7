// Pseudo-inverses by this library and by the decompositions a user would
// otherwise pick, all behind one call: A (m x n, row-major) in, A+ (n x m,
// row-major) out. Each peer's storage is set up once per shape, so a call
// measures the decomposition and the back-substitution only.
#ifndef QZFPTZ_BENCH_PEERS_H
#define QZFPTZ_BENCH_PEERS_H

#include <cstdint>
#include <memory>

namespace bench {

enum class Pinv { Qzfptz, LapackGesvd, LapackGesdd, EigenJacobi, EigenBdc, OpenCv, Count };

const char *pinv_name(Pinv which);

class PinvRoutine {
public:
    virtual ~PinvRoutine() = default;
    virtual void run(const double *a, double *x) = 0;
};

std::unique_ptr<PinvRoutine> make_pinv(Pinv which, int32_t m, int32_t n);

// Single-threaded peers: OpenBLAS and OpenCV would otherwise spread these
// small problems over every core.
void use_one_thread();

// max |A A+ A - A| over the elements.
double pinv_residual(const double *a, const double *x, int32_t m, int32_t n);

}  // namespace bench

#endif
