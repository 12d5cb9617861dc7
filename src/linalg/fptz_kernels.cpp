// The pair table: the kernels two lanes wide (SSE2 on x86, plain doubles
// elsewhere). Every build has it, and every other table must match it bit
// for bit.
#include "linalg/fptz_kernels.h"
#include "linalg/fptz_pair.h"

#define FPTZ_LANES_TARGET
#include "linalg/fptz_kernels_lanes.h"

namespace {

constexpr FPTZ_KERNELS kPairs = fptz::lanes::table<fptz::Pair>();

}  // namespace

const FPTZ_KERNELS *fptz_kernels_pairs() {
    return &kPairs;
}
