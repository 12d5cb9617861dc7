// Fuzz target of the configuration path: zoom tables of every length
// (including counts that must be refused), QZFPTZ_init on memory holding
// leftovers, and sequences of set_config / get_config with sane and raw
// records, each checked against what the header promises.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_host.h"

using namespace qzfptz_fuzz;

namespace {

int32_t word(const QZFPTZ_CONFIG &c, int i) {
    int32_t w[kConfigWords];
    std::memcpy(w, &c, sizeof w);
    return w[i];
}

// Equal but for the two words that QZFPTZ_init leaves as the memory held.
bool same_but_unset_spares(QZFPTZ_CONFIG a, QZFPTZ_CONFIG b) {
    a.spare_1 = b.spare_1 = 0;
    a.spare_8 = b.spare_8 = 0;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// get_config into a record whose reserved words hold a marker; they must
// come back untouched.
QZFPTZ_CONFIG reported(const Host &host) {
    auto *c = arena().make<QZFPTZ_CONFIG>("get_config record");
    for (int32_t &r : c->reserved) r = 0x5EED;
    FUZZ_CHECK(QZFPTZ_get_config(host.memory, c) == 1, "get_config failed");
    arena().verify();
    for (int32_t r : c->reserved) FUZZ_CHECK(r == 0x5EED, "get_config wrote a reserved word");
    QZFPTZ_CONFIG out = *c;
    std::memset(out.reserved, 0, sizeof out.reserved);
    return out;
}

// What get_config reports after set_config(given): every word as given,
// the lens centre and radius converted to pixels. With presets on, the
// lens and video words come from the presets: checked by the caller.
void check_round_trip(const QZFPTZ_CONFIG &given, const QZFPTZ_CONFIG &got) {
    QZFPTZ_CONFIG expected = given;
    std::memset(expected.reserved, 0, sizeof expected.reserved);
    expected.fisheye_cx = norm_to_pixels(given.fisheye_cx, given.image_width);
    expected.fisheye_cy = norm_to_pixels(given.fisheye_cy, given.image_height);
    expected.fisheye_radius = norm_to_pixels(given.fisheye_radius, given.image_height);
    if (given.custom_optics == 0) {
        FUZZ_CHECK(got.lens_spare_1 == 0 && got.lens_spare_2 == 0, "presets left lens spares");
        expected.lens_radius = got.lens_radius;
        expected.lens_scale = got.lens_scale;
        expected.lens_spare_1 = expected.lens_spare_2 = 0;
        expected.video_width = got.video_width;
        expected.video_height = got.video_height;
    }
    for (int i = 0; i < kConfigWords; ++i) {
        FUZZ_CHECK(word(got, i) == word(expected, i), "get_config differs from set_config");
    }
}

void set_and_check(const Host &host, FuzzInput &in) {
    const QZFPTZ_CONFIG given = decode_config(in, reported(host));
    apply_config(host, given);
    const QZFPTZ_CONFIG got = reported(host);
    check_round_trip(given, got);
    if (given.custom_optics == 0) {
        // Presets depend on lens_kind and camera_kind alone, not on the
        // values the record brought for them.
        QZFPTZ_CONFIG other = given;
        other.lens_radius = in.edgy_i32();
        other.lens_scale = in.edgy_i32();
        other.lens_spare_1 = in.edgy_i32();
        other.video_width = in.edgy_i32();
        other.video_height = in.edgy_i32();
        apply_config(host, other);
        const QZFPTZ_CONFIG again = reported(host);
        FUZZ_CHECK(again.lens_radius == got.lens_radius && again.lens_scale == got.lens_scale &&
                       again.video_width == got.video_width &&
                       again.video_height == got.video_height,
                   "presets depend on the record's own lens or video values");
    }
}

void null_calls_refused(const Host &host) {
    const QZFPTZ_CONFIG before = reported(host);
    auto *c = arena().make<QZFPTZ_CONFIG>("config record");
    *c = before;
    c->zoom_mode = 12345;  // would show if a refused set_config applied it
    FUZZ_CHECK(QZFPTZ_set_config(nullptr, c) == QZFPTZ_ERR_PARAM, "set_config(null memory)");
    FUZZ_CHECK(QZFPTZ_set_config(host.memory, nullptr) == QZFPTZ_ERR_PARAM, "set_config(null)");
    FUZZ_CHECK(QZFPTZ_get_config(nullptr, c) == QZFPTZ_ERR_PARAM, "get_config(null memory)");
    FUZZ_CHECK(QZFPTZ_get_config(host.memory, nullptr) == QZFPTZ_ERR_PARAM, "get_config(null)");
    arena().verify();
    FUZZ_CHECK(c->zoom_mode == 12345, "refused get_config wrote its record");
    const QZFPTZ_CONFIG after = reported(host);
    FUZZ_CHECK(std::memcmp(&before, &after, sizeof before) == 0,
               "a refused call changed the config");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    Host host;
    start_instance(in, &host);
    // QZFPTZ_init writes every default whatever the memory held before, but
    // for spare_1 and spare_8, which it leaves as they were.
    const QZFPTZ_CONFIG defaults = reported(host);
    scribble(host, static_cast<unsigned char>(~in.byte()), 4096);
    FUZZ_CHECK(QZFPTZ_init(host.memory, host.init) == host.used, "second init used other bytes");
    FUZZ_CHECK(same_but_unset_spares(reported(host), defaults), "init depends on leftovers");

    for (int op = 0; op < 12 && !in.exhausted(); ++op) {
        switch (in.pick(8)) {
            case 0:
                null_calls_refused(host);
                break;
            case 1: {
                // Starting over brings the defaults back.
                FUZZ_CHECK(QZFPTZ_init(host.memory, host.init) == host.used, "re-init");
                arena().verify();
                FUZZ_CHECK(same_but_unset_spares(reported(host), defaults),
                           "re-init kept settings");
                break;
            }
            case 2: {
                // Any configuration leaves a locate either refused as
                // documented or in range.
                const QZFPTZ_CONFIG c = reported(host);
                const bool fisheye = c.camera_kind == QZFPTZ_CAMERA_FISHEYE;
                const BlockChoice block = sane_block(in, fisheye);
                const RectChoice rect = decode_rect(in, c);
                const size_t misalign = in.pick(16);
                locate_checked(host, block, rect, kNoNull, misalign, nullptr, nullptr);
                break;
            }
            case 3:
                FUZZ_CHECK(QZFPTZ_get_version() == 1 && QZFPTZ_exit() == 1, "version/exit");
                break;
            default:
                set_and_check(host, in);
                break;
        }
    }
    return 0;
}
