// Fuzz target of QZFPTZ_EXT_CheckBlock: no instance, only the host's
// bytes: encoded, damaged, core, raw and odd-sized blocks, output pointers
// null or not, against the block rules of qzfptz_ext.h. Every fourth input
// starts from a real calibration so that its bytes are the library's own.
#include <cstddef>
#include <cstdint>

#include "ext_fuzz_host.h"

using namespace qzfptz_ext_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    QZFPTZ_EXT_BLOCK calibrated{};
    bool have = false;
    if (in.one_in(4)) {
        Host host;
        const ExtCalibration k = decode_ext_calibration(in, &host);
        have = calibrate_checked(host, k, kNoNull, &calibrated, nullptr) == QZFPTZ_EXT_OK;
    } else {
        qzfptz_fuzz::arena().reset();
    }
    const uint32_t calls = 1 + in.pick(8);
    for (uint32_t i = 0; i < calls; ++i) {
        const ExtBlockChoice block = decode_ext_block(in, have ? &calibrated : nullptr);
        const size_t misalign = in.pick(16);
        const bool null_model = in.one_in(4);
        const bool null_kind = in.one_in(4);
        check_block_checked(block, misalign, null_model, null_kind);
    }
    return 0;
}
