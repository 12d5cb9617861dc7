// The extension's public records' layouts are part of its interface: hosts
// in other languages lay them out by hand. Each offset is given for 64-bit
// targets, 32-bit Windows, and 32-bit x86 System V (Linux i386), whose C
// ABI aligns a double or int64 inside a record to 4 bytes only.
#include <cstddef>

#include "qzfptz_ext.h"

namespace {

constexpr bool kWide = sizeof(void *) == 8;
#if defined(__i386__) && !defined(_WIN32)
constexpr bool kSysV32 = true;
#else
constexpr bool kSysV32 = false;
#endif

constexpr size_t pick(size_t wide, size_t win32, size_t sysv32) {
    return kWide ? wide : kSysV32 ? sysv32 : win32;
}

}  // namespace

#define EXT_AT(type, field, off64, win32, sysv32) \
    static_assert(offsetof(type, field) == pick(off64, win32, sysv32), #type "." #field)

static_assert(sizeof(void *) == 8 || sizeof(void *) == 4, "32- or 64-bit targets only");

EXT_AT(QZFPTZ_EXT_CALI_PARAM, count, 0, 0, 0);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, master_x, 8, 4, 4);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, master_y, 16, 8, 8);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, dome_pan, 24, 12, 12);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, dome_tilt, 32, 16, 16);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, image_width, 40, 20, 20);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, image_height, 44, 24, 24);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, model, 48, 28, 28);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, flags, 52, 32, 32);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, mount_height_m, 56, 40, 36);
static_assert(sizeof(QZFPTZ_EXT_CALI_PARAM) == pick(64, 48, 44), "ext cali record");

EXT_AT(QZFPTZ_EXT_BLOCK, bytes, 0, 0, 0);
EXT_AT(QZFPTZ_EXT_BLOCK, size, 256, 256, 256);
static_assert(sizeof(QZFPTZ_EXT_BLOCK) == 260, "ext block record");
static_assert(QZFPTZ_EXT_BLOCK_SIZE <= QZFPTZ_EXT_BLOCK_MAX, "block larger than its maximum");

// Every field of the report sits at its natural alignment, so the report is
// the same on every target, as the header promises.
EXT_AT(QZFPTZ_EXT_REPORT, model, 0, 0, 0);
EXT_AT(QZFPTZ_EXT_REPORT, reason, 4, 4, 4);
EXT_AT(QZFPTZ_EXT_REPORT, count, 8, 8, 8);
EXT_AT(QZFPTZ_EXT_REPORT, used_count, 12, 12, 12);
EXT_AT(QZFPTZ_EXT_REPORT, left_out, 16, 16, 16);
EXT_AT(QZFPTZ_EXT_REPORT, has_offset, 20, 20, 20);
EXT_AT(QZFPTZ_EXT_REPORT, fixed_passed, 24, 24, 24);
EXT_AT(QZFPTZ_EXT_REPORT, fixed_values, 28, 28, 28);
EXT_AT(QZFPTZ_EXT_REPORT, reserved_0, 52, 52, 52);
EXT_AT(QZFPTZ_EXT_REPORT, fixed_residual_sum, 56, 56, 56);
EXT_AT(QZFPTZ_EXT_REPORT, rotation_loo_deg, 64, 64, 64);
EXT_AT(QZFPTZ_EXT_REPORT, plane_loo_deg, 72, 72, 72);
EXT_AT(QZFPTZ_EXT_REPORT, level_loo_deg, 80, 80, 80);
EXT_AT(QZFPTZ_EXT_REPORT, rms_residual_deg, 88, 88, 88);
EXT_AT(QZFPTZ_EXT_REPORT, offset_m, 96, 96, 96);
EXT_AT(QZFPTZ_EXT_REPORT, dome_height_m, 120, 120, 120);
EXT_AT(QZFPTZ_EXT_REPORT, ground_normal, 128, 128, 128);
EXT_AT(QZFPTZ_EXT_REPORT, fisheye_orthogonality, 152, 152, 152);
EXT_AT(QZFPTZ_EXT_REPORT, fisheye_det, 160, 160, 160);
EXT_AT(QZFPTZ_EXT_REPORT, residual_deg, 168, 168, 168);
EXT_AT(QZFPTZ_EXT_REPORT, loo_deg, 968, 968, 968);
EXT_AT(QZFPTZ_EXT_REPORT, fixed_share, 1768, 1768, 1768);
static_assert(sizeof(QZFPTZ_EXT_REPORT) == 2168, "ext report");

EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, block, 0, 0, 0);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, block_size, 8, 4, 4);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, left, 12, 8, 8);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, top, 14, 10, 10);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, right, 16, 12, 12);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, bottom, 18, 14, 14);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, image_width, 20, 16, 16);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, image_height, 24, 20, 20);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, target_height_m, 32, 24, 24);
static_assert(sizeof(QZFPTZ_EXT_LOCATE_PARAM) == pick(40, 32, 32), "ext locate record");
