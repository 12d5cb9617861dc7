// Fuzz target of QZFPTZ_EXT_Calibrate: the core fuzzer's pairs (consistent
// with a camera pair or not, raw, degenerate, every count) under every
// model, flag and mounting height; a produced block is checked and then
// located with.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ext_fuzz_host.h"

using namespace qzfptz_ext_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    Host host;
    const ExtCalibration k = decode_ext_calibration(in, &host);
    const CaliNull null_pointer = decode_null(in, 5);
    QZFPTZ_EXT_BLOCK block{};
    if (calibrate_checked(host, k, null_pointer, &block, nullptr) == QZFPTZ_EXT_OK) {
        const QZFPTZ_CONFIG c = qzfptz_fuzz::current_config(host.memory);
        ExtBlockChoice stored;
        std::memcpy(stored.bytes, block.bytes, sizeof stored.bytes);
        stored.declared = block.size;
        stored.length = static_cast<size_t>(block.size);
        const size_t misalign = in.pick(16);
        FUZZ_CHECK(check_block_checked(stored, misalign, false, false) == QZFPTZ_EXT_OK,
                   "calibrated block refused");
        // Locatable, also with a target height (refused only without geometry).
        // One value read a statement, so every compiler reads them in order.
        const qzfptz_fuzz::RectChoice rect = qzfptz_fuzz::decode_rect(in, c);
        locate_checked(host, stored, rect, 0, 0, in.pick(16), nullptr);
        const qzfptz_fuzz::RectChoice person = qzfptz_fuzz::decode_rect(in, c);
        const double height = decode_target_height(in);
        locate_checked(host, stored, person, height, 0, in.pick(16), nullptr);
    }
    return 0;
}
