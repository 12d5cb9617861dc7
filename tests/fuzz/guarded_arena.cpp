/*
 * Hands out slots by moving an offset through one aligned block, and writes pattern bytes around
 * each payload for verify() to compare later. In AddressSanitizer builds the memory outside live
 * payloads is also poisoned from construction on, so slot() and verify() lift the poison before
 * touching a guard and restore it afterwards. Slots are not released singly: reset() drops them
 * all, and earlier pointers must not be used after it.
 */
#include "guarded_arena.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QZFPTZ_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZFPTZ_FUZZ_ASAN 1
#endif
#endif

#if defined(QZFPTZ_FUZZ_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#if defined(__has_feature)
#if __has_feature(memory_sanitizer)
#define QZFPTZ_FUZZ_MSAN 1
#include <sanitizer/msan_interface.h>
#endif
#endif

namespace qzfptz_fuzz {

namespace {

constexpr size_t kAlign = 64;

size_t round_up16(size_t v) {
    return (v + 15u) & ~size_t{15u};
}

}  // namespace

GuardedArena::GuardedArena(size_t capacity)
    : base_(static_cast<unsigned char *>(::operator new (capacity, std::align_val_t{kAlign}))),
      capacity_(capacity) {
    poison(0, capacity_);
}

GuardedArena::~GuardedArena() {
    unpoison(0, capacity_);
    ::operator delete (base_, std::align_val_t{kAlign});
}

void GuardedArena::poison(size_t offset, size_t size) const {
#if defined(QZFPTZ_FUZZ_ASAN)
    ASAN_POISON_MEMORY_REGION(base_ + offset, size);
#else
    (void)offset;
    (void)size;
#endif
}

void GuardedArena::unpoison(size_t offset, size_t size) const {
#if defined(QZFPTZ_FUZZ_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(base_ + offset, size);
#else
    (void)offset;
    (void)size;
#endif
}

void GuardedArena::reset() {
    // Must come before used_ is cleared, since used_ tells how far the slots reached; the bytes
    // past it are still poisoned.
    poison(0, used_);
    used_ = 0;
    slots_.clear();
}

void *GuardedArena::slot(size_t size, size_t misalign, const char *name) {
    // The leading guard starts where the previous trailing one ended, so the
    // guards of neighbouring slots form one unbroken zone.
    const size_t before = used_;
    // A first slot of 10 bytes with misalign 3 gets payload 64 + 3 = 67 and end 141; a next slot
    // with misalign 0 has its guard from 141 and its payload at 208.
    const size_t payload = round_up16(before + kGuardBytes) + (misalign & 15u);
    const size_t end = payload + size + kGuardBytes;
    if (end > capacity_) {
        std::fprintf(stderr, "fuzz arena: no room for %s (%zu bytes)\n", name, size);
        std::abort();
    }
    unpoison(before, end - before);
    std::memset(base_ + before, kGuardPattern, payload - before);
    std::memset(base_ + payload + size, kGuardPattern, kGuardBytes);
    poison(before, payload - before);
    poison(payload + size, kGuardBytes);
#if defined(QZFPTZ_FUZZ_MSAN)
    // Under MemorySanitizer a slot is as fresh as host memory from malloc:
    // a library read of anything it did not write first is reported.
    __msan_poison(base_ + payload, size);
#endif
    used_ = end;
    // Only the name's pointer is kept, so the string must outlive the slot.
    slots_.push_back(Slot{before, payload, size, name});
    return base_ + payload;
}

void GuardedArena::verify() const {
    for (const Slot &s : slots_) {
        const size_t after = s.payload + s.size;
        // This span includes the payload, which stays accessible: only the two guards are poisoned
        // again below.
        unpoison(s.before, after + kGuardBytes - s.before);
        bool intact = true;
        for (size_t i = s.before; i < s.payload; ++i) intact = intact && base_[i] == kGuardPattern;
        for (size_t i = after; i < after + kGuardBytes; ++i) {
            intact = intact && base_[i] == kGuardPattern;
        }
        poison(s.before, s.payload - s.before);
        poison(after, kGuardBytes);
        if (!intact) {
            std::fprintf(stderr, "fuzz check failed: guard of %s (%zu bytes) overwritten\n", s.name,
                         s.size);
            std::abort();
        }
    }
}

}  // namespace qzfptz_fuzz
