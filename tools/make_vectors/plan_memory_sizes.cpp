#include "plans.h"

namespace make_vectors {

void plan_memory_sizes(Host &host, std::vector<Case> &out) {
    Prng rng(0x6d656d73697a6573);
    // Counts whose tables are small enough to lay out an instance as well.
    const int32_t laid_out[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 16, 17, 30, 100, 191, 1000};
    // Counts answered by the size query alone: the last accepted count and
    // the first refused one around the int32 limit, and the refused ones
    // below 1.
    const int32_t asked[] = {1 << 20, 100000000, 535248432, 535248433, 600000000, INT32_MAX};
    const int32_t refused[] = {0, -1, -16, -1000, INT32_MIN};
    int n = 0;
    auto add = [&](int32_t count, bool table, bool used) {
        Case c;
        c.kind = 'S';
        c.id = "size." + std::to_string(n++);
        c.init_width = rng.range(0, 4096);
        c.init_height = rng.range(0, 3072);
        c.zoom_count = count;
        if (table) {
            for (int32_t i = 0; i < count; ++i) c.zoom_table.push_back(rng.range(10, 300));
        }
        c.expect.has_used = used;
        settle(host, c);
        out.push_back(c);
    };
    for (int32_t count : laid_out) add(count, true, true);
    for (int32_t count : asked) add(count, false, false);
    for (int32_t count : refused) add(count, false, true);
    add(535248433, false, true);
    add(INT32_MAX, false, true);
}

}  // namespace make_vectors
