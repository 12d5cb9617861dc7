// The median the header's flagging rule and the lens search take: the upper
// middle of the values, sorted in place by insertion (at most a pair count
// of them); 0 of none.
#ifndef QZFPTZ_EXT_MEDIAN_H
#define QZFPTZ_EXT_MEDIAN_H

#include <cstdint>

namespace fptz_ext {

inline double median_in_place(double *v, int32_t m) {
    for (int32_t a = 1; a < m; ++a) {
        const double x = v[a];
        int32_t b = a;
        while (b > 0 && v[b - 1] > x) {
            v[b] = v[b - 1];
            --b;
        }
        v[b] = x;
    }
    return m > 0 ? v[m / 2] : 0;
}

}  // namespace fptz_ext

#endif
