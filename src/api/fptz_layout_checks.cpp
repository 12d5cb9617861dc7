// The public records' layouts are part of the interface: hosts written in
// other languages lay them out by hand.
#include <cstddef>

#include "qzfptz.h"

constexpr bool kWide = sizeof(void *) == 8;

// Chooses the expected value at compile time, so one table of checks serves both pointer sizes.
constexpr size_t pick(size_t wide, size_t narrow) {
    return kWide ? wide : narrow;
}

// The message joins type and field, so a failed build names the member that moved.
#define FPTZ_AT(type, field, off64, off32) \
    static_assert(offsetof(type, field) == pick(off64, off32), #type "." #field)

static_assert(sizeof(void *) == 8 || sizeof(void *) == 4, "32- or 64-bit targets only");

FPTZ_AT(QZFPTZ_INIT_PARAM, image_width, 0, 0);
FPTZ_AT(QZFPTZ_INIT_PARAM, image_height, 4, 4);
FPTZ_AT(QZFPTZ_INIT_PARAM, zoom_table, 8, 8);
FPTZ_AT(QZFPTZ_INIT_PARAM, zoom_count, 16, 12);
// On 64-bit, zoom_count ends at 20 and four tail bytes round the record up to its pointer
// alignment of 8.
static_assert(sizeof(QZFPTZ_INIT_PARAM) == pick(24, 16), "init record");

FPTZ_AT(QZFPTZ_CALI_PARAM, count, 0, 0);
// Four padding bytes follow count on 64-bit, since a pointer must start at a multiple of 8.
FPTZ_AT(QZFPTZ_CALI_PARAM, master_x, 8, 4);
FPTZ_AT(QZFPTZ_CALI_PARAM, master_y, 16, 8);
FPTZ_AT(QZFPTZ_CALI_PARAM, dome_pan, 24, 12);
FPTZ_AT(QZFPTZ_CALI_PARAM, dome_tilt, 32, 16);
FPTZ_AT(QZFPTZ_CALI_PARAM, image_width, 40, 20);
FPTZ_AT(QZFPTZ_CALI_PARAM, image_height, 44, 24);
static_assert(sizeof(QZFPTZ_CALI_PARAM) == pick(48, 28), "cali record");

FPTZ_AT(QZFPTZ_CALI_RESULT, block, 0, 0);
FPTZ_AT(QZFPTZ_CALI_RESULT, block_size, 8, 4);
static_assert(sizeof(QZFPTZ_CALI_RESULT) == pick(16, 8), "cali result");

FPTZ_AT(QZFPTZ_LOCATE_PARAM, block, 0, 0);
FPTZ_AT(QZFPTZ_LOCATE_PARAM, block_size, 8, 4);
FPTZ_AT(QZFPTZ_LOCATE_PARAM, left, 12, 8);
// The rectangle's edges lie two bytes apart, so widening one would shift those after it and the
// picture size.
FPTZ_AT(QZFPTZ_LOCATE_PARAM, top, 14, 10);
FPTZ_AT(QZFPTZ_LOCATE_PARAM, right, 16, 12);
FPTZ_AT(QZFPTZ_LOCATE_PARAM, bottom, 18, 14);
FPTZ_AT(QZFPTZ_LOCATE_PARAM, image_width, 20, 16);
FPTZ_AT(QZFPTZ_LOCATE_PARAM, image_height, 24, 20);
static_assert(sizeof(QZFPTZ_LOCATE_PARAM) == pick(32, 24), "locate record");

static_assert(sizeof(QZFPTZ_LOCATE_RESULT) == 12, "locate result");

FPTZ_AT(QZFPTZ_CONFIG, image_width, 0, 0);
// This record has the same offsets on both targets. Only selected fields are pinned; a size change
// between two of them moves the next one.
FPTZ_AT(QZFPTZ_CONFIG, video_width, 44, 44);
FPTZ_AT(QZFPTZ_CONFIG, fisheye_cx, 52, 52);
FPTZ_AT(QZFPTZ_CONFIG, lens_kind, 76, 76);
FPTZ_AT(QZFPTZ_CONFIG, camera_kind, 80, 80);
FPTZ_AT(QZFPTZ_CONFIG, spare_2, 84, 84);
FPTZ_AT(QZFPTZ_CONFIG, reserved, 88, 88);
FPTZ_AT(QZFPTZ_CONFIG, spare_3, 104, 104);
FPTZ_AT(QZFPTZ_CONFIG, spare_8, 124, 124);
static_assert(sizeof(QZFPTZ_CONFIG) == 128, "config record");
