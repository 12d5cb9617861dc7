// One large allocation that hands out slots, each between two guard zones
// of a known pattern. The fuzz drivers put the instance and every record
// and array they give the library into slots, so a stray write shows as a
// broken guard. Under AddressSanitizer the guards are poisoned as well, so
// a stray read or write stops at once with the sanitizer's report; under
// MemorySanitizer every new slot counts as uninitialised.
#ifndef QZFPTZ_FUZZ_GUARDED_ARENA_H
#define QZFPTZ_FUZZ_GUARDED_ARENA_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qzfptz_fuzz {

constexpr size_t kGuardBytes = 64;
constexpr unsigned char kGuardPattern = 0xC3;

class GuardedArena {
public:
    explicit GuardedArena(size_t capacity);
    ~GuardedArena();
    GuardedArena(const GuardedArena &) = delete;
    GuardedArena &operator=(const GuardedArena &) = delete;

    // Forgets every slot; their memory is reused by the next input.
    void reset();

    // size bytes whose address is `misalign` past a 16-byte boundary and
    // which end right where the next guard starts. The payload keeps
    // whatever the memory held before (fill it if that matters). A size of
    // 0 gives a pointer to the guard itself: any access is a stray one.
    void *slot(size_t size, size_t misalign, const char *name);

    // A zeroed record, padding included, so that byte comparisons of it
    // compare only what was written.
    template <typename T>
    T *make(const char *name) {
        void *p = slot(sizeof(T), 0, name);
        std::memset(p, 0, sizeof(T));
        return static_cast<T *>(p);
    }

    // Aborts with the slot's name when a guard byte changed.
    void verify() const;

private:
    struct Slot {
        size_t before;   // offset of the leading guard
        size_t payload;  // offset of the payload
        size_t size;
        const char *name;
    };
    void poison(size_t offset, size_t size) const;
    void unpoison(size_t offset, size_t size) const;

    unsigned char *base_ = nullptr;
    size_t capacity_ = 0;
    size_t used_ = 0;
    std::vector<Slot> slots_;
};

}  // namespace qzfptz_fuzz

#endif
