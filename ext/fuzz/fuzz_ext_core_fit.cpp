// Fuzz target of QZFPTZ_EXT_CalibrateCore: the core fuzzer's pairs
// with a leave-out mask (none, decoded, all pairs out); its block and
// verdict compared with the core's own QZFPTZ_Cali of the kept pairs.
#include <cstddef>
#include <cstdint>

#include "ext_fuzz_host.h"

using namespace qzfptz_ext_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    Host host;
    const ExtCalibration k = decode_ext_calibration(in, &host);
    const CaliNull null_pointer = decode_null(in, 6);
    const size_t length = k.base.pairs.length;
    uint8_t *mask = nullptr;
    const uint32_t mode = in.pick(4);
    if (mode != 0) {
        const size_t misalign = in.pick(16);
        mask = static_cast<uint8_t *>(qzfptz_fuzz::arena().slot(length, misalign, "mask"));
        for (size_t i = 0; i < length; ++i) {
            // Any nonzero byte leaves a pair out.
            const bool out = mode == 3 || in.one_in(mode == 1 ? 6 : 2);
            mask[i] = out ? static_cast<uint8_t>(mode == 3 ? 1 : in.byte() | 1) : 0;
        }
    }
    core_checked(host, k, mask, null_pointer);
    return 0;
}
