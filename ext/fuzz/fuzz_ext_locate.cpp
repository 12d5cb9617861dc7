// Fuzz target of QZFPTZ_EXT_Locate: blocks from a calibration of decoded
// pairs, blocks encoded from decoded contents (NaN, infinities, huge and
// tiny values, unknown models, kinds and flags, with a right checksum),
// damaged, core and odd-sized blocks, rectangles and target heights of
// every kind, records of every size; the configuration now and then
// changed between locates; then standing targets' boxes with aims and
// findings records of every kind.
#include <cstddef>
#include <cstdint>

#include "ext_fuzz_host.h"

using namespace qzfptz_ext_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    Host host;
    const ExtCalibration k = decode_ext_calibration(in, &host);
    QZFPTZ_EXT_BLOCK calibrated{};
    const bool have =
        in.one_in(2) && calibrate_checked(host, k, kNoNull, &calibrated, nullptr) == QZFPTZ_EXT_OK;
    const uint32_t calls = 1 + in.pick(4);
    for (uint32_t i = 0; i < calls; ++i) {
        const QZFPTZ_CONFIG c = qzfptz_fuzz::current_config(host.memory);
        const ExtBlockChoice block = decode_ext_block(in, have ? &calibrated : nullptr);
        const qzfptz_fuzz::RectChoice rect = qzfptz_fuzz::decode_rect(in, c);
        const double height = decode_target_height(in);
        const int null_pointer = in.one_in(24) ? 1 + static_cast<int>(in.pick(4)) : 0;
        const size_t misalign = in.pick(16);
        const RecordSize record =
            decode_record_size(in, static_cast<int32_t>(sizeof(QZFPTZ_EXT_LOCATE_PARAM)));
        locate_checked(host, block, rect, height, null_pointer, misalign, nullptr, record);
        if (in.one_in(4)) qzfptz_fuzz::apply_config(host, qzfptz_fuzz::decode_config(in, c));
    }
    // Standing targets' boxes, read past what inputs made before the aim
    // existed use (a spent input asks for none).
    const uint32_t standing = in.pick(4);
    for (uint32_t i = 0; i < standing; ++i) {
        const QZFPTZ_CONFIG c = qzfptz_fuzz::current_config(host.memory);
        const ExtBlockChoice block = decode_ext_block(in, have ? &calibrated : nullptr);
        const qzfptz_fuzz::RectChoice rect = qzfptz_fuzz::decode_rect(in, c);
        const double height = decode_target_height(in);
        const AimChoice aim = decode_aim(in);
        const RecordSize record =
            decode_record_size(in, static_cast<int32_t>(sizeof(QZFPTZ_EXT_LOCATE_PARAM)));
        locate_checked(host, block, rect, height, kNoNull, in.pick(16), nullptr, record, aim);
    }
    return 0;
}
