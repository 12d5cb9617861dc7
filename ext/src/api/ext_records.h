// The host's records that grow ("Records that grow" in qzfptz_ext.h): an
// input record read into a full local copy, whatever size the host was
// built with, and the report written as far as the host's record reaches.
#ifndef QZFPTZ_EXT_RECORDS_H
#define QZFPTZ_EXT_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "locate/ext_locate.h"
#include "qzfptz_ext.h"

namespace fptz_ext {

// The least size of each record: the record as it was when its size field
// came in. Later releases append fields and keep these.
constexpr int32_t kCaliParamSize2_0 =
    static_cast<int32_t>(offsetof(QZFPTZ_EXT_CALI_PARAM, master_hfov_deg));
constexpr int32_t kReportSize2_0 = static_cast<int32_t>(offsetof(QZFPTZ_EXT_REPORT, focal_source));
// The locate record stops before its first appended field.
constexpr int32_t kLocateParamSize2_0 =
    static_cast<int32_t>(offsetof(QZFPTZ_EXT_LOCATE_PARAM, aim_flags));
constexpr int32_t kLocateInfoSize2_0 = static_cast<int32_t>(sizeof(QZFPTZ_EXT_LOCATE_INFO));

inline bool record_size_ok(int32_t size, int32_t least) {
    return size >= least && size <= QZFPTZ_EXT_RECORD_MAX;
}

// False when the host's size is out of range, or when its record is longer
// than this library's and the bytes past it are not zero (a field of a
// later release asked for). Otherwise *out holds the fields the host's
// record reaches and zeros past them.
template <typename T>
bool read_record(const T *host, int32_t least, T *out) {
    int32_t size = 0;
    std::memcpy(&size, host, sizeof size);
    if (!record_size_ok(size, least)) return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(host);
    const size_t mine = sizeof(T);
    const size_t theirs = static_cast<size_t>(size);
    for (size_t i = mine; i < theirs; ++i) {
        if (bytes[i] != 0) return false;
    }
    std::memset(static_cast<void *>(out), 0, mine);
    std::memcpy(static_cast<void *>(out), host, theirs < mine ? theirs : mine);
    return true;
}

inline bool report_writable(const QZFPTZ_EXT_REPORT *host) {
    return record_size_ok(host->size, kReportSize2_0);
}

// Writes as much of the report as the host's record holds (checked by
// report_writable) and sets its size to that count.
inline void write_report(const QZFPTZ_EXT_REPORT &mine, QZFPTZ_EXT_REPORT *host) {
    const size_t theirs = static_cast<size_t>(host->size);
    const size_t n = theirs < sizeof mine ? theirs : sizeof mine;
    QZFPTZ_EXT_REPORT r = mine;
    r.size = static_cast<int32_t>(n);
    std::memcpy(static_cast<void *>(host), &r, n);
}

inline bool info_writable(const QZFPTZ_EXT_LOCATE_INFO *host) {
    int32_t size = 0;
    std::memcpy(&size, host, sizeof size);
    return record_size_ok(size, kLocateInfoSize2_0);
}

// Writes as much of the locate's findings as the host's record holds
// (checked by info_writable), picture points in norm units of w x h.
inline void write_info(const LocateFindings &f, int32_t w, int32_t h,
                       QZFPTZ_EXT_LOCATE_INFO *host) {
    QZFPTZ_EXT_LOCATE_INFO mine;
    std::memset(&mine, 0, sizeof mine);
    mine.aim = f.aim;
    mine.height_source = f.height_source;
    mine.foot_on_ground = f.foot_on_ground ? 1 : 0;
    mine.target_height_m = f.height;
    mine.target_width_m = f.width;
    mine.distance_m = f.distance;
    mine.foot_x = f.foot_x * 8192.0 / w;
    mine.foot_y = f.foot_y * 8192.0 / h;
    mine.top_x = f.top_x * 8192.0 / w;
    mine.top_y = f.top_y * 8192.0 / h;
    int32_t theirs = 0;
    std::memcpy(&theirs, host, sizeof theirs);
    const size_t n =
        static_cast<size_t>(theirs) < sizeof mine ? static_cast<size_t>(theirs) : sizeof mine;
    mine.size = static_cast<int32_t>(n);
    std::memcpy(static_cast<void *>(host), &mine, n);
}

// The aim a host asks for: QZFPTZ_EXT_AIM_STANDING, with QZFPTZ_EXT_AIM_FRACTION
// and its fraction in 0..1. False for an unknown flag, a fraction flag
// without the standing one, a fraction out of range, or a fraction given
// without its flag.
inline bool read_aim(const QZFPTZ_EXT_LOCATE_PARAM *p, LocateAsk *ask) {
    constexpr int32_t known = QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION;
    const int32_t flags = p->aim_flags;
    if ((flags & ~known) != 0) return false;
    const bool standing = (flags & QZFPTZ_EXT_AIM_STANDING) != 0;
    const bool fraction = (flags & QZFPTZ_EXT_AIM_FRACTION) != 0;
    if (fraction && !standing) return false;
    if (fraction) {
        if (!(p->aim_fraction >= 0 && p->aim_fraction <= 1)) return false;
    } else if (p->aim_fraction != 0) {
        return false;
    }
    ask->target_height = p->target_height_m;
    ask->standing = standing;
    ask->fraction = fraction ? p->aim_fraction : 0.5;
    return true;
}

}  // namespace fptz_ext

#endif
