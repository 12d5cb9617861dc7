// The bad-input table of the entry points the calibration table in
// test_api.cpp leaves out: CalibrateCore and Locate, every documented
// refusal with its code, nothing written (outputs prefilled with a pattern
// must keep it), and the rows of Calibrate it did not have.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "block/ext_block.h"
#include "support/host.h"

namespace {

using ext_test::Host;
using ext_test::Installation;
using ext_test::Pairs;
using ext_test::Rng;

// Not zero, so an output that was merely cleared also counts as written. A field of four such
// bytes reads 0x5A5A5A5A.
constexpr unsigned char kPattern = 0x5A;

// T is deduced from the pointer, so fill(&block) on an unsigned char[72] sets all 72 bytes.
// Passing the array's name instead would decay to a pointer to one byte and fill only that.
template <typename T>
void fill(T *p) {
    std::memset(static_cast<void *>(p), kPattern, sizeof *p);
}

// Compares byte by byte over the whole object, padding included, so a single changed byte is
// enough to fail. It holds only for objects filled with the template above; a report goes through
// its own overload because its size is not the pattern.
template <typename T>
bool untouched(const T *p) {
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    for (size_t i = 0; i < sizeof *p; ++i) {
        if (b[i] != kPattern) return false;
    }
    return true;
}

// The report as a host hands it over: the pattern, and its size.
void fill(QZFPTZ_EXT_REPORT *r) {
    std::memset(static_cast<void *>(r), kPattern, sizeof *r);
    // The size is set after the pattern, which would otherwise overwrite it. Without a proper size
    // the report itself would be refused, and the row under test would get its code for the wrong
    // reason.
    r->size = static_cast<int32_t>(sizeof *r);
}

// Being no template, this overload wins for a report pointer. It builds the expected bytes with
// the same fill, so the size is compared too: a report sent with another size than its own fails
// here even if the call wrote nothing.
bool untouched(const QZFPTZ_EXT_REPORT *r) {
    QZFPTZ_EXT_REPORT expected;
    fill(&expected);
    return std::memcmp(r, &expected, sizeof expected) == 0;
}

// The seed depends only on the kind of master, so each call with the same argument starts from the
// same random sequence. The zero offset puts the dome at the master, and the tests that need a
// block without geometry build on that.
Installation installation(bool fisheye) {
    Rng rng(fisheye ? 21 : 22);
    return ext_test::random_installation(rng, fisheye, {0, 0, 0});
}

// Changes a copy of the host's own configuration and sets it back, so the width is the only
// difference. Nothing here restores it: call it after everything else the host is needed for.
void break_config(Host &host) {
    QZFPTZ_CONFIG cfg = host.instance().config();
    cfg.video_width = 0;
    QZFPTZ_set_config(host.memory(), &cfg);
}

// Each row applies one change to a fresh copy of a good parameter record, so a refusal can only
// come from that change and the rows do not depend on their order. Both kinds of master run
// through the same table, and one row expects a different code for each.
TEST(CalibrateRefusals, RowsBesideTheFirstTable) {
    for (bool fisheye : {true, false}) {
        Host host(installation(fisheye));
        Rng rng(23);
        const Pairs pairs = ext_test::spread_pairs(host.installation(), 8, 0, rng);
        const QZFPTZ_EXT_CALI_PARAM good = host.param(pairs);
        struct Row {
            const char *what;
            int32_t code;
            std::function<void(QZFPTZ_EXT_CALI_PARAM &)> change;
        };
        const Row rows[] = {
            {"count -1", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.count = -1; }},
            {"null y", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.master_y = nullptr; }},
            {"null pan", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.dome_pan = nullptr; }},
            {"height 0 px", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.image_height = 0; }},
            {"model of a core fit", QZFPTZ_EXT_ERR_PARAM,
             [](auto &p) { p.model = QZFPTZ_EXT_MODEL_CORE_FISHEYE; }},
            {"flags -1", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.flags = -1; }},
            {"height inf", QZFPTZ_EXT_ERR_PARAM,
             [](auto &p) { p.mount_height_m = std::numeric_limits<double>::infinity(); }},
            {"level plane of 3", QZFPTZ_EXT_ERR_TOO_FEW_PAIRS,
             [](auto &p) {
                 // The arrays still hold 8 pairs; only the count says 3. The refusal is therefore
                 // about the number of pairs the model needs, not about missing data.
                 p.count = 3;
                 p.model = QZFPTZ_EXT_MODEL_LEVEL_PLANE;
             }},
            // A fixed master's rotation has focal lengths and a centre too.
            {"rotation of 3", fisheye ? QZFPTZ_EXT_OK : QZFPTZ_EXT_ERR_TOO_FEW_PAIRS,
             [](auto &p) {
                 p.count = 3;
                 p.model = QZFPTZ_EXT_MODEL_ROTATION;
             }},
            {"level plane", QZFPTZ_EXT_OK, [](auto &p) { p.model = QZFPTZ_EXT_MODEL_LEVEL_PLANE; }},
        };
        for (const Row &row : rows) {
            QZFPTZ_EXT_CALI_PARAM p = good;
            row.change(p);
            QZFPTZ_EXT_BLOCK block;
            QZFPTZ_EXT_REPORT report;
            fill(&block);
            fill(&report);
            EXPECT_EQ(QZFPTZ_EXT_Calibrate(host.memory(), &p, &block, &report), row.code)
                << fisheye << " " << row.what;
            // An accepted row writes its outputs, so the pattern is only asked for after a
            // refusal.
            if (row.code != QZFPTZ_EXT_OK) {
                EXPECT_TRUE(untouched(&block) && untouched(&report)) << fisheye << " " << row.what;
            }
        }
        // Asked once after the whole table, so a failure here does not name the row that caused
        // it.
        EXPECT_TRUE(host.instance().guards_intact());
    }
}

// Goes through the core fit's refusals for both kinds of master, then one call with a broken
// configuration. A row either changes the parameter record, swaps one pointer for null, or masks
// all the pairs, and the call below turns the row's flags into arguments.
TEST(CoreFitRefusals, EveryCodeAndNothingWritten) {
    for (bool fisheye : {true, false}) {
        Host host(installation(fisheye));
        Rng rng(24);
        const Pairs pairs = ext_test::spread_pairs(host.installation(), 8, 0, rng);
        const QZFPTZ_EXT_CALI_PARAM good = host.param(pairs);
        // One byte for each of the 8 pairs. A 1 leaves its pair out, so this mask leaves 8 - 8 = 0
        // pairs and must give the code for too few pairs, not the one for a bad parameter.
        const std::vector<uint8_t> all_out(8, 1);
        struct Row {
            const char *what;
            int32_t code;
            std::function<void(QZFPTZ_EXT_CALI_PARAM &)> change;
            // The defaults let a row give only its name, code and change. Rows that list the flags
            // do so by position, so a new flag belongs at the end, or the existing rows would set
            // the wrong ones.
            bool null_memory = false, null_block = false, null_size = false, null_report = false,
                 mask_all = false;
        };
        const auto none = [](auto &) {};
        // The counts 0 and 101 must be refused before any pair is read: the arrays hold 8 entries,
        // and a fit that started on 101 would run past them.
        const Row rows[] = {
            {"null memory", QZFPTZ_EXT_ERR_PARAM, none, true, false, false, false, false},
            {"null block", QZFPTZ_EXT_ERR_PARAM, none, false, true, false, false, false},
            {"null size", QZFPTZ_EXT_ERR_PARAM, none, false, false, true, false, false},
            {"null report", QZFPTZ_EXT_ERR_PARAM, none, false, false, false, true, false},
            {"count 0", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.count = 0; }},
            {"count 101", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.count = 101; }},
            {"null x", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.master_x = nullptr; }},
            {"null tilt", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.dome_tilt = nullptr; }},
            {"width 0", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.image_width = 0; }},
            {"every pair masked", QZFPTZ_EXT_ERR_TOO_FEW_PAIRS, none, false, false, false, false,
             true},
            // Ignored by this entry point: no refusal.
            {"model 9, height -1", QZFPTZ_EXT_OK,
             [](auto &p) {
                 p.model = 9;
                 p.mount_height_m = -1;
             }},
        };
        for (const Row &row : rows) {
            QZFPTZ_EXT_CALI_PARAM p = good;
            row.change(p);
            unsigned char block[72];
            int32_t size;
            QZFPTZ_EXT_REPORT report;
            // The address of the array, not its name, so that all 72 bytes get the pattern. The
            // same goes for the check after the call.
            fill(&block);
            fill(&size);
            fill(&report);
            const int32_t rc = QZFPTZ_EXT_CalibrateCore(
                row.null_memory ? nullptr : host.memory(), &p,
                row.mask_all ? all_out.data() : nullptr, row.null_block ? nullptr : block,
                row.null_size ? nullptr : &size, row.null_report ? nullptr : &report);
            // The fixed fit of these clean pairs may still be refused by
            // its residual test; that refusal writes the report.
            if (row.code == QZFPTZ_EXT_OK) {
                EXPECT_TRUE(rc == QZFPTZ_EXT_OK || (!fisheye && rc == QZFPTZ_EXT_ERR_REFUSED))
                    << row.what;
                // Both outcomes allowed here write the report, so the check for untouched outputs
                // below does not apply to this row.
                continue;
            }
            EXPECT_EQ(rc, row.code) << fisheye << " " << row.what;
            EXPECT_TRUE(untouched(&block) && untouched(&size) && untouched(&report))
                << fisheye << " " << row.what;
        }
        QZFPTZ_EXT_CALI_PARAM p = good;
        EXPECT_EQ(QZFPTZ_EXT_CalibrateCore(host.memory(), nullptr, nullptr, &p, nullptr, nullptr),
                  QZFPTZ_EXT_ERR_PARAM);
        // The last step for this host; the next turn of the loop builds a new one. The parameters
        // used after it are the good ones, which leaves the configuration as the only reason to
        // refuse.
        break_config(host);
        unsigned char block[72];
        int32_t size;
        QZFPTZ_EXT_REPORT report;
        fill(&block);
        fill(&report);
        EXPECT_EQ(QZFPTZ_EXT_CalibrateCore(host.memory(), &p, nullptr, block, &size, &report),
                  QZFPTZ_EXT_ERR_CONFIG);
        EXPECT_TRUE(untouched(&block) && untouched(&report));
        EXPECT_TRUE(host.instance().guards_intact());
    }
}

// The one refusal here that does write something: the residual test runs after the fit, so the
// report can tell how the fit went, while the block and its size must stay as they were.
TEST(CoreFitRefusals, RefusedFixedFitWritesTheReportOnly) {
    Host host(installation(false));
    // Dome readings unrelated to the master's points: the residual test
    // refuses the fit, as QZFPTZ_Cali does.
    Pairs pairs;
    Rng rng(25);
    for (int i = 0; i < 8; ++i) {
        // For i from 0 to 7, x runs from 500 to 6800 while y falls from 7000 to 1400, so the
        // points lie on one straight line across the picture.
        pairs.x.push_back(500 + 900 * i);
        pairs.y.push_back(7000 - 800 * i);
        // The cast cuts off the fraction, giving pans of 0 to 3599 and tilts of 0 to 899. Pan and
        // tilt are drawn in separate statements, which fixes the order in which they take numbers
        // from the generator.
        pairs.pan.push_back(static_cast<int32_t>(rng.uniform(0, 3600)));
        pairs.tilt.push_back(static_cast<int32_t>(rng.uniform(0, 900)));
    }
    const QZFPTZ_EXT_CALI_PARAM p = host.param(pairs);
    unsigned char block[72];
    int32_t size;
    QZFPTZ_EXT_REPORT report;
    fill(&block);
    fill(&size);
    fill(&report);
    // An assertion that stops the test, since the report's fields checked below mean something
    // only after this very refusal.
    ASSERT_EQ(QZFPTZ_EXT_CalibrateCore(host.memory(), &p, nullptr, block, &size, &report),
              QZFPTZ_EXT_ERR_REFUSED);
    EXPECT_TRUE(untouched(&block) && untouched(&size));
    EXPECT_EQ(report.model, QZFPTZ_EXT_MODEL_CORE_FIXED);
    EXPECT_EQ(report.fixed_passed, 0);
    EXPECT_GT(report.fixed_residual_sum, 100);
    // The core refuses the same pairs.
    Pairs core = pairs;
    // The picture size comes from the extension's parameters, so both fits see the same points at
    // the same scale and their verdicts can be compared.
    QZFPTZ_CALI_PARAM cp{core.count(),     core.x.data(), core.y.data(), core.pan.data(),
                         core.tilt.data(), p.image_width, p.image_height};
    QZFPTZ_CALI_RESULT cr{};
    EXPECT_EQ(QZFPTZ_Cali(host.memory(), &cp, &cr), QZFPTZ_ERR_CALIBRATION);
}

// One real calibration supplies the good block, and altered copies of it supply the bad ones. Each
// row then changes a fresh copy of a good request, and both the result and the info record must
// come back byte for byte as they were sent.
TEST(LocateRefusals, EveryCodeAndNothingWritten) {
    Host host(installation(true));
    Rng rng(26);
    const Pairs pairs = ext_test::spread_pairs(host.installation(), 8, 0, rng);
    const ext_test::CalibrationRun run = host.calibrate(pairs);
    ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
    // The rows that expect the missing-geometry code rely on this. With an offset in the block, a
    // target height of 1.7 would be a valid request and not a refusal.
    ASSERT_EQ(run.report.has_offset, 0);
    unsigned char old_version[QZFPTZ_EXT_BLOCK_SIZE];
    std::memcpy(old_version, run.block.bytes, sizeof old_version);
    // Byte 4 carries the version. The checksum is deliberately left stale, so this row also fixes
    // an order: the version has to be judged before the checksum, or the answer would be a damaged
    // block.
    old_version[4] = 3;  // the checksum is not what refuses it
    unsigned char damaged[QZFPTZ_EXT_BLOCK_SIZE];
    std::memcpy(damaged, run.block.bytes, sizeof damaged);
    // Flips the lowest bit whatever the byte holds, so the copy is sure to differ from the
    // original and its stored checksum no longer fits.
    damaged[100] ^= 1;
    // The same calibration in the version 2 layout, a flag of a later
    // revision set, and a lens for the other master kind, both sealed.
    fptz_ext::BlockContents v2{};
    ASSERT_EQ(fptz_ext::decode_block(run.block.bytes, run.block.size, &v2), QZFPTZ_EXT_OK);
    // Starting from the decoded contents of the good block keeps everything else valid. Only the
    // version and the lens are changed before the block is encoded again.
    v2.version = 2;
    v2.lens.kind = fptz_ext::kLensRadial;
    v2.lens.count = 1;
    unsigned char later[QZFPTZ_EXT_BLOCK_MAX], other_lens[QZFPTZ_EXT_BLOCK_MAX];
    fptz_ext::encode_block(v2, other_lens);
    std::memcpy(later, other_lens, sizeof later);
    later[10] |= 0x10;
    // Gives the block a lens that suits its fisheye master, so that the unknown flag set in byte
    // 10 is what remains to be refused. With the radial lens left in, the block could be refused
    // as damaged instead.
    later[12] = fptz_ext::kLensFisheyeCurve;
    // Writes the checksum of the first 252 bytes into bytes 252 to 255, lowest byte first:
    // 0x11223344 is stored as 44 33 22 11. It must run after the last change to the block, since
    // any later change would make the checksum stale.
    const auto seal = [](unsigned char *b) {
        const uint32_t crc = fptz_ext::crc32(b, 252);
        for (int i = 0; i < 4; ++i) b[252 + i] = static_cast<unsigned char>(crc >> (8 * i));
    };
    seal(later);

    // A request that is valid in every field: a rectangle 200 units wide and high around (4000,
    // 4000), the calibrated block and the installation's picture size. It must outlive the table,
    // because each row copies it, and the calls after the table use it directly.
    QZFPTZ_EXT_LOCATE_PARAM good = ext_test::sized<QZFPTZ_EXT_LOCATE_PARAM>();
    good.block = run.block.bytes;
    good.block_size = run.block.size;
    good.left = 3900;
    good.right = 4100;
    good.top = 3900;
    good.bottom = 4100;
    good.image_width = host.installation().width;
    good.image_height = host.installation().height;
    struct Row {
        const char *what;
        int32_t code;
        std::function<void(QZFPTZ_EXT_LOCATE_PARAM &)> change;
    };
    // The lambdas that swap the block capture the local buffers by reference, so those buffers
    // have to live as long as the table.
    const Row rows[] = {
        {"null block", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.block = nullptr; }},
        {"width 0", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.image_width = 0; }},
        {"height -5", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.image_height = -5; }},
        {"target nan", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.target_height_m = std::nan(""); }},
        {"core size", QZFPTZ_EXT_ERR_BLOCK_FOREIGN, [](auto &p) { p.block_size = 72; }},
        {"version 3", QZFPTZ_EXT_ERR_BLOCK_VERSION, [&](auto &p) { p.block = old_version; }},
        {"a payload bit", QZFPTZ_EXT_ERR_BLOCK_DAMAGED, [&](auto &p) { p.block = damaged; }},
        {"size 225", QZFPTZ_EXT_ERR_BLOCK_DAMAGED, [](auto &p) { p.block_size = 225; }},
        {"version 2, a later revision's flag", QZFPTZ_EXT_ERR_BLOCK_VERSION,
         [&](auto &p) {
             // The checksum is right and the lens matches the master, so the flag alone decides.
             // The expected code says the block is too new to read, not that it is broken.
             p.block = later;
             p.block_size = 256;
         }},
        {"version 2, a fixed master's lens on a fisheye block", QZFPTZ_EXT_ERR_BLOCK_DAMAGED,
         [&](auto &p) {
             // This block was properly encoded, so its checksum holds. It is refused because its
             // contents contradict each other, which shows that a good checksum alone does not get
             // a block accepted.
             p.block = other_lens;
             p.block_size = 256;
         }},
        {"version 2 at version 1's size", QZFPTZ_EXT_ERR_BLOCK_DAMAGED,
         [&](auto &p) { p.block = other_lens; }},
        {"target without geometry", QZFPTZ_EXT_ERR_NO_GEOMETRY,
         [](auto &p) { p.target_height_m = 1.7; }},
        {"a standing target's height without geometry", QZFPTZ_EXT_ERR_NO_GEOMETRY,
         [](auto &p) {
             p.aim_flags = QZFPTZ_EXT_AIM_STANDING;
             p.target_height_m = 1.7;
         }},
        {"an aim flag of a later release", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.aim_flags = 4; }},
        {"a negative aim flag", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.aim_flags = -1; }},
        {"a fraction without a standing target", QZFPTZ_EXT_ERR_PARAM,
         [](auto &p) {
             p.aim_flags = QZFPTZ_EXT_AIM_FRACTION;
             p.aim_fraction = 0.5;
         }},
        {"a fraction without its flag", QZFPTZ_EXT_ERR_PARAM,
         [](auto &p) {
             p.aim_flags = QZFPTZ_EXT_AIM_STANDING;
             // A fraction sent without its flag is refused and not silently ignored, so a host
             // that forgot the flag learns of it instead of aiming at the wrong height.
             p.aim_fraction = 0.8;
         }},
        {"a fraction of an old host's rectangle", QZFPTZ_EXT_ERR_PARAM,
         [](auto &p) { p.aim_fraction = 0.5; }},
        {"fraction above 1", QZFPTZ_EXT_ERR_PARAM,
         [](auto &p) {
             p.aim_flags = QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION;
             // Just past the end of the range. The ends themselves are allowed: the
             // standing-target tests aim at fractions 0 and 1 and expect success.
             p.aim_fraction = 1.0000001;
         }},
        {"fraction below 0", QZFPTZ_EXT_ERR_PARAM,
         [](auto &p) {
             p.aim_flags = QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION;
             p.aim_fraction = -0.0001;
         }},
        {"fraction nan", QZFPTZ_EXT_ERR_PARAM,
         [](auto &p) {
             p.aim_flags = QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION;
             // A NaN compares false with everything, so a test written as below 0 or above 1 would
             // let it through; it needs a check of its own.
             p.aim_fraction = std::nan("");
         }},
        {"fraction infinite", QZFPTZ_EXT_ERR_PARAM,
         [](auto &p) {
             p.aim_flags = QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION;
             p.aim_fraction = std::numeric_limits<double>::infinity();
         }},
        {"info size 0 (never set)", QZFPTZ_EXT_ERR_PARAM, [](auto &p) { p.info->size = 0; }},
        {"info a field short", QZFPTZ_EXT_ERR_PARAM,
         [](auto &p) { p.info->size = sizeof(QZFPTZ_EXT_LOCATE_INFO) - 8; }},
        {"info past QZFPTZ_EXT_RECORD_MAX", QZFPTZ_EXT_ERR_PARAM,
         [](auto &p) { p.info->size = QZFPTZ_EXT_RECORD_MAX + 1; }},
    };
    for (const Row &row : rows) {
        QZFPTZ_EXT_LOCATE_INFO info;
        fill(&info);
        QZFPTZ_EXT_LOCATE_PARAM p = good;
        // The info record is attached before the row's change runs, because the last rows of the
        // table reach through this pointer to spoil its size.
        p.info = &info;
        info.size = sizeof info;
        row.change(p);
        // Copied after the change, so the size a row has put in counts as the host's own value and
        // must survive the call as well.
        const QZFPTZ_EXT_LOCATE_INFO asked = info;
        QZFPTZ_LOCATE_RESULT r;
        fill(&r);
        EXPECT_EQ(QZFPTZ_EXT_Locate(host.memory(), &p, &r), row.code) << row.what;
        EXPECT_TRUE(untouched(&r)) << row.what;
        EXPECT_EQ(std::memcmp(&info, &asked, sizeof info), 0) << row.what;
    }
    QZFPTZ_LOCATE_RESULT r;
    // One fill and one check at the end serve the three calls that are given r; the call with a
    // null result has nothing to check.
    fill(&r);
    EXPECT_EQ(QZFPTZ_EXT_Locate(nullptr, &good, &r), QZFPTZ_EXT_ERR_PARAM);
    EXPECT_EQ(QZFPTZ_EXT_Locate(host.memory(), nullptr, &r), QZFPTZ_EXT_ERR_PARAM);
    EXPECT_EQ(QZFPTZ_EXT_Locate(host.memory(), &good, nullptr), QZFPTZ_EXT_ERR_PARAM);
    break_config(host);
    EXPECT_EQ(QZFPTZ_EXT_Locate(host.memory(), &good, &r), QZFPTZ_EXT_ERR_CONFIG);
    EXPECT_TRUE(untouched(&r));
    EXPECT_TRUE(host.instance().guards_intact());
}

// A host's record as it lies in memory: the record, and past it what a host
// built with a later header has there (zeros, or a field set).
template <typename T>
struct Longer {
    T record;
    unsigned char later[24];
};

// Tries one table of sizes on Calibrate, CalibrateCore and Locate in turn. The rule it holds them
// to: a longer record is accepted as long as the unknown part is all zeros, and refused once
// anything in it is set, since a request the library cannot understand must not be dropped
// silently.
TEST(RecordSizes, EveryEntryPointReadsAndWritesWhatTheSizeSays) {
    Host host(installation(true));
    Rng rng(27);
    const Pairs pairs = ext_test::spread_pairs(host.installation(), 8, 0, rng);
    const ext_test::CalibrationRun run = host.calibrate(pairs);
    ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
    constexpr int32_t kCali = sizeof(QZFPTZ_EXT_CALI_PARAM);
    // The offset of the first appended field is the size the record had before the field was
    // added, and so the smallest size that is still accepted.
    constexpr int32_t kCaliFirst = offsetof(QZFPTZ_EXT_CALI_PARAM, master_hfov_deg);
    constexpr int32_t kLocate = sizeof(QZFPTZ_EXT_LOCATE_PARAM);
    constexpr int32_t kLocateFirst = offsetof(QZFPTZ_EXT_LOCATE_PARAM, aim_flags);
    constexpr int32_t kLater = sizeof(Longer<QZFPTZ_EXT_CALI_PARAM>);
    struct Row {
        const char *what;
        int32_t size;
        bool later_field_set;
        int32_t code;
    };
    const Row rows[] = {
        {"size 0 (never set)", 0, false, QZFPTZ_EXT_ERR_PARAM},
        {"size -1", -1, false, QZFPTZ_EXT_ERR_PARAM},
        {"a field short", -4, false, QZFPTZ_EXT_ERR_PARAM},
        {"its own", 0x7FFF, false, QZFPTZ_EXT_OK},
        {"a later header's, later fields 0", kLater, false, QZFPTZ_EXT_OK},
        {"a later header's, a later field set", kLater, true, QZFPTZ_EXT_ERR_PARAM},
        {"past QZFPTZ_EXT_RECORD_MAX", QZFPTZ_EXT_RECORD_MAX + 1, false, QZFPTZ_EXT_ERR_PARAM},
    };
    // -4 and 0x7FFF stand for "own size minus 4" and "own size".
    const auto size_for = [](int32_t row, int32_t own) {
        // The other rows pass through unchanged, so -1 stays -1 and is sent as the size itself.
        return row == -4 ? own - 4 : row == 0x7FFF ? own : row;
    };
    for (const Row &row : rows) {
        Longer<QZFPTZ_EXT_CALI_PARAM> cali{host.param(pairs), {}};
        // A field short of the record as it first came, as for the locate.
        cali.record.size = row.size == -4 ? kCaliFirst - 4 : size_for(row.size, kCali);
        // A single byte well inside the tail. The locate sets the very first byte instead, so
        // between them a check that looks only at the start, or misses it, is found out.
        if (row.later_field_set) cali.later[7] = 1;
        QZFPTZ_EXT_BLOCK block;
        QZFPTZ_EXT_REPORT report;
        fill(&block);
        fill(&report);
        EXPECT_EQ(QZFPTZ_EXT_Calibrate(host.memory(), &cali.record, &block, &report), row.code)
            << "calibrate, " << row.what;
        if (row.code != QZFPTZ_EXT_OK) {
            EXPECT_TRUE(untouched(&block) && untouched(&report));
        }
        unsigned char core_block[72];
        int32_t core_size = 0;
        // Filled again because an accepted Calibrate has just written the report, and its size
        // along with it.
        fill(&report);
        // This host is a fisheye, so the accepted rows demand plain success; the refusal by
        // residual that the fixed master's tests allow for is not accepted here.
        EXPECT_EQ(QZFPTZ_EXT_CalibrateCore(host.memory(), &cali.record, nullptr, core_block,
                                           &core_size, &report),
                  row.code)
            << "core fit, " << row.what;
        if (row.code != QZFPTZ_EXT_OK) {
            EXPECT_TRUE(untouched(&report));
        }

        Longer<QZFPTZ_EXT_LOCATE_PARAM> aim{ext_test::sized<QZFPTZ_EXT_LOCATE_PARAM>(), {}};
        // A field short of the record as it first came: its fields appended
        // since are optional.
        aim.record.size = row.size == kLater ? static_cast<int32_t>(sizeof aim)
                          : row.size == -4   ? kLocateFirst - 4
                                             : size_for(row.size, kLocate);
        if (row.later_field_set) aim.later[0] = 0x80;
        aim.record.block = run.block.bytes;
        aim.record.block_size = run.block.size;
        aim.record.left = aim.record.top = 3000;
        aim.record.right = aim.record.bottom = 3400;
        aim.record.image_width = host.installation().width;
        aim.record.image_height = host.installation().height;
        QZFPTZ_LOCATE_RESULT r;
        fill(&r);
        EXPECT_EQ(QZFPTZ_EXT_Locate(host.memory(), &aim.record, &r), row.code)
            << "locate, " << row.what;
        if (row.code != QZFPTZ_EXT_OK) {
            EXPECT_TRUE(untouched(&r));
        }
    }
}

// Runs the same checks on both entry points that fill in a report, first Calibrate and then
// CalibrateCore, with the same good pairs. The report's size works both ways: the host says how
// much room there is, and the library answers how much it wrote.
TEST(RecordSizes, ReportWrittenAsFarAsTheHostsRecordReaches) {
    Host host(installation(false));
    Rng rng(28);
    const Pairs pairs = ext_test::spread_pairs(host.installation(), 8, 0, rng);
    const QZFPTZ_EXT_CALI_PARAM p = host.param(pairs);
    for (bool core : {false, true}) {
        // Too small for this release's fields: refused, nothing written.
        QZFPTZ_EXT_REPORT small;
        fill(&small);
        small.size = offsetof(QZFPTZ_EXT_REPORT, master_kind);
        QZFPTZ_EXT_BLOCK block;
        unsigned char core_block[72];
        int32_t core_size = 0;
        // Captures by reference, so both fits write to the buffers of this turn of the loop, and
        // the report is the only thing that differs between calls.
        const auto call = [&](QZFPTZ_EXT_REPORT *r) {
            return core ? QZFPTZ_EXT_CalibrateCore(host.memory(), &p, nullptr, core_block,
                                                   &core_size, r)
                        : QZFPTZ_EXT_Calibrate(host.memory(), &p, &block, r);
        };
        EXPECT_EQ(call(&small), QZFPTZ_EXT_ERR_PARAM) << core;
        EXPECT_EQ(small.size, static_cast<int32_t>(offsetof(QZFPTZ_EXT_REPORT, master_kind)));
        // A later header's longer report: this release's fields, its size
        // set to what was written, the rest left as the host had it.
        Longer<QZFPTZ_EXT_REPORT> longer;
        std::memset(static_cast<void *>(&longer), kPattern, sizeof longer);
        longer.record.size = sizeof longer;
        const int32_t rc = call(&longer.record);
        // The core's fit of a fixed master may be refused by its residual test, but that refusal
        // writes the report too, so the checks below hold either way.
        EXPECT_TRUE(rc == QZFPTZ_EXT_OK || (core && rc == QZFPTZ_EXT_ERR_REFUSED)) << rc;
        // Sent as the size of the record plus its 24-byte tail, it must come back as the size of
        // the record alone.
        EXPECT_EQ(longer.record.size, static_cast<int32_t>(sizeof(QZFPTZ_EXT_REPORT)));
        EXPECT_EQ(longer.record.master_kind, QZFPTZ_EXT_MASTER_FIXED);
        for (unsigned char b : longer.later) EXPECT_EQ(b, kPattern);
        // Its own size gives the same report.
        QZFPTZ_EXT_REPORT own = ext_test::sized<QZFPTZ_EXT_REPORT>();
        call(&own);
        // The comparison covers the size field as well, so both calls must have settled on the
        // same size, although the host sent two different ones.
        EXPECT_EQ(std::memcmp(&own, &longer.record, sizeof own), 0) << core;
    }
}

// A host built before the locate record grew sends its first size: the
// fields past it read as 0 and locate as they did, and a host of this
// header's size with those fields 0 gets the same answer.
TEST(RecordSizes, LocateRecordOfItsFirstSizeLocatesAsBefore) {
    Host host(installation(true));
    Rng rng(29);
    const Pairs pairs = ext_test::spread_pairs(host.installation(), 8, 0, rng);
    const ext_test::CalibrationRun run = host.calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, 5);
    ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
    // The target height belongs to the first size of the record, so an old host can use it too.
    // The value 1.7 needs a block with geometry, which is why the calibration above is given a
    // mounting height.
    for (double height : {0.0, 1.7}) {
        // What an older host lays out: its record, then bytes of its own.
        Longer<QZFPTZ_EXT_LOCATE_PARAM> old_host;
        // The bytes past the old size hold the pattern, not zeros. Should the library read
        // aim_flags in spite of the size, it would find 0x5A5A5A5A and the two answers would part.
        std::memset(static_cast<void *>(&old_host), kPattern, sizeof old_host);
        QZFPTZ_EXT_LOCATE_PARAM full = ext_test::sized<QZFPTZ_EXT_LOCATE_PARAM>();
        full.block = run.block.bytes;
        full.block_size = run.block.size;
        full.left = 2900;
        full.top = 3100;
        full.right = 3300;
        full.bottom = 3900;
        full.image_width = host.installation().width;
        full.image_height = host.installation().height;
        full.target_height_m = height;
        const size_t first = offsetof(QZFPTZ_EXT_LOCATE_PARAM, aim_flags);
        std::memcpy(static_cast<void *>(&old_host.record), &full, first);
        // Must follow the copy, which brings along the size of the full record.
        old_host.record.size = static_cast<int32_t>(first);
        // Both results start from zeros, so bytes a call does not write compare equal.
        QZFPTZ_LOCATE_RESULT a{}, b{};
        ASSERT_EQ(QZFPTZ_EXT_Locate(host.memory(), &old_host.record, &a), QZFPTZ_EXT_OK);
        ASSERT_EQ(QZFPTZ_EXT_Locate(host.memory(), &full, &b), QZFPTZ_EXT_OK);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << height;
    }
}

// A calibration record that stops before the host's field of view (a host
// built before it) calibrates as before, whatever its own bytes past the
// size hold; the same field inside the size gives a fixed master its
// metric geometry, and a report that stops before its new fields gets none.
TEST(RecordSizes, CalibrationRecordOfItsFirstSizeCalibratesAsBefore) {
    Host host(installation(false));
    Rng rng(31);
    const Pairs pairs = ext_test::spread_pairs(host.installation(), 10, 1, rng);
    QZFPTZ_EXT_CALI_PARAM full = host.param(pairs, QZFPTZ_EXT_MODEL_AUTO, 5);
    full.master_hfov_deg = 70;
    Longer<QZFPTZ_EXT_CALI_PARAM> old_host;
    std::memset(static_cast<void *>(&old_host), kPattern, sizeof old_host);
    const size_t first = offsetof(QZFPTZ_EXT_CALI_PARAM, master_hfov_deg);
    std::memcpy(static_cast<void *>(&old_host.record), &full, first);
    old_host.record.size = static_cast<int32_t>(first);
    // The full-size record with the field at 0 is what the short record should be read as. The
    // blocks from the two must match byte for byte.
    QZFPTZ_EXT_CALI_PARAM plain = full;
    plain.master_hfov_deg = 0;

    QZFPTZ_EXT_BLOCK a{}, b{}, c{};
    QZFPTZ_EXT_REPORT ra = ext_test::sized<QZFPTZ_EXT_REPORT>();
    QZFPTZ_EXT_REPORT rb = ra, rc = ra;
    ASSERT_EQ(QZFPTZ_EXT_Calibrate(host.memory(), &old_host.record, &a, &ra), QZFPTZ_EXT_OK);
    ASSERT_EQ(QZFPTZ_EXT_Calibrate(host.memory(), &plain, &b, &rb), QZFPTZ_EXT_OK);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    // The mounting height of 5 was given, but without a field of view it does not yield metric
    // geometry for a fixed master.
    EXPECT_EQ(ra.has_offset, 0);
    EXPECT_EQ(ra.focal_source, QZFPTZ_EXT_FOCAL_NONE);
    // An older host's report ends before the appended fields.
    std::memset(static_cast<void *>(&rc), kPattern, sizeof rc);
    rc.size = static_cast<int32_t>(offsetof(QZFPTZ_EXT_REPORT, focal_source));
    ASSERT_EQ(QZFPTZ_EXT_Calibrate(host.memory(), &full, &c, &rc), QZFPTZ_EXT_OK);
    EXPECT_EQ(rc.has_offset, 1);
    // Bit 8 in byte 10 of the block goes with the reported offset, so the block is checked to
    // carry the geometry even though the short report cannot name the source of the focal length.
    EXPECT_NE(c.bytes[10] & 8, 0);
    EXPECT_EQ(rc.size, static_cast<int32_t>(offsetof(QZFPTZ_EXT_REPORT, focal_source)));
    // The tail starts where the returned size ends, which the line above has just checked against
    // the size sent. From there to the end of the struct every byte must still be the pattern.
    const auto *tail = reinterpret_cast<const unsigned char *>(&rc) + rc.size;
    for (size_t i = 0; i < sizeof rc - static_cast<size_t>(rc.size); ++i) {
        EXPECT_EQ(tail[i], kPattern) << i;
    }
}

// The locate's findings, written as far as the host's record reaches and
// nowhere past it; its size says how far.
TEST(RecordSizes, LocateInfoWrittenAsFarAsTheHostsRecordReaches) {
    Host host(installation(true));
    Rng rng(30);
    const Pairs pairs = ext_test::spread_pairs(host.installation(), 8, 0, rng);
    const ext_test::CalibrationRun run = host.calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, 5);
    ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
    QZFPTZ_EXT_LOCATE_PARAM p = ext_test::sized<QZFPTZ_EXT_LOCATE_PARAM>();
    p.block = run.block.bytes;
    p.block_size = run.block.size;
    p.left = 2900;
    p.top = 3100;
    p.right = 3300;
    p.bottom = 3900;
    p.image_width = host.installation().width;
    p.image_height = host.installation().height;
    p.aim_flags = QZFPTZ_EXT_AIM_STANDING;
    QZFPTZ_EXT_LOCATE_INFO own = ext_test::sized<QZFPTZ_EXT_LOCATE_INFO>();
    p.info = &own;
    QZFPTZ_LOCATE_RESULT r{};
    ASSERT_EQ(QZFPTZ_EXT_Locate(host.memory(), &p, &r), QZFPTZ_EXT_OK);
    EXPECT_EQ(own.size, static_cast<int32_t>(sizeof own));
    EXPECT_NE(own.aim, 0);
    // A later header's longer record: this release's fields, the rest left.
    Longer<QZFPTZ_EXT_LOCATE_INFO> longer;
    std::memset(static_cast<void *>(&longer), kPattern, sizeof longer);
    longer.record.size = sizeof longer;
    p.info = &longer.record;
    ASSERT_EQ(QZFPTZ_EXT_Locate(host.memory(), &p, &r), QZFPTZ_EXT_OK);
    // The size is part of the comparison: own holds its own size, so the longer record's size must
    // have been brought down to the same value.
    EXPECT_EQ(std::memcmp(&longer.record, &own, sizeof own), 0);
    for (unsigned char b : longer.later) EXPECT_EQ(b, kPattern);
}

TEST(CheckBlockRefusals, OutputsUnwritten) {
    // Only the first four bytes are given; the rest are zeros. The answer must be a foreign block
    // and not a damaged one, so the mark at the front is judged before the rest of the contents.
    unsigned char foreign[QZFPTZ_EXT_BLOCK_SIZE] = {'Q', 'Z', 'X', 'A'};
    int32_t model, kind;
    fill(&model);
    fill(&kind);
    EXPECT_EQ(QZFPTZ_EXT_CheckBlock(foreign, sizeof foreign, &model, &kind),
              QZFPTZ_EXT_ERR_BLOCK_FOREIGN);
    EXPECT_EQ(QZFPTZ_EXT_CheckBlock(nullptr, 224, &model, &kind), QZFPTZ_EXT_ERR_PARAM);
    // Checked once for both calls, as neither may write the model or the kind.
    EXPECT_TRUE(untouched(&model) && untouched(&kind));
}

}  // namespace
