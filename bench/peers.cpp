#include "peers.h"

#include <lapacke.h>

#include <Eigen/SVD>
#include <cmath>
#include <cstring>
#include <opencv2/core.hpp>
#include <stdexcept>
#include <vector>

#include "engine/fptz_core.h"

// Declared by hand, as lapacke.h does not provide it; linking therefore needs OpenBLAS.
extern "C" void openblas_set_num_threads(int);

namespace bench {

namespace {

// X = V diag(1/s) U^T with the library's cut-off (values at or below 2 eps
// times their sum dropped). U(i, k) = u[i * ui + k * uk], V(j, k) likewise.
void back_substitute(int32_t m, int32_t n, int32_t k, const double *s, const double *u,
                     ptrdiff_t ui, ptrdiff_t uk, const double *v, ptrdiff_t vj, ptrdiff_t vk,
                     double *x) {
    // x is only added to below, so it must start at zero; a matrix of zeros, with every singular
    // value dropped, leaves it that way.
    std::memset(x, 0, sizeof(double) * static_cast<size_t>(m) * static_cast<size_t>(n));
    double sum = 0;
    for (int32_t i = 0; i < k; ++i) sum += s[i];
    // Singular values 3 and 1 give a cut-off of about 1.8e-15.
    const double thr = 4.440892098500626e-16 * sum;
    for (int32_t c = 0; c < k; ++c) {
        // Written as a negated comparison so that a NaN is dropped too, as is a value equal to the
        // cut-off.
        if (!(s[c] > thr)) continue;
        const double r = 1.0 / s[c];
        for (int32_t j = 0; j < n; ++j) {
            const double f = v[j * vj + c * vk] * r;
            // Row j of x gathers V(j, c) / s(c) times column c of U, so the inner loop writes x in
            // storage order.
            double *row = x + static_cast<ptrdiff_t>(j) * m;
            const double *uc = u + c * uk;
            for (int32_t i = 0; i < m; ++i) row[i] += f * uc[i * ui];
        }
    }
}

class Ours : public PinvRoutine {
public:
    Ours(int32_t m, int32_t n) : m_(m), n_(n) {
        const int64_t lo = m < n ? m : n;
        const int64_t hi = m < n ? n : m;
        arena_.resize(static_cast<size_t>(16 * (hi * (hi + 2) + 1) + 8 * (lo * (m + n + 1)) + 512));
        work_ = fptz_core::svd_workspace(m, n, arena_.data(), arena_.size());
        if (work_ == nullptr) throw std::runtime_error("workspace");
    }
    void run(const double *a, double *x) override { fptz_core::pinv(a, m_, n_, work_, x); }

private:
    int32_t m_, n_;
    std::vector<unsigned char> arena_;
    FPTZ_SVD_WORK *work_ = nullptr;
};

// LAPACK on a column-major copy, thin factors, workspace queried once.
class Lapack : public PinvRoutine {
public:
    Lapack(int32_t m, int32_t n, bool divide) : m_(m), n_(n), k_(m < n ? m : n), divide_(divide) {
        a_.resize(static_cast<size_t>(m) * n);
        s_.resize(k_);
        u_.resize(static_cast<size_t>(m) * k_);
        vt_.resize(static_cast<size_t>(k_) * n);
        // dgesdd requires 8 min(m, n) integers; dgesvd takes no such array.
        iwork_.resize(8 * static_cast<size_t>(k_));
        // With a work length of -1 LAPACK computes nothing and stores the best length in query.
        // The query must name the same job and sizes as the later calls, or the length would not
        // fit them.
        double query = 0;
        const lapack_int info =
            divide_ ? LAPACKE_dgesdd_work(LAPACK_COL_MAJOR, 'S', m_, n_, a_.data(), m_, s_.data(),
                                          u_.data(), m_, vt_.data(), k_, &query, -1, iwork_.data())
                    : LAPACKE_dgesvd_work(LAPACK_COL_MAJOR, 'S', 'S', m_, n_, a_.data(), m_,
                                          s_.data(), u_.data(), m_, vt_.data(), k_, &query, -1);
        if (info != 0) throw std::runtime_error("workspace query");
        work_.resize(static_cast<size_t>(query));
    }
    void run(const double *a, double *x) override {
        // LAPACK overwrites its input, so the copy is made anew on each run; it also turns
        // row-major into column-major. In a 200 x 6 matrix, entry (1, 2) moves from index 8 to
        // 401.
        for (int32_t i = 0; i < m_; ++i) {
            for (int32_t j = 0; j < n_; ++j) a_[static_cast<size_t>(j) * m_ + i] = a[i * n_ + j];
        }
        const lapack_int lwork = static_cast<lapack_int>(work_.size());
        if (divide_) {
            LAPACKE_dgesdd_work(LAPACK_COL_MAJOR, 'S', m_, n_, a_.data(), m_, s_.data(), u_.data(),
                                m_, vt_.data(), k_, work_.data(), lwork, iwork_.data());
        } else {
            LAPACKE_dgesvd_work(LAPACK_COL_MAJOR, 'S', 'S', m_, n_, a_.data(), m_, s_.data(),
                                u_.data(), m_, vt_.data(), k_, work_.data(), lwork);
        }
        // U(i, c) = u[i + c m]; V(j, c) = VT(c, j) = vt[c + j k].
        back_substitute(m_, n_, k_, s_.data(), u_.data(), 1, m_, vt_.data(), k_, 1, x);
    }

private:
    int32_t m_, n_, k_;
    bool divide_;
    std::vector<double> a_, s_, u_, vt_, work_;
    std::vector<lapack_int> iwork_;
};

// Serves both of Eigen's SVD classes, which share the constructor and accessors used here. The
// sizes given at construction let Eigen allocate ahead of the first run.
template <typename Svd>
class EigenSvd : public PinvRoutine {
public:
    EigenSvd(int32_t m, int32_t n)
        : m_(m), n_(n), a_(m, n), svd_(m, n, Eigen::ComputeThinU | Eigen::ComputeThinV) {}
    void run(const double *a, double *x) override {
        // The map reads the caller's row-major data in place; the assignment reorders it into the
        // column-major a_.
        a_ = Eigen::Map<
            const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(a, m_,
                                                                                          n_);
        svd_.compute(a_, Eigen::ComputeThinU | Eigen::ComputeThinV);
        // Both factors are column-major, hence a step of 1 within a column and of the row count
        // between columns.
        const auto &u = svd_.matrixU();
        const auto &v = svd_.matrixV();
        back_substitute(m_, n_, static_cast<int32_t>(svd_.singularValues().size()),
                        svd_.singularValues().data(), u.data(), 1, u.rows(), v.data(), 1, v.rows(),
                        x);
    }

private:
    int32_t m_, n_;
    Eigen::MatrixXd a_;
    Svd svd_;
};

// OpenCV's SVD gives thin factors by default. The output matrices are members, so later runs of
// the same shape can reuse their storage.
class OpenCv : public PinvRoutine {
public:
    OpenCv(int32_t m, int32_t n) : m_(m), n_(n) {}
    void run(const double *a, double *x) override {
        // Only a header over the caller's data: nothing is copied, and a must stay valid through
        // the call.
        const cv::Mat src(m_, n_, CV_64F, const_cast<double *>(a));
        cv::SVD::compute(src, w_, u_, vt_);
        const int32_t k = w_.rows;
        // U is m x k and VT k x n, both row-major.
        back_substitute(m_, n_, k, w_.ptr<double>(), u_.ptr<double>(), k, 1, vt_.ptr<double>(), 1,
                        n_, x);
    }

private:
    int32_t m_, n_;
    cv::Mat w_, u_, vt_;
};

}  // namespace

// Label used in benchmark names. Count is the number of routines, not a routine, and gets the
// fallback.
const char *pinv_name(Pinv which) {
    switch (which) {
        case Pinv::Qzfptz:
            return "qzfptz";
        case Pinv::LapackGesvd:
            return "lapack_dgesvd";
        case Pinv::LapackGesdd:
            return "lapack_dgesdd";
        case Pinv::EigenJacobi:
            return "eigen_jacobi";
        case Pinv::EigenBdc:
            return "eigen_bdc";
        case Pinv::OpenCv:
            return "opencv";
        case Pinv::Count:
            break;
    }
    return "?";
}

// Makes the routine for m x n matrices only; its run must be given exactly that shape. The set-up
// cost stays here, outside run. Count or a value outside the enumeration throws.
std::unique_ptr<PinvRoutine> make_pinv(Pinv which, int32_t m, int32_t n) {
    switch (which) {
        case Pinv::Qzfptz:
            return std::make_unique<Ours>(m, n);
        case Pinv::LapackGesvd:
            return std::make_unique<Lapack>(m, n, false);
        case Pinv::LapackGesdd:
            return std::make_unique<Lapack>(m, n, true);
        case Pinv::EigenJacobi:
            return std::make_unique<EigenSvd<Eigen::JacobiSVD<Eigen::MatrixXd>>>(m, n);
        case Pinv::EigenBdc:
            return std::make_unique<EigenSvd<Eigen::BDCSVD<Eigen::MatrixXd>>>(m, n);
        case Pinv::OpenCv:
            return std::make_unique<OpenCv>(m, n);
        case Pinv::Count:
            break;
    }
    throw std::runtime_error("no such routine");
}

// Holds for the whole process, so call it before timing; otherwise OpenBLAS or OpenCV could spread
// work over several cores and the rows would not compare.
void use_one_thread() {
    openblas_set_num_threads(1);
    cv::setNumThreads(1);
}

// Largest absolute entry of A A+ A - A, which is zero for an exact pseudo-inverse. It is not
// scaled by the size of A, so values compare only between matrices of similar magnitude.
double pinv_residual(const double *a, const double *x, int32_t m, int32_t n) {
    // A A+ (m x m) first, then times A, in long double so the check itself
    // adds no error worth seeing.
    std::vector<long double> ax(static_cast<size_t>(m) * m, 0.0L);
    for (int32_t i = 0; i < m; ++i) {
        for (int32_t k = 0; k < n; ++k) {
            const long double aik = a[i * n + k];
            // Going along rows of x and ax keeps the accesses sequential.
            for (int32_t j = 0; j < m; ++j)
                ax[static_cast<size_t>(i) * m + j] += aik * x[k * m + j];
        }
    }
    double worst = 0;
    for (int32_t i = 0; i < m; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            long double s = 0;
            for (int32_t k = 0; k < m; ++k) s += ax[static_cast<size_t>(i) * m + k] * a[k * n + j];
            const double d = static_cast<double>(std::fabs(s - a[i * n + j]));
            if (d > worst) worst = d;
        }
    }
    return worst;
}

}  // namespace bench
