// Workspace carving and the checked transpose.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "linalg/fptz_mat.h"

namespace {

const unsigned char kFill = 0xA5;

// Room of the record and the three headers, each on its own 16-byte boundary.
const int64_t kHead = sizeof(void *) == 8 ? 80 : 64;

int64_t align16(int64_t x) {
    return (x + 15) / 16 * 16;
}

// Bytes a workspace for rows x cols needs from a 16-byte-aligned start.
int64_t need_bytes(int64_t rows, int64_t cols) {
    // The buffer depends on the longer side alone, w on the shorter. For 2 x 3 with 8-byte
    // pointers: 80 + 16 * 16 + 32 + 48 + 16 = 432. The last chunk, w, isn't rounded up because
    // nothing follows it, so a 1 x 1 workspace needs 184 bytes, not 192.
    const int64_t lo = rows < cols ? rows : cols;
    const int64_t hi = rows < cols ? cols : rows;
    return kHead + 16 * (hi * (hi + 2) + 1) + align16(8 * lo * rows) + align16(8 * lo * cols) +
           8 * lo;
}

// Heap bytes with a 16-byte-aligned origin plus an offset, pre-filled so that
// zero-filling and stray writes show.
struct Arena {
    // The 64 spare bytes cover up to 15 lost to alignment and leave at least 49 behind end as a
    // guard zone. The pointers lead into bytes, so a copied Arena would still point into the one
    // it came from.
    explicit Arena(size_t size, size_t offset = 0) : bytes(size + offset + 64, kFill) {
        uintptr_t p = reinterpret_cast<uintptr_t>(bytes.data());
        origin = bytes.data() + ((16 - p % 16) % 16);
        start = origin + offset;
        end = start + size;
    }
    bool untouched() const {
        for (unsigned char b : bytes) {
            if (b != kFill) return false;
        }
        return true;
    }
    std::vector<unsigned char> bytes;
    unsigned char *origin;
    unsigned char *start;
    unsigned char *end;
};

// The size told to the carver is separate from the arena's real size, so tests can pass -1, one
// byte too few, or INT32_MAX over a small arena.
FPTZ_SVD_WORK *carve(int32_t rows, int32_t cols, Arena &arena, int64_t size) {
    return fptz_svd_workspace(
        FPTZ_SVD_WORK_PARAM{rows, cols, arena.start, static_cast<int32_t>(size)});
}

bool all_zero(const void *p, int64_t n) {
    const unsigned char *b = static_cast<const unsigned char *>(p);
    for (int64_t i = 0; i < n; ++i) {
        if (b[i] != 0) return false;
    }
    return true;
}

// Goes through integers because subtracting pointers is defined only within one array; the result
// is negative when p lies before base.
intptr_t offset_of(const void *p, const void *base) {
    return reinterpret_cast<intptr_t>(p) - reinterpret_cast<intptr_t>(base);
}

struct Shape {
    int32_t rows;
    int32_t cols;
};

// Tall, wide and square shapes swap the roles of the two sides, and an odd shorter side makes w
// end off a 16-byte boundary.
const Shape kShapes[] = {{1, 1}, {2, 3},  {3, 2},  {7, 7},  {5, 1},
                         {1, 5}, {30, 9}, {9, 30}, {300, 9}};

TEST(LinalgWorkspace, NonPositiveSideYieldsNullAndLeavesArenaUntouched) {
    const Shape bad[] = {{0, 3}, {3, 0}, {0, 0}, {-1, 3}, {3, -2}, {INT32_MIN, 4}};
    for (const Shape &s : bad) {
        // Far more room than a 3 x 3 workspace needs (520 bytes with 8-byte pointers), so a null
        // can't be put down to lack of space.
        Arena arena(4096);
        EXPECT_EQ(carve(s.rows, s.cols, arena, 4096), nullptr) << s.rows << "x" << s.cols;
        EXPECT_TRUE(arena.untouched()) << s.rows << "x" << s.cols;
    }
}

TEST(LinalgWorkspace, NullArenaOrNegativeSizeYieldsNull) {
    EXPECT_EQ(fptz_svd_workspace(FPTZ_SVD_WORK_PARAM{3, 2, nullptr, 4096}), nullptr);
    Arena arena(4096);
    EXPECT_EQ(carve(3, 2, arena, -1), nullptr);
    EXPECT_TRUE(arena.untouched());
}

TEST(LinalgWorkspace, ExactSizeFitsAndOneByteLessDoesNot) {
    for (const Shape &s : kShapes) {
        const int64_t need = need_bytes(s.rows, s.cols);
        Arena exact(static_cast<size_t>(need));
        EXPECT_NE(carve(s.rows, s.cols, exact, need), nullptr) << s.rows << "x" << s.cols;
        // The arena itself keeps the full size and only the stated size is one short, so a carver
        // that wrongly accepts it still writes inside the heap block. Contents aren't checked,
        // since a failed carving may already have written the record and headers.
        Arena short_by_one(static_cast<size_t>(need));
        EXPECT_EQ(carve(s.rows, s.cols, short_by_one, need - 1), nullptr)
            << s.rows << "x" << s.cols;
    }
}

// What the decomposition relies on: every piece inside the arena, on a
// 16-byte boundary, large enough for the shape, apart from the others, and
// in the order buffer, u, v, w (the pseudo-inverse bounds each piece by the
// gap to the next).
TEST(LinalgWorkspace, PiecesAreAlignedSizedApartAndZeroFilled) {
    for (const Shape &s : kShapes) {
        SCOPED_TRACE(std::to_string(s.rows) + "x" + std::to_string(s.cols));
        const int64_t lo = s.rows < s.cols ? s.rows : s.cols;
        const int64_t hi = s.rows < s.cols ? s.cols : s.rows;
        const int64_t need = need_bytes(s.rows, s.cols);
        Arena arena(static_cast<size_t>(need));
        FPTZ_SVD_WORK *work = carve(s.rows, s.cols, arena, need);
        ASSERT_NE(work, nullptr);

        const int64_t buffer_bytes = 16 * (hi * (hi + 2) + 1);
        struct Piece {
            const char *name;
            const void *at;
            int64_t bytes;
        } pieces[] = {
            {"record", work, sizeof(FPTZ_SVD_WORK)}, {"u header", work->u, sizeof(FPTZ_MAT)},
            {"v header", work->v, sizeof(FPTZ_MAT)}, {"w header", work->w, sizeof(FPTZ_MAT)},
            {"buffer", work->buffer, buffer_bytes},  {"u", work->u->data, 8 * lo * s.rows},
            {"v", work->v->data, 8 * lo * s.cols},   {"w", work->w->data, 8 * lo},
        };
        for (const Piece &a : pieces) {
            SCOPED_TRACE(a.name);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(a.at) % 16, 0u);
            EXPECT_GE(offset_of(a.at, arena.start), 0);
            EXPECT_LE(offset_of(a.at, arena.start) + a.bytes, need);
            for (const Piece &b : pieces) {
                if (&a == &b) continue;
                const intptr_t gap = offset_of(b.at, a.at);
                // Apart means that b starts at or behind the end of a, or ends at or before its
                // start; touching is allowed. With u of 32 bytes directly before v, the gap is 32
                // seen from u and -32 seen from v, and both pass.
                EXPECT_TRUE(gap >= a.bytes || -gap >= b.bytes) << "overlaps " << b.name;
            }
        }
        EXPECT_LT(offset_of(work->buffer, work->u->data), 0);
        EXPECT_LT(offset_of(work->u->data, work->v->data), 0);
        EXPECT_LT(offset_of(work->v->data, work->w->data), 0);

        const FPTZ_MAT *headers[] = {work->u, work->v, work->w};
        // Carving sets each header's data pointer but leaves its shape at 0 x 0, so the sizes
        // above come from the requested shape, not from the headers.
        for (const FPTZ_MAT *h : headers) {
            EXPECT_EQ(h->rows, 0);
            EXPECT_EQ(h->cols, 0);
        }
        EXPECT_TRUE(all_zero(work->buffer, buffer_bytes));
        EXPECT_TRUE(all_zero(work->u->data, 8 * lo * s.rows));
        EXPECT_TRUE(all_zero(work->v->data, 8 * lo * s.cols));
        EXPECT_TRUE(all_zero(work->w->data, 8 * lo));
        // Nothing is written past the last chunk.
        for (unsigned char *p = arena.end; p < arena.bytes.data() + arena.bytes.size(); ++p) {
            ASSERT_EQ(*p, kFill);
        }
    }
}

TEST(LinalgWorkspace, UnalignedStartCostsTheBytesToTheNextBoundary) {
    const size_t offsets[] = {4, 1, 8, 15};
    for (size_t off : offsets) {
        SCOPED_TRACE(off);
        // Offset 4 loses 12 bytes and offset 15 loses 1. The formula would charge 16 for an offset
        // of 0, so 0 must stay out of the list.
        const int64_t extra = static_cast<int64_t>(16 - off);
        const int64_t need = need_bytes(30, 9) + extra;
        Arena fits(static_cast<size_t>(need), off);
        FPTZ_SVD_WORK *work = carve(30, 9, fits, need);
        ASSERT_NE(work, nullptr);
        EXPECT_EQ(offset_of(work, fits.origin), 16);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(work->buffer) % 16, 0u);
        Arena tight(static_cast<size_t>(need), off);
        EXPECT_EQ(carve(30, 9, tight, need - 1), nullptr);
    }
}

// In 32 bits the buffer formula would break on these: 65535 * 65537 + 1 is exactly 2^32 and wraps
// to 0, 65536 * 65536 does too, and 46341 is the smallest number whose square exceeds INT32_MAX.
TEST(LinalgWorkspace, HugeShapesYieldNullWithoutOverflow) {
    // Each of these needs a buffer chunk alone beyond INT32_MAX bytes, so no
    // correct carving may write more than the record and headers.
    const Shape huge[] = {{INT32_MAX, INT32_MAX}, {INT32_MAX, 1}, {1, INT32_MAX},
                          {65536, 65536},         {65535, 65535}, {46341, 9}};
    for (const Shape &s : huge) {
        Arena arena(4096);
        EXPECT_EQ(carve(s.rows, s.cols, arena, INT32_MAX), nullptr) << s.rows << "x" << s.cols;
        for (unsigned char *p = arena.start + 256; p < arena.bytes.data() + arena.bytes.size();
             ++p) {
            ASSERT_EQ(*p, kFill);
        }
    }
}

// ---------------------------------------------------------------------------

struct Captured {
    int32_t result;
    std::string out;
};

Captured transpose_captured(FPTZ_MAT src, FPTZ_MAT dst) {
    testing::internal::CaptureStdout();
    const int32_t r = fptz_transpose(src, dst);
    return Captured{r, testing::internal::GetCapturedStdout()};
}

TEST(LinalgTranspose, WritesTheTransposeRowByRow) {
    double src[6] = {1, 2, 3, 4, 5, 6};  // 2 x 3
    double dst[6] = {-1, -1, -1, -1, -1, -1};
    const Captured c = transpose_captured(FPTZ_MAT{src, 2, 3}, FPTZ_MAT{dst, 3, 2});
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.out, "");
    const double expected[6] = {1, 4, 2, 5, 3, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[i], expected[i]) << i;
}

TEST(LinalgTranspose, ShapeMismatchOrMissingSourceIsRefusedAndWritesNothing) {
    double src[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The 3 x 3 case has wrong columns only and the 2 x 2 case wrong rows only, so each side's
    // check is reached on its own. The null source has a matching shape, leaving the pointer as
    // the only reason to refuse.
    struct Case {
        const char *name;
        FPTZ_MAT src;
        int32_t dst_rows;
        int32_t dst_cols;
    } cases[] = {
        {"3x3 destination", {src, 2, 3}, 3, 3},
        {"same shape", {src, 2, 3}, 2, 3},
        {"rows swapped only", {src, 2, 3}, 2, 2},
        {"null source", {nullptr, 2, 3}, 3, 2},
    };
    for (const Case &k : cases) {
        double dst[9];
        for (double &d : dst) d = -7.0;
        const Captured c = transpose_captured(k.src, FPTZ_MAT{dst, k.dst_rows, k.dst_cols});
        EXPECT_EQ(c.result, -1) << k.name;
        for (double d : dst) EXPECT_EQ(d, -7.0) << k.name;
    }
}

TEST(LinalgTranspose, DestinationWithoutRowsIsAnEmptySuccess) {
    double src[2] = {1, 2};
    // The null destination is accepted because 0 rows leave nothing to write; the source here is a
    // real pointer, unlike in the refused case above.
    const Captured c = transpose_captured(FPTZ_MAT{src, 2, 0}, FPTZ_MAT{nullptr, 0, 2});
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.out, "");
}

}  // namespace
