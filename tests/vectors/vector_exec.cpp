/*
 * Plays one case against the library's exports and collects what it answers. Host::run clears the
 * outcome and picks the session by kind: a memory-size case makes the size query and perhaps an
 * init, while locate and calibration first go through start, which must query, init and configure
 * in that order before the single request. Sessions share one growing buffer, so an instance lasts
 * only until the next case. A false return with a problem text means the session broke a rule
 * checked here; a request the library merely refuses returns true with its code in the outcome.
 */
#include "vector_exec.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qzfptz.h"

namespace qzfptz_vectors {

namespace {

// start() copies the 32 words over the structure in one piece, so padding or an extra field must
// stop the build.
static_assert(sizeof(QZFPTZ_CONFIG) == kConfigWords * 4, "configuration is 32 words");
static_assert(offsetof(QZFPTZ_CONFIG, camera_kind) == kCameraKindWord * 4, "camera_kind word");

bool host_is_little_endian() {
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// Blocks are written in the files as little-endian words (int32 for a
// fixed master, double for a fisheye); the library keeps native order.
void swap_words(std::vector<unsigned char> &bytes, size_t word) {
    // Reversing a word twice restores it, so the same function serves for blocks going into the
    // library and for those coming out.
    if (host_is_little_endian()) return;
    for (size_t at = 0; at + word <= bytes.size(); at += word) {
        for (size_t i = 0; i < word / 2; ++i) {
            const unsigned char t = bytes[at + i];
            bytes[at + i] = bytes[at + word - 1 - i];
            bytes[at + word - 1 - i] = t;
        }
    }
}

size_t block_word(const Case &c) {
    return c.fisheye() ? 8 : 4;
}

// The table is only pointed to, so the caller's array has to stay alive while the structure is in
// use.
QZFPTZ_INIT_PARAM init_param(const Case &c, const int32_t *table) {
    QZFPTZ_INIT_PARAM p;
    p.image_width = c.init_width;
    p.image_height = c.init_height;
    p.zoom_table = table;
    p.zoom_count = c.zoom_count;
    return p;
}

bool problem_is(std::string *problem, const std::string &what) {
    *problem = what;
    return false;
}

}  // namespace

unsigned char *Host::instance(size_t size, size_t misalign) {
    // Up to 15 bytes go to alignment and up to 15 more to the wanted offset, 30 at most, so 32
    // spare bytes suffice.
    const size_t need = size + 32;
    // Growing may move the buffer and invalidate an instance returned earlier. It is neither
    // shrunk nor cleared, so init may find bytes from the previous case.
    if (storage_.size() < need) storage_.resize(need);
    const uintptr_t raw = reinterpret_cast<uintptr_t>(storage_.data());
    // Rounds up to a multiple of 16 so that misalign is the true offset: an address ending in 9
    // moves up by 7, and a misalign of 5 then gives an offset of 12.
    const uintptr_t aligned = (raw + 15) & ~static_cast<uintptr_t>(15);
    return storage_.data() + (aligned - raw) + misalign % 16;
}

bool Host::run(const Case &c, size_t misalign, Outcome *got, std::string *problem) {
    *got = Outcome{};
    problem->clear();
    switch (c.kind) {
        case 'S':
            return run_size(c, got, problem);
        case 'L':
            return run_locate(c, misalign, got, problem);
        case 'C':
            return run_calibration(c, misalign, got, problem);
        default:
            return problem_is(problem, "unknown case kind");
    }
}

bool Host::run_size(const Case &c, Outcome *got, std::string *problem) {
    // The size query reads zoom_count alone; the table matters only to init.
    const int32_t dummy = 10;
    // Keeps the table pointer valid for cases that list no zoom values.
    const int32_t *table = c.zoom_table.empty() ? &dummy : c.zoom_table.data();
    const QZFPTZ_INIT_PARAM init = init_param(c, table);
    got->size = QZFPTZ_cal_mem_size(&init);
    if (!c.expect.has_used) return true;
    got->has_used = true;
    // A refused count must be refused by init too, before it writes
    // anything; a small buffer suffices then.
    const size_t bytes = got->size > 0 ? static_cast<size_t>(got->size) : 64;
    // The parser relied on the expected size, whereas this looks at the size just returned. If the
    // library accepts a count it should refuse, init must not read beyond a short table.
    if (got->size > 0 && c.zoom_table.size() != static_cast<size_t>(c.zoom_count)) {
        return problem_is(problem, "used= needs the whole zoom table");
    }
    // Offset 0 is used here because the expected value is recorded for 16-byte aligned memory.
    got->used = QZFPTZ_init(instance(bytes, 0), &init);
    return true;
}

bool Host::start(const Case &c, size_t misalign, void **memory, int32_t *size,
                 std::string *problem) {
    const QZFPTZ_INIT_PARAM init = init_param(c, c.zoom_table.data());
    *size = QZFPTZ_cal_mem_size(&init);
    if (*size <= 0) return problem_is(problem, "QZFPTZ_cal_mem_size refused the zoom table");
    *memory = instance(static_cast<size_t>(*size), misalign);
    const int32_t used = QZFPTZ_init(*memory, &init);
    // The exact value is not compared in these sessions, only its range: it must be positive and
    // less than the size asked for.
    if (used <= 0 || used >= *size) {
        return problem_is(problem, "QZFPTZ_init returned " + std::to_string(used) + " for " +
                                       std::to_string(*size) + " bytes");
    }
    QZFPTZ_CONFIG config;
    std::memcpy(&config, c.config, sizeof config);
    if (QZFPTZ_set_config(*memory, &config) != 1) {
        return problem_is(problem, "QZFPTZ_set_config did not return 1");
    }
    return true;
}

bool Host::run_locate(const Case &c, size_t misalign, Outcome *got, std::string *problem) {
    void *memory = nullptr;
    int32_t size = 0;
    if (!start(c, misalign, &memory, &size, problem)) return false;

    // Exactly the stored bytes, so that a read past them shows under a
    // sanitizer.
    std::vector<unsigned char> block = c.block;
    // Swaps the copy, not the case, which is still needed in file order for comparing and
    // recording.
    swap_words(block, block_word(c));
    QZFPTZ_LOCATE_PARAM p;
    std::memset(&p, 0, sizeof p);
    p.block = block.data();
    // Taken from the case and not from block.size(), so that a wrong size word reaches the
    // library.
    p.block_size = c.block_size;
    p.left = static_cast<int16_t>(c.rect[0]);
    p.top = static_cast<int16_t>(c.rect[1]);
    p.right = static_cast<int16_t>(c.rect[2]);
    p.bottom = static_cast<int16_t>(c.rect[3]);
    p.image_width = c.image[0];
    p.image_height = c.image[1];
    // Failure values must be written, not left over.
    QZFPTZ_LOCATE_RESULT r = {12345, 12345, 12345};
    got->rc = QZFPTZ_Locate(memory, &p, &r);
    got->pan = r.pan;
    got->tilt = r.tilt;
    got->zoom = r.zoom;
    return true;
}

bool Host::run_calibration(const Case &c, size_t misalign, Outcome *got, std::string *problem) {
    void *memory = nullptr;
    int32_t size = 0;
    if (!start(c, misalign, &memory, &size, problem)) return false;

    // The library works directly on the outcome's copies, so whatever it changes in x and y is
    // captured without a further step.
    got->x = c.x;
    got->y = c.y;
    std::vector<int32_t> pan = c.pan;
    std::vector<int32_t> tilt = c.tilt;
    QZFPTZ_CALI_PARAM p;
    std::memset(&p, 0, sizeof p);
    p.count = c.count;
    p.master_x = got->x.data();
    p.master_y = got->y.data();
    p.dome_pan = pan.data();
    p.dome_tilt = tilt.data();
    p.image_width = c.image[0];
    p.image_height = c.image[1];
    // The result starts with a pointer to junk and a size of 99. If the call leaves it untouched,
    // the checks below see a block after a failure or one outside the instance.
    int32_t junk = 0;
    QZFPTZ_CALI_RESULT r = {&junk, 99};
    got->rc = QZFPTZ_Cali(memory, &p, &r);
    got->block_size = r.block_size;
    if (pan != c.pan || tilt != c.tilt) {
        return problem_is(problem, "QZFPTZ_Cali changed dome_pan or dome_tilt");
    }
    // No block is a valid answer here; the empty outcome is then compared with the expectation.
    if (r.block == nullptr) return true;
    if (got->rc != 1) return problem_is(problem, "a failed QZFPTZ_Cali reported a block");
    const uintptr_t at = reinterpret_cast<uintptr_t>(r.block);
    const uintptr_t lo = reinterpret_cast<uintptr_t>(memory);
    // The size is checked first, so the subtraction cannot go negative. With 1000 bytes and a
    // block of 72, offset 928 is the last one accepted.
    if (r.block_size < 1 || r.block_size > size || at < lo ||
        at - lo > static_cast<uintptr_t>(size - r.block_size)) {
        return problem_is(problem, "the reported block does not lie inside the instance");
    }
    const unsigned char *bytes = static_cast<const unsigned char *>(r.block);
    // The bytes are copied because the next case reuses the memory they lie in.
    got->block.assign(bytes, bytes + r.block_size);
    swap_words(got->block, block_word(c));
    return true;
}

}  // namespace qzfptz_vectors
