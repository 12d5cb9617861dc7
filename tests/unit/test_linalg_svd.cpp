// Singular value decomposition and pseudo-inverse, checked against
// properties that do not depend on how the decomposition is computed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "linalg/fptz_mat.h"
#include "linalg/fptz_svd.h"

namespace {

// This is 2^-52, the gap between 1.0 and the next double. Tests below use it to rebuild the
// back-substitution cut-off of 2 eps times the sum of the values.
const double kEps = 2.220446049250313e-16;

// Row-major owner of its elements. The library sees them only through the FPTZ_MAT view from
// mat().
struct Matrix {
    Matrix(int32_t r, int32_t c, double fill = 0.0)
        : rows(r), cols(c), d(static_cast<size_t>(r) * c, fill) {}
    // The row index is widened to size_t before the multiplication, so the offset is not computed
    // in 32 bits.
    double &at(int32_t i, int32_t j) { return d[static_cast<size_t>(i) * cols + j]; }
    double at(int32_t i, int32_t j) const { return d[static_cast<size_t>(i) * cols + j]; }
    // The view points into d and owns nothing, so it must not outlive this object or any resizing
    // of d. It is non-const, which is why tests holding a const matrix copy it before calling the
    // library.
    FPTZ_MAT mat() { return FPTZ_MAT{d.data(), rows, cols}; }
    int32_t rows;
    int32_t cols;
    std::vector<double> d;
};

// The assignment replaces the storage, so d ends up as long as the list, whatever r and c say.
// Callers must pass exactly r * c values, row by row.
Matrix from_rows(int32_t r, int32_t c, std::initializer_list<double> values) {
    Matrix a(r, c);
    a.d.assign(values.begin(), values.end());
    return a;
}

// Uniform in [-1, 1) from the raw engine output, identical on every platform.
Matrix random_matrix(int32_t r, int32_t c, uint64_t seed) {
    std::mt19937_64 gen(seed);
    Matrix a(r, c);
    // The shift keeps 53 bits, which a double holds exactly. Scaling by 2^-52 gives [0, 2) and the
    // subtraction moves it to [-1, 1), with no rounding at any step: a raw value of 2^63 becomes
    // 2^52, then 1, then 0. The standard fixes the engine's output but not the algorithm of its
    // distributions, so none is used here.
    for (double &x : a.d) x = static_cast<double>(gen() >> 11) * 0x1.0p-52 - 1.0;
    return a;
}

// Exactly rank r: small integers, so the product has no rounding.
Matrix integer_low_rank(int32_t rows, int32_t cols, int32_t rank, uint64_t seed) {
    std::mt19937_64 gen(seed);
    Matrix b(rows, rank), c(rank, cols), a(rows, cols);
    // The remainder is 0 to 8 and becomes an int before 4 is taken away, because the unsigned
    // subtraction would wrap for 0 to 3. Factors lie in -4 to 4, so a product entry is at most 16
    // * rank in size, for example 80 for rank 5, and is held exactly.
    for (double &x : b.d) x = static_cast<double>(static_cast<int>(gen() % 9) - 4);
    for (double &x : c.d) x = static_cast<double>(static_cast<int>(gen() % 9) - 4);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < cols; ++j) {
            double s = 0;
            for (int32_t k = 0; k < rank; ++k) s += b.at(i, k) * c.at(k, j);
            a.at(i, j) = s;
        }
    return a;
}

Matrix multiply(const Matrix &a, const Matrix &b) {
    Matrix c(a.rows, b.cols);
    for (int32_t i = 0; i < a.rows; ++i)
        for (int32_t j = 0; j < b.cols; ++j) {
            // Summing in long double, at least as wide as double, keeps the rounding of the check
            // itself from eating into the tight tolerances of the callers.
            long double s = 0;
            for (int32_t k = 0; k < a.cols; ++k)
                s += static_cast<long double>(a.at(i, k)) * b.at(k, j);
            c.at(i, j) = static_cast<double>(s);
        }
    return c;
}

Matrix transposed(const Matrix &a) {
    Matrix t(a.cols, a.rows);
    for (int32_t i = 0; i < a.rows; ++i)
        for (int32_t j = 0; j < a.cols; ++j) t.at(j, i) = a.at(i, j);
    return t;
}

double max_abs(const Matrix &a) {
    double m = 0;
    for (double x : a.d) m = std::fmax(m, std::fabs(x));
    return m;
}

double max_diff(const Matrix &a, const Matrix &b) {
    // These expectations do not stop the function, so a shape mismatch is reported and the loop
    // below still has to stay within the shorter of the two arrays.
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.cols, b.cols);
    double m = 0;
    for (size_t i = 0; i < a.d.size() && i < b.d.size(); ++i)
        m = std::fmax(m, std::fabs(a.d[i] - b.d[i]));
    return std::isnan(m) ? INFINITY : m;
}

// This is also the number of singular values, and the number of rows in both factors.
int32_t min_side(const Matrix &a) {
    return a.rows < a.cols ? a.rows : a.cols;
}

// A workspace carved exactly for the source's shape from a 16-aligned arena
// pre-filled with a pattern, so that stray reads of uncarved bytes show.
struct Workspace {
    // The terms after the head cover the work buffer, then lo * rows doubles for u, lo * cols for
    // v and lo for w. For 4 x 3 with 8-byte pointers that is 80 + 400 + 96 + 80 + 24 = 680 bytes.
    // The tests of too small workspaces rely on nothing being left over, so this sum has to follow
    // the library's layout.
    Workspace(int32_t rows, int32_t cols) {
        const int64_t lo = rows < cols ? rows : cols, hi = rows < cols ? cols : rows;
        const int64_t head = sizeof(void *) == 8 ? 80 : 64;
        // Rounds up to a multiple of 16: 72 becomes 80, while 96 stays 96.
        auto align16 = [](int64_t x) { return (x + 15) / 16 * 16; };
        size = head + 16 * (hi * (hi + 2) + 1) + align16(8 * lo * rows) + align16(8 * lo * cols) +
               8 * lo;
        // The 16 extra bytes leave room to move the start up to a 16-byte boundary and still have
        // size bytes behind it.
        bytes.assign(static_cast<size_t>(size) + 16, 0x5A);
        uintptr_t p = reinterpret_cast<uintptr_t>(bytes.data());
        // The outer remainder matters when the address is already aligned: 16 - 0 would skip 16
        // bytes, and % 16 turns that into 0. An address ending in 8 moves up by 8.
        void *start = bytes.data() + ((16 - p % 16) % 16);
        work =
            fptz_svd_workspace(FPTZ_SVD_WORK_PARAM{rows, cols, start, static_cast<int32_t>(size)});
    }
    // work points into bytes, so a copied object would still refer to the arena of the original.
    // Deleting the copy operations also leaves the type without a move, and Solved inherits this.
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;
    int64_t size;
    std::vector<unsigned char> bytes;
    FPTZ_SVD_WORK *work;
};

struct Captured {
    double ratio;
    std::string out;
};

// GoogleTest allows one stdout capture at a time, so it is opened and closed around this single
// call. Callers compare out with an empty string to show that the library printed nothing.
Captured pinv_captured(FPTZ_MAT src, FPTZ_SVD_WORK *work, FPTZ_MAT dst) {
    testing::internal::CaptureStdout();
    const double r = fptz_pinv(src, work, dst);
    return Captured{r, testing::internal::GetCapturedStdout()};
}

// Decomposition of a through fptz_pinv; the factors stay in the workspace.
struct Solved {
    // Members are initialised in declaration order, and a has to come first because ws and pinv
    // take their sizes from it. The result has the swapped shape, cols x rows. Filling it with NaN
    // makes an entry that was never written fail an exact comparison, since NaN equals nothing.
    explicit Solved(Matrix src) : a(std::move(src)), ws(a.rows, a.cols), pinv(a.cols, a.rows, NAN) {
        const Captured c = pinv_captured(a.mat(), ws.work, pinv.mat());
        ratio = c.ratio;
        out = c.out;
    }
    // The shape comes from the header as the call left it, and the rows are copied as packed,
    // without padding. The copy stays valid after the workspace is reused.
    Matrix factor(const FPTZ_MAT *h) const {
        Matrix f(h->rows, h->cols);
        std::memcpy(f.d.data(), h->data, f.d.size() * sizeof(double));
        return f;
    }
    // The factors are stored transposed: row i of u() is the i-th left singular vector, with one
    // element for each source row. Row i of v() is the matching right vector.
    Matrix u() const { return factor(ws.work->u); }
    Matrix v() const { return factor(ws.work->v); }
    // Reads the values as a plain vector, which holds as long as w has not been given a matrix
    // shape.
    std::vector<double> w() const {
        return std::vector<double>(ws.work->w->data, ws.work->w->data + min_side(a));
    }
    Matrix a;
    Workspace ws;
    Matrix pinv;
    // Smallest singular value over the largest, 0 when the largest is below eps, and -1 when the
    // call was refused.
    double ratio;
    std::string out;
};

struct Shape {
    int32_t rows;
    int32_t cols;
};

// ---------------------------------------------------------------------------
// Factors

const Shape kRandomShapes[] = {{12, 9}, {30, 9}, {300, 9}, {200, 6}, {6, 6},
                               {3, 7},  {9, 12}, {1, 5},   {5, 1},   {1, 1}};

TEST(LinalgSvd, FactorsAreOrthonormalSortedAndReconstructTheSource) {
    uint64_t seed = 11;
    for (const Shape &s : kRandomShapes) {
        SCOPED_TRACE(std::to_string(s.rows) + "x" + std::to_string(s.cols));
        // Each shape gets its own seed, so the data differ between shapes but are the same on each
        // run.
        Solved r(random_matrix(s.rows, s.cols, seed++));
        ASSERT_NE(r.ws.work, nullptr);
        const int32_t lo = min_side(r.a);
        EXPECT_EQ(r.ws.work->u->rows, lo);
        EXPECT_EQ(r.ws.work->u->cols, s.rows);
        EXPECT_EQ(r.ws.work->v->rows, lo);
        EXPECT_EQ(r.ws.work->v->cols, s.cols);
        EXPECT_EQ(r.out, "");

        const Matrix u = r.u(), v = r.v();
        Matrix id(lo, lo);
        for (int32_t i = 0; i < lo; ++i) id.at(i, i) = 1.0;
        // The vectors are rows, so the product with the transpose on the right is the lo x lo
        // identity. The other order gives a projection, which for a 300 x 9 source is not the
        // identity.
        EXPECT_LE(max_diff(multiply(u, transposed(u)), id), 1e-14);
        EXPECT_LE(max_diff(multiply(v, transposed(v)), id), 1e-14);

        const std::vector<double> w = r.w();
        for (int32_t i = 0; i < lo; ++i) {
            EXPECT_GE(w[i], 0.0) << i;
            if (i > 0) {
                EXPECT_GE(w[i - 1], w[i]) << i;
            }
        }

        // A = sum w_i u_i v_i^T, and sum w_i^2 = |A|_F^2.
        Matrix rebuilt(s.rows, s.cols);
        double frob = 0, squares = 0;
        for (int32_t i = 0; i < lo; ++i) squares += w[i] * w[i];
        for (double x : r.a.d) frob += x * x;
        for (int32_t i = 0; i < s.rows; ++i)
            for (int32_t j = 0; j < s.cols; ++j) {
                long double t = 0;
                for (int32_t k = 0; k < lo; ++k)
                    t += static_cast<long double>(w[k]) * u.at(k, i) * v.at(k, j);
                rebuilt.at(i, j) = static_cast<double>(t);
            }
        // The largest singular value is the 2-norm of the source, so this bound is relative to the
        // size of the data.
        EXPECT_LE(max_diff(rebuilt, r.a), 1e-13 * w[0]);
        EXPECT_NEAR(squares, frob, 1e-13 * frob);
        EXPECT_DOUBLE_EQ(r.ratio, w[lo - 1] / w[0]);
    }
}

// For a side of 2 the squared singular values are the eigenvalues of the
// 2 x 2 Gram matrix, which have a closed form.
TEST(LinalgSvd, SingularValuesMatchClosedFormEigenvaluesOfTheGram) {
    const Matrix cases[] = {
        from_rows(2, 2, {3, 1, 1, 3}),  // 4, 2
        from_rows(2, 2, {1, 2, 3, 4}),
        from_rows(2, 2, {0, 5, 0, 0}),  // 5, 0
        from_rows(4, 2, {1, 0, 1, 1, 0, 1, 2, -1}),
        from_rows(2, 5, {1, -2, 0, 3, 1, 4, 0, 1, -1, 2}),
        from_rows(3, 2, {1e-3, 2, 7, 1e3, -5, 4}),
        random_matrix(17, 2, 5),
        random_matrix(2, 11, 6),
    };
    for (const Matrix &a : cases) {
        SCOPED_TRACE(std::to_string(a.rows) + "x" + std::to_string(a.cols));
        // Picks the product that is 2 x 2: A^T A for a tall source and A A^T for a wide one. Both
        // have the same nonzero eigenvalues.
        const Matrix g = a.rows >= a.cols ? multiply(transposed(a), a) : multiply(a, transposed(a));
        const double p = g.at(0, 0), q = g.at(0, 1), r = g.at(1, 1);
        // For {3, 1, 1, 3} the Gram matrix is {10, 6, 6, 10}, so mid = 10 and rad = 6. That gives
        // big = sqrt(16) = 4 and small = sqrt((100 - 36) / 16) = 2.
        const double mid = 0.5 * (p + r), rad = std::sqrt(0.25 * (p - r) * (p - r) + q * q);
        const double big = std::sqrt(mid + rad);
        // The smaller eigenvalue is the determinant divided by the larger one. Computing mid - rad
        // instead would lose digits when the two are close. The clamp keeps a determinant rounded
        // just below zero from reaching sqrt.
        const double small = std::sqrt(std::fmax(0.0, (p * r - q * q) / (mid + rad)));
        Solved s(a);
        const std::vector<double> w = s.w();
        EXPECT_NEAR(w[0], big, 1e-14 * big);
        // The error is measured against the largest value for both, because a small singular value
        // is only determined to within rounding of the whole matrix.
        EXPECT_NEAR(w[1], small, 1e-14 * big);
    }
}

TEST(LinalgSvd, DiagonalSourcesGiveSortedValuesAndInverse) {
    struct Case {
        double d0, d1;
        double w0, w1;
        int32_t big_index;  // coordinate of the first singular vectors
    } cases[] = {
        {4, 2, 4, 2, 0},
        {2, 4, 4, 2, 1},   // the sort swaps the rows of u and v
        {3, 3, 3, 3, 0},   // equal values keep their order
        {-2, 4, 4, 2, 1},  // a negative entry only flips a sign
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.d0) + ", " + std::to_string(k.d1));
        Solved s(from_rows(2, 2, {k.d0, 0, 0, k.d1}));
        const std::vector<double> w = s.w();
        EXPECT_EQ(w[0], k.w0);
        EXPECT_EQ(w[1], k.w1);
        EXPECT_EQ(s.ratio, k.w1 / k.w0);
        const Matrix u = s.u(), v = s.v();
        // Only magnitudes are checked here, as the signs have a test of their own. For {2, 4} the
        // first rows of u and v must point along coordinate 1 and the second rows along coordinate
        // 0, which shows that the vectors moved together with their values.
        EXPECT_EQ(std::fabs(u.at(0, k.big_index)), 1.0);
        EXPECT_EQ(std::fabs(v.at(0, k.big_index)), 1.0);
        EXPECT_EQ(std::fabs(u.at(1, 1 - k.big_index)), 1.0);
        EXPECT_EQ(std::fabs(v.at(1, 1 - k.big_index)), 1.0);
        // The sign removed from a singular value has to return through u and v: for {-2, 4} the
        // first entry of the inverse is -0.5.
        EXPECT_LE(max_diff(s.pinv, from_rows(2, 2, {1 / k.d0, 0, 0, 1 / k.d1})), 1e-16);
    }
}

// Signs worked out by hand from the reflection rule g = -sqrt(s) for a
// leading element >= 0 (and +sqrt(s) below 0), a negative value being
// made positive by flipping its row of v.
TEST(LinalgSvd, SignsFollowTheReflectionConvention) {
    // For the column {3, 4}, s = 25 and the leading 3 gives g = -5. Dividing by g yields u =
    // {-0.6, -0.8}, and turning -5 into 5 flips v to -1. For {-3}, g is +3, so u is -1 and v keeps
    // its 1. The row {3, 4} is handled as its transpose, so u and v trade places.
    struct Case {
        Matrix a;
        std::vector<double> u, v;
        double w;
    } cases[] = {
        {from_rows(1, 1, {-3}), {-1}, {1}, 3},
        {from_rows(2, 1, {0, 1}), {0, -1}, {-1}, 1},  // a leading 0 counts as >= 0
        {from_rows(2, 1, {3, 4}), {-0.6, -0.8}, {-1}, 5},
        {from_rows(1, 2, {3, 4}), {-1}, {-0.6, -0.8}, 5},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.a.rows) + "x" + std::to_string(k.a.cols));
        Solved s(k.a);
        EXPECT_DOUBLE_EQ(s.w()[0], k.w);
        const Matrix u = s.u(), v = s.v();
        // These assertions must stop the test on a mismatch, because the loops below index u and v
        // by the lengths of the expected lists.
        ASSERT_EQ(u.d.size(), k.u.size());
        ASSERT_EQ(v.d.size(), k.v.size());
        for (size_t i = 0; i < k.u.size(); ++i) EXPECT_NEAR(u.d[i], k.u[i], 1e-15) << i;
        for (size_t i = 0; i < k.v.size(); ++i) EXPECT_NEAR(v.d[i], k.v[i], 1e-15) << i;
    }
}

// The back-substitution drops values at or below 2 eps times the sum of all
// values (relative), while the ratio is 0 only when the largest value is
// below eps (absolute).
TEST(LinalgSvd, CutOffsOfBackSubstitutionAndRatio) {
    // In the first case the sum is 2 + 2^-50 and the limit is 2^-51 times that, 2^-50 + 2^-101.
    // The last value, 2^-50, is below it and is dropped.
    const double two_eps = 0x1.0p-51;
    struct Case {
        const char *name;
        double d0, d1, d2;
        bool last_kept;
        double ratio;
    } cases[] = {
        // 2 eps * (2 + 2^-50) lies just above 2^-50.
        {"just below relative cut-off", 1, 1, 2 * two_eps, false, 2 * two_eps},
        {"just above relative cut-off", 1, 1, 2 * two_eps * (1 + 1e-7), true,
         2 * two_eps * (1 + 1e-7)},
        {"tiny but well conditioned", 2e-16, 2e-16, 1e-16, true, 0.0},
        {"largest value at eps", kEps, kEps, kEps / 2, true, 0.5},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The third case separates the two rules. Its values sum to 5e-16, so the relative limit
        // is far below 1e-16 and all three are inverted, yet the largest is below eps and the
        // ratio is 0. In the fourth the largest equals eps, which is not below it, so the ratio is
        // the true 0.5.
        Solved s(from_rows(3, 3, {k.d0, 0, 0, 0, k.d1, 0, 0, 0, k.d2}));
        EXPECT_DOUBLE_EQ(s.ratio, k.ratio);
        EXPECT_DOUBLE_EQ(s.pinv.at(0, 0), 1 / k.d0);
        EXPECT_DOUBLE_EQ(s.pinv.at(1, 1), 1 / k.d1);
        if (k.last_kept) {
            EXPECT_DOUBLE_EQ(s.pinv.at(2, 2), 1 / k.d2);
        } else {
            // A dropped value contributes nothing to the result, so the entry is exactly zero and
            // not merely small.
            EXPECT_EQ(s.pinv.at(2, 2), 0.0);
        }
    }
}

TEST(LinalgSvd, ScalarAndZeroSources) {
    Solved neg(from_rows(1, 1, {-3}));
    EXPECT_EQ(neg.w()[0], 3.0);
    EXPECT_EQ(neg.ratio, 1.0);
    EXPECT_DOUBLE_EQ(neg.pinv.at(0, 0), -1.0 / 3.0);

    // With all values zero the cut-off is zero too. Values equal to it must be dropped as well, or
    // the back-substitution would divide by zero.
    Solved zero(Matrix(2, 2, 0.0));
    EXPECT_EQ(zero.w()[0], 0.0);
    EXPECT_EQ(zero.w()[1], 0.0);
    EXPECT_EQ(zero.ratio, 0.0);
    for (double x : zero.pinv.d) EXPECT_EQ(x, 0.0);  // overwritten, not left at NaN
    EXPECT_EQ(zero.out, "");
}

TEST(LinalgSvd, SingularThreeByTwoDropsTheNullDirection) {
    // The source is the column (1, 2, 3) times the row (1, 2), so its only nonzero singular value
    // is sqrt(14 * 5) = sqrt(70) and its pseudo-inverse is the transpose divided by 70.
    Solved s(from_rows(3, 2, {1, 2, 2, 4, 3, 6}));
    const std::vector<double> w = s.w();
    EXPECT_NEAR(w[0], std::sqrt(70.0), 1e-14);
    // Rounding may leave the second value slightly above zero. What counts is that it stays within
    // the cut-off, since otherwise its huge reciprocal would swamp the result.
    EXPECT_LE(w[1], 2 * kEps * (w[0] + w[1]));
    EXPECT_GE(s.ratio, 0.0);
    EXPECT_LE(s.ratio, 1e-15);
    Matrix expected = from_rows(2, 3, {1, 2, 3, 2, 4, 6});
    for (double &x : expected.d) x /= 70.0;
    EXPECT_LE(max_diff(s.pinv, expected), 1e-16);
}

TEST(LinalgSvd, WideSourceGoesThroughItsTranspose) {
    const Matrix a = from_rows(2, 3, {1, 2, -1, 0.5, 3, 4});
    Solved wide(a);
    Solved tall(transposed(a));
    EXPECT_EQ(wide.ws.work->u->rows, 2);
    EXPECT_EQ(wide.ws.work->u->cols, 2);
    EXPECT_EQ(wide.ws.work->v->rows, 2);
    EXPECT_EQ(wide.ws.work->v->cols, 3);
    EXPECT_EQ(wide.w(), tall.w());  // the same core run on the same array
    // Transposing a matrix transposes its pseudo-inverse, so the 2 x 3 result of the tall run has
    // to be turned to match the 3 x 2 one.
    EXPECT_LE(max_diff(wide.pinv, transposed(tall.pinv)), 1e-15);
}

// The core honours its strides: padding is neither read into the result
// nor written, and the values match a packed run bit for bit.
TEST(LinalgSvd, CoreHonoursStrides) {
    // Each stride exceeds the row length it serves, m = 7 for at and ut and n = 4 for vt, and all
    // three differ, so mixing them up would shift the data.
    const int32_t m = 7, n = 4, ldat = 9, ldut = 10, ldvt = 5;
    const Matrix a = random_matrix(m, n, 99);

    // The core takes the matrix by columns: column j is row j of at.
    std::vector<double> at1(n * m), w1(n), ut1(n * m), vt1(n * n), s1(n);
    for (int32_t i = 0; i < m; ++i)
        for (int32_t j = 0; j < n; ++j) at1[j * m + i] = a.at(i, j);
    fptz_svd_core(fptz_kernels_for_this_cpu(), at1.data(), m, m, n, w1.data(), ut1.data(), m,
                  vt1.data(), n, s1.data());

    // Source entries lie in [-1, 1) and elements of unit vectors do not exceed 1 in size beyond
    // rounding, so this value cannot pass for data.
    const double pad = 1234.5;
    std::vector<double> at2(n * ldat, pad), w2(n), ut2(n * ldut, pad), vt2(n * ldvt, pad), s2(n);
    for (int32_t i = 0; i < m; ++i)
        for (int32_t j = 0; j < n; ++j) at2[j * ldat + i] = a.at(i, j);
    fptz_svd_core(fptz_kernels_for_this_cpu(), at2.data(), ldat, m, n, w2.data(), ut2.data(), ldut,
                  vt2.data(), ldvt, s2.data());

    EXPECT_EQ(w1, w2);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < ldut; ++j) {
            // The first m entries of a row must equal the packed run, and the rest must still hold
            // the fill.
            EXPECT_EQ(ut2[i * ldut + j], j < m ? ut1[i * m + j] : pad);
        }
        for (int32_t j = 0; j < ldvt; ++j) {
            EXPECT_EQ(vt2[i * ldvt + j], j < n ? vt1[i * n + j] : pad);
        }
    }
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = m; i < ldat; ++i) EXPECT_EQ(at2[j * ldat + i], pad);
}

// A matrix-shaped w gets the values on its diagonal, and the back-substitution
// reads them from there to the same result as from a vector.
TEST(LinalgSvd, MatrixShapedSingularValuesRoundTrip) {
    const Matrix a = random_matrix(5, 3, 7);
    Solved ref(a);

    Workspace ws(5, 3);
    std::vector<double> wmat(9, -1.0);
    FPTZ_SVD_WORK *work = ws.work;
    // fptz_svd is called directly here, so the test sets the header shapes itself: u is lo x rows
    // and v is lo x cols, here 3 x 5 and 3 x 3.
    work->u->rows = 3;
    work->u->cols = 5;
    work->v->rows = 3;
    work->v->cols = 3;
    work->w->rows = 3;
    work->w->cols = 3;
    // The arena reserves only three doubles for w, so the nine of a 3 x 3 matrix need separate
    // storage, which must live until the back-substitution is done. The -1 fill shows whether the
    // off-diagonal zeros are really written.
    work->w->data = wmat.data();
    Matrix src = a;
    fptz_svd(src.mat(), work);
    const std::vector<double> w = ref.w();
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(wmat[i * 3 + j], i == j ? w[i] : 0.0);

    Matrix dst(3, 5, NAN);
    testing::internal::CaptureStdout();
    fptz_svd_backsub(work, dst.mat());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // An exact comparison, which also fails if any entry was left at NaN.
    EXPECT_EQ(dst.d, ref.pinv.d);
}

// ---------------------------------------------------------------------------
// Pseudo-inverse

struct PenroseCase {
    const char *name;
    Matrix a;
    // The rank the cut-off should find, compared with the number of singular values it keeps.
    int32_t rank;
};

std::vector<PenroseCase> penrose_cases() {
    std::vector<PenroseCase> c;
    c.push_back({"random 12x9", random_matrix(12, 9, 1), 9});
    c.push_back({"random 30x9", random_matrix(30, 9, 2), 9});
    c.push_back({"random 300x9", random_matrix(300, 9, 3), 9});
    c.push_back({"random 200x6", random_matrix(200, 6, 4), 6});
    c.push_back({"random 6x6", random_matrix(6, 6, 5), 6});
    c.push_back({"random 3x7", random_matrix(3, 7, 6), 3});
    c.push_back({"rank 5 of 30x9", integer_low_rank(30, 9, 5, 7), 5});
    c.push_back({"rank 3 of 6x6", integer_low_rank(6, 6, 3, 8), 3});
    c.push_back({"rank 2 of 4x12", integer_low_rank(4, 12, 2, 9), 2});
    c.push_back({"rank 1 of 12x9", integer_low_rank(12, 9, 1, 10), 1});
    // Zero columns put exact zeros on the bidiagonal's diagonal.
    Matrix zero_cols = random_matrix(10, 6, 11);
    // Two of the six random columns become zero, which leaves rank 4.
    for (int32_t i = 0; i < 10; ++i) zero_cols.at(i, 0) = zero_cols.at(i, 3) = 0.0;
    c.push_back({"zero columns", zero_cols, 4});
    Matrix zero_row = random_matrix(5, 8, 12);
    for (int32_t j = 0; j < 8; ++j) zero_row.at(0, j) = 0.0;
    c.push_back({"zero first row of a wide source", zero_row, 4});
    return c;
}

TEST(LinalgPinv, SatisfiesThePenroseConditions) {
    for (PenroseCase &k : penrose_cases()) {
        SCOPED_TRACE(k.name);
        const Matrix a = k.a;
        Solved s(k.a);
        ASSERT_EQ(s.out, "");
        const Matrix &p = s.pinv;
        // A P A = A, P A P = P, and the symmetry of A P and P A together hold for one matrix only,
        // the pseudo-inverse. This works for deficient ranks too, where P A is not the identity.
        const Matrix ap = multiply(a, p), pa = multiply(p, a);
        const double na = max_abs(a), np = max_abs(p);
        EXPECT_LE(max_diff(multiply(ap, a), a), 1e-13 * na);
        EXPECT_LE(max_diff(multiply(pa, p), p), 1e-13 * np);
        // A P and P A are orthogonal projections with entries no larger than 1 in size, so an
        // absolute bound does here, while the two above scale with A and P.
        EXPECT_LE(max_diff(transposed(ap), ap), 1e-13);
        EXPECT_LE(max_diff(transposed(pa), pa), 1e-13);
        // The rank shows as the number of values kept by the back-substitution.
        const std::vector<double> w = s.w();
        double sum = 0;
        for (double x : w) sum += x;
        int32_t kept = 0;
        // The strict comparison mirrors the rule that values equal to the cut-off are dropped. For
        // the 30 x 9 source of rank 5, four values must fall at or below it.
        for (double x : w) kept += x > 2 * kEps * sum;
        EXPECT_EQ(kept, k.rank);
    }
}

TEST(LinalgPinv, WiderDestinationReceivesOnlyTheFirstColumns) {
    const Matrix a = random_matrix(5, 3, 21);
    Solved ref(a);
    Workspace ws(5, 3);
    // The pseudo-inverse of a 5 x 3 source is 3 x 5. The destination's own 7 columns set the
    // distance between rows, and columns 5 and 6 must keep their -2.
    Matrix src = a, dst(3, 7, -2.0);
    const Captured c = pinv_captured(src.mat(), ws.work, dst.mat());
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.ratio, ref.ratio);
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 7; ++j) EXPECT_EQ(dst.at(i, j), j < 5 ? ref.pinv.at(i, j) : -2.0);
}

TEST(LinalgPinv, LargerWorkspaceGivesTheSameBits) {
    const Matrix a = random_matrix(30, 9, 22);
    Solved ref(a);
    // Each shape has room for a 30 x 9 source, including 40 x 40, where both sides are larger. The
    // position of the blocks inside the arena must not affect the arithmetic.
    const Shape bigger[] = {{31, 9}, {30, 10}, {300, 9}, {40, 40}};
    for (const Shape &b : bigger) {
        Workspace ws(b.rows, b.cols);
        Matrix src = a, dst(9, 30);
        const Captured c = pinv_captured(src.mat(), ws.work, dst.mat());
        EXPECT_EQ(c.out, "") << b.rows << "x" << b.cols;
        EXPECT_EQ(c.ratio, ref.ratio);
        EXPECT_EQ(dst.d, ref.pinv.d) << b.rows << "x" << b.cols;
    }
}

// Nothing left in a workspace by an earlier decomposition leaks into the
// next, including sources whose zero columns skip reflections.
TEST(LinalgPinv, ReusedWorkspaceGivesTheSameBitsAsAFreshOne) {
    Matrix zero_cols = random_matrix(12, 9, 25);
    for (int32_t i = 0; i < 12; ++i) zero_cols.at(i, 0) = zero_cols.at(i, 4) = 0.0;
    Matrix diagonal(12, 9);
    for (int32_t i = 0; i < 9; ++i) diagonal.at(i, i) = 9.0 - i;
    const Matrix sources[] = {random_matrix(12, 9, 26), zero_cols, diagonal};
    // A tall, a wide and a square predecessor leave different amounts of old data in the buffer
    // and both factors. The 12 x 12 workspace fits all three as well as the 12 x 9 sources.
    const Matrix earlier[] = {random_matrix(12, 9, 27), random_matrix(9, 12, 28),
                              random_matrix(12, 12, 29)};
    for (const Matrix &a : sources) {
        Solved fresh(a);
        for (const Matrix &e : earlier) {
            Workspace ws(12, 12);
            Matrix first = e, first_dst(e.cols, e.rows);
            // Only the contents left in the workspace matter here, so the result is ignored.
            pinv_captured(first.mat(), ws.work, first_dst.mat());
            Matrix src = a, dst(9, 12);
            const Captured c = pinv_captured(src.mat(), ws.work, dst.mat());
            EXPECT_EQ(c.ratio, fresh.ratio);
            EXPECT_EQ(dst.d, fresh.pinv.d) << e.rows << "x" << e.cols;
        }
    }
}

// Calibration blocks stored by hosts must come out the same on every build,
// so the exact bits are pinned: a contracted multiply-add, a reordered sum or
// extended precision anywhere in the decomposition changes them.
TEST(LinalgPinv, ResultBitsAreTheSameOnEveryBuild) {
    // Hexadecimal floating literals state each double exactly, so no decimal conversion comes
    // between the table and the comparison. The pinv lists are row-major in the swapped shape, for
    // example 3 x 4 for the 4 x 3 source.
    struct Case {
        const char *name;
        Matrix a;
        std::vector<double> pinv, w;
        double ratio;
    } cases[] = {
        {"integers",
         from_rows(4, 3, {2, -1, 0, 1, 3, 1, 0, 1, 4, -2, 0, 1}),
         {0x1.fda21ec47005ep-3, 0x1.225141dfa7a44p-4, 0x1.28a0efd3d23ep-5, -0x1.b9c990c3a6104p-3,
          -0x1.4ceb180fc732ap-3, 0x1.36d4373932186p-2, -0x1.2bc8c6cde78acp-4, -0x1.616e0d6951a4p-7,
          0x1.3b8ff9b0520b5p-4, -0x1.dfa7a47ca5aa9p-5, 0x1.02c2dc1ad2a33p-2, 0x1.874c21225141cp-5},
         {0x1.2e75505452734p+2, 0x1.8d4153c6384b6p+1, 0x1.3a6a0d36eb94ep+1},
         0x1.0a1e9a0b45f7bp-1},
        {"decimals",
         from_rows(
             5, 3,
             {0.3, -1.7, 2.9, 1.1, 0.05, -0.6, -2.2, 0.7, 1.3, 0.9, 2.4, -0.35, 1.6, -0.8, 0.45}),
         {0x1.8f3470ebe5049p-4, 0x1.b916c6f721cfcp-4, -0x1.748a5e76a3fc8p-3, 0x1.71231bf18d3f1p-3,
          0x1.73113f69edf9ap-3, -0x1.4b9d88bffa4cp-7, -0x1.39105c4698e2p-11, 0x1.07e4634468a98p-3,
          0x1.744f494fbe07fp-2, -0x1.9a28b10fab3dcp-6, 0x1.23134cb83c478p-2, -0x1.127dd73ade214p-5,
          0x1.29c5da3224c06p-3, 0x1.74d9119ca3429p-3, 0x1.1378acabbc8dp-4},
         {0x1.fb3ca668683fcp+1, 0x1.9c25d5533b664p+1, 0x1.003151a9e1038p+1},
         0x1.02992e9e90f6cp-1},
        {"zero first column",
         from_rows(4, 3, {0, 1.5, -0.7, 0, 0.2, 2.1, 0, -1.3, 0.4, 0, 0.9, 1.8}),
         {0, 0, 0, 0, 0x1.4afb1fa4a4e8fp-2, 0x1.16e53199e640ep-6, -0x1.1c55992152a1cp-2,
          0x1.5720d3a86c4ccp-3, -0x1.a46a3afbf6787p-4, 0x1.0218e78df892ap-2, 0x1.05cd10cbb62f6p-4,
          0x1.a8b6e497c60cfp-3},
         {0x1.7222bfc5e0ebep+1, 0x1.1653cafde2fc4p+1, 0},
         0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // In the last case the zero source column must give a zero first row in the inverse, a
        // third singular value of 0 and thus a ratio of 0.
        Solved s(k.a);
        EXPECT_EQ(s.pinv.d, k.pinv);
        EXPECT_EQ(s.w(), k.w);
        EXPECT_EQ(s.ratio, k.ratio);
    }
}

// Misuse: the result, and whether anything was written.
TEST(LinalgPinv, RefusesUnusableMatricesAndLeavesThemAlone) {
    const Matrix a = random_matrix(4, 3, 23);
    Solved ref(a);
    struct Case {
        const char *name;
        bool null_src_data;
        int32_t src_rows, src_cols;
        bool null_dst_data;
        int32_t dst_rows, dst_cols;
        // True where only the destination's shape is unsuitable: the source is still decomposed
        // and its ratio returned, but the destination stays as it was. False where the call gives
        // up before touching the workspace.
        bool decomposes;
    } cases[] = {
        {"source without rows", false, 0, 3, false, 3, 4, false},
        {"source without columns", false, 4, 0, false, 3, 4, false},
        {"negative source side", false, -4, 3, false, 3, 4, false},
        {"null source data", true, 4, 3, false, 3, 4, false},
        {"null destination data", false, 4, 3, true, 3, 4, false},
        {"destination without rows", false, 4, 3, false, 0, 4, false},
        {"destination without columns", false, 4, 3, false, 3, 0, false},
        {"destination with n + 1 rows", false, 4, 3, false, 4, 4, true},
        {"destination with n - 1 rows", false, 4, 3, false, 2, 4, true},
        {"destination narrower than m", false, 4, 3, false, 3, 3, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Workspace ws(4, 3);
        // Taken after the carving, so that only bytes written by the call itself would show as a
        // difference.
        const std::vector<unsigned char> before = ws.bytes;
        Matrix src = a;
        // The real storage is 4 x 4, at least as large as any destination shape in the table, so a
        // wrongly accepted case would write into this array, where the check below sees it.
        Matrix dst(4, 4, -5.0);
        const FPTZ_MAT s{k.null_src_data ? nullptr : src.d.data(), k.src_rows, k.src_cols};
        const FPTZ_MAT d{k.null_dst_data ? nullptr : dst.d.data(), k.dst_rows, k.dst_cols};
        const Captured c = pinv_captured(s, ws.work, d);
        for (double x : dst.d) ASSERT_EQ(x, -5.0);
        EXPECT_EQ(src.d, a.d);
        if (k.decomposes) {
            EXPECT_EQ(c.ratio, ref.ratio);
        } else {
            EXPECT_EQ(c.ratio, -1.0);
            // Compared only for refused calls, since a decomposition leaves its factors in the
            // arena.
            EXPECT_TRUE(ws.bytes == before);
        }
    }
}

// A workspace that cannot hold the source is refused before anything is
// written, whatever way it falls short.
TEST(LinalgPinv, RefusesMissingOrTooSmallWorkspaces) {
    // Total size alone cannot decide the matter: workspaces carved for 4 x 6 and 6 x 4 are equally
    // large, but the first gives u only 4 * 4 = 16 doubles where a 6 x 4 source needs 4 * 6 = 24.
    struct Case {
        const char *name;
        Shape src;
        Shape carved;  // 0 x 0: no workspace at all
        void (*spoil)(FPTZ_SVD_WORK *);
    } cases[] = {
        {"null workspace", {6, 4}, {0, 0}, nullptr},
        {"one row short", {6, 4}, {5, 4}, nullptr},
        {"one column short", {6, 4}, {6, 3}, nullptr},
        {"carved transposed", {6, 4}, {4, 6}, nullptr},
        {"only v storage short", {4, 4}, {6, 3}, nullptr},
        {"only u storage short", {4, 4}, {3, 6}, nullptr},
        {"null buffer", {6, 4}, {6, 4}, [](FPTZ_SVD_WORK *w) { w->buffer = nullptr; }},
        {"null u header", {6, 4}, {6, 4}, [](FPTZ_SVD_WORK *w) { w->u = nullptr; }},
        {"null w header", {6, 4}, {6, 4}, [](FPTZ_SVD_WORK *w) { w->w = nullptr; }},
        {"null v storage", {6, 4}, {6, 4}, [](FPTZ_SVD_WORK *w) { w->v->data = nullptr; }},
        {"null w storage", {6, 4}, {6, 4}, [](FPTZ_SVD_WORK *w) { w->w->data = nullptr; }},
        {"buffer after u", {6, 4}, {6, 4}, [](FPTZ_SVD_WORK *w) { w->buffer = w->v->data; }},
        {"u and v swapped",
         {6, 4},
         {6, 4},
         [](FPTZ_SVD_WORK *w) {
             // After the swap u points at the 16 doubles carved for v, though it needs 24.
             double *t = w->u->data;
             w->u->data = w->v->data;
             w->v->data = t;
         }},
        {"u storage moved up", {6, 4}, {6, 4}, [](FPTZ_SVD_WORK *w) { w->u->data += 2; }},
        {"buffer moved up", {6, 4}, {6, 4}, [](FPTZ_SVD_WORK *w) { w->buffer += 2; }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const bool none = k.carved.rows == 0;
        // The null case still builds a 1 x 1 workspace, so there is an arena to compare, but the
        // call receives a null pointer.
        Workspace ws(none ? 1 : k.carved.rows, none ? 1 : k.carved.cols);
        FPTZ_SVD_WORK *work = none ? nullptr : ws.work;
        // The headers are altered before the snapshot, so these edits are not mistaken for writes
        // by the call.
        if (k.spoil) k.spoil(work);
        const std::vector<unsigned char> before = ws.bytes;
        Matrix src = random_matrix(k.src.rows, k.src.cols, 24);
        // The destination has the correct shape, so a refusal can only come from the workspace.
        Matrix dst(k.src.cols, k.src.rows, -5.0);
        const Captured c = pinv_captured(src.mat(), work, dst.mat());
        EXPECT_EQ(c.ratio, -1.0);
        for (double x : dst.d) ASSERT_EQ(x, -5.0);
        EXPECT_TRUE(ws.bytes == before);
    }
}

// Shapes whose needs overflow 32-bit products are refused, not wrapped into
// small numbers that a modest workspace would seem to satisfy.
TEST(LinalgPinv, RefusesHugeShapesWithoutOverflow) {
    Workspace ws(300, 9);
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits. 46341 is the smallest side whose square,
    // 2147488281, exceeds INT32_MAX, and the square of 65535 would come out as -131071 in signed
    // 32 bits.
    const Shape huge[] = {{INT32_MAX, INT32_MAX}, {65536, 65536}, {INT32_MAX, 2},
                          {2, INT32_MAX},         {46341, 46341}, {65535, 65535}};
    // One double stands behind each huge header, so the refusal has to come from the shapes alone,
    // before any element past the first is touched.
    double cell = 1.0, out = -5.0;
    for (const Shape &h : huge) {
        const Captured c =
            pinv_captured(FPTZ_MAT{&cell, h.rows, h.cols}, ws.work, FPTZ_MAT{&out, h.cols, h.rows});
        EXPECT_EQ(c.ratio, -1.0) << h.rows << "x" << h.cols;
        EXPECT_EQ(out, -5.0);
    }
}

}  // namespace
