#include <cmath>
#include <cstring>

#include "engine/fptz_process.h"

#include "common/fptz_numeric.h"
#include "engine/fptz_frame.h"
#include "geometry/fptz_fisheye.h"
#include "qzfptz.h"

namespace {

// Region sizes of the scratch carve, in order; regions 3 and 6 are reserved.
constexpr int64_t kFixedSlotSize = 24;
constexpr int64_t kReserved3Size = 1600 + 400 + 2 * 400 + 100 * 800;
constexpr int64_t kTableSize = 800;
constexpr int64_t kReserved6Size = 4 * 400;

bool carve_scratch(FPTZ_CONTEXT *c, FPTZ_FRAME *f) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(c->scratch);
    uintptr_t cursor = start;
    auto take = [&cursor](int64_t size) {
        const uintptr_t at = fptz::align16(cursor);
        cursor = at + static_cast<uintptr_t>(size);
        return reinterpret_cast<unsigned char *>(at);
    };
    f->solver_arena = take(FPTZ_SOLVER_ARENA_SIZE);
    f->fixed_slot = reinterpret_cast<FPTZ_FIXED_CALIB *>(take(kFixedSlotSize));
    take(kReserved3Size);
    f->point_table = reinterpret_cast<int32_t *>(take(kTableSize));
    f->angle_table = reinterpret_cast<int32_t *>(take(kTableSize));
    take(kReserved6Size);
    return static_cast<int64_t>(cursor - start) <= static_cast<int64_t>(c->scratch_size);
}

// A stored block that no calibration produces: a fisheye matrix with a
// value that is not finite or nothing but zeros (every ray would land on
// pan 0, tilt 0), a fixed block whose focal lengths could not be divided
// by. The host's block may sit at any alignment, so it is copied first.
bool fisheye_block_usable(const void *block) {
    FPTZ_FISHEYE_CALIB m;
    std::memcpy(&m, block, sizeof m);
    bool any_nonzero = false;
    for (double v : m.rot) {
        if (!std::isfinite(v)) return false;
        if (v != 0.0) any_nonzero = true;
    }
    return any_nonzero;
}

bool fixed_block_usable(const void *block) {
    FPTZ_FIXED_CALIB b;
    std::memcpy(&b, block, sizeof b);
    return b.focal_x >= 1 && b.focal_y >= 1;
}

}  // namespace

bool fptz_lens_correction_on(const FPTZ_CONTEXT *c) {
    return c->lens_radius != -1 && c->lens_scale != -1 && c->lens_kind != 0;
}

int32_t fptz_reference_height(const FPTZ_CONTEXT *c) {
    return fptz::saturate_int32(static_cast<int64_t>(c->video_height) * FPTZ_REFERENCE_WIDTH_PX /
                                c->video_width);
}

int32_t fptz_request_is_answerable(void *memory, const FPTZ_REQUEST *r) {
    if (memory == nullptr || r == nullptr) return -1;
    const FPTZ_CONTEXT *c = fptz_context(memory);
    const bool fisheye = c->camera_kind == QZFPTZ_CAMERA_FISHEYE;
    if (r->kind == FPTZ_REQ_LOCATE) {
        if (r->block == nullptr) return -1;
        if (fisheye) {
            if (r->block_size != QZFPTZ_FISHEYE_BLOCK_SIZE) return -1;
            if (!fisheye_block_usable(r->block)) return -1;
        } else {
            if (r->block_size != QZFPTZ_FIXED_BLOCK_SIZE) return -1;
            if (!fixed_block_usable(r->block)) return -1;
        }
    } else if (r->kind == FPTZ_REQ_CALIBRATE) {
        if (r->count < 1 || r->count > FPTZ_TABLE_PAIRS) return -1;
        if (!r->master_x || !r->master_y || !r->dome_pan || !r->dome_tilt) return -1;
    }
    // Every request divides by the video width for the reference height.
    if (c->video_width == 0) return -1;
    if (r->kind != FPTZ_REQ_LOCATE && r->kind != FPTZ_REQ_CALIBRATE) return 1;
    if (fisheye) return c->fisheye_radius > 0 ? 1 : -1;
    if (c->image_width <= 0 || c->image_height <= 0) return -1;
    if (fptz_lens_correction_on(c) && c->lens_scale == 0) return -1;
    return 1;
}

int32_t fptz_process(void *memory, const FPTZ_REQUEST *request, FPTZ_REPLY *reply) {
    reply->zoom = -1;

    FPTZ_FRAME frame{};
    frame.ctx = fptz_context(memory);
    if (!carve_scratch(frame.ctx, &frame)) return -1;
    FPTZ_CONTEXT *c = frame.ctx;
    frame.lens_correction = fptz_lens_correction_on(c);
    // Only the fixed master works in the reference frame.
    if (c->camera_kind != QZFPTZ_CAMERA_FISHEYE) frame.reference_height = fptz_reference_height(c);

    int32_t result = 1;
    if (request->kind == FPTZ_REQ_CALIBRATE) {
        result = fptz_calibrate(&frame, request, reply);
    } else if (request->kind == FPTZ_REQ_LOCATE) {
        result = fptz_locate(&frame, request, reply);
    }
    // Wraps rather than overflowing after 2^31 requests.
    c->request_count = static_cast<int32_t>(static_cast<uint32_t>(c->request_count) + 1u);
    return result;
}
