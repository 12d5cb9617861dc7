#include <cstring>

#include "common/fptz_numeric.h"
#include "engine/fptz_frame.h"
#include "geometry/fptz_zoom.h"
#include "qzfptz.h"

namespace {

// The dome's field of view at zoom 10, decidegrees.
constexpr int32_t kFovHorizontal = 600;
constexpr int32_t kFovVertical = 337;
// Targets smaller than this many square pixels take their zoom from the tilt.
constexpr int64_t kMinArea = 4;

constexpr int32_t kZoomModeExtent = 1;
constexpr int32_t kZoomModeTilt = 4;

// Only the sign and the comparison with kMinArea matter, so the product
// saturates: sides of extreme rectangles reach 2^32 each.
int64_t area_of(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return fptz::saturating_mul(static_cast<int64_t>(y2) - y1, static_cast<int64_t>(x2) - x1);
}

int32_t zoom_from_tilt(const FPTZ_CONTEXT *c, int32_t tilt) {
    return fptz_zoom_from_tilt(c->ref_zoom, c->ref_tilt / 10, tilt / 10, c->zoom_table,
                               c->zoom_count);
}

// The zoom rule shared by both camera kinds; `extent` is evaluated only when
// the zoom follows the target's extent.
template <typename Extent>
int32_t choose_zoom(const FPTZ_CONTEXT *c, int64_t area, int32_t tilt, Extent extent) {
    if (area < kMinArea) return zoom_from_tilt(c, tilt);
    if (c->zoom_mode == kZoomModeExtent) {
        const int32_t wanted = extent();
        if (wanted == FPTZ_ZOOM_UNMEASURED) return zoom_from_tilt(c, tilt);
        return fptz_nearest_zoom(c->zoom_table, wanted, c->zoom_count);
    }
    if (c->zoom_mode == kZoomModeTilt) return zoom_from_tilt(c, tilt);
    return -1;
}

int32_t locate_fisheye(const FPTZ_CONTEXT *c, const FPTZ_REQUEST *r, FPTZ_REPLY *reply) {
    const auto *block = static_cast<const FPTZ_FISHEYE_CALIB *>(r->block);
    const int32_t cx = fptz::half_sum(r->left, r->right);
    const int32_t cy = fptz::half_sum(r->top, r->bottom);
    double pan = 0;
    double tilt = 0;
    fptz_fisheye_point_to_dome(cx, cy, c->fisheye_cx, c->fisheye_cy, c->fisheye_radius,
                               c->fisheye_c2, c->fisheye_c1, c->fisheye_c0, block, &pan, &tilt);
    reply->pan = fptz::trunc_to_int32(pan);
    reply->tilt = fptz::trunc_to_int32(tilt);
    reply->zoom = choose_zoom(c, area_of(r->left, r->top, r->right, r->bottom), reply->tilt, [&] {
        return fptz_zoom_from_extent_fisheye(
            r->left, r->top, r->right, r->bottom, c->fisheye_cx, c->fisheye_cy, c->fisheye_radius,
            c->fisheye_c2, c->fisheye_c1, c->fisheye_c0, block, kFovHorizontal, kFovVertical);
    });
    return 1;
}

int32_t locate_fixed(const FPTZ_FRAME *f, const FPTZ_REQUEST *r, FPTZ_REPLY *reply) {
    const FPTZ_CONTEXT *c = f->ctx;
    // The host may hand back the very slot that a calibration returned.
    std::memmove(f->fixed_slot, r->block, QZFPTZ_FIXED_BLOCK_SIZE);
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    fptz_frame_to_reference(f, r->left, r->top, &x1, &y1);
    fptz_frame_to_reference(f, r->right, r->bottom, &x2, &y2);
    const int32_t centre[2] = {fptz::half_sum(x1, x2), fptz::half_sum(y1, y2)};
    int32_t model[2] = {0, 0};
    const int32_t result = fptz_fixed_point_to_dome(f->fixed_slot, centre, model);
    reply->pan = 3600 - model[0];
    reply->tilt = model[1];
    reply->zoom = choose_zoom(c, area_of(x1, y1, x2, y2), model[1], [&] {
        return fptz_zoom_from_extent_fixed(x1, y1, x2, y2, f->fixed_slot, kFovHorizontal,
                                           kFovVertical);
    });
    return result;
}

}  // namespace

int32_t fptz_locate(const FPTZ_FRAME *frame, const FPTZ_REQUEST *request, FPTZ_REPLY *reply) {
    if (frame->ctx->camera_kind == QZFPTZ_CAMERA_FISHEYE) {
        return locate_fisheye(frame->ctx, request, reply);
    }
    return locate_fixed(frame, request, reply);
}
