// The host's records that grow ("Records that grow" in qzfptz_ext.h): an
// input record read into a full local copy, whatever size the host was
// built with, and the report written as far as the host's record reaches.
#ifndef QZFPTZ_EXT_RECORDS_H
#define QZFPTZ_EXT_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qzfptz_ext.h"

namespace fptz_ext {

// The least size of each record: the record as it was when its size field
// came in (this release). A later release appends fields and keeps these.
constexpr int32_t kCaliParamSize2_0 = static_cast<int32_t>(sizeof(QZFPTZ_EXT_CALI_PARAM));
constexpr int32_t kReportSize2_0 = static_cast<int32_t>(sizeof(QZFPTZ_EXT_REPORT));
constexpr int32_t kLocateParamSize2_0 = static_cast<int32_t>(sizeof(QZFPTZ_EXT_LOCATE_PARAM));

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

}  // namespace fptz_ext

#endif
