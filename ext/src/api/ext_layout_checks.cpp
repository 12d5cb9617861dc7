// The extension's public records' layouts are part of its interface: hosts
// in other languages lay them out by hand. Each offset is given for 64-bit
// targets, 32-bit Windows, and 32-bit x86 System V (Linux i386), whose C
// ABI aligns a double or int64 inside a record to 4 bytes only.
#include <cstddef>

#include "qzfptz_ext.h"

namespace {

// Pointer width alone picks the 64-bit column, so 64-bit Windows and 64-bit Linux share one set of
// offsets. It holds only while the records use types of the same width on both, since a field of
// type long would differ.
constexpr bool kWide = sizeof(void *) == 8;
#if defined(__i386__) && !defined(_WIN32)
// The _WIN32 test matters because some Windows compilers define __i386__ too. Without it a 32-bit
// Windows build could be checked against the System V column and fail on doubles aligned to 8.
constexpr bool kSysV32 = true;
#else
constexpr bool kSysV32 = false;
#endif

// kWide is tested first, then kSysV32, so any other 32-bit target falls to the win32 column. For
// target_height_m of the locate record, pick(32, 32, 28) gives 32 on 64-bit and on 32-bit Windows,
// and 28 on Linux i386. It must stay constexpr, since static_assert calls it.
constexpr size_t pick(size_t wide, size_t win32, size_t sysv32) {
    return kWide ? wide : kSysV32 ? sysv32 : win32;
}

}  // namespace

// Each use is checked at compile time and costs nothing at run time. The message joins the
// stringized type and field, so a failed build names the exact field that moved.
#define EXT_AT(type, field, off64, win32, sysv32) \
    static_assert(offsetof(type, field) == pick(off64, win32, sysv32), #type "." #field)

// pick treats whatever is not 8 bytes wide as 32-bit, so another pointer size would be held to the
// wrong column without this.
static_assert(sizeof(void *) == 8 || sizeof(void *) == 4, "32- or 64-bit targets only");

EXT_AT(QZFPTZ_EXT_CALI_PARAM, size, 0, 0, 0);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, count, 4, 4, 4);
// From here four fields take 8 bytes each on 64-bit targets and 4 on 32-bit ones, as pointers do.
// That is the whole difference between image_width at 40 and at 24: four times 4 bytes.
EXT_AT(QZFPTZ_EXT_CALI_PARAM, master_x, 8, 8, 8);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, master_y, 16, 12, 12);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, dome_pan, 24, 16, 16);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, dome_tilt, 32, 20, 20);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, image_width, 40, 24, 24);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, image_height, 44, 28, 28);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, model, 48, 32, 32);
EXT_AT(QZFPTZ_EXT_CALI_PARAM, flags, 52, 36, 36);
// On 32-bit targets flags ends at 36 + 4 = 40, already a multiple of 8, so both 32-bit columns
// agree and no gap appears before this 8-byte field.
EXT_AT(QZFPTZ_EXT_CALI_PARAM, mount_height_m, 56, 40, 40);
// Appended fields: the record as it first came ends where they begin.
EXT_AT(QZFPTZ_EXT_CALI_PARAM, master_hfov_deg, 64, 48, 48);
// The last field ends at 72 + 8 = 80, or 56 + 8 = 64, which is exactly the record size asserted
// next. The record therefore has no tail padding in which a new field could hide.
EXT_AT(QZFPTZ_EXT_CALI_PARAM, click_accuracy_px, 72, 56, 56);
static_assert(sizeof(QZFPTZ_EXT_CALI_PARAM) == pick(80, 64, 64), "ext cali record");

EXT_AT(QZFPTZ_EXT_BLOCK, bytes, 0, 0, 0);
EXT_AT(QZFPTZ_EXT_BLOCK, size, 256, 256, 256);
static_assert(sizeof(QZFPTZ_EXT_BLOCK) == 260, "ext block record");
static_assert(QZFPTZ_EXT_BLOCK_SIZE <= QZFPTZ_EXT_BLOCK_MAX, "block larger than its maximum");

// Every field of the report sits at its natural alignment, so the report is
// the same on every target, as the header promises.
EXT_AT(QZFPTZ_EXT_REPORT, size, 0, 0, 0);
EXT_AT(QZFPTZ_EXT_REPORT, model, 4, 4, 4);
EXT_AT(QZFPTZ_EXT_REPORT, reason, 8, 8, 8);
EXT_AT(QZFPTZ_EXT_REPORT, count, 12, 12, 12);
EXT_AT(QZFPTZ_EXT_REPORT, used_count, 16, 16, 16);
EXT_AT(QZFPTZ_EXT_REPORT, left_out, 20, 20, 20);
EXT_AT(QZFPTZ_EXT_REPORT, has_offset, 24, 24, 24);
EXT_AT(QZFPTZ_EXT_REPORT, fixed_passed, 28, 28, 28);
EXT_AT(QZFPTZ_EXT_REPORT, fixed_values, 32, 32, 32);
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
// The per-pair arrays have 100 entries: 968 - 168 = 800 bytes is 100 doubles, and fixed_share's
// 2168 - 1768 = 400 bytes is 100 four-byte values. Changing that capacity moves every field after
// this one.
EXT_AT(QZFPTZ_EXT_REPORT, residual_deg, 168, 168, 168);
EXT_AT(QZFPTZ_EXT_REPORT, loo_deg, 968, 968, 968);
EXT_AT(QZFPTZ_EXT_REPORT, fixed_share, 1768, 1768, 1768);
EXT_AT(QZFPTZ_EXT_REPORT, master_kind, 2168, 2168, 2168);
EXT_AT(QZFPTZ_EXT_REPORT, lens_kind, 2172, 2172, 2172);
EXT_AT(QZFPTZ_EXT_REPORT, lens_family, 2176, 2176, 2176);
EXT_AT(QZFPTZ_EXT_REPORT, lens_count, 2180, 2180, 2180);
EXT_AT(QZFPTZ_EXT_REPORT, lens_supported, 2184, 2184, 2184);
EXT_AT(QZFPTZ_EXT_REPORT, lens_criterion, 2188, 2188, 2188);
EXT_AT(QZFPTZ_EXT_REPORT, has_lens_score, 2192, 2192, 2192);
EXT_AT(QZFPTZ_EXT_REPORT, has_core_lens, 2196, 2196, 2196);
EXT_AT(QZFPTZ_EXT_REPORT, core_lens_radius, 2200, 2200, 2200);
EXT_AT(QZFPTZ_EXT_REPORT, core_lens_scale, 2204, 2204, 2204);
EXT_AT(QZFPTZ_EXT_REPORT, has_core_fisheye, 2208, 2208, 2208);
EXT_AT(QZFPTZ_EXT_REPORT, core_fisheye_c2, 2212, 2212, 2212);
EXT_AT(QZFPTZ_EXT_REPORT, core_fisheye_c1, 2216, 2216, 2216);
EXT_AT(QZFPTZ_EXT_REPORT, core_fisheye_c0, 2220, 2220, 2220);
EXT_AT(QZFPTZ_EXT_REPORT, lens_terms, 2224, 2224, 2224);
// There is one more score than there are terms, because the scores run from zero terms up to five:
// 2312 - 2264 = 48 bytes is six doubles, while lens_terms takes 40 bytes for five.
EXT_AT(QZFPTZ_EXT_REPORT, lens_score, 2264, 2264, 2264);
EXT_AT(QZFPTZ_EXT_REPORT, lens_corner_distortion_pct, 2312, 2312, 2312);
EXT_AT(QZFPTZ_EXT_REPORT, lens_edge_deviation_deg, 2320, 2320, 2320);
// This field ends at 2336, where focal_source begins. kReportSize2_0 is taken from that offset as
// the least size a host may pass, so inserting a field before it would refuse hosts built with the
// shorter record.
EXT_AT(QZFPTZ_EXT_REPORT, core_settings_cost_deg, 2328, 2328, 2328);
// Appended fields.
EXT_AT(QZFPTZ_EXT_REPORT, focal_source, 2336, 2336, 2336);
EXT_AT(QZFPTZ_EXT_REPORT, has_spread, 2340, 2340, 2340);
EXT_AT(QZFPTZ_EXT_REPORT, has_focal_estimate, 2344, 2344, 2344);
EXT_AT(QZFPTZ_EXT_REPORT, focal_determined, 2348, 2348, 2348);
EXT_AT(QZFPTZ_EXT_REPORT, offset_sd_m, 2352, 2352, 2352);
EXT_AT(QZFPTZ_EXT_REPORT, dome_height_sd_m, 2376, 2376, 2376);
EXT_AT(QZFPTZ_EXT_REPORT, focal_length_px, 2384, 2384, 2384);
EXT_AT(QZFPTZ_EXT_REPORT, focal_length_sd_px, 2392, 2392, 2392);
EXT_AT(QZFPTZ_EXT_REPORT, hfov_deg, 2400, 2400, 2400);
EXT_AT(QZFPTZ_EXT_REPORT, principal_x_px, 2408, 2408, 2408);
EXT_AT(QZFPTZ_EXT_REPORT, principal_y_px, 2416, 2416, 2416);
EXT_AT(QZFPTZ_EXT_REPORT, focal_estimate_px, 2424, 2424, 2424);
EXT_AT(QZFPTZ_EXT_REPORT, focal_estimate_sd_px, 2432, 2432, 2432);
EXT_AT(QZFPTZ_EXT_REPORT, fit_checkable, 2440, 2440, 2440);
EXT_AT(QZFPTZ_EXT_REPORT, has_base_tilt, 2444, 2444, 2444);
EXT_AT(QZFPTZ_EXT_REPORT, candidate_fitted, 2448, 2448, 2448);
EXT_AT(QZFPTZ_EXT_REPORT, candidate_spare, 2464, 2464, 2464);
EXT_AT(QZFPTZ_EXT_REPORT, expected_error_deg, 2480, 2480, 2480);
EXT_AT(QZFPTZ_EXT_REPORT, base_tilt_deg, 2488, 2488, 2488);
EXT_AT(QZFPTZ_EXT_REPORT, candidate_loo_deg, 2496, 2496, 2496);
EXT_AT(QZFPTZ_EXT_REPORT, candidate_rms_deg, 2528, 2528, 2528);
EXT_AT(QZFPTZ_EXT_REPORT, candidate_scatter_deg, 2560, 2560, 2560);
EXT_AT(QZFPTZ_EXT_REPORT, off_ground_shown, 2592, 2592, 2592);
EXT_AT(QZFPTZ_EXT_REPORT, off_ground_count, 2596, 2596, 2596);
EXT_AT(QZFPTZ_EXT_REPORT, off_ground, 2600, 2600, 2600);
EXT_AT(QZFPTZ_EXT_REPORT, off_ground_height_m, 3000, 3000, 3000);
EXT_AT(QZFPTZ_EXT_REPORT, off_ground_height_sd_m, 3800, 3800, 3800);
EXT_AT(QZFPTZ_EXT_REPORT, noise_source, 4600, 4600, 4600);
EXT_AT(QZFPTZ_EXT_REPORT, noise_pairs, 4604, 4604, 4604);
EXT_AT(QZFPTZ_EXT_REPORT, noise_px, 4608, 4608, 4608);
EXT_AT(QZFPTZ_EXT_REPORT, flag_floor_deg, 4616, 4616, 4616);
EXT_AT(QZFPTZ_EXT_REPORT, flag_scale, 4624, 4624, 4624);
static_assert(sizeof(QZFPTZ_EXT_REPORT) == 5424, "ext report");

EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, size, 0, 0, 0);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, block_size, 4, 4, 4);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, block, 8, 8, 8);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, left, 16, 12, 12);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, top, 18, 14, 14);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, right, 20, 16, 16);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, bottom, 22, 18, 18);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, image_width, 24, 20, 20);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, image_height, 28, 24, 24);
// On 32-bit targets image_height ends at 28. Windows pads to 32 to align the double to 8, while
// Linux i386 places it at 28 directly, and the 4-byte difference carries through the fields below.
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, target_height_m, 32, 32, 28);
// Appended fields: the record as it first came ends where they begin.
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, aim_flags, 40, 40, 36);
// A pointer after a single 4-byte field: on 64-bit targets it skips from 44 to 48, and on 32-bit
// ones it follows aim_flags at once.
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, info, 48, 44, 40);
EXT_AT(QZFPTZ_EXT_LOCATE_PARAM, aim_fraction, 56, 48, 44);
// No padding at the end, where a later field would go unnoticed.
static_assert(sizeof(QZFPTZ_EXT_LOCATE_PARAM) == pick(64, 56, 52), "ext locate record");

EXT_AT(QZFPTZ_EXT_LOCATE_INFO, size, 0, 0, 0);
EXT_AT(QZFPTZ_EXT_LOCATE_INFO, aim, 4, 4, 4);
EXT_AT(QZFPTZ_EXT_LOCATE_INFO, height_source, 8, 8, 8);
EXT_AT(QZFPTZ_EXT_LOCATE_INFO, foot_on_ground, 12, 12, 12);
EXT_AT(QZFPTZ_EXT_LOCATE_INFO, target_height_m, 16, 16, 16);
EXT_AT(QZFPTZ_EXT_LOCATE_INFO, target_width_m, 24, 24, 24);
EXT_AT(QZFPTZ_EXT_LOCATE_INFO, distance_m, 32, 32, 32);
EXT_AT(QZFPTZ_EXT_LOCATE_INFO, foot_x, 40, 40, 40);
EXT_AT(QZFPTZ_EXT_LOCATE_INFO, foot_y, 48, 48, 48);
EXT_AT(QZFPTZ_EXT_LOCATE_INFO, top_x, 56, 56, 56);
EXT_AT(QZFPTZ_EXT_LOCATE_INFO, top_y, 64, 64, 64);
// kLocateInfoSize2_0 is this same sizeof. Appending a field therefore also means pinning that
// constant at 72, or hosts built with today's record would be refused.
static_assert(sizeof(QZFPTZ_EXT_LOCATE_INFO) == 72, "ext locate info");
