// Fuzz target of the locate path: an instance under a decoded
// configuration locates decoded rectangles with decoded blocks (sane
// rotations and pinhole blocks, blocks full of NaN, infinities and huge
// values, wrong sizes, null pointers).
#include <cstddef>
#include <cstdint>

#include "fuzz_host.h"

using namespace qzfptz_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    Host host;
    start_instance(in, &host);
    apply_config(host, decode_config(in, current_config(host.memory)));

    const uint32_t calls = 1 + in.pick(4);
    for (uint32_t i = 0; i < calls; ++i) {
        const QZFPTZ_CONFIG c = current_config(host.memory);
        const BlockChoice block = decode_block(in, c.camera_kind == QZFPTZ_CAMERA_FISHEYE);
        const RectChoice rect = decode_rect(in, c);
        const NullPointer null_pointer =
            in.one_in(24) ? static_cast<NullPointer>(1 + in.pick(3)) : kNoNull;
        locate_checked(host, block, rect, null_pointer, in.pick(16), nullptr, nullptr);
        // Now and then the configuration changes between two locates.
        if (in.one_in(4)) apply_config(host, decode_config(in, c));
    }
    return 0;
}
