// The AVX table: the same kernels four lanes wide, compiled for AVX
// function by function (the target attribute, not a flag for the file), so
// nothing here runs on a processor without it. The choice between the
// tables is made on every decomposition.
#include "linalg/fptz_kernels.h"
#include "linalg/fptz_quad.h"

#if defined(FPTZ_AVX_PATH)

#define FPTZ_LANES_TARGET FPTZ_AVX
#include "linalg/fptz_kernels_lanes.h"

namespace {

constexpr FPTZ_KERNELS kQuads = fptz::lanes::table<fptz::Quad>();

}  // namespace

const FPTZ_KERNELS *fptz_kernels_avx() {
    // The compiler runtime's processor record, filled once by its own
    // constructor when the program loads, says whether the processor and
    // the operating system (saved YMM state) allow AVX. Reading it costs a
    // load and a test per decomposition and leaves the library without
    // state of its own, the same on ELF and on Windows, where there is no
    // ifunc to resolve the choice at load time. Before that constructor has
    // run the record reads as no AVX, which only means the pair table.
    return __builtin_cpu_supports("avx") ? &kQuads : nullptr;
}

#else

const FPTZ_KERNELS *fptz_kernels_avx() {
    return nullptr;
}

#endif

const FPTZ_KERNELS *fptz_kernels_for_this_cpu() {
    const FPTZ_KERNELS *avx = fptz_kernels_avx();
    return avx != nullptr ? avx : fptz_kernels_pairs();
}
