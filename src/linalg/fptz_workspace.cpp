// Carving of a decomposition workspace out of the caller's arena.
#include <cstdint>
#include <cstring>

#include "linalg/fptz_mat.h"

namespace {

// Cursor over the arena. remaining only shrinks, so once a chunk misses,
// every later one would miss as well.
struct Carver {
    uintptr_t cursor;
    int64_t remaining;
};

// Takes `size` bytes at the next 16-byte boundary, zero-filled when `fill`
// is set; 0 when they do not fit (a chunk that uses up the last byte still
// fits).
uintptr_t take(Carver &c, int64_t size, bool fill = true) {
    const uintptr_t aligned = (c.cursor + 15u) & ~static_cast<uintptr_t>(15u);
    c.remaining -= static_cast<int64_t>(aligned - c.cursor);
    c.remaining -= size;
    if (c.remaining < 0) return 0;
    if (fill) std::memset(reinterpret_cast<void *>(aligned), 0, static_cast<size_t>(size));
    c.cursor = aligned + static_cast<uintptr_t>(size);
    return aligned;
}

FPTZ_SVD_WORK *carve(FPTZ_SVD_WORK_PARAM param, bool fill_storage) {
    if (param.cols <= 0 || param.rows <= 0) return nullptr;
    if (param.arena == nullptr) return nullptr;

    const int64_t lo = param.rows < param.cols ? param.rows : param.cols;
    const int64_t hi = param.rows < param.cols ? param.cols : param.rows;

    // Counts of doubles; with sides below 2^31 none of these overflows int64.
    // A chunk beyond INT32_MAX bytes can never fit an int32 arena, and
    // refusing it early keeps the byte sizes below from overflowing.
    const int64_t buffer_pairs = hi * (hi + 2) + 1;  // in units of 16 bytes
    const int64_t u_count = lo * param.rows;
    const int64_t v_count = lo * param.cols;
    if (buffer_pairs > INT32_MAX / 16 || u_count > INT32_MAX / 8 || v_count > INT32_MAX / 8) {
        return nullptr;
    }

    Carver c{reinterpret_cast<uintptr_t>(param.arena), param.arena_size};
    const uintptr_t record = take(c, static_cast<int64_t>(sizeof(FPTZ_SVD_WORK)));
    if (record == 0) return nullptr;
    const uintptr_t u = take(c, static_cast<int64_t>(sizeof(FPTZ_MAT)));
    if (u == 0) return nullptr;
    const uintptr_t v = take(c, static_cast<int64_t>(sizeof(FPTZ_MAT)));
    if (v == 0) return nullptr;
    const uintptr_t w = take(c, static_cast<int64_t>(sizeof(FPTZ_MAT)));
    if (w == 0) return nullptr;
    const uintptr_t buffer = take(c, 16 * buffer_pairs, fill_storage);
    if (buffer == 0) return nullptr;
    const uintptr_t u_data = take(c, 8 * u_count, fill_storage);
    if (u_data == 0) return nullptr;
    const uintptr_t v_data = take(c, 8 * v_count, fill_storage);
    if (v_data == 0) return nullptr;
    const uintptr_t w_data = take(c, 8 * lo, fill_storage);
    if (w_data == 0) return nullptr;

    // The headers are zero-filled, so they start with rows = cols = 0;
    // fptz_pinv gives them their shapes before each use.
    FPTZ_SVD_WORK *work = reinterpret_cast<FPTZ_SVD_WORK *>(record);
    work->u = reinterpret_cast<FPTZ_MAT *>(u);
    work->v = reinterpret_cast<FPTZ_MAT *>(v);
    work->w = reinterpret_cast<FPTZ_MAT *>(w);
    work->buffer = reinterpret_cast<double *>(buffer);
    work->u->data = reinterpret_cast<double *>(u_data);
    work->v->data = reinterpret_cast<double *>(v_data);
    work->w->data = reinterpret_cast<double *>(w_data);
    return work;
}

}  // namespace

FPTZ_SVD_WORK *fptz_svd_workspace(FPTZ_SVD_WORK_PARAM param) {
    return carve(param, true);
}

FPTZ_SVD_WORK *fptz_svd_workspace_unfilled(FPTZ_SVD_WORK_PARAM param) {
    return carve(param, false);
}
