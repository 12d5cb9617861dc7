// What the three fuzz targets share: a host that keeps its instance and
// every record in guarded slots, decoders that turn fuzz bytes into the
// host's inputs (sane values nudged a little, or raw words), and the checks
// every call's outcome must pass. A failed check prints what failed and
// aborts, which libFuzzer reports as a crash and the replay driver as a
// failed test.
#ifndef QZFPTZ_FUZZ_HOST_H
#define QZFPTZ_FUZZ_HOST_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "guarded_arena.h"
#include "qzfptz.h"

namespace qzfptz_fuzz {

[[noreturn]] void fail(const char *what, const char *file, int line);

#define FUZZ_CHECK(cond, what)                                      \
    do {                                                            \
        if (!(cond)) ::qzfptz_fuzz::fail(what, __FILE__, __LINE__); \
    } while (0)

// The bytes of a record at one moment, padding included (a plain copy of
// a struct need not copy its padding).
template <typename T>
class Snapshot {
public:
    explicit Snapshot(const T *record) { std::memcpy(bytes_, record, sizeof(T)); }
    bool unchanged(const T *record) const { return std::memcmp(bytes_, record, sizeof(T)) == 0; }

private:
    unsigned char bytes_[sizeof(T)];
};

// Largest zoom table the decoders build; the process's arena is sized for
// an instance with this many entries.
constexpr int32_t kMaxZoomEntries = 48;
// Array slots of a calibration hold this many pairs at most; larger counts
// must be refused without a read.
constexpr int32_t kMaxArrayPairs = 120;

// The process's one arena: an instance is 6.5 MB, so it is allocated once
// and every input reuses it.
GuardedArena &arena();

// The configuration as 32 words, for field-by-field decoding.
constexpr int kConfigWords = 32;
constexpr int kReservedWord = 22;  // the four reserved words start here
static_assert(sizeof(QZFPTZ_CONFIG) == 4 * kConfigWords, "128-byte configuration");

struct Host {
    QZFPTZ_INIT_PARAM *init = nullptr;  // in a slot
    std::vector<int32_t> zoom;          // the host's copy of the table it gave
    void *memory = nullptr;             // the instance, in a slot
    int32_t size = 0;                   // QZFPTZ_cal_mem_size
    int32_t used = 0;                   // QZFPTZ_init
};

// Resets the arena, decodes a zoom table and image size, asks for the size
// and lays out an instance in a slot. On the way it may try zoom counts and
// null records that must be refused. Every outcome is checked.
void start_instance(FuzzInput &in, Host *host);

// Fills the first `bytes` of the instance (its context and tables) with
// one byte value, as memory from an earlier use would hold.
void scribble(const Host &host, unsigned char value, size_t bytes);

// The configuration as the library reports it.
QZFPTZ_CONFIG current_config(void *memory);

// A configuration record: the current one or a sane fisheye or fixed one
// with a few fields replaced, or 32 raw words.
QZFPTZ_CONFIG decode_config(FuzzInput &in, const QZFPTZ_CONFIG &current);

// set_config from a slot, with the checks that hold for every record.
void apply_config(const Host &host, const QZFPTZ_CONFIG &config);

// True when a request under this (reported) configuration has no
// meaningful answer: the divisions the header names.
bool divides_by_zero(const QZFPTZ_CONFIG &c);
bool lens_correction_on(const QZFPTZ_CONFIG &c);

// v * size / 8192 truncated toward zero, clamped to int32.
int32_t norm_to_pixels(int32_t v, int32_t size);

// A double that is often one a library must survive: NaN, infinities, the
// extremes, subnormals, signed zeros, or raw bits.
double special_double(FuzzInput &in);

// A calibration block as a host would hand it to a locate.
struct BlockChoice {
    unsigned char bytes[QZFPTZ_FISHEYE_BLOCK_SIZE] = {};
    int32_t declared = 0;  // block_size of the locate record
    size_t length = 0;     // bytes the host really has
    bool null = false;
};
BlockChoice decode_block(FuzzInput &in, bool fisheye);
// A block close to a real camera pair, for building consistent pairs.
BlockChoice sane_block(FuzzInput &in, bool fisheye);

struct RectChoice {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t image_width = 0, image_height = 0;
};
RectChoice decode_rect(FuzzInput &in, const QZFPTZ_CONFIG &c);

// Which pointer of a request to pass as null, if any.
enum NullPointer { kNoNull = 0, kNullMemory, kNullParam, kNullResult };

// One locate with every record in a slot, and the checks of its outcome:
// the return code, refusal exactly when the header says so (result then
// at pan 0, tilt 0, zoom -1), otherwise pan in [0, 3600], tilt in
// [-900, 900] and a zoom of -1, 10 or a table entry; the host's block and
// record unchanged; every guard intact. block_in_instance hands the library
// a pointer into the instance instead of a host copy.
int32_t locate_checked(const Host &host, const BlockChoice &block, const RectChoice &rect,
                       NullPointer null_pointer, size_t block_misalign,
                       const void *block_in_instance, QZFPTZ_LOCATE_RESULT *out);

}  // namespace qzfptz_fuzz

#endif
