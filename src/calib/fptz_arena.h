// Carving of the solver arena: each region starts at the next multiple of
// 16 after the previous one.
#ifndef FPTZ_ARENA_H
#define FPTZ_ARENA_H

#include <cstddef>
#include <cstdint>

#include "common/fptz_numeric.h"

namespace fptz {

class ArenaCursor {
public:
    explicit ArenaCursor(void *start) : cursor_(reinterpret_cast<uintptr_t>(start)) {}

    template <typename T>
    T *take(size_t count) {
        const uintptr_t at = align16(cursor_);
        cursor_ = at + count * sizeof(T);
        return reinterpret_cast<T *>(at);
    }

    void *here() const { return reinterpret_cast<void *>(align16(cursor_)); }

private:
    uintptr_t cursor_;
};

}  // namespace fptz

#endif
