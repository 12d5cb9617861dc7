/*
 * Builds the locate requests from one seeded random stream. Ordinary installations come first,
 * each asked about several rectangles with its true block; then come odd blocks, wrong block sizes
 * and altered configurations. A case is assembled by locate_case, changed if the plan calls for
 * it, and only then passed to settle, which records the library's answer. Since the stream is
 * shared, one more or one fewer draw anywhere changes the cases generated after it.
 */
#include <cmath>
#include <limits>

#include "plans.h"
#include "variants.h"

namespace make_vectors {

namespace {

// With ten rectangles each, these give 1300 fixed and 1100 fisheye cases.
constexpr int kFixedInstallations = 130;
constexpr int kFisheyeInstallations = 110;
constexpr int kRectsPerInstallation = 10;

// Gives ids such as fixed.seam.i3.r0: the kind, the installation's index in its loop and the
// rectangle's index.
std::string name(const char *what, int installation, int rect) {
    return std::string(what) + ".i" + std::to_string(installation) + ".r" + std::to_string(rect);
}

// Mostly the configured picture size; sometimes a host converting with
// another one, or with none.
void choose_image(Prng &rng, Case &c) {
    // In 88 of 100 cases the size that base_case copied from the configuration stays. Otherwise
    // width and height are drawn separately, so one may be 0 while the other is not.
    if (rng.percent(88)) return;
    c.image[0] = rng.percent(30) ? 0 : rng.range(1, 4096);
    c.image[1] = rng.percent(30) ? 0 : rng.range(1, 3072);
}

void add_locates(Prng &rng, Host &host, const Installation &s, const char *what, int i,
                 std::vector<Case> &out) {
    for (int r = 0; r < kRectsPerInstallation; ++r) {
        int32_t rect[4];
        random_rect(rng, rect);
        // The first rectangle of a fisheye is drawn like the others and then overwritten with a
        // zero-size one.
        if (r == 0 && s.fisheye()) {
            // The lens centre, where the elevation is c0 / 100 and may need
            // its clamp.
            rect[0] = rect[2] = s.config.fisheye_cx;
            rect[1] = rect[3] = s.config.fisheye_cy;
        }
        Case c = locate_case(name(what, i, r), s, s.truth, rect);
        choose_image(rng, c);
        settle(host, c);
        out.push_back(c);
    }
}

// Blocks no calibration would give: zero and negative focal lengths,
// int32 extremes; for a fisheye, a zero matrix and infinite or NaN
// entries.
std::vector<unsigned char> odd_block(Prng &rng, bool fisheye) {
    // The fixed block mixes arbitrary int32 values with small ones. A zero focal length would be
    // rare by chance, so in 40% of blocks one of the first two values, focal x or focal y, is set
    // to 0.
    if (!fisheye) {
        int32_t b[6];
        for (int32_t &v : b) v = rng.percent(50) ? rng.any_int32() : rng.range(-2000, 2000);
        if (rng.percent(40)) b[rng.range(0, 1)] = 0;
        return fixed_block_bytes(b);
    }
    double m[9];
    // The style is drawn once per block, so infinity and NaN never meet in one matrix. In styles 2
    // and 3 each entry turns odd with a chance of 20%, which leaves about 13% of those blocks (0.8
    // to the ninth power) with ordinary numbers only.
    const int32_t style = rng.range(0, 3);
    for (double &v : m) {
        switch (style) {
            case 0:
                v = 0;
                break;
            case 1:
                v = (rng.unit() - 0.5) * 1e6;
                break;
            case 2:
                v = rng.percent(20) ? std::numeric_limits<double>::infinity() : rng.unit();
                break;
            default:
                v = rng.percent(20) ? std::numeric_limits<double>::quiet_NaN() : rng.unit();
                break;
        }
    }
    return fisheye_block_bytes(m);
}

// Block sizes: any but 24 is refused for a fixed master; a fisheye
// locate reads its 72 bytes whatever the size says.
const Variant kBlockSizes[] = {
    {"refuse.block_size", false,
     [](Prng &rng, Case &c) {
         // Only the stated size changes; the block keeps its 24 true bytes.
         static const int32_t sizes[] = {0, 23, 25, 72, -24, 48, INT32_MIN, INT32_MAX, 1};
         c.block_size = rng.pick(sizes);
     }},
    {"accept.block_size", true,
     [](Prng &rng, Case &c) {
         static const int32_t sizes[] = {0, 24, -1, 71, INT32_MIN};
         c.block_size = rng.pick(sizes);
     }},
};

// Makes per_variant cases of each variant, with a new installation and rectangle each time. The
// camera kind goes into the id because two variants may share a name: refuse.video_width exists
// for both kinds.
void add_variants(Prng &rng, Host &host, VariantList list, int per_variant,
                  std::vector<Case> &out) {
    for (size_t k = 0; k < list.count; ++k) {
        const Variant &v = list.items[k];
        for (int i = 0; i < per_variant; ++i) {
            const Installation s =
                v.fisheye ? random_fisheye(rng) : random_fixed(rng, PanPlacement::anywhere);
            int32_t rect[4];
            random_rect(rng, rect);
            Case c = locate_case(
                std::string(v.what) + (v.fisheye ? ".fisheye." : ".fixed.") + std::to_string(i), s,
                s.truth, rect);
            // The variant edits a complete, valid request, and must do so before settle, which
            // records the answer to the case as it stands.
            v.apply(rng, c);
            settle(host, c);
            out.push_back(c);
        }
    }
}

}  // namespace

void plan_locates(Host &host, std::vector<Case> &out) {
    Prng rng(0x6c6f6361746573);
    for (int i = 0; i < kFixedInstallations; ++i) {
        // Every third fixed installation, 44 of the 130, has its dome pans across 0/3600.
        const bool seam = i % 3 == 0;
        const Installation s =
            random_fixed(rng, seam ? PanPlacement::seam : PanPlacement::anywhere);
        add_locates(rng, host, s, seam ? "fixed.seam" : "fixed", i, out);
    }
    for (int i = 0; i < kFisheyeInstallations; ++i) {
        add_locates(rng, host, random_fisheye(rng), "fisheye", i, out);
    }
    // Even indices are fixed and odd ones fisheye, 20 of each, with a single rectangle per block.
    for (int i = 0; i < 40; ++i) {
        const bool fisheye = i % 2 == 1;
        const Installation s =
            fisheye ? random_fisheye(rng) : random_fixed(rng, PanPlacement::anywhere);
        int32_t rect[4];
        random_rect(rng, rect);
        Case c = locate_case(name(fisheye ? "fisheye.odd_block" : "fixed.odd_block", i, 0), s,
                             odd_block(rng, fisheye), rect);
        settle(host, c);
        out.push_back(c);
    }
    add_variants(rng, host, {kBlockSizes, sizeof kBlockSizes / sizeof kBlockSizes[0]}, 12, out);
    add_variants(rng, host, refused_configurations(), 12, out);
    add_variants(rng, host, accepted_configurations(), 6, out);
}

}  // namespace make_vectors
