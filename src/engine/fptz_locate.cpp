#include <cstring>

#include "common/fptz_numeric.h"
#include "engine/fptz_frame.h"
#include "geometry/fptz_pinhole_points.h"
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

// Whether the rectangle's area is below kMinArea. Only that is asked of
// it, so no product is formed: sides of extreme rectangles reach 2^32
// each, and a side of 4 or more decides as much as its full length.
bool area_is_small(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int64_t h = static_cast<int64_t>(y2) - y1;
    const int64_t w = static_cast<int64_t>(x2) - x1;
    if (h == 0 || w == 0 || (h < 0) != (w < 0)) return true;
    const int64_t ah = h < 0 ? -h : h;
    const int64_t aw = w < 0 ? -w : w;
    return (ah < kMinArea ? ah : kMinArea) * (aw < kMinArea ? aw : kMinArea) < kMinArea;
}

int32_t zoom_from_tilt(const FPTZ_CONTEXT *c, int32_t tilt) {
    return fptz_zoom_from_tilt(c->ref_zoom, c->ref_tilt / 10, tilt / 10, c->zoom_table,
                               c->zoom_count);
}

// Whether the zoom will follow the target's extent, so that the corners
// are converted along with the centre.
bool wants_extent(const FPTZ_CONTEXT *c, bool small) {
    return !small && c->zoom_mode == kZoomModeExtent;
}

// The zoom rule shared by both camera kinds; `extent` is evaluated only when
// the zoom follows the target's extent.
template <typename Extent>
int32_t choose_zoom(const FPTZ_CONTEXT *c, bool small, int32_t tilt, Extent extent) {
    if (small) return zoom_from_tilt(c, tilt);
    if (c->zoom_mode == kZoomModeExtent) {
        const int32_t wanted = extent();
        if (wanted == FPTZ_ZOOM_UNMEASURED) return zoom_from_tilt(c, tilt);
        return fptz_nearest_zoom(c->zoom_table, wanted, c->zoom_count);
    }
    if (c->zoom_mode == kZoomModeTilt) return zoom_from_tilt(c, tilt);
    return -1;
}

// The centre of the target first, then its corners when the zoom needs
// them, all converted together.
int32_t target_points(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool extent, int32_t *xy) {
    xy[0] = fptz::half_sum(x1, x2);
    xy[1] = fptz::half_sum(y1, y2);
    if (!extent) return 1;
    fptz_rect_corners(x1, y1, x2, y2, xy + 2);
    return 5;
}

int32_t locate_fisheye(const FPTZ_CONTEXT *c, const FPTZ_REQUEST *r, FPTZ_REPLY *reply) {
    const auto *block = static_cast<const FPTZ_FISHEYE_CALIB *>(r->block);
    const bool small = area_is_small(r->left, r->top, r->right, r->bottom);
    int32_t xy[2 * FPTZ_FISHEYE_BATCH];
    const int32_t count =
        target_points(r->left, r->top, r->right, r->bottom, wants_extent(c, small), xy);
    double pan[FPTZ_FISHEYE_BATCH];
    double tilt[FPTZ_FISHEYE_BATCH];
    fptz_fisheye_points_to_dome(count, xy, c->fisheye_cx, c->fisheye_cy, c->fisheye_radius,
                                c->fisheye_c2, c->fisheye_c1, c->fisheye_c0, block, pan, tilt);
    reply->pan = fptz::trunc_to_int32(pan[0]);
    reply->tilt = fptz::trunc_to_int32(tilt[0]);
    reply->zoom = choose_zoom(c, small, reply->tilt, [&] {
        return fptz_zoom_from_fisheye_corners(pan + 1, tilt + 1, kFovHorizontal, kFovVertical);
    });
    return 1;
}

int32_t locate_fixed(const FPTZ_FRAME *f, const FPTZ_REQUEST *r, FPTZ_REPLY *reply) {
    const FPTZ_CONTEXT *c = f->ctx;
    // The block goes to the instance's slot as a calibration leaves it;
    // the host may hand back that very slot, which needs no copy. The
    // points are converted from a copy taken first, holding the same
    // values, so that they need not wait for the slot's stores; the slot
    // is written from that copy, which overlaps nothing.
    FPTZ_FIXED_CALIB block;
    std::memcpy(&block, r->block, sizeof block);
    if (r->block != f->fixed_slot) std::memcpy(f->fixed_slot, &block, sizeof block);
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    fptz_frame_to_reference(f, r->left, r->top, &x1, &y1);
    fptz_frame_to_reference(f, r->right, r->bottom, &x2, &y2);
    const bool small = area_is_small(x1, y1, x2, y2);
    int32_t xy[2 * FPTZ_FIXED_BATCH];
    const int32_t count = target_points(x1, y1, x2, y2, wants_extent(c, small), xy);
    int32_t model[2 * FPTZ_FIXED_BATCH];
    if (count == 1) {
        fptz::pinhole::points_to_dome<1>(block, xy, model);
    } else {
        fptz::pinhole::points_to_dome<FPTZ_FIXED_BATCH>(block, xy, model);
    }
    reply->pan = 3600 - model[0];
    reply->tilt = model[1];
    reply->zoom = choose_zoom(c, small, model[1], [&] {
        return fptz_zoom_from_fixed_corners(model + 2, kFovHorizontal, kFovVertical);
    });
    return 1;
}

}  // namespace

int32_t fptz_locate(const FPTZ_FRAME *frame, const FPTZ_REQUEST *request, FPTZ_REPLY *reply) {
    if (frame->ctx->camera_kind == QZFPTZ_CAMERA_FISHEYE) {
        return locate_fisheye(frame->ctx, request, reply);
    }
    return locate_fixed(frame, request, reply);
}
