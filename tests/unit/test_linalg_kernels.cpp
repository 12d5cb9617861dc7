// Every kernel table against plain loops that spell out each element's
// operations in order, and the whole decomposition through each table bit
// for bit against the pair table, on random and rank-deficient matrices of
// the solvers' shapes and of shapes that reach every tail of the blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "linalg/fptz_kernels.h"
#include "linalg/fptz_svd.h"

namespace {

struct Table {
    const char *name;
    const FPTZ_KERNELS *k;
};

// The tables this processor can run; the pair table is always first.
std::vector<Table> tables() {
    // Index 0 must stay the pair table, because the decomposition test compares all later results
    // with results[0].
    std::vector<Table> t{{"pairs", fptz_kernels_pairs()}};
    if (fptz_kernels_avx() != nullptr) t.push_back({"avx", fptz_kernels_avx()});
    return t;
}

std::vector<double> random_values(size_t count, uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::vector<double> v(count);
    // The top 53 bits times 2^-52 give [0, 2), and minus 1 gives [-1, 1), exact at each step. A
    // fixed seed gives the same values in every run, so a failure can be repeated.
    for (double &x : v) x = static_cast<double>(gen() >> 11) * 0x1.0p-52 - 1.0;
    return v;
}

// Stricter than comparing values: 0.0 and -0.0 differ here, while two NaNs with the same bits
// match.
bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Exactly rank r from small integers, so the product has no rounding.
std::vector<double> low_rank(int32_t rows, int32_t cols, int32_t rank, uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::vector<double> b(static_cast<size_t>(rows) * rank), c(static_cast<size_t>(rank) * cols);
    // The cast to int comes before the subtraction because gen() is unsigned: 0 - 4 would wrap to
    // a huge number instead of giving -4. Entries run from -4 to 4, so a product element is at
    // most 16 * rank in size.
    for (double &x : b) x = static_cast<double>(static_cast<int>(gen() % 9) - 4);
    for (double &x : c) x = static_cast<double>(static_cast<int>(gen() % 9) - 4);
    std::vector<double> a(static_cast<size_t>(rows) * cols, 0.0);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < cols; ++j)
            for (int32_t k = 0; k < rank; ++k) a[i * cols + j] += b[i * rank + k] * c[k * cols + j];
    return a;
}

TEST(LinalgKernels, ThisProcessorsTableIsTheWidestItRuns) {
    const FPTZ_KERNELS *expected =
        fptz_kernels_avx() != nullptr ? fptz_kernels_avx() : fptz_kernels_pairs();
    EXPECT_EQ(fptz_kernels_for_this_cpu(), expected);
    std::printf("kernels on this processor: %s\n",
                fptz_kernels_for_this_cpu() == fptz_kernels_pairs() ? "pairs" : "avx");
}

// Lengths and counts around every block width (pairs, quads, groups of
// eight rows, sixteen columns), with strides wider than a row so that a
// write past its end shows in the gap.
const int32_t kLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 300};
// A count of 1 matters for the two kernels that skip the first column or row: nothing may change
// then.
const int32_t kCounts[] = {1, 2, 3, 4, 5, 8, 9, 12, 17, 300};

TEST(LinalgKernels, ReflectLongRowsReflectsEveryRow) {
    for (const Table &t : tables()) {
        for (int32_t len : kLengths) {
            for (int32_t count : kCounts) {
                SCOPED_TRACE(std::string(t.name) + " len " + std::to_string(len) + " count " +
                             std::to_string(count));
                const int32_t ld = len + 3;
                const std::vector<double> x = random_values(len, 5);
                std::vector<double> rows = random_values(static_cast<size_t>(count) * ld, 6);
                std::vector<double> want = rows;
                const double h = -1.25;
                for (int32_t i = 0; i < count; ++i) {
                    double *row = want.data() + i * ld;
                    double dot = 0.0;
                    // Summed strictly left to right from 0.0, with one rounding per multiply and
                    // one per add. A kernel that split this sum over lanes, or fused the multiply
                    // with the add, would round differently and could miss the bit comparison, so
                    // lanes can hold different rows but not partial sums of one. This loop must be
                    // compiled without fusing too.
                    for (int32_t j = 0; j < len; ++j) dot = dot + x[j] * row[j];
                    const double s = dot * h;
                    for (int32_t j = 0; j < len; ++j) row[j] = row[j] + x[j] * s;
                }
                t.k->reflect_long_rows(count, len, x.data(), ld, rows.data(), h);
                EXPECT_TRUE(same_bits(rows, want));
            }
        }
    }
}

// Columns around every block width, a few rows; the row above the block and
// the padding right of it show a write to the wrong place.
TEST(LinalgKernels, ReflectColumnsCollectUpdatesEveryColumnButTheFirst) {
    for (const Table &t : tables()) {
        for (int32_t rows : {1, 2, 3, 5, 8, 9}) {
            for (int32_t count : kCounts) {
                SCOPED_TRACE(std::string(t.name) + " rows " + std::to_string(rows) + " count " +
                             std::to_string(count));
                const int32_t ld = count + 3;
                const std::vector<double> xs = random_values(rows + 1, 7);
                // x starts one element in, so that x[-1] exists; the block likewise has one extra
                // row on top, which is reached as col[-ld].
                const double *x = xs.data() + 1;
                std::vector<double> block = random_values(static_cast<size_t>(rows + 1) * ld, 8);
                std::vector<double> first = random_values(count + 2, 9);
                std::vector<double> want = block, want_first = first;
                // A start other than 0 shows whether the kernel adds to the sum it is given or
                // overwrites it.
                const double h = -0.875, start = 0.5;
                double want_sum = start;
                for (int32_t c = 1; c < count; ++c) {
                    double *col = want.data() + ld + c;
                    double dot = 0.0;
                    for (int32_t k = 0; k < rows; ++k) dot = dot + x[k] * col[k * ld];
                    const double s = h * dot;
                    col[-ld] = s * x[-1];
                    for (int32_t k = 0; k < rows; ++k) col[k * ld] = col[k * ld] + s * x[k];
                    // Column c goes to slot c - 1, after its update. With count 5, columns 1 to 4
                    // fill slots 0 to 3, and the last three of the 7 slots must keep their old
                    // values. The sum takes the columns in the same order.
                    want_first[c - 1] = col[0];
                    want_sum = want_sum + std::fabs(col[0]);
                }
                double sum = start;
                t.k->reflect_columns_collect(count, rows, x, ld, block.data() + ld, h, first.data(),
                                             &sum);
                EXPECT_TRUE(same_bits(block, want));
                EXPECT_TRUE(same_bits(first, want_first));
                EXPECT_EQ(std::memcmp(&sum, &want_sum, sizeof sum), 0);
            }
        }
    }
}

TEST(LinalgKernels, ReflectRowsUpdatesEveryRowButTheFirst) {
    for (const Table &t : tables()) {
        for (int32_t len : kLengths) {
            for (int32_t count : kCounts) {
                SCOPED_TRACE(std::string(t.name) + " len " + std::to_string(len) + " count " +
                             std::to_string(count));
                // Of the three elements between two rows, the last is row[-1] of the next row and
                // does get written; the other two are the guard.
                const int32_t step = len + 3;
                // x[-1] is the value the element before each row is set from.
                const std::vector<double> xs = random_values(len + 1, 8);
                const double *x = xs.data() + 1;
                std::vector<double> y = random_values(static_cast<size_t>(count) * step + 1, 9);
                std::vector<double> want = y;
                const double h = -0.75;
                for (int32_t i = 1; i < count; ++i) {
                    double *row = want.data() + 1 + i * step;
                    // With len 0 the dot stays 0.0, yet row[-1] is still set: -0.75 * 0.0 is -0.0,
                    // and times x[-1] that gives a zero of the sign opposite to x[-1]. A kernel
                    // that returned early on an empty row would fail.
                    double dot = 0.0;
                    for (int32_t j = 0; j < len; ++j) dot = dot + x[j] * row[j];
                    const double s = h * dot;
                    row[-1] = s * x[-1];
                    for (int32_t j = 0; j < len; ++j) row[j] = row[j] + s * x[j];
                }
                t.k->reflect_rows(count, len, x, step, y.data() + 1, h);
                EXPECT_TRUE(same_bits(y, want));
            }
        }
    }
}

TEST(LinalgKernels, RotateChainMatchesOneRotationAtATime) {
    for (const Table &t : tables()) {
        for (int32_t len : kLengths) {
            for (int32_t chain : {1, 2, 7, 16}) {
                SCOPED_TRACE(std::string(t.name) + " len " + std::to_string(len) + " chain " +
                             std::to_string(chain));
                const int32_t ld = len + 5;
                const std::vector<double> angles = random_values(chain, 10);
                // Holds one cosine and sine pair per rotation, at cs[2 * r] and cs[2 * r + 1].
                // Angles lie in [-3, 3), so either factor can be negative.
                std::vector<double> cs;
                for (double a : angles) {
                    cs.push_back(std::cos(3.0 * a));
                    cs.push_back(std::sin(3.0 * a));
                }
                std::vector<double> rows = random_values(static_cast<size_t>(chain + 1) * ld, 11);
                std::vector<double> want = rows;
                // Rotation r mixes rows r and r + 1, so chain rotations touch chain + 1 rows. Row
                // r + 1 as left by one rotation is the first row of the next, which makes their
                // order part of the result: with chain 2, row 1 is written twice.
                for (int32_t r = 0; r < chain; ++r) {
                    double *p = want.data() + r * ld;
                    double *q = p + ld;
                    for (int32_t j = 0; j < len; ++j) {
                        const double a = p[j], b = q[j];
                        p[j] = a * cs[2 * r] + b * cs[2 * r + 1];
                        q[j] = b * cs[2 * r] - a * cs[2 * r + 1];
                    }
                }
                t.k->rotate_chain(len, rows.data(), ld, chain, cs.data());
                EXPECT_TRUE(same_bits(rows, want));
            }
        }
    }
}

// The decomposition and the back-substitution through every table, set
// against the pair table byte for byte: values, both factors, the
// overwritten source and the pseudo-inverse.
TEST(LinalgKernels, EveryTableDecomposesToTheSameBits) {
    const std::vector<Table> all = tables();
    if (all.size() < 2) GTEST_SKIP() << "this processor runs the pair table only";
    struct Case {
        int32_t m, n, rank;
    };
    // Every shape has m >= n. Where rank is below n the case runs twice, first with random values,
    // then with the low-rank product; the others run once.
    const Case cases[] = {{300, 9, 9},  {30, 9, 9},   {12, 9, 9}, {200, 6, 6}, {50, 6, 6},
                          {16, 6, 6},   {300, 9, 5},  {12, 9, 3}, {200, 6, 2}, {16, 6, 1},
                          {17, 13, 13}, {33, 17, 17}, {7, 7, 4},  {5, 1, 1},   {1, 1, 1}};
    for (const Case &c : cases) {
        for (const bool deficient : {false, true}) {
            if (deficient && c.rank == c.n) continue;
            SCOPED_TRACE(std::to_string(c.m) + "x" + std::to_string(c.n) + " rank " +
                         std::to_string(deficient ? c.rank : c.n));
            const std::vector<double> src =
                deficient ? low_rank(c.m, c.n, c.rank, 12)
                          : random_values(static_cast<size_t>(c.m) * c.n, 13 + c.m);
            struct Result {
                std::vector<double> a, w, ut, vt, x;
            };
            std::vector<Result> results;
            for (const Table &t : all) {
                // The core takes the source by columns.
                std::vector<double> by_columns(src.size());
                // Element (i, j) moves from row order to column order: for 300 x 9, (2, 1) goes
                // from index 19 to index 302.
                for (int32_t i = 0; i < c.m; ++i)
                    for (int32_t j = 0; j < c.n; ++j) by_columns[j * c.m + i] = src[i * c.n + j];
                // Each table starts from its own copy, because the core overwrites the source. ut
                // has n rows of m, vt n rows of n, and x, which backsub fills, n rows of m.
                Result r{by_columns, std::vector<double>(c.n), std::vector<double>(c.n * c.m),
                         std::vector<double>(c.n * c.n), std::vector<double>(c.n * c.m)};
                std::vector<double> scratch(static_cast<size_t>(c.m) * (c.n + 1) + c.n);
                fptz_svd_core(t.k, r.a.data(), c.m, c.m, c.n, r.w.data(), r.ut.data(), c.m,
                              r.vt.data(), c.n, scratch.data());
                // Must run after the core, whose w, ut and vt it takes. scratch serves both calls
                // and isn't compared, so tables may leave different leftovers there.
                t.k->backsub(c.m, c.n, r.w.data(), r.ut.data(), c.m, r.vt.data(), c.n, r.x.data(),
                             c.m, scratch.data());
                results.push_back(r);
            }
            for (size_t i = 1; i < results.size(); ++i) {
                SCOPED_TRACE(all[i].name);
                EXPECT_TRUE(same_bits(results[i].a, results[0].a));
                EXPECT_TRUE(same_bits(results[i].w, results[0].w));
                EXPECT_TRUE(same_bits(results[i].ut, results[0].ut));
                EXPECT_TRUE(same_bits(results[i].vt, results[0].vt));
                EXPECT_TRUE(same_bits(results[i].x, results[0].x));
            }
            // A rank-deficient source must also show it, or the case
            // would not reach the cut-off.
            if (deficient) {
                // Reads w[0] as the largest value and the last one as the smallest. Checking the
                // pair table is enough, since the others have just been required to match it bit
                // for bit.
                EXPECT_LT(results[0].w[c.n - 1], 1e-12 * results[0].w[0]);
            }
        }
    }
}

}  // namespace
