// The flagging rule the header recommends to tools, for the tests and the
// study to count with: the pair left out, and any pair used whose
// leave-one-out error exceeds both the report's flag_floor_deg and
// QZFPTZ_EXT_FLAG_OVER_MEDIAN times the median leave-one-out error of the
// pairs used (those it was computed for), both bounds times the pair's
// flag_scale.
#ifndef QZFPTZ_EXT_TEST_FLAG_RULE_H
#define QZFPTZ_EXT_TEST_FLAG_RULE_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "qzfptz_ext.h"

namespace ext_test {

inline std::vector<int32_t> flagged_by_rule(const QZFPTZ_EXT_REPORT &r) {
    std::vector<double> used;
    for (int32_t i = 0; i < r.count; ++i) {
        if (i != r.left_out && r.loo_deg[i] >= 0) used.push_back(r.loo_deg[i]);
    }
    std::sort(used.begin(), used.end());
    const double median = used.empty() ? 0 : used[used.size() / 2];
    std::vector<int32_t> out;
    for (int32_t i = 0; i < r.count; ++i) {
        const double scale = r.flag_scale[i] > 1 ? r.flag_scale[i] : 1;
        if (i == r.left_out || (r.loo_deg[i] > scale * r.flag_floor_deg &&
                                r.loo_deg[i] > scale * QZFPTZ_EXT_FLAG_OVER_MEDIAN * median)) {
            out.push_back(i);
        }
    }
    return out;
}

}  // namespace ext_test

#endif
