/*
 * Lays out one instance inside a single block supplied by the host and moves its settings in and
 * out. fptz_memory_size says how large the block must be; fptz_context_init then places the zoom
 * table, calibration block and scratch area behind the context and writes the defaults.
 * fptz_read_settings and fptz_apply_settings copy between that context and an FPTZ_SETTINGS
 * record, so they need an initialised block. Nothing is allocated here, and callers must rule out
 * null pointers first.
 */
#include "api/fptz_instance.h"

#include <cstring>

#include "common/fptz_numeric.h"

namespace {

// Z: where the calibration block area starts, from B.
int64_t calib_area_offset(int64_t zoom_count) {
    // Rounds the end of the zoom table, 272 + 4 * zoom_count, up to a multiple of 16. Five entries
    // end at 292 and give 307 with the low four bits cleared, 304; four end at 288, which stays.
    // The arithmetic is 64-bit so that a huge count reaches the caller's size check without
    // overflowing.
    return (4 * zoom_count + 287) & ~int64_t{15};
}

struct LensPreset {
    int32_t kind, radius, scale;
};
constexpr LensPreset kLensPresets[] = {
    {1, 1200, 1177}, {2, 720, 1331}, {3, 1000, 1250}, {4, 750, 1400}, {100, 250, 2600},
};
constexpr LensPreset kLensFallback = {0, 3300, 1024};

struct VideoPreset {
    int32_t kind, width, height;
};
constexpr VideoPreset kVideoPresets[] = {{0, 1920, 1080}, {1, 1280, 960}, {3, 1280, 720}};
// Camera kind 2 has no row above, so it gets 704 x 576, like any other unlisted kind.
constexpr VideoPreset kVideoFallback = {0, 704, 576};

}  // namespace

// The size exceeds the plan's own use by 1456 bytes, of which at most 15 go to aligning the host's
// pointer. One zoom entry gives 288 + 6489632 = 6489920.
int32_t fptz_memory_size(const QZFPTZ_INIT_PARAM *init) {
    const int64_t n = init->zoom_count;
    if (n < 1) return -1;
    const int64_t size = calib_area_offset(n) + FPTZ_MEMORY_EXTRA;
    if (size > INT32_MAX) return -1;
    return static_cast<int32_t>(size);
}

// The context keeps absolute pointers into its own block, so an initialised instance cannot be
// copied or moved to another address.
int32_t fptz_context_init(void *memory, const QZFPTZ_INIT_PARAM *init) {
    if (fptz_memory_size(init) < 0) return -1;
    FPTZ_CONTEXT *ctx = fptz_context(memory);
    unsigned char *base = reinterpret_cast<unsigned char *>(ctx);
    const int64_t z = calib_area_offset(init->zoom_count);

    ctx->zoom_table = reinterpret_cast<int32_t *>(base + FPTZ_ZOOM_TABLE_OFFSET);
    ctx->calib_block = base + z;
    // Both z and the 112-byte calibration area are multiples of 16, so the scratch area is aligned
    // like B.
    ctx->scratch = base + z + FPTZ_CALIB_AREA_SIZE;
    ctx->scratch_size = FPTZ_SCRATCH_SIZE;

    ctx->zoom_mode = 4;
    ctx->lens_kind = 3;
    ctx->camera_kind = 1;
    ctx->image_width = init->image_width;
    ctx->image_height = init->image_height;
    ctx->spare_2 = 100;
    ctx->ref_tilt = 280;
    ctx->ref_zoom = 50;
    ctx->zoom_count = init->zoom_count;
    ctx->request_count = 1;
    ctx->custom_optics = 1;
    // Lens kind 3 starts with the values of preset 2; presets apply only on
    // a set_config with custom_optics 0.
    ctx->lens_radius = 720;
    ctx->lens_scale = 1331;
    ctx->lens_spare_1 = 0;
    ctx->lens_spare_2 = 0;
    ctx->spare_3 = 130;
    ctx->video_width = 1280;
    ctx->video_height = 960;
    ctx->spare_4 = 1920;
    ctx->spare_5 = 1080;
    ctx->spare_6 = 1900;
    ctx->spare_7 = 60;
    ctx->fisheye_cx = 0;
    ctx->fisheye_cy = 0;
    ctx->fisheye_radius = 0;
    ctx->fisheye_c2 = -4453;
    ctx->fisheye_c1 = -88750;
    ctx->fisheye_c0 = 90000;

    std::memcpy(ctx->zoom_table, init->zoom_table, static_cast<size_t>(init->zoom_count) * 4u);

    // Measured from memory, not from B, so skipped alignment bytes count: with B 8 bytes on and
    // one zoom entry, 8 + 288 + 112 + 6488064 = 6488472.
    const uintptr_t end = reinterpret_cast<uintptr_t>(ctx->scratch) + FPTZ_SCRATCH_SIZE;
    return static_cast<int32_t>(end - reinterpret_cast<uintptr_t>(memory));
}

// A new setting has to be added here, in fptz_apply_settings and in the set_config and get_config
// copies, or it is lost on the way.
int32_t fptz_read_settings(void *memory, FPTZ_SETTINGS *s) {
    const FPTZ_CONTEXT *c = fptz_context(memory);
    s->image_width = c->image_width;
    s->image_height = c->image_height;
    s->zoom_mode = c->zoom_mode;
    s->spare_1 = c->spare_1;
    s->ref_tilt = c->ref_tilt;
    s->ref_zoom = c->ref_zoom;
    s->custom_optics = c->custom_optics;
    s->fisheye_cx = c->fisheye_cx;
    s->fisheye_cy = c->fisheye_cy;
    s->fisheye_radius = c->fisheye_radius;
    s->fisheye_c2 = c->fisheye_c2;
    s->fisheye_c1 = c->fisheye_c1;
    s->fisheye_c0 = c->fisheye_c0;
    s->lens_radius = c->lens_radius;
    s->lens_scale = c->lens_scale;
    s->lens_spare_1 = c->lens_spare_1;
    s->lens_spare_2 = c->lens_spare_2;
    s->spare_3 = c->spare_3;
    s->video_width = c->video_width;
    s->video_height = c->video_height;
    s->spare_4 = c->spare_4;
    s->spare_5 = c->spare_5;
    s->spare_6 = c->spare_6;
    s->spare_7 = c->spare_7;
    s->spare_8 = c->spare_8;
    s->lens_kind = c->lens_kind;
    s->camera_kind = c->camera_kind;
    s->spare_2 = c->spare_2;
    return 1;
}

int32_t fptz_apply_settings(void *memory, const FPTZ_SETTINGS *s) {
    FPTZ_CONTEXT *c = fptz_context(memory);
    c->image_width = s->image_width;
    c->image_height = s->image_height;
    c->zoom_mode = s->zoom_mode;
    c->spare_1 = s->spare_1;
    c->ref_tilt = s->ref_tilt;
    c->ref_zoom = s->ref_zoom;
    c->custom_optics = s->custom_optics;
    c->fisheye_cx = s->fisheye_cx;
    c->fisheye_cy = s->fisheye_cy;
    c->fisheye_radius = s->fisheye_radius;
    c->fisheye_c2 = s->fisheye_c2;
    c->fisheye_c1 = s->fisheye_c1;
    c->fisheye_c0 = s->fisheye_c0;
    c->lens_radius = s->lens_radius;
    c->lens_scale = s->lens_scale;
    c->lens_spare_1 = s->lens_spare_1;
    c->lens_spare_2 = s->lens_spare_2;
    c->spare_3 = s->spare_3;
    c->video_width = s->video_width;
    c->video_height = s->video_height;
    c->spare_4 = s->spare_4;
    c->spare_5 = s->spare_5;
    c->spare_6 = s->spare_6;
    c->spare_7 = s->spare_7;
    c->spare_8 = s->spare_8;
    c->lens_kind = s->lens_kind;
    c->camera_kind = s->camera_kind;
    c->spare_2 = s->spare_2;
    if (c->custom_optics != 0) return 1;

    // A matching row replaces the fallback, so an unknown kind is accepted rather than refused.
    // Lens kind 3 yields 1000 and 1250 here, not the 720 and 1331 that init wrote.
    LensPreset lens = kLensFallback;
    for (const LensPreset &p : kLensPresets) {
        if (p.kind == c->lens_kind) lens = p;
    }
    c->lens_radius = lens.radius;
    c->lens_scale = lens.scale;
    c->lens_spare_1 = 0;
    c->lens_spare_2 = 0;

    VideoPreset video = kVideoFallback;
    for (const VideoPreset &p : kVideoPresets) {
        if (p.kind == c->camera_kind) video = p;
    }
    c->video_width = video.width;
    c->video_height = video.height;
    return 1;
}
