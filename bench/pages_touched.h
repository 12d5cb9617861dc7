// How many pages of an instance one request reads or writes: the instance
// is protected page by page and each first touch opens its page and counts
// it. Pages a request never touches cost a host no physical memory.
#ifndef QZFPTZ_BENCH_PAGES_TOUCHED_H
#define QZFPTZ_BENCH_PAGES_TOUCHED_H

#include <cstddef>
#include <functional>

namespace bench {

struct PageCount {
    size_t touched;
    size_t total;
};

// memory must be page-aligned (an mmap'd instance).
PageCount pages_touched(void *memory, size_t size, const std::function<void()> &request);

}  // namespace bench

#endif
