/*
 * Turns fuzz bytes into calls of the extension library and checks every outcome against a second
 * statement of its rules. The decoders read a FuzzInput in a set order into plain choices, and the
 * checked calls lay these out in guarded arena slots. Each checked call snapshots what must stay
 * as it is, fills the outputs with a pattern, makes the call, verifies the guards and then
 * compares code and contents with what it worked out itself. Calibration and locating share
 * documented_verdict for judging a block, and a calibrated block can go back into decode_ext_block
 * as the start of further inputs.
 */
#include "ext_fuzz_host.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/fptz_core.h"

namespace qzfptz_ext_fuzz {

using qzfptz_fuzz::arena;
using qzfptz_fuzz::current_config;
using qzfptz_fuzz::divides_by_zero;
using qzfptz_fuzz::GuardedArena;
using qzfptz_fuzz::Snapshot;
using qzfptz_fuzz::special_double;

namespace {

// Outputs hold this byte before a call, so that a byte still equal to it counts as not written. It
// is not 0, because a library that cleared an output it should leave alone would then go
// unnoticed.
constexpr unsigned char kPattern = 0xA7;
// The two master kinds as byte 7 of a block and the report's master_kind hold them. A
// configuration's camera_kind has its own numbers, so compare the two only through kind_of.
constexpr int32_t kFisheyeKind = 1;
constexpr int32_t kFixedKind = 2;

// Every camera_kind other than the fisheye's counts as a fixed master, so an odd number in a
// decoded configuration still has exactly one expected kind.
int32_t kind_of(const QZFPTZ_CONFIG &c) {
    return c.camera_kind == QZFPTZ_CAMERA_FISHEYE ? kFisheyeKind : kFixedKind;
}

// The slot belongs to the arena, and callers here do not free it. T has to be a plain record,
// since its bytes are overwritten without regard to constructors.
template <typename T>
T *patterned(const char *name) {
    T *p = arena().make<T>(name);
    std::memset(static_cast<void *>(p), kPattern, sizeof(T));
    return p;
}

// An empty range passes. The checks of what lies behind a record need this, as the remainder is 0
// bytes long when the record fills its slot.
bool all_pattern(const void *p, size_t size) {
    const auto *b = static_cast<const unsigned char *>(p);
    return std::all_of(b, b + size, [](unsigned char v) { return v == kPattern; });
}

// CRC-32 as zlib computes it, table-driven (the library loops bit by bit).
uint32_t crc32_of(const unsigned char *data, size_t size) {
    // Built once, on the first call. Entry n is what the byte n leaves after eight shifts with the
    // reflected polynomial, so the loop below handles a whole byte in one lookup.
    static const struct Table {
        uint32_t v[256];
        Table() {
            for (uint32_t n = 0; n < 256; ++n) {
                uint32_t c = n;
                for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                v[n] = c;
            }
        }
    } table;
    // The register starts with all bits set and is inverted at the end, as the standard asks; for
    // no data the two cancel and the result is 0.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = table.v[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Each byte is widened before its shift. As a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t le32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Goes from byte 7 down, so that p[0] ends as the lowest byte whatever the machine's own order.
// The bits are copied rather than converted, which keeps NaN and infinity as stored, and p needs
// no alignment.
double le_double(const unsigned char *p) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The inverse of le_double. For 1.0, whose bits are 0x3FF0000000000000, it writes six zero bytes,
// then 0xF0 and 0x3F.
void put_le_double(unsigned char *p, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// The checksum's place: the last four bytes of the version's layout.
size_t crc_at(int version) {
    return version == 2 ? 252 : 220;
}

// Call it after the last change to the block, since the checksum covers every byte before its own
// place: 0 to 219 in version 1, 0 to 251 in version 2. The layout comes from the argument and not
// from the version bytes in the block, which may hold something else on purpose.
void seal(unsigned char *b, int version = 1) {
    const size_t at = crc_at(version);
    const uint32_t crc = crc32_of(b, at);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(crc >> (8 * i));
}

// Compares bytes and not numbers: a stored -0.0 has 0x80 in its last byte and fails here, although
// it equals 0 as a double.
bool zero_bytes(const unsigned char *p, size_t n) {
    return std::all_of(p, p + n, [](unsigned char v) { return v == 0; });
}

bool finite_doubles(const unsigned char *p, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(le_double(p + 8 * i))) return false;
    }
    return true;
}

// A NaN differs from 0 and would count as nonzero, so the callers test finite_doubles first. A
// -0.0 counts as zero.
bool any_nonzero_double(const unsigned char *p, int count) {
    for (int i = 0; i < count; ++i) {
        if (le_double(p + 8 * i) != 0) return true;
    }
    return false;
}

// A host's record in a slot as long as the size it declares (when the
// library is to read that far), the bytes past the record zero or not.
template <typename T>
T *record_slot(const T &record, const RecordSize &s, const char *name, bool patterned_tail) {
    const size_t own = sizeof(T);
    // The slot grows only for a declared size above the record's own and within the limit. For a
    // size that is too short, negative or too large it keeps the record's own length, so that the
    // copy below still fits.
    size_t length = own;
    if (s.declared > static_cast<int32_t>(own) && s.declared <= QZFPTZ_EXT_RECORD_MAX) {
        length = static_cast<size_t>(s.declared);
    }
    auto *bytes = static_cast<unsigned char *>(arena().slot(length, 0, name));
    std::memset(bytes, patterned_tail ? kPattern : 0, length);
    std::memcpy(bytes, &record, own);
    // The size is the record's first four bytes, so it must be written after the record is copied,
    // or the record's own first field would replace it.
    std::memcpy(bytes, &s.declared, sizeof s.declared);
    // Only the last byte of the tail is set. A library that looks at just the first bytes behind
    // its own record would miss it and accept a size it must refuse.
    if (!patterned_tail && s.tail_nonzero && length > own) bytes[length - 1] = 0x01;
    return reinterpret_cast<T *>(bytes);
}

// Repeats the length rule of record_slot and has to stay equal to it. The callers scan a slot to
// this length, and a larger answer would take them past its end.
size_t slot_length(const RecordSize &s, size_t own) {
    if (s.declared > static_cast<int32_t>(own) && s.declared <= QZFPTZ_EXT_RECORD_MAX) {
        return static_cast<size_t>(s.declared);
    }
    return own;
}

// The models a block can name. AUTO is a request and not a model, so code that judges a request
// has to allow it separately.
bool is_model(int32_t m) {
    return m == QZFPTZ_EXT_MODEL_ROTATION || m == QZFPTZ_EXT_MODEL_PLANE ||
           m == QZFPTZ_EXT_MODEL_LEVEL_PLANE;
}

// Pairs a model needs, as the header lists them.
int32_t pairs_needed(int32_t model, bool fisheye) {
    // Both plane models need 4 pairs under either master. Rotation and AUTO share the last line,
    // so a fisheye with 3 pairs is refused when a plane is asked for and goes on to a fit under
    // AUTO.
    if (model == QZFPTZ_EXT_MODEL_PLANE || model == QZFPTZ_EXT_MODEL_LEVEL_PLANE) return 4;
    return fisheye ? 2 : 4;
}

// Both ends, 0 and 180, are allowed. The -1 that stands for no value fails, so callers test for it
// first where it may occur.
bool finite_angle(double v) {
    return std::isfinite(v) && v >= 0 && v <= 180;
}

// Copies by the length of the arrays and not by the pair count, because a decoded count may be
// negative or larger than what is really there.
struct HostArrays {
    std::vector<int32_t> x, y, pan, tilt;
    explicit HostArrays(const qzfptz_fuzz::Pairs &p)
        : x(p.x, p.x + p.length),
          y(p.y, p.y + p.length),
          pan(p.pan, p.pan + p.length),
          tilt(p.tilt, p.tilt + p.length) {}
    // Takes the same pairs the copy was made from: it reads as many entries from p as were copied,
    // without looking at p.length.
    bool same(const qzfptz_fuzz::Pairs &p) const {
        return std::equal(x.begin(), x.end(), p.x) && std::equal(y.begin(), y.end(), p.y) &&
               std::equal(pan.begin(), pan.end(), p.pan) &&
               std::equal(tilt.begin(), tilt.end(), p.tilt);
    }
};

// Report entries at and past count must be 0.
void check_report_tail(const QZFPTZ_EXT_REPORT &r, int32_t count) {
    for (int32_t i = count; i < QZFPTZ_MAX_PAIRS; ++i) {
        FUZZ_CHECK(r.residual_deg[i] == 0 && r.loo_deg[i] == 0 && r.fixed_share[i] == 0,
                   "report entry past count not 0");
    }
}

// The value -1 means that no such error was worked out. Unlike finite_angle this sets no upper
// limit.
bool loo_or_none(double v) {
    return v == -1 || (std::isfinite(v) && v >= 0);
}

}  // namespace

// Copies the whole instance but remembers where the solver's workspace lies in it, as offsets from
// the start. The library may scribble in that range, so unchanged leaves it out.
InstanceSnapshot::InstanceSnapshot(const Host &host) {
    const auto *base = static_cast<const unsigned char *>(host.memory);
    const fptz_core::Workspace solver = fptz_core::solver_workspace(host.memory);
    arena_from_ = static_cast<size_t>(solver.base - base);
    arena_to_ = arena_from_ + solver.size;
    // Has to hold before any comparison: with the workspace's end past the instance, the length of
    // the second stretch in unchanged would wrap round to a huge number.
    FUZZ_CHECK(arena_to_ <= static_cast<size_t>(host.size), "solver arena outside the instance");
    bytes_.assign(base, base + host.size);
}

// Compares the stretch before the workspace and the one after it. In an instance of 1000 bytes
// with the workspace at 200 to 699, these are bytes 0 to 199 and 700 to 999.
bool InstanceSnapshot::unchanged(const Host &host) const {
    const auto *base = static_cast<const unsigned char *>(host.memory);
    return std::memcmp(base, bytes_.data(), arena_from_) == 0 &&
           std::memcmp(base + arena_to_, bytes_.data() + arena_to_, bytes_.size() - arena_to_) == 0;
}

// Twelve draws in sixteen keep the record's own size, so that most inputs get past the size check.
// The others are too short, a little longer, or at the far limits.
RecordSize decode_record_size(FuzzInput &in, int32_t own) {
    RecordSize s;
    s.declared = own;
    const uint32_t k = in.pick(16);
    if (k < 12) return s;
    if (k == 12) {
        static const int32_t kShort[] = {0, -1, 4, INT32_MIN};
        // Half of the short sizes lie 4 to 16 bytes below the record's own, and may still cover
        // the fields a host's earlier record had. The other half are plainly unusable values.
        s.declared =
            in.one_in(2) ? own - 4 * static_cast<int32_t>(1 + in.pick(4)) : kShort[in.pick(4)];
    } else if (k == 13 || k == 14) {
        // One to 64 bytes longer, as from a host with a newer header. With a zero tail the record
        // must be accepted, and with the nonzero byte of draw 14 it must be refused.
        s.declared = own + 1 + static_cast<int32_t>(in.pick(64));
        s.tail_nonzero = k == 14;
    } else {
        // The limit itself is still accepted; one above it and the largest integer are not.
        static const int32_t kFar[] = {QZFPTZ_EXT_RECORD_MAX, QZFPTZ_EXT_RECORD_MAX + 1, INT32_MAX};
        s.declared = kFar[in.pick(3)];
    }
    return s;
}

// Here own is the smallest size to accept, which need not be the size of today's record: callers
// pass the length of the record before its later fields to keep older hosts valid.
bool record_size_accepted(const RecordSize &s, int32_t own) {
    return s.declared >= own && s.declared <= QZFPTZ_EXT_RECORD_MAX && !s.tail_nonzero;
}

ExtCalibration decode_ext_calibration(FuzzInput &in, Host *host) {
    // The order of the reads gives a stored input its meaning. A new read belongs at the end,
    // since one put in earlier would shift all values after it.
    ExtCalibration k;
    k.base = qzfptz_fuzz::decode_calibration(in, host);
    static const int32_t kModels[] = {QZFPTZ_EXT_MODEL_AUTO, QZFPTZ_EXT_MODEL_ROTATION,
                                      QZFPTZ_EXT_MODEL_PLANE, QZFPTZ_EXT_MODEL_LEVEL_PLANE};
    const uint32_t m = in.pick(8);
    if (m < 6) {
        // With m from 0 to 5 the remainder gives AUTO and ROTATION two chances each, and the two
        // plane models one each.
        k.model = kModels[m % 4];
    } else if (m == 6) {
        k.model = in.edgy_i32();
    } else {
        // These numbers name the core's fits in a report. As a request to QZFPTZ_EXT_Calibrate
        // they have to be refused.
        k.model = in.one_in(2) ? QZFPTZ_EXT_MODEL_CORE_FISHEYE : QZFPTZ_EXT_MODEL_CORE_FIXED;
    }
    const uint32_t f = in.pick(8);
    // Five draws in eight set no flag, two keep all pairs, and one takes an arbitrary number that
    // usually has unknown bits. The geometry flag is added further down.
    k.flags = f < 5 ? 0 : f < 7 ? QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS : in.edgy_i32();
    const uint32_t h = in.pick(8);
    if (h < 4) {
        k.mount_height_m = 0;
    } else if (h < 6) {
        k.mount_height_m = 2 + in.byte() / 16.0;
    } else if (h == 6) {
        k.mount_height_m = special_double(in);
    } else {
        // A byte of 0 gives -0.0, which is not below 0, so that one height passes as no height
        // while 1 to 255 are refused.
        k.mount_height_m = -static_cast<double>(in.byte());
    }
    // Read last, so that inputs made before records had a size keep their
    // meaning (a spent input reads as 0: the record's own size).
    k.param_size = decode_record_size(in, static_cast<int32_t>(sizeof(QZFPTZ_EXT_CALI_PARAM)));
    k.report_size = decode_record_size(in, static_cast<int32_t>(sizeof(QZFPTZ_EXT_REPORT)));
    k.report_size.tail_nonzero = false;  // never read: the host's bytes past it stay
    // A fixed master's geometry asked for, and a field of view (a spent
    // input reads as neither).
    if (in.pick(4) == 3) k.flags |= QZFPTZ_EXT_FLAG_FIXED_GEOMETRY;
    const uint32_t v = in.pick(8);
    if (v == 4 || v == 5) {
        k.master_hfov_deg = 20 + in.byte() / 2.0;
    } else if (v == 6) {
        k.master_hfov_deg = special_double(in);
    } else if (v == 7) {
        // Runs across the limit of 180 degrees: a byte of 63 gives 179.984 and is accepted, a byte
        // of 64 gives exactly 180 and is refused.
        k.master_hfov_deg = 179 + in.byte() / 64.0;
    }
    // The host's click accuracy: mostly none, a plausible one, one past the
    // limit, or a special value.
    const uint32_t c = in.pick(8);
    if (c == 4 || c == 5) {
        k.click_accuracy_px = in.byte() / 16.0;
    } else if (c == 6) {
        k.click_accuracy_px = special_double(in);
    } else if (c == 7) {
        // Runs from 2 px below the limit to almost 2 px above it. A byte of 128 gives the limit
        // itself, which is still accepted, and 129 is the first to be refused.
        k.click_accuracy_px = QZFPTZ_EXT_CLICK_MAX_PX + (in.byte() - 128) / 64.0;
    }
    return k;
}

// The record points at the decoded arrays themselves and not at copies, which is why the callers
// compare those arrays after the call. Its size stays 0 here, because record_slot writes the
// declared one.
QZFPTZ_EXT_CALI_PARAM *param_slot(const ExtCalibration &k) {
    QZFPTZ_EXT_CALI_PARAM record{};
    QZFPTZ_EXT_CALI_PARAM *p = &record;
    p->count = k.base.pairs.count;
    p->master_x = k.base.pairs.x;
    p->master_y = k.base.pairs.y;
    p->dome_pan = k.base.pairs.pan;
    p->dome_tilt = k.base.pairs.tilt;
    p->image_width = k.base.image_width;
    p->image_height = k.base.image_height;
    p->model = k.model;
    p->flags = k.flags;
    p->mount_height_m = k.mount_height_m;
    p->master_hfov_deg = k.master_hfov_deg;
    p->click_accuracy_px = k.click_accuracy_px;
    // All fields are filled even when the declared size ends before them. A library that reads
    // beyond that size then meets real values, where hfov_read and click_read expect it to take 0.
    return record_slot(record, k.param_size, "ext cali record", false);
}

// One input in 24 gets a null pointer. The cast needs the CaliNull values to run on from 1, with
// choices as the highest one that the call in question has.
CaliNull decode_null(FuzzInput &in, int choices) {
    if (!in.one_in(24)) return kNoNull;
    return static_cast<CaliNull>(1 + in.pick(static_cast<uint32_t>(choices)));
}

namespace {

// Nulls one of the four arrays, chosen by the pair count (any is fine).
void null_an_array(QZFPTZ_EXT_CALI_PARAM *p) {
    // The cast keeps the remainder within 0 to 3 for a negative count: -1 becomes 4294967295,
    // which leaves 3 and nulls dome_tilt.
    switch (static_cast<uint32_t>(p->count) % 4) {
        case 0:
            p->master_x = nullptr;
            break;
        case 1:
            p->master_y = nullptr;
            break;
        case 2:
            p->dome_pan = nullptr;
            break;
        default:
            p->dome_tilt = nullptr;
            break;
    }
}

// The records as they first came: their fields appended since are optional.
constexpr int32_t kCaliParamFirst =
    static_cast<int32_t>(offsetof(QZFPTZ_EXT_CALI_PARAM, master_hfov_deg));
// The offset of the first appended field is also the length of the record before it, so this is
// the smallest size a host may declare. core_checked uses it as the place from which a core fit's
// report has to be 0.
constexpr int32_t kReportFirst = static_cast<int32_t>(offsetof(QZFPTZ_EXT_REPORT, focal_source));

bool records_accepted(const ExtCalibration &k) {
    return record_size_accepted(k.param_size, kCaliParamFirst) &&
           record_size_accepted(k.report_size, kReportFirst);
}

// The field of view the library reads: 0 past the host's record.
double hfov_read(const ExtCalibration &k) {
    // The offset of the next field is where this one ends, so a record that stops inside the field
    // of view counts as not having it. A field added between the two would need this bound moved.
    return k.param_size.declared >=
                   static_cast<int32_t>(offsetof(QZFPTZ_EXT_CALI_PARAM, click_accuracy_px))
               ? k.master_hfov_deg
               : 0;
}

// The click accuracy the library reads: 0 past the host's record.
double click_read(const ExtCalibration &k) {
    // This is the record's last field, so its end is the size of the whole record. Appending
    // another field means replacing sizeof by that field's offset.
    return k.param_size.declared >= static_cast<int32_t>(sizeof(QZFPTZ_EXT_CALI_PARAM))
               ? k.click_accuracy_px
               : 0;
}

// The bytes of the report the library writes.
int32_t report_written(const ExtCalibration &k) {
    // The smaller of the host's size and this build's. An older, shorter record is filled as far
    // as it goes, and a longer one keeps its extra bytes. The result is also the value the
    // report's size field must hold.
    const int32_t own = static_cast<int32_t>(sizeof(QZFPTZ_EXT_REPORT));
    return k.report_size.declared < own ? k.report_size.declared : own;
}

// The appended fields of a report that holds them: the geometry's spread
// and a fixed master's focal length only with their flags, and sane.
void check_report_appended(const ExtCalibration &k, const QZFPTZ_EXT_REPORT &r, bool fisheye,
                           bool focal_in_block) {
    // The fields checked below come before fit_checkable, so a report that reaches that offset
    // holds them all. In a shorter one they may still be the fill pattern and cannot be judged.
    if (report_written(k) < static_cast<int32_t>(offsetof(QZFPTZ_EXT_REPORT, fit_checkable))) {
        return;
    }
    FUZZ_CHECK(r.has_spread == 0 || r.has_offset == 1, "spread without geometry");
    for (int a = 0; a < 3; ++a) {
        FUZZ_CHECK(r.has_spread ? std::isfinite(r.offset_sd_m[a]) && r.offset_sd_m[a] >= 0
                                : r.offset_sd_m[a] == 0,
                   "offset's standard error");
    }
    FUZZ_CHECK(r.has_spread ? std::isfinite(r.dome_height_sd_m) && r.dome_height_sd_m >= 0
                            : r.dome_height_sd_m == 0,
               "dome height's standard error");
    // A fixed master gets geometry only on request, and either the flag or a field of view above 0
    // is one. A fisheye needs no request.
    const bool asked = (k.flags & QZFPTZ_EXT_FLAG_FIXED_GEOMETRY) != 0 || hfov_read(k) > 0;
    FUZZ_CHECK(r.has_focal_estimate == 0 || (!fisheye && asked && k.mount_height_m > 0),
               "a focal length estimate not asked for");
    FUZZ_CHECK(r.focal_determined == 0 || r.has_focal_estimate == 1, "determined without estimate");
    // Holds in both directions: a block with a focal length needs its source in the report, and a
    // named source needs the focal length in the block.
    FUZZ_CHECK((r.focal_source != QZFPTZ_EXT_FOCAL_NONE) == focal_in_block,
               "focal source and block disagree");
    if (r.focal_source == QZFPTZ_EXT_FOCAL_NONE) {
        FUZZ_CHECK(r.focal_length_px == 0 && r.focal_length_sd_px == 0 && r.hfov_deg == 0 &&
                       r.principal_x_px == 0 && r.principal_y_px == 0,
                   "focal length without its source");
    } else {
        FUZZ_CHECK(r.focal_source == QZFPTZ_EXT_FOCAL_FITTED ||
                       (r.focal_source == QZFPTZ_EXT_FOCAL_GIVEN && hfov_read(k) > 0),
                   "focal source");
        // A fitted focal length may go into the block only if the pairs determine it. With the
        // check above, that also means an estimate must be in the report.
        FUZZ_CHECK(r.focal_source != QZFPTZ_EXT_FOCAL_FITTED || r.focal_determined == 1,
                   "a focal length taken from pairs that do not pin it");
        FUZZ_CHECK(std::isfinite(r.focal_length_px) && r.focal_length_px > 0 && r.hfov_deg > 0 &&
                       r.hfov_deg < 180 && std::isfinite(r.principal_x_px) &&
                       std::isfinite(r.principal_y_px),
                   "focal length not sane");
    }
}

// The appended fields: written only as far as the host's record reaches.
bool appended_reached(const QZFPTZ_EXT_REPORT &r) {
    // Equality is enough, as the size written is never above this build's own. Check the size
    // field against report_written first, as check_calibrated does.
    return r.size == static_cast<int32_t>(sizeof r);
}

// The appended fields of how AUTO judged its candidates.
// The clicks' scatter the wrong-pair search took: the host's where it gave
// one, and a floor in proportion to it.
void check_noise(const ExtCalibration &k, const QZFPTZ_EXT_REPORT &r) {
    const double given = click_read(k);
    // A click accuracy from the host has to come back unchanged, so the comparison is exact and no
    // pairs may be counted towards an estimate.
    if (given > 0) {
        FUZZ_CHECK(
            r.noise_source == QZFPTZ_EXT_NOISE_HOST && r.noise_px == given && r.noise_pairs == 0,
            "the host's click accuracy not the one taken");
    } else {
        FUZZ_CHECK(r.noise_source == QZFPTZ_EXT_NOISE_ASSUMED ||
                       r.noise_source == QZFPTZ_EXT_NOISE_PAIRS ||
                       r.noise_source == QZFPTZ_EXT_NOISE_HOST,
                   "unknown noise source");
        FUZZ_CHECK(r.noise_source != QZFPTZ_EXT_NOISE_ASSUMED || r.noise_px == 2,
                   "assumed clicks other than 2 px");
        FUZZ_CHECK(r.noise_source == QZFPTZ_EXT_NOISE_PAIRS ||
                       (r.noise_source == QZFPTZ_EXT_NOISE_HOST) || r.noise_pairs == 0,
                   "noise pairs without the pairs' estimate");
    }
    FUZZ_CHECK(r.noise_source != QZFPTZ_EXT_NOISE_PAIRS ||
                   (r.noise_pairs >= 4 && r.noise_pairs <= r.count),
               "the pairs' estimate from too few or too many errors");
    FUZZ_CHECK(std::isfinite(r.noise_px) && r.noise_px >= 0, "noise not finite");
    // The floor is at least 1 degree unless the host gave the accuracy. Then it follows the host's
    // figure and only has to stay above 0.
    FUZZ_CHECK(std::isfinite(r.flag_floor_deg) && r.flag_floor_deg > 0 &&
                   (r.noise_source == QZFPTZ_EXT_NOISE_HOST || r.flag_floor_deg >= 1),
               "flag floor");
}

void check_choice(const QZFPTZ_EXT_REPORT &r, bool fisheye) {
    for (int c = 0; c < 4; ++c) {
        if (r.candidate_fitted[c] == 0) {
            // A candidate that was not fitted has 0 spare and -1 for each of its figures. The -1
            // keeps it apart from a fit whose error really is 0.
            FUZZ_CHECK(r.candidate_spare[c] == 0 && r.candidate_loo_deg[c] == -1 &&
                           r.candidate_rms_deg[c] == -1 && r.candidate_scatter_deg[c] == -1,
                       "figures of a candidate not fitted");
            continue;
        }
        FUZZ_CHECK(r.candidate_fitted[c] == 1, "candidate fitted flag");
        // The core's fit competes only for a fixed master with at most 5 pairs in use, and it
        // never brings a leave-one-out error.
        FUZZ_CHECK(c != QZFPTZ_EXT_CANDIDATE_CORE ||
                       (!fisheye && r.used_count <= 5 && r.candidate_loo_deg[c] == -1),
                   "the core's candidate beyond a fixed master's few pairs");
        FUZZ_CHECK(r.candidate_loo_deg[c] == -1 || finite_angle(r.candidate_loo_deg[c]),
                   "candidate leave-one-out not an angle");
        FUZZ_CHECK(finite_angle(r.candidate_rms_deg[c]), "candidate residual not an angle");
        // Scatter needs more readings than the model uses up. With nothing to spare it must be -1,
        // because a 0 would look like a perfect fit.
        FUZZ_CHECK(r.candidate_spare[c] > 0 ? std::isfinite(r.candidate_scatter_deg[c]) &&
                                                  r.candidate_scatter_deg[c] >= 0
                                            : r.candidate_scatter_deg[c] == -1,
                   "candidate scatter and spare disagree");
        FUZZ_CHECK(r.candidate_spare[c] <= 2 * r.used_count + 2, "candidate spare");
    }
    // The report holds these three errors twice. As an unfitted candidate has -1, this also makes
    // the model's own field -1 in that case.
    FUZZ_CHECK(r.candidate_loo_deg[QZFPTZ_EXT_CANDIDATE_ROTATION] == r.rotation_loo_deg &&
                   r.candidate_loo_deg[QZFPTZ_EXT_CANDIDATE_LEVEL_PLANE] == r.level_loo_deg &&
                   r.candidate_loo_deg[QZFPTZ_EXT_CANDIDATE_PLANE] == r.plane_loo_deg,
               "candidate and model leave-one-out errors differ");
    int32_t chosen = QZFPTZ_EXT_CANDIDATE_PLANE;
    // The reason is tested before the model, because a core choice also reports ROTATION as its
    // model and would otherwise be taken for the rotation candidate.
    if (r.reason == QZFPTZ_EXT_REASON_CORE_RESIDUALS) {
        chosen = QZFPTZ_EXT_CANDIDATE_CORE;
    } else if (r.model == QZFPTZ_EXT_MODEL_ROTATION) {
        chosen = QZFPTZ_EXT_CANDIDATE_ROTATION;
    } else if (r.model == QZFPTZ_EXT_MODEL_LEVEL_PLANE) {
        chosen = QZFPTZ_EXT_CANDIDATE_LEVEL_PLANE;
    }
    FUZZ_CHECK(r.candidate_fitted[chosen] == 1, "the block's model not among the candidates");
    // The fit can be checked exactly when the chosen model has readings to spare, whatever the
    // other candidates have.
    FUZZ_CHECK(r.fit_checkable == (r.candidate_spare[chosen] > 0 ? 1 : 0),
               "checkable and the chosen model's spare disagree");
    FUZZ_CHECK(r.expected_error_deg == -1 ||
                   (std::isfinite(r.expected_error_deg) && r.expected_error_deg >= 0),
               "expected error");
    if (r.has_base_tilt == 1) {
        FUZZ_CHECK(fisheye && finite_angle(r.base_tilt_deg), "base tilt");
    } else {
        FUZZ_CHECK(r.has_base_tilt == 0 && r.base_tilt_deg == 0, "base tilt without its flag");
    }
    // Off-ground pairs: only where heights show, counted, each with a
    // finite height between the ground and the master, not also left out.
    // A fixed master tells them from 8 pairs on, through its level plane.
    FUZZ_CHECK(r.off_ground_shown == 0 || (r.off_ground_shown == 1 && (fisheye || r.count >= 8)),
               "off-ground shown");
    int32_t off = 0;
    // Runs over all entries and not just the first count, so a flag set behind the last pair is
    // caught by the test of i against r.count.
    for (int32_t i = 0; i < QZFPTZ_MAX_PAIRS; ++i) {
        FUZZ_CHECK(r.off_ground[i] == 0 || r.off_ground[i] == 1, "off-ground flag");
        if (r.off_ground[i] == 0) {
            FUZZ_CHECK(r.off_ground_height_m[i] == 0 && r.off_ground_height_sd_m[i] == 0,
                       "off-ground height without its flag");
            continue;
        }
        ++off;
        FUZZ_CHECK(i < r.count && i != r.left_out && r.off_ground_shown == 1, "off-ground pair");
        FUZZ_CHECK(std::isfinite(r.off_ground_height_m[i]) && r.off_ground_height_m[i] > 0 &&
                       std::isfinite(r.off_ground_height_sd_m[i]) &&
                       r.off_ground_height_sd_m[i] >= 0,
                   "off-ground height");
    }
    FUZZ_CHECK(off == r.off_ground_count, "off-ground count");
}

// Both kinds of calibration refuse these. Ask this before using the count as a loop bound, since
// until then it may be any number.
bool pairs_refused(const ExtCalibration &k) {
    const int32_t n = k.base.pairs.count;
    return n < 1 || n > QZFPTZ_MAX_PAIRS || k.base.image_width < 1 || k.base.image_height < 1;
}

// Judges the block from its bytes alone, then holds the report against that verdict and against
// the request. Expects a successful call, with the report in a slot of at least the record's full
// size.
void check_calibrated(const ExtCalibration &k, const QZFPTZ_CONFIG &config,
                      const QZFPTZ_EXT_BLOCK &b, const QZFPTZ_EXT_REPORT &r) {
    const int32_t n = k.base.pairs.count;
    const bool fisheye = config.camera_kind == QZFPTZ_CAMERA_FISHEYE;
    // A learnt lens or a fixed master's geometry makes a version 2 block,
    // neither today's version 1.
    const bool lens = r.lens_kind != QZFPTZ_EXT_LENS_NONE;
    // For a fixed master the focal length comes with the geometry and needs the larger layout. A
    // fisheye's geometry still fits version 1, so only a learnt lens moves a fisheye's block to
    // version 2.
    const bool focal = !fisheye && r.has_offset == 1;
    const bool v2 = lens || focal;
    FUZZ_CHECK(b.size == (v2 ? QZFPTZ_EXT_BLOCK_SIZE_V2 : QZFPTZ_EXT_BLOCK_SIZE),
               "block size not that of its version");
    for (int i = b.size; i < QZFPTZ_EXT_BLOCK_MAX; ++i) {
        FUZZ_CHECK(b.bytes[i] == 0, "block bytes past its size not 0");
    }
    const BlockVerdict v = documented_verdict(b.bytes, b.size);
    FUZZ_CHECK(v.code == QZFPTZ_EXT_OK, "calibrated block breaks the documented rules");
    FUZZ_CHECK(v.version == (v2 ? 2 : 1) && v.lens_kind == r.lens_kind && v.focal == focal,
               "block version, lens or focal length and report disagree");
    // Comes before the checks of the appended fields, as they decide by the size field which of
    // them were written.
    FUZZ_CHECK(r.size == report_written(k), "report size not what was written");
    check_report_appended(k, r, fisheye, v.focal);
    FUZZ_CHECK(r.master_kind == kind_of(config), "report's master kind");
    if (appended_reached(r)) {
        check_choice(r, fisheye);
        check_noise(k, r);
    } else {
        // The bytes between the host's size and the full record exist, because record_slot never
        // makes a slot shorter than the record. They must still hold the pattern.
        FUZZ_CHECK(all_pattern(reinterpret_cast<const unsigned char *>(&r) + r.size,
                               sizeof r - static_cast<size_t>(r.size)),
                   "report written past the host's size");
    }
    if (lens) {
        FUZZ_CHECK(
            r.lens_kind == (fisheye ? QZFPTZ_EXT_LENS_FISHEYE_CURVE : QZFPTZ_EXT_LENS_RADIAL),
            "lens of the other master kind");
        FUZZ_CHECK(r.lens_count >= 1 && r.lens_count <= 5, "lens term count");
    } else {
        FUZZ_CHECK(r.lens_family == 0 && r.lens_count == 0 && r.has_core_lens == 0 &&
                       r.has_core_fisheye == 0 && r.core_settings_cost_deg == 0 &&
                       r.lens_corner_distortion_pct == 0 && r.lens_edge_deviation_deg == 0,
                   "lens findings without a lens term");
        for (double t : r.lens_terms) FUZZ_CHECK(t == 0, "lens terms without a lens term");
    }
    FUZZ_CHECK(r.has_core_lens == 0 || !fisheye, "fixed master's settings for a fisheye");
    FUZZ_CHECK(r.has_core_fisheye == 0 || fisheye, "fisheye settings for a fixed master");
    for (int s = 0; s < 6; ++s) {
        // Bit s of has_lens_score belongs to lens_score[s]. A value of 5, binary 101, allows
        // scores 0 and 2 to be set and requires the other four to be 0.
        FUZZ_CHECK(((r.has_lens_score >> s) & 1) != 0 || r.lens_score[s] == 0,
                   "lens score without its flag");
    }
    FUZZ_CHECK(QZFPTZ_EXT_CheckBlock(b.bytes, b.size, nullptr, nullptr) == QZFPTZ_EXT_OK,
               "calibrated block refused by CheckBlock");
    FUZZ_CHECK(v.model == r.model, "block and report name different models");
    FUZZ_CHECK(v.master_kind == kind_of(config), "block of the other master kind");
    FUZZ_CHECK(v.geometry == (r.has_offset == 1), "geometry flag and report disagree");

    FUZZ_CHECK(is_model(r.model), "report names no extension model");
    if (k.model != QZFPTZ_EXT_MODEL_AUTO) {
        // A model asked for by name is kept even where another fits better; only AUTO may choose,
        // and then it has to give one of the reasons below.
        FUZZ_CHECK(r.model == k.model && r.reason == QZFPTZ_EXT_REASON_ASKED,
                   "asked model not kept");
    } else {
        FUZZ_CHECK(r.reason == QZFPTZ_EXT_REASON_LOWER_LOO ||
                       r.reason == QZFPTZ_EXT_REASON_FEW_PAIRS ||
                       r.reason == QZFPTZ_EXT_REASON_OTHERS_OFF ||
                       r.reason == QZFPTZ_EXT_REASON_SIMPLER_BIASED ||
                       (r.reason == QZFPTZ_EXT_REASON_CORE_RESIDUALS && !fisheye &&
                        r.model == QZFPTZ_EXT_MODEL_ROTATION),
                   "automatic choice without its reason");
    }
    FUZZ_CHECK(r.count == n, "report count");
    // Pairs off the ground fix the pose but not the ground's map: they are
    // neither used nor left out.
    const int32_t on_ground = n - r.off_ground_count;
    // With 12 pairs of which 2 are off the ground, 10 remain: used_count has to be 10 if none is
    // left out and 9 if one is.
    if (r.left_out == -1) {
        FUZZ_CHECK(r.used_count == on_ground, "all pairs kept but used_count differs");
    } else {
        FUZZ_CHECK(r.left_out >= 0 && r.left_out < n && r.used_count == on_ground - 1,
                   "left-out pair out of range");
        FUZZ_CHECK(n >= 8 && (k.flags & QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS) == 0,
                   "a pair left out with fewer than 8 or when all were to be kept");
    }
    for (int32_t i = 0; i < n; ++i) {
        FUZZ_CHECK(finite_angle(r.residual_deg[i]), "residual not an angle");
        FUZZ_CHECK(r.loo_deg[i] == -1 || finite_angle(r.loo_deg[i]), "leave-one-out not an angle");
        FUZZ_CHECK(r.fixed_share[i] == 0, "fixed share outside a core fit");
    }
    check_report_tail(r, n);
    FUZZ_CHECK(loo_or_none(r.rotation_loo_deg) && loo_or_none(r.plane_loo_deg) &&
                   loo_or_none(r.level_loo_deg),
               "model leave-one-out errors");
    FUZZ_CHECK(std::isfinite(r.rms_residual_deg) && r.rms_residual_deg >= 0, "rms residual");
    FUZZ_CHECK(r.fixed_passed == 0 && r.fixed_residual_sum == 0 && r.fisheye_orthogonality == 0 &&
                   r.fisheye_det == 0,
               "core-fit fields set");
    for (int32_t value : r.fixed_values) FUZZ_CHECK(value == 0, "fixed values set");
    if (r.has_offset == 1) {
        const bool asked = (k.flags & QZFPTZ_EXT_FLAG_FIXED_GEOMETRY) != 0 || hfov_read(k) > 0;
        FUZZ_CHECK((fisheye || asked) && k.mount_height_m > 0,
                   "geometry without a height, or for a fixed master not asked for");
        double norm = 0;
        // Where each version keeps the normal and the height.
        const size_t normal_at = v2 ? 128 : 184, height_at = v2 ? 176 : 208;
        // The comparisons with the block are exact, since block and report have to hold the same
        // double and not a rounded copy. The offset is compared in version 1 only, where it lies
        // at byte 160.
        for (int a = 0; a < 3; ++a) {
            FUZZ_CHECK(std::isfinite(r.offset_m[a]), "offset not finite");
            FUZZ_CHECK(v2 || le_double(b.bytes + 160 + 8 * a) == r.offset_m[a],
                       "block offset differs");
            FUZZ_CHECK(le_double(b.bytes + normal_at + 8 * a) == r.ground_normal[a],
                       "block normal differs");
            norm += r.ground_normal[a] * r.ground_normal[a];
        }
        // The tolerance applies to the squared length, as no root is taken. A normal of (0.6, 0,
        // 0.8) adds up to 0.36 + 0.64 = 1.
        FUZZ_CHECK(std::fabs(norm - 1) < 1e-9, "ground normal not a unit vector");
        FUZZ_CHECK(std::isfinite(r.dome_height_m), "dome height not finite");
        FUZZ_CHECK(le_double(b.bytes + height_at) == k.mount_height_m,
                   "block height not the given");
    } else {
        FUZZ_CHECK(r.has_offset == 0, "has_offset neither 0 nor 1");
        for (int a = 0; a < 3; ++a) {
            FUZZ_CHECK(r.offset_m[a] == 0 && r.ground_normal[a] == 0, "geometry without offset");
        }
        FUZZ_CHECK(r.dome_height_m == 0, "dome height without offset");
    }
}

}  // namespace

// Makes one calibration, with at most one pointer null, and returns its code after all checks. The
// caller's block and report are filled only on QZFPTZ_EXT_OK and otherwise stay as they were, so
// look at the code before using them.
int32_t calibrate_checked(const Host &host, const ExtCalibration &k, CaliNull null_pointer,
                          QZFPTZ_EXT_BLOCK *out_block, QZFPTZ_EXT_REPORT *out_report) {
    GuardedArena &a = arena();
    const QZFPTZ_CONFIG config = current_config(host.memory);
    QZFPTZ_EXT_CALI_PARAM *param = param_slot(k);
    if (null_pointer == kNullArray) null_an_array(param);
    // Taken after an array may have been nulled; a snapshot from before would show that as a
    // change made by the library.
    const Snapshot<QZFPTZ_EXT_CALI_PARAM> param_before(param);
    const HostArrays arrays(k.base.pairs);
    auto *block = patterned<QZFPTZ_EXT_BLOCK>("ext block");
    QZFPTZ_EXT_REPORT pattern;
    // The report's fill goes through a local record because record_slot copies one into place and
    // then writes the declared size over its first four bytes.
    std::memset(static_cast<void *>(&pattern), kPattern, sizeof pattern);
    auto *report = record_slot(pattern, k.report_size, "ext report", true);
    const size_t report_length = slot_length(k.report_size, sizeof *report);
    const InstanceSnapshot instance(host);

    const int32_t rc = QZFPTZ_EXT_Calibrate(null_pointer == kNullMemory ? nullptr : host.memory,
                                            null_pointer == kNullParam ? nullptr : param,
                                            null_pointer == kNullBlock ? nullptr : block,
                                            null_pointer == kNullReport ? nullptr : report);
    // The guards are verified first, before anything in the slots is read and judged.
    a.verify();
    FUZZ_CHECK(param_before.unchanged(param), "calibrate changed its record");
    FUZZ_CHECK(arrays.same(k.base.pairs), "calibrate changed the host's arrays");
    FUZZ_CHECK(instance.unchanged(host), "calibrate changed the instance outside its workspace");

    const bool fisheye = config.camera_kind == QZFPTZ_CAMERA_FISHEYE;
    const int32_t m = k.model;
    // Collects whatever makes the request itself unusable. The range tests are written as negated
    // acceptance, so that a NaN field of view or click accuracy, which fails every comparison, is
    // refused too.
    const bool param_refused =
        null_pointer != kNoNull || pairs_refused(k) || !records_accepted(k) ||
        !(m == QZFPTZ_EXT_MODEL_AUTO || is_model(m)) ||
        (k.flags & ~(QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS | QZFPTZ_EXT_FLAG_FIXED_GEOMETRY)) != 0 ||
        !std::isfinite(k.mount_height_m) || k.mount_height_m < 0 ||
        !(hfov_read(k) >= 0 && hfov_read(k) < 180) ||
        !(click_read(k) >= 0 && click_read(k) <= QZFPTZ_EXT_CLICK_MAX_PX);
    // The order of the tests is part of what is checked: request, then configuration, then pair
    // count. A null report together with a single pair must give QZFPTZ_EXT_ERR_PARAM and not the
    // code for too few pairs.
    int32_t expected = 0;  // 0: a fit or QZFPTZ_EXT_ERR_NO_FIT
    if (param_refused) {
        expected = QZFPTZ_EXT_ERR_PARAM;
    } else if (divides_by_zero(config)) {
        expected = QZFPTZ_EXT_ERR_CONFIG;
    } else if (k.base.pairs.count < pairs_needed(m, fisheye)) {
        expected = QZFPTZ_EXT_ERR_TOO_FEW_PAIRS;
    }
    if (expected != 0) {
        FUZZ_CHECK(rc == expected, "calibrate refused other than documented");
    } else {
        FUZZ_CHECK(rc == QZFPTZ_EXT_OK || rc == QZFPTZ_EXT_ERR_NO_FIT,
                   "calibrate returned an undocumented code");
    }
    if (rc != QZFPTZ_EXT_OK) {
        FUZZ_CHECK(all_pattern(block, sizeof *block), "refused calibrate wrote its block");
        // After a refusal the size field must still hold what the host declared, and everything
        // after it the pattern.
        FUZZ_CHECK(report->size == k.report_size.declared &&
                       all_pattern(reinterpret_cast<unsigned char *>(report) + sizeof(int32_t),
                                   report_length - sizeof(int32_t)),
                   "refused calibrate wrote its report");
        return rc;
    }
    const auto written = static_cast<size_t>(report_written(k));
    // Matters when the host's record is longer than this build's, as the extra bytes must be left
    // alone. Otherwise it looks at the part of the record that the host did not declare.
    FUZZ_CHECK(
        all_pattern(reinterpret_cast<unsigned char *>(report) + written, report_length - written),
        "calibrate wrote past its report");
    check_calibrated(k, config, *block, *report);
    if (out_block != nullptr) *out_block = *block;
    if (out_report != nullptr) *out_report = *report;
    return rc;
}

// Makes a fit with the core's own method through the extension, then repeats it with QZFPTZ_Cali
// on the kept pairs and requires the same outcome and block. A nonzero mask entry leaves its pair
// out, and a null mask keeps all. A mask needs as many entries as the arrays have.
int32_t core_checked(const Host &host, const ExtCalibration &k, const uint8_t *mask,
                     CaliNull null_pointer) {
    GuardedArena &a = arena();
    const QZFPTZ_CONFIG config = current_config(host.memory);
    const bool fisheye = config.camera_kind == QZFPTZ_CAMERA_FISHEYE;
    QZFPTZ_EXT_CALI_PARAM *param = param_slot(k);
    if (null_pointer == kNullArray) null_an_array(param);
    const Snapshot<QZFPTZ_EXT_CALI_PARAM> param_before(param);
    const HostArrays arrays(k.base.pairs);
    const size_t mask_length = mask == nullptr ? 0 : k.base.pairs.length;
    const std::vector<uint8_t> mask_before(mask, mask + mask_length);
    // The slot has the fisheye's size, the larger of the two, for both kinds of master. A fixed
    // block fills only its start, and the rest must keep the pattern.
    auto *block = static_cast<unsigned char *>(a.slot(QZFPTZ_FISHEYE_BLOCK_SIZE, 0, "core block"));
    std::memset(block, kPattern, QZFPTZ_FISHEYE_BLOCK_SIZE);
    auto *size = patterned<int32_t>("core block size");
    QZFPTZ_EXT_REPORT pattern;
    std::memset(static_cast<void *>(&pattern), kPattern, sizeof pattern);
    auto *report = record_slot(pattern, k.report_size, "ext report", true);
    const InstanceSnapshot instance(host);

    const int32_t rc = QZFPTZ_EXT_CalibrateCore(null_pointer == kNullMemory ? nullptr : host.memory,
                                                null_pointer == kNullParam ? nullptr : param, mask,
                                                null_pointer == kNullBlock ? nullptr : block,
                                                null_pointer == kNullSize ? nullptr : size,
                                                null_pointer == kNullReport ? nullptr : report);
    a.verify();
    FUZZ_CHECK(param_before.unchanged(param), "core fit changed its record");
    FUZZ_CHECK(arrays.same(k.base.pairs), "core fit changed the host's arrays");
    FUZZ_CHECK(std::equal(mask_before.begin(), mask_before.end(), mask),
               "core fit changed the mask");
    FUZZ_CHECK(instance.unchanged(host), "core fit changed the instance outside its workspace");

    // The pairs the mask keeps, for the core's own fit below.
    const int32_t n = k.base.pairs.count;
    int32_t kept = 0;
    // The loop runs only for an accepted count; a refused one could lead it past the end of the
    // mask.
    if (!pairs_refused(k)) {
        for (int32_t i = 0; i < n; ++i) kept += mask == nullptr || mask[i] == 0 ? 1 : 0;
    }
    int32_t expected = 0;
    // The tests are fewer than in calibrate_checked: odd models, flags, heights, fields of view
    // and click accuracies are expected to be no reason for a refusal here.
    if (null_pointer != kNoNull || pairs_refused(k) || !records_accepted(k)) {
        expected = QZFPTZ_EXT_ERR_PARAM;
    } else if (divides_by_zero(config)) {
        expected = QZFPTZ_EXT_ERR_CONFIG;
    } else if (kept == 0) {
        // One kept pair is enough to go on to the fit, so only an empty selection counts as too
        // few.
        expected = QZFPTZ_EXT_ERR_TOO_FEW_PAIRS;
    }
    if (expected != 0) {
        FUZZ_CHECK(rc == expected, "core fit refused other than documented");
        FUZZ_CHECK(
            all_pattern(block, QZFPTZ_FISHEYE_BLOCK_SIZE) && all_pattern(size, 4) &&
                report->size == k.report_size.declared &&
                all_pattern(reinterpret_cast<unsigned char *>(report) + 4, sizeof *report - 4),
            "refused core fit wrote something");
        return rc;
    }
    // A fixed fit may still be refused on its residuals. This code does not return early: the
    // report is filled then as well and goes through the checks below, while the block has to stay
    // unwritten.
    FUZZ_CHECK(rc == QZFPTZ_EXT_OK || (rc == QZFPTZ_EXT_ERR_REFUSED && !fisheye),
               "core fit returned an undocumented code");

    const QZFPTZ_EXT_REPORT &r = *report;
    FUZZ_CHECK(r.model == (fisheye ? QZFPTZ_EXT_MODEL_CORE_FISHEYE : QZFPTZ_EXT_MODEL_CORE_FIXED) &&
                   r.reason == QZFPTZ_EXT_REASON_CORE,
               "core fit report's model or reason");
    FUZZ_CHECK(r.count == n && r.used_count == kept && r.left_out == -1 && r.has_offset == 0,
               "core fit report's counts");
    FUZZ_CHECK(r.size == report_written(k) && r.master_kind == kind_of(config) &&
                   r.lens_kind == QZFPTZ_EXT_LENS_NONE && r.has_lens_score == 0,
               "core fit report's size, master kind or lens");
    if (appended_reached(r)) {
        // A core fit judges no candidate.
        const auto *tail = reinterpret_cast<const unsigned char *>(&r) + kReportFirst;
        FUZZ_CHECK(std::all_of(tail, tail + (sizeof r - kReportFirst),
                               [](unsigned char b) { return b == 0; }),
                   "core fit report's appended fields set");
    }
    int64_t shares = 0;
    // A share at the largest 32-bit value may have been cut off there, so the shares no longer
    // need to add up and the comparison with the sum is dropped.
    bool saturated = false;
    for (int32_t i = 0; i < n; ++i) {
        const bool masked = mask != nullptr && mask[i] != 0;
        FUZZ_CHECK(finite_angle(r.residual_deg[i]), "core fit residual not an angle");
        if (fisheye) {
            // The condition reads as (masked or kept == 1). Leaving out the only pair leaves
            // nothing to fit, so a single kept pair has -1 just like a masked one.
            FUZZ_CHECK(masked || kept == 1 ? r.loo_deg[i] == -1 : finite_angle(r.loo_deg[i]),
                       "core fisheye fit's leave-one-out");
            FUZZ_CHECK(r.fixed_share[i] == 0, "fixed share of a fisheye fit");
        } else {
            FUZZ_CHECK(r.loo_deg[i] == -1, "core fixed fit has leave-one-out errors");
            // In a fixed fit -1 marks a pair the mask left out, while 0 is a real share of a pair
            // that fits exactly.
            FUZZ_CHECK(masked ? r.fixed_share[i] == -1 : r.fixed_share[i] >= 0, "fixed share");
            if (!masked) shares += r.fixed_share[i];
            saturated = saturated || r.fixed_share[i] == INT32_MAX;
        }
    }
    check_report_tail(r, n);
    if (fisheye) {
        FUZZ_CHECK(std::isfinite(r.fisheye_orthogonality) && r.fisheye_orthogonality >= 0 &&
                       std::isfinite(r.fisheye_det),
                   "fisheye distance from a rotation");
        FUZZ_CHECK(r.fixed_passed == 0 && r.fixed_residual_sum == 0, "fixed fields of a fisheye");
    } else {
        FUZZ_CHECK(r.fixed_passed == (rc == QZFPTZ_EXT_OK ? 1 : 0), "fixed_passed and the code");
        FUZZ_CHECK(saturated || shares == r.fixed_residual_sum, "shares do not add up to the sum");
        FUZZ_CHECK(r.fisheye_orthogonality == 0 && r.fisheye_det == 0, "fisheye fields of fixed");
    }
    if (rc == QZFPTZ_EXT_OK) {
        FUZZ_CHECK(*size == (fisheye ? QZFPTZ_FISHEYE_BLOCK_SIZE : QZFPTZ_FIXED_BLOCK_SIZE),
                   "core fit block size");
        FUZZ_CHECK(
            all_pattern(block + *size, static_cast<size_t>(QZFPTZ_FISHEYE_BLOCK_SIZE - *size)),
            "core fit wrote past its block");
        if (!fisheye) {
            FUZZ_CHECK(std::memcmp(r.fixed_values, block, 24) == 0, "fixed values not the block");
        }
    } else {
        FUZZ_CHECK(all_pattern(block, QZFPTZ_FISHEYE_BLOCK_SIZE) && all_pattern(size, 4),
                   "refused fit wrote its block");
    }

    // The core's own fit of the kept pairs gives the same outcome and block.
    const auto slot = [&](const char *name) {
        // Each array has exactly the kept number of entries, so that reading one more runs into a
        // guard.
        return static_cast<int32_t *>(a.slot(4 * static_cast<size_t>(kept), 0, name));
    };
    int32_t *x = slot("kept x"), *y = slot("kept y"), *pan = slot("kept pan"),
            *tilt = slot("kept tilt");
    int32_t j = 0;
    // Closes the gaps the mask leaves, with one index for all four arrays so that each pair stays
    // together. A mask of 0, 1, 0 puts pairs 0 and 2 at places 0 and 1. The core works on these
    // copies because QZFPTZ_Cali rewrites the points it is given.
    for (int32_t i = 0; i < n; ++i) {
        if (mask != nullptr && mask[i] != 0) continue;
        x[j] = k.base.pairs.x[i];
        y[j] = k.base.pairs.y[i];
        pan[j] = k.base.pairs.pan[i];
        tilt[j] = k.base.pairs.tilt[i];
        ++j;
    }
    QZFPTZ_CALI_PARAM cp{kept, x, y, pan, tilt, k.base.image_width, k.base.image_height};
    QZFPTZ_CALI_RESULT cr{};
    const int32_t core = QZFPTZ_Cali(host.memory, &cp, &cr);
    a.verify();
    // A return of 1 is the core's only success, and it must come exactly when the extension
    // reported one. The only other outcome allowed for these pairs is QZFPTZ_ERR_CALIBRATION.
    FUZZ_CHECK((core == 1) == (rc == QZFPTZ_EXT_OK), "the core's fit decided otherwise");
    if (core == 1) {
        FUZZ_CHECK(
            cr.block_size == *size && std::memcmp(cr.block, block, static_cast<size_t>(*size)) == 0,
            "core fit block differs from the core's");
    } else {
        FUZZ_CHECK(core == QZFPTZ_ERR_CALIBRATION, "the core refused the kept pairs");
    }
    return rc;
}

namespace {

// Version 1: map, R, d, n and h, 25 doubles from byte 16, all finite; R,
// d, n and h zero without the geometry flag.
BlockVerdict verdict_v1(const unsigned char *p, int32_t size) {
    BlockVerdict v;
    // Damaged is the answer from the start, so each early return below is a refusal and only the
    // last lines turn it into an acceptance.
    v.code = QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    // The real size is tested first, which makes all reads further down stay within the block.
    // Bytes 8 and 9 must name the same size.
    if (size != QZFPTZ_EXT_BLOCK_SIZE || (p[8] | p[9] << 8) != QZFPTZ_EXT_BLOCK_SIZE) return v;
    if (le32(p + 220) != crc32_of(p, 220)) return v;
    const int32_t flags = p[10] | p[11] << 8;
    if (!is_model(p[6]) || (p[7] != kFisheyeKind && p[7] != kFixedKind) || (flags & ~1) != 0 ||
        le32(p + 12) != 0 || le32(p + 216) != 0) {
        return v;
    }
    const bool geometry = (flags & 1) != 0;
    // The map takes bytes 16 to 87. After it come R from 88, d from 160, n from 184 and h at 208,
    // which ends at 216, so one test of bytes 88 to 215 covers all four.
    if (!geometry && !zero_bytes(p + 88, 216 - 88)) return v;
    if (!finite_doubles(p + 16, 25) || !any_nonzero_double(p + 16, 9)) return v;
    // Written as not above 0, which turns down 0 and negative heights alike.
    if (geometry && !(le_double(p + 208) > 0)) return v;
    v.code = QZFPTZ_EXT_OK;
    v.model = p[6];
    v.master_kind = p[7];
    v.geometry = geometry;
    v.version = 1;
    return v;
}

// Version 2: a flag of a later revision first (after the checksum), then
// the lens bytes and terms, the geometry and the reserved bytes.
BlockVerdict verdict_v2(const unsigned char *p, int32_t size) {
    BlockVerdict v;
    v.code = QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    if (size != QZFPTZ_EXT_BLOCK_SIZE_V2 || (p[8] | p[9] << 8) != QZFPTZ_EXT_BLOCK_SIZE_V2) {
        return v;
    }
    if (le32(p + 252) != crc32_of(p, 252)) return v;
    const int32_t flags = p[10] | p[11] << 8;
    // The known flags are 1 for geometry, 2 for a lens and 8 for a focal length, 11 together. A
    // flag of 4, for example, gives the version code, which tells a host that its library is too
    // old and not that the block is broken.
    if ((flags & ~11) != 0) {
        v.code = QZFPTZ_EXT_ERR_BLOCK_VERSION;
        return v;
    }
    if (!is_model(p[6]) || (p[7] != kFisheyeKind && p[7] != kFixedKind) || p[15] != 0 ||
        !zero_bytes(p + 208, 252 - 208)) {
        return v;
    }
    const bool lens = (flags & 2) != 0, geometry = (flags & 1) != 0, focal = (flags & 8) != 0;
    // A fixed master's focal length (above 0) and principal point, with
    // its geometry only.
    if (focal) {
        // The three doubles from byte 184 to 207 are the focal length and the principal point.
        // Without the flag the same 24 bytes must all be 0.
        if (p[7] != kFixedKind || !geometry || !finite_doubles(p + 184, 3) ||
            !(le_double(p + 184) > 0)) {
            return v;
        }
    } else if (!zero_bytes(p + 184, 24)) {
        return v;
    }
    if (lens) {
        const bool radial = p[12] == QZFPTZ_EXT_LENS_RADIAL && p[7] == kFixedKind && p[13] == 0;
        const bool curve = p[12] == QZFPTZ_EXT_LENS_FISHEYE_CURVE && p[7] == kFisheyeKind &&
                           p[13] <= QZFPTZ_EXT_PROJECTION_ORTHOGRAPHIC;
        // Byte 14 says how many of the five terms count, from 1 to 5, yet all five stored terms
        // must be finite, the unused ones too.
        if (!(radial || curve) || p[14] < 1 || p[14] > 5 || !finite_doubles(p + 88, 5)) return v;
    } else if (!zero_bytes(p + 12, 3) || !zero_bytes(p + 88, 40)) {
        return v;
    }
    if (!finite_doubles(p + 16, 9) || !any_nonzero_double(p + 16, 9)) return v;
    if (geometry) {
        // Seven doubles from byte 128 to 183, the last of them the height at 176, which must be
        // above 0.
        if (!finite_doubles(p + 128, 7) || !(le_double(p + 176) > 0)) return v;
    } else if (!zero_bytes(p + 128, 184 - 128)) {
        return v;
    }
    v.code = QZFPTZ_EXT_OK;
    v.model = p[6];
    v.master_kind = p[7];
    v.geometry = geometry;
    v.version = 2;
    v.lens_kind = lens ? p[12] : 0;
    v.focal = focal;
    return v;
}

}  // namespace

BlockVerdict documented_verdict(const unsigned char *p, int32_t size) {
    BlockVerdict v;
    v.code = QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    // The core's two block sizes are foreign even if the bytes start with the extension's mark.
    // The test for fewer than 4 bytes stands before the comparison so that it never reads past a
    // short block.
    if (size == QZFPTZ_FIXED_BLOCK_SIZE || size == QZFPTZ_FISHEYE_BLOCK_SIZE || size < 4 ||
        std::memcmp(p, "QZXB", 4) != 0) {
        v.code = QZFPTZ_EXT_ERR_BLOCK_FOREIGN;
        return v;
    }
    // From 4 to 11 bytes the mark is there but the head is cut short, which counts as damaged and
    // not as foreign.
    if (size < 12) return v;
    const int version = p[4] | p[5] << 8;
    if (version == 1) return verdict_v1(p, size);
    if (version == 2) return verdict_v2(p, size);
    // The version decides before any size or checksum is looked at. A block of version 3 therefore
    // gets this code even if its checksum is wrong.
    v.code = QZFPTZ_EXT_ERR_BLOCK_VERSION;
    return v;
}

namespace {

// Five draws in eight keep the sane value and one moves it by -2 to almost 2 in steps of 1/64. The
// remaining two take a special value, so a block with many fields often has at least one odd one.
double payload_double(FuzzInput &in, double sane) {
    const uint32_t k = in.pick(8);
    if (k < 5) return sane;
    if (k == 5) return sane + static_cast<int8_t>(in.byte()) / 64.0;
    return special_double(in);
}

// A block written here, field by field, from decoded contents; its
// checksum is right unless the input says otherwise. Returns its size.
int32_t encode_decoded(FuzzInput &in, unsigned char *b) {
    // Everything starts at 0, so that reserved bytes and fields of parts that are left out already
    // obey the rules unless a draw below disturbs them.
    std::memset(b, 0, QZFPTZ_EXT_BLOCK_MAX);
    std::memcpy(b, "QZXB", 4);
    const bool v2 = in.one_in(2);
    // Now and then the version bytes take any number, while size, layout and checksum still follow
    // v2. This gives well-formed blocks that name a version they do not have.
    const uint16_t version = in.one_in(16) ? in.u16() : v2 ? 2 : 1;
    const int32_t size = v2 ? QZFPTZ_EXT_BLOCK_SIZE_V2 : QZFPTZ_EXT_BLOCK_SIZE;
    b[4] = static_cast<unsigned char>(version & 0xFFu);
    b[5] = static_cast<unsigned char>(version >> 8);
    static const unsigned char kModels[] = {1, 2, 5, 1, 2, 5, 0, 3};
    b[6] = in.one_in(16) ? in.byte() : kModels[in.pick(8)];
    b[7] = in.one_in(16) ? in.byte() : static_cast<unsigned char>(1 + in.pick(2));
    b[8] = static_cast<unsigned char>(size & 0xFF);
    b[9] = static_cast<unsigned char>(size >> 8);
    const bool geometry = in.one_in(2);
    const bool lens = v2 && !in.one_in(4);
    // The focal length flag is never set on purpose here; it can only come from the arbitrary flag
    // byte on the next line.
    b[10] = static_cast<unsigned char>((geometry ? 1 : 0) | (lens ? 2 : 0));
    if (in.one_in(32)) b[10 + in.pick(2)] = in.byte();
    // In version 1 the four bytes from 12 must be 0. Version 2 keeps its lens in 12 to 14, which
    // leaves only byte 15.
    const size_t zero_head = v2 ? 15 : 12, zero_head_length = v2 ? 1 : 4;
    if (in.one_in(32)) b[zero_head + in.pick(static_cast<uint32_t>(zero_head_length))] = in.byte();
    // A rotation-like map (the identity with a decoded twist), R alike.
    const double turn = in.byte() * (6.283185307179586 / 256);
    const double c = std::cos(turn), s = std::sin(turn);
    // A turn about the third axis: a byte of 64 is a quarter turn, with c near 0 and s equal to 1.
    // One time in four the last entry is -1, which makes the map a mirror image and not a
    // rotation.
    const double rot[9] = {c, -s, 0, s, c, 0, 0, 0, in.one_in(4) ? -1.0 : 1.0};
    for (int i = 0; i < 9; ++i) put_le_double(b + 16 + 8 * i, payload_double(in, rot[i]));
    if (!v2) {
        if (in.one_in(32)) b[216 + in.pick(4)] = in.byte();
        // One block in 16 without the flag gets these fields all the same. It breaks the rule that
        // they are 0 without geometry, and must be refused.
        if (geometry || in.one_in(16)) {
            const double rest[15] = {c, -s, 0, s, c, 0, 0, 0, 1, 0.5, -0.3, 0.1, 0, 0, 1};
            for (int i = 0; i < 15; ++i) put_le_double(b + 88 + 8 * i, payload_double(in, rest[i]));
            put_le_double(b + 208, payload_double(in, 2 + in.byte() / 16.0));
        }
        // Sealed last and by the layout really written, even when the version bytes say something
        // else.
        seal(b, 1);
        return size;
    }
    if (lens || in.one_in(16)) {
        // The lens the master kind takes, now and then another.
        b[12] = in.one_in(8) ? in.byte() : b[7] == kFixedKind ? 1 : 2;
        b[13] = in.one_in(8) ? in.byte() : b[12] == 2 ? static_cast<unsigned char>(in.pick(5)) : 0;
        b[14] = in.one_in(8) ? in.byte() : static_cast<unsigned char>(1 + in.pick(5));
        for (int i = 0; i < 5; ++i) put_le_double(b + 88 + 8 * i, payload_double(in, 0.01 * i));
    }
    if (geometry || in.one_in(16)) {
        const double rest[6] = {0, 0, 1, 0.02, -0.01, 1};
        for (int i = 0; i < 6; ++i) put_le_double(b + 128 + 8 * i, payload_double(in, rest[i]));
        put_le_double(b + 176, payload_double(in, 2 + in.byte() / 16.0));
    }
    // Hits one of the bytes 184 to 251, which hold the focal length fields and the reserved ones.
    // Without the focal length flag, any nonzero byte there makes the block damaged.
    if (in.one_in(32)) b[184 + in.pick(68)] = in.byte();
    seal(b, 2);
    return size;
}

}  // namespace

ExtBlockChoice decode_ext_block(FuzzInput &in, const QZFPTZ_EXT_BLOCK *calibrated) {
    ExtBlockChoice b;
    b.declared = QZFPTZ_EXT_BLOCK_SIZE;
    uint32_t mode = in.pick(8);
    // Modes 0 and 1 reuse a calibrated block. Without one they fall back to mode 2, a block
    // written field by field.
    if (mode < 2 && calibrated == nullptr) mode = 2;
    if (mode < 2) {
        std::memcpy(b.bytes, calibrated->bytes, QZFPTZ_EXT_BLOCK_MAX);
        b.declared = calibrated->size;
    } else if (mode == 5) {
        // A core block: the core fuzzer's sane ones, at their own sizes.
        const qzfptz_fuzz::BlockChoice core = qzfptz_fuzz::sane_block(in, in.one_in(2));
        std::memcpy(b.bytes, core.bytes, sizeof core.bytes);
        b.declared = core.declared;
        // Even with the extension's mark, a core block must still be taken as foreign because of
        // its size.
        if (in.one_in(4)) std::memcpy(b.bytes, "QZXB", 4);
    } else if (mode == 6) {
        for (int i = 0; i < QZFPTZ_EXT_BLOCK_MAX; ++i) b.bytes[i] = in.byte();
        if (in.one_in(2)) b.declared = QZFPTZ_EXT_BLOCK_SIZE_V2;
        if (in.one_in(2)) std::memcpy(b.bytes, "QZXB", 4);
    } else if (mode != 2 && calibrated != nullptr && in.one_in(2)) {
        // Modes 3, 4 and 7 start from a calibrated block half of the time, where there is one, so
        // that changed bytes and odd sizes also meet a block the library made itself.
        std::memcpy(b.bytes, calibrated->bytes, QZFPTZ_EXT_BLOCK_MAX);
        b.declared = calibrated->size;
    } else {
        b.declared = encode_decoded(in, b.bytes);
    }
    if (mode == 3 || mode == 4) {
        // One to three bytes changed; mode 4 seals them with a right
        // checksum (of the layout the block claims), so that the payload
        // checks are what must refuse them.
        const bool v2 = b.declared == QZFPTZ_EXT_BLOCK_SIZE_V2;
        const uint32_t n = 1 + in.pick(3);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t at = in.pick(static_cast<uint32_t>(b.declared));
            // The value is at least 1, so each step really changes its byte. Two steps may hit the
            // same byte with the same value and cancel, which is harmless since the verdict is
            // worked out from the final bytes.
            b.bytes[at] ^= static_cast<unsigned char>(1 + in.pick(255));
        }
        if (mode == 4) seal(b.bytes, v2 ? 2 : 1);
    }
    // Replaces only the size and leaves the bytes as they are. The list takes in the ends of the
    // head at 11 and 12, the core's sizes 24 and 72, and the neighbours of both layouts.
    if (mode == 7 || in.one_in(16)) {
        static const int32_t kSizes[] = {0,   -1,  3,   4,   11,  12,        24,       72,
                                         223, 225, 224, 255, 256, INT32_MAX, INT32_MIN};
        b.declared = kSizes[in.pick(sizeof kSizes / sizeof kSizes[0])];
    }
    // The host has exactly what it declares (a longer read hits a guard).
    b.length = static_cast<size_t>(
        std::min<int64_t>(std::max<int32_t>(b.declared, 0), QZFPTZ_EXT_BLOCK_MAX));
    b.null = in.one_in(32);
    return b;
}

// The copy starts at the given misalignment, so a library that reads its doubles straight from the
// block shows up. Either output pointer may be null without changing the expected code.
int32_t check_block_checked(const ExtBlockChoice &b, size_t misalign, bool null_model,
                            bool null_kind) {
    GuardedArena &a = arena();
    auto *copy = static_cast<unsigned char *>(a.slot(b.length, misalign, "ext block copy"));
    std::memcpy(copy, b.bytes, b.length);
    auto *model = patterned<int32_t>("model out");
    auto *kind = patterned<int32_t>("kind out");
    const int32_t rc =
        QZFPTZ_EXT_CheckBlock(b.null ? nullptr : copy, b.declared, null_model ? nullptr : model,
                              null_kind ? nullptr : kind);
    a.verify();
    FUZZ_CHECK(std::memcmp(copy, b.bytes, b.length) == 0, "check block changed the block");
    // A null block is refused as a parameter before its size matters. In all other cases the
    // verdict comes from the choice's own buffer and not from the copy the library was given.
    const BlockVerdict v = b.null ? BlockVerdict{QZFPTZ_EXT_ERR_PARAM, 0, 0, false}
                                  : documented_verdict(b.bytes, b.declared);
    FUZZ_CHECK(rc == v.code, "check block's verdict differs from the documented rules");
    if (rc == QZFPTZ_EXT_OK) {
        FUZZ_CHECK(null_model || *model == v.model, "check block's model");
        FUZZ_CHECK(null_kind || *kind == v.master_kind, "check block's master kind");
    } else {
        FUZZ_CHECK(all_pattern(model, 4) && all_pattern(kind, 4),
                   "refused check wrote its outputs");
    }
    return rc;
}

// Half of the draws ask for no height, which a block without geometry can serve too. A byte of 0
// on the last line gives -0.0, which is accepted as no height.
double decode_target_height(FuzzInput &in) {
    const uint32_t k = in.pick(8);
    if (k < 4) return 0;
    if (k < 6) return 0.5 + in.byte() / 64.0;
    if (k == 6) return special_double(in);
    return -static_cast<double>(in.byte());
}

AimChoice decode_aim(FuzzInput &in) {
    AimChoice c;
    const uint32_t k = in.pick(16);
    if (k < 5) {
        c.flags = QZFPTZ_EXT_AIM_STANDING;
    } else if (k < 11) {
        c.flags = QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION;
        // Divided by 255 and not 256, so that both ends, 0 and exactly 1, are reached.
        c.fraction = in.byte() / 255.0;
    } else if (k == 11) {
        c.flags = QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION;
        c.fraction = special_double(in);
    } else if (k == 12) {
        static const int32_t kOdd[] = {QZFPTZ_EXT_AIM_FRACTION, 4, -1, INT32_MIN};
        c.flags = kOdd[in.pick(4)];
    } else if (k == 13) {
        c.flags = in.one_in(2) ? QZFPTZ_EXT_AIM_STANDING : 0;
        // From 0.25 to about 0.75 and so never 0. Without its flag a fraction must be refused,
        // unless the declared record ends before the field.
        c.fraction = 0.25 + in.byte() / 512.0;  // without its flag
    }
    // k 14 and 15: no aim, as an older host asks.
    c.info = !in.one_in(4);
    c.info_size = decode_record_size(in, static_cast<int32_t>(sizeof(QZFPTZ_EXT_LOCATE_INFO)));
    c.info_size.tail_nonzero = false;  // never read: the host's bytes past it stay
    return c;
}

namespace {

// Whether the library must take the aim: its flags known and together,
// its fraction in 0..1 with QZFPTZ_EXT_AIM_FRACTION and 0 without.
bool aim_accepted(int32_t flags, double fraction) {
    const int32_t known = QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION;
    if ((flags & ~known) != 0) return false;
    if ((flags & QZFPTZ_EXT_AIM_FRACTION) != 0) {
        // A fraction makes sense only for a standing target, so its flag alone is refused. A NaN
        // fails both comparisons here, and the one with 0 below.
        return (flags & QZFPTZ_EXT_AIM_STANDING) != 0 && fraction >= 0 && fraction <= 1;
    }
    return fraction == 0;
}

// The findings of a successful locate: the documented values only.
void check_info(const QZFPTZ_EXT_LOCATE_INFO &i) {
    FUZZ_CHECK(i.aim == QZFPTZ_EXT_AIMED_CENTRE || i.aim == QZFPTZ_EXT_AIMED_ON_GROUND ||
                   i.aim == QZFPTZ_EXT_AIMED_IN_PICTURE,
               "findings: an unknown aim");
    FUZZ_CHECK(
        i.height_source >= QZFPTZ_EXT_HEIGHT_NONE && i.height_source <= QZFPTZ_EXT_HEIGHT_MEASURED,
        "findings: an unknown height source");
    FUZZ_CHECK(i.foot_on_ground == 0 || i.foot_on_ground == 1, "findings: foot_on_ground");
    FUZZ_CHECK(i.foot_on_ground == (i.aim == QZFPTZ_EXT_AIMED_ON_GROUND ? 1 : 0),
               "findings: a point placed in metres that is not on the ground");
    const double v[] = {i.target_height_m, i.target_width_m, i.distance_m};
    for (double d : v) FUZZ_CHECK(std::isfinite(d) && d >= 0, "findings: a length not finite");
    const double p[] = {i.foot_x, i.foot_y, i.top_x, i.top_y};
    for (double d : p) FUZZ_CHECK(std::isfinite(d), "findings: a picture point not finite");
    if (i.height_source == QZFPTZ_EXT_HEIGHT_NONE) {
        // Works one way only: without a source the height must be 0, but a height of 0 with a
        // source is let through.
        FUZZ_CHECK(i.target_height_m == 0, "findings: a height without its source");
    }
}

}  // namespace

// Makes one locate call and predicts its code from the inputs alone. null_pointer names what is
// null: 1 the memory, 2 the record, 3 the result, 4 the block inside the record, 0 nothing. The
// caller's result is set only on success.
int32_t locate_checked(const Host &host, const ExtBlockChoice &b,
                       const qzfptz_fuzz::RectChoice &rect, double target_height, int null_pointer,
                       size_t misalign, QZFPTZ_LOCATE_RESULT *out, const RecordSize size,
                       const AimChoice &aim) {
    GuardedArena &a = arena();
    const QZFPTZ_CONFIG config = current_config(host.memory);
    auto *copy = static_cast<unsigned char *>(a.slot(b.length, misalign, "ext block copy"));
    std::memcpy(copy, b.bytes, b.length);
    // The record as it first came: the fields appended since are optional.
    constexpr int32_t kFirst = static_cast<int32_t>(offsetof(QZFPTZ_EXT_LOCATE_PARAM, aim_flags));
    QZFPTZ_EXT_LOCATE_PARAM record{};
    QZFPTZ_EXT_LOCATE_PARAM *param = &record;
    param->block = b.null || null_pointer == 4 ? nullptr : copy;
    param->block_size = b.declared;
    param->left = rect.left;
    param->top = rect.top;
    param->right = rect.right;
    param->bottom = rect.bottom;
    param->image_width = rect.image_width;
    param->image_height = rect.image_height;
    param->target_height_m = target_height;
    param->aim_flags = aim.flags;
    param->aim_fraction = aim.fraction;
    QZFPTZ_EXT_LOCATE_INFO *info = nullptr;
    const size_t info_length = slot_length(aim.info_size, sizeof(QZFPTZ_EXT_LOCATE_INFO));
    if (aim.info) {
        info = static_cast<QZFPTZ_EXT_LOCATE_INFO *>(a.slot(info_length, 0, "ext locate info"));
        std::memset(static_cast<void *>(info), kPattern, info_length);
        // Only the size field is given to the library; the rest of the findings keeps the pattern,
        // and the whole is copied before the call to compare with afterwards.
        std::memcpy(static_cast<void *>(info), &aim.info_size.declared, sizeof(int32_t));
    }
    param->info = info;
    // The record has to be complete by now, with its pointer to the findings, as the library gets
    // the copy made here and not the local one.
    param = record_slot(record, size, "ext locate record", false);
    const Snapshot<QZFPTZ_EXT_LOCATE_PARAM> param_before(param);
    auto *result = patterned<QZFPTZ_LOCATE_RESULT>("ext locate result");
    const InstanceSnapshot instance(host);
    std::vector<unsigned char> info_before;
    if (info != nullptr) {
        const auto *ib = reinterpret_cast<const unsigned char *>(info);
        info_before.assign(ib, ib + info_length);
    }

    const int32_t rc = QZFPTZ_EXT_Locate(null_pointer == 1 ? nullptr : host.memory,
                                         null_pointer == 2 ? nullptr : param,
                                         null_pointer == 3 ? nullptr : result);
    a.verify();
    FUZZ_CHECK(param_before.unchanged(param), "locate changed its record");
    FUZZ_CHECK(std::memcmp(copy, b.bytes, b.length) == 0, "locate changed the block");
    FUZZ_CHECK(instance.unchanged(host), "locate changed the instance outside its workspace");

    // Fields past the host's size read as 0.
    const auto reaches = [&](size_t offset, size_t length) {
        // A field counts only if the declared size covers all of it; one that is cut off reads as
        // 0, just like one that is missing.
        return size.declared >= static_cast<int32_t>(offset + length);
    };
    const int32_t flags = reaches(offsetof(QZFPTZ_EXT_LOCATE_PARAM, aim_flags), 4) ? aim.flags : 0;
    const double fraction =
        reaches(offsetof(QZFPTZ_EXT_LOCATE_PARAM, aim_fraction), 8) ? aim.fraction : 0;
    const bool asks_info =
        info != nullptr && reaches(offsetof(QZFPTZ_EXT_LOCATE_PARAM, info), sizeof(void *));
    const bool info_ok =
        !asks_info || record_size_accepted(aim.info_size, static_cast<int32_t>(sizeof *info));

    // The tests run in the order the codes must take: request, configuration, block, master kind,
    // geometry. A damaged block for the other master kind is therefore reported as damaged. A
    // height above 0 needs a block with geometry.
    int32_t expected = QZFPTZ_EXT_OK;
    const BlockVerdict v = documented_verdict(b.bytes, b.declared);
    if (null_pointer != 0 || b.null || !record_size_accepted(size, kFirst) ||
        rect.image_width < 1 || rect.image_height < 1 || !std::isfinite(target_height) ||
        target_height < 0 || !aim_accepted(flags, fraction) || !info_ok) {
        expected = QZFPTZ_EXT_ERR_PARAM;
    } else if (divides_by_zero(config)) {
        expected = QZFPTZ_EXT_ERR_CONFIG;
    } else if (v.code != QZFPTZ_EXT_OK) {
        expected = v.code;
    } else if (v.master_kind != kind_of(config)) {
        expected = QZFPTZ_EXT_ERR_BLOCK_CAMERA;
    } else if (target_height > 0 && !v.geometry) {
        expected = QZFPTZ_EXT_ERR_NO_GEOMETRY;
    }
    FUZZ_CHECK(rc == expected, "locate's code differs from the documented one");
    if (info != nullptr) {
        const auto *ib = reinterpret_cast<const unsigned char *>(info);
        if (rc != QZFPTZ_EXT_OK || !asks_info) {
            // Holds for a record that ends before the info pointer too: the findings exist then,
            // but the library was never told of them.
            FUZZ_CHECK(std::memcmp(ib, info_before.data(), info_length) == 0,
                       "locate wrote findings it was not asked for or refused");
        } else {
            // This release's fields as far as the host's record reaches,
            // its size set to what was written, the rest untouched.
            const size_t mine = sizeof(QZFPTZ_EXT_LOCATE_INFO);
            const size_t written = static_cast<size_t>(aim.info_size.declared) < mine
                                       ? static_cast<size_t>(aim.info_size.declared)
                                       : mine;
            FUZZ_CHECK(info->size == static_cast<int32_t>(written), "findings: size not set");
            FUZZ_CHECK(
                std::memcmp(ib + written, info_before.data() + written, info_length - written) == 0,
                "locate wrote past the host's findings record");
            // The findings can be judged only when the whole record was written; otherwise its
            // last fields still hold the pattern.
            if (written == mine) check_info(*info);
        }
    }
    if (rc != QZFPTZ_EXT_OK) {
        FUZZ_CHECK(all_pattern(result, sizeof *result), "refused locate wrote its result");
        return rc;
    }
    // Without metric geometry a standing target's middle is the
    // rectangle's centre, located as without the flag.
    if ((flags & QZFPTZ_EXT_AIM_STANDING) != 0 && !v.geometry &&
        ((flags & QZFPTZ_EXT_AIM_FRACTION) == 0 || fraction == 0.5)) {
        QZFPTZ_EXT_LOCATE_PARAM plain{};
        // Copies just the fields before aim_flags, so the aim and the findings pointer stay 0. The
        // copy also brings the host's declared size along, which the next line has to replace.
        std::memcpy(&plain, param, static_cast<size_t>(kFirst));
        plain.size = static_cast<int32_t>(sizeof plain);
        // The zoom starts at -1, which no answer can be, since an entry counts as at least 10. A
        // call that left its result unwritten could not pass for equal.
        QZFPTZ_LOCATE_RESULT centre{0, 0, -1};
        FUZZ_CHECK(QZFPTZ_EXT_Locate(host.memory, &plain, &centre) == QZFPTZ_EXT_OK,
                   "the same rectangle without an aim refused");
        FUZZ_CHECK(
            centre.pan == result->pan && centre.tilt == result->tilt && centre.zoom == result->zoom,
            "a standing target's middle without geometry is not the rectangle's centre");
    }
    // The pan is a full turn in decidegrees and wraps: 360 degrees must come back as 0 and never
    // as 3600.
    FUZZ_CHECK(result->pan >= 0 && result->pan <= 3599, "pan outside 0..3599");
    FUZZ_CHECK(result->tilt >= -900 && result->tilt <= 900, "tilt outside -900..900");
    // An entry below 10 answers as 10, as in the core's locate.
    FUZZ_CHECK(std::any_of(host.zoom.begin(), host.zoom.end(),
                           [&](int32_t e) { return std::max(e, 10) == result->zoom; }),
               "zoom not an entry of the zoom table");
    if (out != nullptr) *out = *result;
    return rc;
}

}  // namespace qzfptz_ext_fuzz
