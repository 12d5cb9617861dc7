/*
 * Sets up a library instance from fuzz bytes, decodes the inputs for calls on it, and compares
 * each call's outcome with a model of the documented behaviour. start_instance comes first: it
 * resets the process-wide arena, builds the zoom table and init record in slots, and initialises
 * the instance. The decode functions turn further bytes into configurations, blocks and rectangles
 * without calling the library. apply_config and locate_checked copy such choices into slots, make
 * the call and have the arena verify its guards. The expected answer is worked out separately by
 * documented_size, divides_by_zero and block_answerable, so a change in the library's rules must
 * be mirrored there.
 */
#include "fuzz_host.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qzfptz_fuzz {

namespace {

// What QZFPTZ_cal_mem_size promises for n zoom entries; -1 when it must
// refuse (n below 1, or a size beyond int32).
int64_t documented_size(int64_t n) {
    if (n < 1) return -1;
    // Rounds 4 * n + 272 up to a multiple of 16 and adds a fixed part: n = 1 gives 288 + 6489632 =
    // 6489920. The arithmetic is 64-bit so that a huge n yields a size to refuse instead of
    // wrapping; the largest n that still fits int32 is 535248432.
    const int64_t size = ((4 * n + 287) & ~int64_t{15}) + 6489632;
    return size > INT32_MAX ? -1 : size;
}

struct ImageSize {
    int32_t width, height;
};
// decode_image and decode_config both index this table with a literal bound of 4, which has to
// follow the number of entries.
constexpr ImageSize kImages[] = {{1920, 1080}, {2048, 2048}, {704, 576}, {1280, 960}};

// Four picks in six give a usual size, one gives edge values and one any 16-bit pair. The braces
// make width be drawn before height, which keeps the decoding of an input the same under every
// compiler.
ImageSize decode_image(FuzzInput &in) {
    const uint32_t k = in.pick(6);
    if (k < 4) return kImages[k];
    if (k == 4) return {in.edgy_i32(), in.edgy_i32()};
    return {in.u16(), in.u16()};
}

// Asks for the size under a count that is often impossible, then tries calls to QZFPTZ_init that
// must be refused. Its slots come from the arena the caller has just reset, and no instance is
// left behind.
void check_refused_sizes(FuzzInput &in) {
    GuardedArena &a = arena();
    // Besides zero and negatives, these counts aim at 32-bit overflow: 4 * 536870840 + 287 is
    // exactly INT32_MAX and one entry more passes it, while 4 * -(1 << 30) wraps to 0. 100000000
    // is the large count that is accepted, with a size of 406489904.
    static const int32_t kCounts[] = {0,         -1,      -5,        INT32_MIN, -(1 << 30),
                                      INT32_MAX, 1 << 29, 536870840, 536870841, 100000000};
    // The table holds four entries whatever the count claims, so code that walks it by the count
    // runs into the guard zone.
    auto *table = static_cast<int32_t *>(a.slot(16, 0, "refused zoom table"));
    for (int i = 0; i < 4; ++i) table[i] = 10 * (i + 1);
    auto *init = a.make<QZFPTZ_INIT_PARAM>("refused init record");
    init->image_width = 1920;
    init->image_height = 1080;
    init->zoom_table = table;
    // The extra pick past the end of the list draws the count from the input instead.
    const uint32_t k = in.pick(sizeof kCounts / sizeof kCounts[0] + 1);
    init->zoom_count = k < sizeof kCounts / sizeof kCounts[0] ? kCounts[k] : in.edgy_i32();
    // This copy keeps the table pointer for putting it back later; the snapshot is what the record
    // is compared with at the end.
    const QZFPTZ_INIT_PARAM given = *init;
    const Snapshot<QZFPTZ_INIT_PARAM> record(init);

    const int64_t expected = documented_size(init->zoom_count);
    const int32_t size = QZFPTZ_cal_mem_size(init);
    a.verify();
    FUZZ_CHECK(size == (expected < 0 ? QZFPTZ_ERR_PARAM : expected),
               "cal_mem_size differs from the documented size or refusal");
    FUZZ_CHECK(QZFPTZ_cal_mem_size(nullptr) == QZFPTZ_ERR_PARAM, "cal_mem_size(null) accepted");

    // A count that cal_mem_size refuses must not get an instance laid out
    // either; a large accepted one cannot be tried (no host has the table).
    auto *memory = static_cast<unsigned char *>(a.slot(4096, in.pick(16), "refused instance"));
    // The slot is far smaller than any instance, so it is passed only to calls that must refuse.
    // The fill pattern then shows a write inside the slot, which the guards around it cannot.
    std::memset(memory, 0x5A, 4096);
    if (expected < 0) {
        FUZZ_CHECK(QZFPTZ_init(memory, init) == QZFPTZ_ERR_PARAM, "init accepted a refused count");
    }
    FUZZ_CHECK(QZFPTZ_init(nullptr, init) == QZFPTZ_ERR_PARAM, "init(null memory) accepted");
    FUZZ_CHECK(QZFPTZ_init(memory, nullptr) == QZFPTZ_ERR_PARAM, "init(null record) accepted");
    init->zoom_table = nullptr;
    FUZZ_CHECK(QZFPTZ_init(memory, init) == QZFPTZ_ERR_PARAM, "init(null zoom table) accepted");
    // The pointer goes back before the final comparison, since the snapshot was taken with it in
    // place.
    init->zoom_table = given.zoom_table;
    a.verify();
    for (int i = 0; i < 4096; ++i) FUZZ_CHECK(memory[i] == 0x5A, "refused init wrote memory");
    FUZZ_CHECK(record.unchanged(init), "init record changed");
}

// Style 0 gives 10, 20, 30 and so on, style 1 small values in any order with possible duplicates,
// style 2 edge values, and the rest an even progression from start. A step of 0 makes all entries
// of a progression equal.
int32_t zoom_entry(FuzzInput &in, uint32_t style, int32_t i, int32_t start, int32_t step) {
    switch (style) {
        case 0:
            return 10 * (i + 1);
        case 1:
            return in.byte();
        case 2:
            return in.edgy_i32();
        default:
            return static_cast<int32_t>(static_cast<int64_t>(start) + int64_t{step} * i);
    }
}

// Reads a byte as signed, giving -128 to 127: byte 200 becomes -56.
int32_t i8_offset(FuzzInput &in) {
    return static_cast<int8_t>(in.byte());
}

// Writes nine doubles, row by row, of the product Rz(a) * Ry(b) * Rx(c). Such a matrix is
// orthonormal up to rounding, so it is finite and never all zero, as block_answerable requires.
void rotation(FuzzInput &in, double *m) {
    // Rotations about z, then y, then x by angles from whole bytes.
    const double step = 6.283185307179586 / 256;
    // A byte of 64 is a quarter turn. Three zero bytes give the identity matrix, with -0.0 where
    // -sb stands.
    const double a = in.byte() * step, b = in.byte() * step, c = in.byte() * step;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const double cc = std::cos(c), sc = std::sin(c);
    const double r[9] = {ca * cb,
                         ca * sb * sc - sa * cc,
                         ca * sb * cc + sa * sc,
                         sa * cb,
                         sa * sb * sc + ca * cc,
                         sa * sb * cc - ca * sc,
                         -sb,
                         cb * sc,
                         cb * cc};
    std::memcpy(m, r, sizeof r);
}

}  // namespace

// Being noreturn, it lets the code after a FUZZ_CHECK rely on the condition, for example on a
// positive size before it is cast to size_t.
[[noreturn]] void fail(const char *what, const char *file, int line) {
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::abort();
}

// Built on the first call and shared from then on. For 48 entries the instance takes 6490096
// bytes, and 2 MiB more hold the slots, so a target that makes many more calls per input may need
// a larger margin.
GuardedArena &arena() {
    // The largest instance plus room for the records of one input.
    static GuardedArena a(static_cast<size_t>(documented_size(kMaxZoomEntries)) + (2u << 20));
    return a;
}

int32_t norm_to_pixels(int32_t v, int32_t size) {
    // The product of two int32 values fits in 64 bits, and clamping comes before the narrowing
    // cast. 4096 at size 1920 gives 960; -1 at size 1080 gives 0, because the division truncates
    // toward zero.
    const int64_t p = static_cast<int64_t>(v) * size / 8192;
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(p, INT32_MIN), INT32_MAX));
}

double special_double(FuzzInput &in) {
    static const double kValues[] = {std::numeric_limits<double>::quiet_NaN(),
                                     -std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     DBL_MAX,
                                     -DBL_MAX,
                                     1e308,
                                     -1e300,
                                     DBL_MIN,
                                     4.9e-324,
                                     0.0,
                                     -0.0,
                                     1.0,
                                     -1.0,
                                     1e10,
                                     9.3e18};
    const uint32_t n = sizeof kValues / sizeof kValues[0];
    // The one pick beyond the table reads a double from the input itself.
    const uint32_t k = in.pick(n + 1);
    return k < n ? kValues[k] : in.f64();
}

void start_instance(FuzzInput &in, Host *host) {
    GuardedArena &a = arena();
    // Slots handed out for the previous input are reused from here on, so no pointer into the
    // arena may be kept from one input to the next.
    a.reset();
    *host = Host{};
    if (in.one_in(12)) check_refused_sizes(in);

    // Mostly 1 to 12 entries, now and then up to kMaxZoomEntries. The count is at least 1 and
    // small, so the size query below has to succeed.
    const int32_t count = in.one_in(8) ? 1 + static_cast<int32_t>(in.pick(kMaxZoomEntries))
                                       : 1 + static_cast<int32_t>(in.pick(12));
    auto *table = static_cast<int32_t *>(
        a.slot(4 * static_cast<size_t>(count), 4 * in.pick(4), "zoom table"));
    // Style, start and step are drawn for every table, though only the progression uses the last
    // two.
    const uint32_t style = in.pick(4);
    const int32_t start = in.byte();
    const int32_t step = static_cast<int32_t>(in.pick(40));
    for (int32_t i = 0; i < count; ++i) table[i] = zoom_entry(in, style, i, start, step);
    // This copy lies outside the arena. It shows below whether init altered the table, and
    // locate_checked later looks up reported zooms in it.
    host->zoom.assign(table, table + count);

    host->init = a.make<QZFPTZ_INIT_PARAM>("init record");
    const ImageSize image = decode_image(in);
    host->init->image_width = image.width;
    host->init->image_height = image.height;
    host->init->zoom_table = table;
    host->init->zoom_count = count;
    const Snapshot<QZFPTZ_INIT_PARAM> record(host->init);

    // The slot for the instance gets exactly the size reported here, so a write past the promised
    // size lands in a guard zone.
    host->size = QZFPTZ_cal_mem_size(host->init);
    a.verify();
    FUZZ_CHECK(host->size == documented_size(count),
               "cal_mem_size differs from the documented size");

    host->memory = a.slot(static_cast<size_t>(host->size), in.pick(16), "instance");
    static const unsigned char kLeftovers[] = {0x00, 0xFF, 0x7F, 0xA5};
    // The leftovers must be in place before init, which may not count on zeroed memory.
    scribble(*host, kLeftovers[in.pick(4)], 4096);
    host->used = QZFPTZ_init(host->memory, host->init);
    a.verify();
    FUZZ_CHECK(host->used > 0 && host->used < host->size, "init used no bytes or too many");
    FUZZ_CHECK(record.unchanged(host->init), "init record changed");
    FUZZ_CHECK(std::equal(host->zoom.begin(), host->zoom.end(), table),
               "host's zoom table changed");
}

// Overwrites the context of a live instance, so QZFPTZ_init has to run before any other call on
// it. The bound keeps the fill inside the slot.
void scribble(const Host &host, unsigned char value, size_t bytes) {
    std::memset(host.memory, value, std::min(bytes, static_cast<size_t>(host.size)));
}

// Takes a new slot on each call and returns a copy, so the result stays valid after the arena is
// reset.
QZFPTZ_CONFIG current_config(void *memory) {
    auto *c = arena().make<QZFPTZ_CONFIG>("reported config");
    FUZZ_CHECK(QZFPTZ_get_config(memory, c) == 1, "get_config failed");
    arena().verify();
    return *c;
}

// Base 0 returns raw words at once, 1 and 2 keep the current record, 3 and 4 build a fisheye, and
// 5 to 7 a mix of camera and lens kinds. All but the raw one then get up to three words replaced.
QZFPTZ_CONFIG decode_config(FuzzInput &in, const QZFPTZ_CONFIG &current) {
    QZFPTZ_CONFIG c = current;
    const uint32_t base = in.pick(8);
    if (base == 0) {
        int32_t words[kConfigWords];
        for (int32_t &w : words) w = in.edgy_i32();
        std::memcpy(&c, words, sizeof c);
        return c;
    }
    if (base >= 3) {
        const ImageSize image = kImages[in.pick(4)];
        c.image_width = image.width;
        c.image_height = image.height;
        static const int32_t kZoomModes[] = {1, 4, 1, 2};
        c.zoom_mode = kZoomModes[in.pick(4)];
        c.ref_tilt = 280;
        c.ref_zoom = 50;
    }
    if (base == 3 || base == 4) {
        c.camera_kind = QZFPTZ_CAMERA_FISHEYE;
        // With custom_optics at 0 the presets would replace the video size set just below.
        c.custom_optics = 1;
        c.video_width = 1280;
        c.video_height = 960;
        // The centre is in units of 1/8192 of the image, so 4096 is the middle. At a width of 1920
        // the offsets put it between pixel 930 and 989.
        c.fisheye_cx = 4096 + i8_offset(in);
        c.fisheye_cy = 4096 + i8_offset(in);
        // 3000 to 5040, which at a height of 1080 is 395 to 664 pixels, so the radius stays above
        // zero after conversion unless a later change hits it or the height.
        c.fisheye_radius = 3000 + 8 * static_cast<int32_t>(in.byte());
        c.fisheye_c2 = -4453;
        c.fisheye_c1 = -88750;
        c.fisheye_c0 = 90000;
    } else if (base >= 5) {
        c.camera_kind = static_cast<int32_t>(in.pick(4));
        c.custom_optics = static_cast<int32_t>(in.pick(2));
        // Kind 0 turns lens correction off in lens_correction_on; 3 is listed twice and so comes
        // up more often.
        static const int32_t kLenses[] = {0, 1, 2, 3, 4, 100, 7, 3};
        c.lens_kind = kLenses[in.pick(8)];
    }
    const uint32_t changes = in.pick(4);
    for (uint32_t i = 0; i < changes; ++i) {
        int32_t words[kConfigWords];
        std::memcpy(words, &c, sizeof c);
        // Any of the 32 words may be hit, the reserved ones included, and the same word may be hit
        // twice, in which case the last value stays.
        const uint32_t at = in.pick(kConfigWords);
        words[at] = in.edgy_i32();
        std::memcpy(&c, words, sizeof c);
    }
    return c;
}

void apply_config(const Host &host, const QZFPTZ_CONFIG &config) {
    auto *record = arena().make<QZFPTZ_CONFIG>("config record");
    *record = config;
    // Raw words must be accepted too: a configuration that cannot be used is refused by the
    // locate, not here.
    FUZZ_CHECK(QZFPTZ_set_config(host.memory, record) == 1, "set_config failed");
    arena().verify();
    FUZZ_CHECK(std::memcmp(record, &config, sizeof config) == 0, "set_config changed its record");
}

// A -1 in either lens word switches the correction off whatever the lens kind, and a lens scale of
// 0 then does no harm in divides_by_zero.
bool lens_correction_on(const QZFPTZ_CONFIG &c) {
    return c.lens_radius != -1 && c.lens_scale != -1 && c.lens_kind != 0;
}

// Expects the reported configuration, whose radius is in pixels: a given radius of 7 at a height
// of 1080 is reported as 0 and counts as a division by zero. A fisheye returns before the image
// size and lens are looked at, as those tests apply to the other kinds.
bool divides_by_zero(const QZFPTZ_CONFIG &c) {
    if (c.video_width == 0) return true;
    if (c.camera_kind == QZFPTZ_CAMERA_FISHEYE) return c.fisheye_radius <= 0;
    if (c.image_width <= 0 || c.image_height <= 0) return true;
    return lens_correction_on(c) && c.lens_scale == 0;
}

BlockChoice sane_block(FuzzInput &in, bool fisheye) {
    BlockChoice b;
    if (fisheye) {
        double m[9];
        rotation(in, m);
        std::memcpy(b.bytes, m, sizeof m);
        b.declared = QZFPTZ_FISHEYE_BLOCK_SIZE;
        b.length = QZFPTZ_FISHEYE_BLOCK_SIZE;
    } else {
        // Focal lengths run from 6000 to 21750 and the second differs by at most 512, so both stay
        // well above the minimum of 1 in block_answerable.
        const int32_t focal = 6000 + 250 * static_cast<int32_t>(in.pick(64));
        const int32_t v[6] = {focal,
                              focal + 4 * i8_offset(in),
                              640 + i8_offset(in),
                              360 + i8_offset(in),
                              static_cast<int32_t>(in.u16() % 3600),
                              static_cast<int32_t>(in.u16() % 900)};
        std::memcpy(b.bytes, v, sizeof v);
        b.declared = QZFPTZ_FIXED_BLOCK_SIZE;
        b.length = QZFPTZ_FIXED_BLOCK_SIZE;
    }
    return b;
}

// Starts from a sane block. Mode 0 keeps it, 1 replaces one to three entries, 2 takes raw values
// throughout and 3 special or edge values. The declared size is varied afterwards, independently
// of the contents.
BlockChoice decode_block(FuzzInput &in, bool fisheye) {
    BlockChoice b = sane_block(in, fisheye);
    const uint32_t mode = in.pick(4);
    if (fisheye) {
        double m[9];
        std::memcpy(m, b.bytes, sizeof m);
        if (mode == 1) {
            const uint32_t n = 1 + in.pick(3);
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t at = in.pick(9);
                m[at] = special_double(in);
            }
        } else if (mode == 2) {
            for (double &v : m) v = in.f64();
        } else if (mode == 3) {
            for (double &v : m) v = special_double(in);
        }
        std::memcpy(b.bytes, m, sizeof m);
    } else {
        int32_t v[6];
        std::memcpy(v, b.bytes, sizeof v);
        if (mode == 1) {
            const uint32_t n = 1 + in.pick(3);
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t at = in.pick(6);
                v[at] = in.edgy_i32();
            }
        } else if (mode >= 2) {
            for (int32_t &x : v) x = mode == 2 ? in.i32() : in.edgy_i32();
        }
        std::memcpy(b.bytes, v, sizeof v);
    }
    if (in.pick(8) >= 6) {
        // The list holds both valid sizes, so a block may declare the other kind's size or, by
        // chance, its own. The length that follows from it is clamped to 0 to 72: -1 gives 0 bytes
        // and INT32_MAX gives 72.
        static const int32_t kSizes[] = {0, -1, 23, 25, 72, 24, 48, INT32_MAX, INT32_MIN, 4};
        b.declared = kSizes[in.pick(sizeof kSizes / sizeof kSizes[0])];
    }
    // A locate must read nothing unless its kind's size is declared, so the
    // host has no more than it declares: a guard zone catches a longer read.
    b.length = static_cast<size_t>(std::min<int64_t>(std::max<int32_t>(b.declared, 0), 72));
    b.null = in.one_in(32);
    return b;
}

RectChoice decode_rect(FuzzInput &in, const QZFPTZ_CONFIG &c) {
    RectChoice r;
    auto i16 = [](int32_t v) { return static_cast<int16_t>(v); };
    switch (in.pick(5)) {
        case 0: {
            // The centre lies in 0 to 8192 and the half sizes in 0 to 1020, so the edges run from
            // -1020 to 9212 and fit int16 without wrapping.
            const int32_t x = in.u16() % 8193, y = in.u16() % 8193;
            const int32_t hw = 4 * in.byte(), hh = 4 * in.byte();
            r.left = i16(x - hw);
            r.right = i16(x + hw);
            r.top = i16(y - hh);
            r.bottom = i16(y + hh);
            break;
        }
        case 1:
            r.left = in.i16();
            r.top = in.i16();
            r.right = in.i16();
            r.bottom = in.i16();
            break;
        case 2: {
            static const int16_t kEdges[] = {-32768, 32767, 0, 8192, -1, 1, 4096, 8191, -8192};
            const uint32_t n = sizeof kEdges / sizeof kEdges[0];
            r.left = kEdges[in.pick(n)];
            r.top = kEdges[in.pick(n)];
            r.right = kEdges[in.pick(n)];
            r.bottom = kEdges[in.pick(n)];
            break;
        }
        case 3:
            // The other edges are still 0, so this is either the whole image or a rectangle with
            // its corners swapped.
            if (in.one_in(2)) {
                r.right = r.bottom = 8192;
            } else {
                r.left = r.top = 8192;
            }
            break;
        default:
            // A rectangle without height, 0 to 2 units wide.
            r.left = r.right = i16(in.u16() % 8193);
            r.top = r.bottom = i16(in.u16() % 8193);
            r.right = i16(r.right + in.pick(3));
            break;
    }
    // Three times in four the request's image size matches the configuration; otherwise it may be
    // below 1, which locate_checked expects to be refused.
    if (in.pick(8) < 6) {
        r.image_width = c.image_width;
        r.image_height = c.image_height;
    } else {
        r.image_width = in.edgy_i32();
        r.image_height = in.edgy_i32();
    }
    return r;
}

// Whether a locate may answer this block: the camera kind's size, and
// values some calibration could have written (finite, not all zero for a
// fisheye; focal lengths of at least 1 for a fixed master).
bool block_answerable(const unsigned char *bytes, int32_t declared, bool fisheye) {
    if (fisheye) {
        // The size is tested before the bytes are read, because a block that declares less has
        // only that much data.
        if (declared != QZFPTZ_FISHEYE_BLOCK_SIZE) return false;
        double m[9];
        std::memcpy(m, bytes, sizeof m);
        bool any_nonzero = false;
        for (double v : m) {
            if (!std::isfinite(v)) return false;
            // -0.0 compares equal to 0.0, so a matrix of zeros with mixed signs still counts as
            // all zero.
            any_nonzero = any_nonzero || v != 0.0;
        }
        return any_nonzero;
    }
    if (declared != QZFPTZ_FIXED_BLOCK_SIZE) return false;
    int32_t focal[2];
    std::memcpy(focal, bytes, sizeof focal);
    return focal[0] >= 1 && focal[1] >= 1;
}

int32_t locate_checked(const Host &host, const BlockChoice &block, const RectChoice &rect,
                       NullPointer null_pointer, size_t block_misalign,
                       const void *block_in_instance, QZFPTZ_LOCATE_RESULT *out) {
    GuardedArena &a = arena();
    // Read back from the library rather than passed in, so the expectation rests on the converted
    // values and any configuration can be checked.
    const QZFPTZ_CONFIG config = current_config(host.memory);
    const bool fisheye = config.camera_kind == QZFPTZ_CAMERA_FISHEYE;

    // A pointer into the instance takes precedence over both the host copy and block.null.
    const void *host_block = block_in_instance;
    size_t block_length = block.length;
    if (host_block == nullptr && !block.null) {
        void *copy = a.slot(block.length, block_misalign, "locate block");
        std::memcpy(copy, block.bytes, block.length);
        host_block = copy;
    }
    // The declared size may be wrong here, so the length comes from the camera kind instead.
    if (block_in_instance != nullptr) block_length = fisheye ? 72 : 24;
    unsigned char block_before[QZFPTZ_FISHEYE_BLOCK_SIZE] = {};
    if (host_block != nullptr) std::memcpy(block_before, host_block, block_length);

    auto *param = a.make<QZFPTZ_LOCATE_PARAM>("locate record");
    param->block = host_block;
    param->block_size = block.declared;
    param->left = rect.left;
    param->top = rect.top;
    param->right = rect.right;
    param->bottom = rect.bottom;
    param->image_width = rect.image_width;
    param->image_height = rect.image_height;
    // Taken after the last field is set; a field assigned later would look like a change made by
    // the library.
    const Snapshot<QZFPTZ_LOCATE_PARAM> param_before(param);
    auto *result = a.make<QZFPTZ_LOCATE_RESULT>("locate result");
    *result = QZFPTZ_LOCATE_RESULT{-77, 77, 77};
    // None of the prefilled values matches the failure values 0, 0 and -1, so a refusal that
    // leaves the result untouched is noticed.
    const Snapshot<QZFPTZ_LOCATE_RESULT> result_before(result);

    const int32_t rc = QZFPTZ_Locate(null_pointer == kNullMemory ? nullptr : host.memory,
                                     null_pointer == kNullParam ? nullptr : param,
                                     null_pointer == kNullResult ? nullptr : result);
    a.verify();
    FUZZ_CHECK(rc == 1 || rc == QZFPTZ_ERR_PARAM, "locate returned an undocumented code");
    // Judges the bytes saved before the call, since a block inside the instance could be altered
    // by the call itself. The check that follows works both ways: a needless refusal fails just
    // like a wrong acceptance.
    const bool refused = null_pointer != kNoNull || host_block == nullptr ||
                         !block_answerable(block_before, block.declared, fisheye) ||
                         rect.image_width < 1 || rect.image_height < 1 || divides_by_zero(config);
    FUZZ_CHECK((rc == QZFPTZ_ERR_PARAM) == refused, "locate refused other than documented");
    FUZZ_CHECK(param_before.unchanged(param), "locate changed its record");
    // A block inside the instance is the library's own memory and is not held to this.
    if (host_block != nullptr && block_in_instance == nullptr) {
        FUZZ_CHECK(std::memcmp(host_block, block_before, block_length) == 0,
                   "locate changed the host's block");
    }
    // This has to come before the refused branch: a null result is also a refusal, but the record
    // was never passed and keeps its prefilled values.
    if (null_pointer == kNullResult) {
        FUZZ_CHECK(result_before.unchanged(result), "locate wrote a result it was not given");
    } else if (refused) {
        FUZZ_CHECK(result->pan == 0 && result->tilt == 0 && result->zoom == -1,
                   "refused locate left no failure values");
    } else {
        FUZZ_CHECK(result->pan >= 0 && result->pan <= 3600, "pan outside [0, 3600]");
        FUZZ_CHECK(result->tilt >= -900 && result->tilt <= 900, "tilt outside [-900, 900]");
        // With a table of 20 and 40, the accepted zooms are -1, 10, 20 and 40. The search uses the
        // host's copy, not the table in the slot.
        const bool zoom_known =
            result->zoom == -1 || result->zoom == 10 ||
            std::find(host.zoom.begin(), host.zoom.end(), result->zoom) != host.zoom.end();
        FUZZ_CHECK(zoom_known, "zoom neither -1, 10 nor a table entry");
    }
    const QZFPTZ_CONFIG after = current_config(host.memory);
    FUZZ_CHECK(std::memcmp(&after, &config, sizeof config) == 0,
               "locate changed the configuration");
    // Copied after the checks. With kNullResult the caller gets the prefilled values, not an
    // answer.
    if (out != nullptr) *out = *result;
    return rc;
}

}  // namespace qzfptz_fuzz
