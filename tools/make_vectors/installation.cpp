/*
 * Draws random fixed and fisheye installations from one generator, each with a configuration, an
 * init size, a zoom table and a block of bytes called truth. The block is not the result of a
 * calibration: its values are drawn directly, then written out little-endian, as six 32-bit
 * integers for a fixed master or nine doubles for a fisheye one. Values that are ordinary are
 * mixed with odd ones by percentage. Every draw advances the shared generator, so adding, removing
 * or reordering one changes what comes after it.
 */
#include "installation.h"

#include <cmath>
#include <cstring>

namespace make_vectors {

namespace {

struct Size {
    int32_t w, h;
};

// 1920x1080 is listed twice, which doubles its weight in an even pick. The lens and camera kinds
// below repeat entries for the same effect.
constexpr Size kFixedImages[] = {{704, 576},   {1280, 720},  {1280, 960},  {1920, 1080},
                                 {2560, 1440}, {2688, 1520}, {3840, 2160}, {640, 480},
                                 {1000, 750},  {4000, 3000}, {352, 288},   {1920, 1080}};
// Mostly square, with two wide sizes at the end so that unequal width and height occur too.
constexpr Size kFisheyeImages[] = {{1920, 1920}, {2048, 2048}, {2560, 2560}, {2992, 2992},
                                   {1536, 1536}, {1024, 1024}, {4000, 3000}, {1920, 1080}};
constexpr Size kVideos[] = {{1920, 1080}, {1280, 960}, {1280, 720},  {704, 576},
                            {2560, 1440}, {640, 480},  {1280, 1024}, {3840, 2160}};
// Presets (1, 2, 3, 4, 100), the fallback, and 0 for no correction.
constexpr int32_t kLensKinds[] = {0, 1, 2, 3, 4, 100, 5, -3, 2, 3};
// Presets (0, 1, 3) and values that take the fallback; never 4 (fisheye).
constexpr int32_t kFixedCameraKinds[] = {0, 1, 3, 0, 1, 3, 2, 5, -1, 100};
constexpr int32_t kOddZoomModes[] = {0, 2, 3, 5, -1, 7, 100};

// Modes 1 and 4 get 40 draws in a hundred each; the remaining 20 are shared by the odd values.
int32_t random_zoom_mode(Prng &rng) {
    const int32_t r = rng.range(0, 99);
    if (r < 40) return 1;
    if (r < 80) return 4;
    return rng.pick(kOddZoomModes);
}

// The words every configuration gets: spares and the four reserved words
// with arbitrary values (they must not matter), zoom rule and optics.
void fill_common(Prng &rng, QZFPTZ_CONFIG &c) {
    c.zoom_mode = random_zoom_mode(rng);
    c.spare_1 = rng.any_int32();
    // About one draw in ten comes from a wider range that also reaches negative values; ref_zoom
    // below follows the same pattern.
    c.ref_tilt = rng.percent(90) ? rng.range(0, 900) : rng.range(-300, 1200);
    c.ref_zoom = rng.percent(90) ? rng.range(10, 200) : rng.range(-50, 400);
    // Overall about 50% zero, 40% one and 10% an arbitrary word.
    c.custom_optics = rng.percent(50) ? 0 : (rng.percent(80) ? 1 : rng.any_int32());
    c.lens_radius = rng.percent(10) ? -1 : rng.range(250, 3500);
    c.lens_scale = rng.percent(10) ? -1 : rng.range(900, 2800);
    c.lens_spare_1 = rng.any_int32();
    c.lens_spare_2 = rng.any_int32();
    if (rng.percent(85)) {
        const Size v = rng.pick(kVideos);
        c.video_width = v.w;
        c.video_height = v.h;
    } else {
        c.video_width = rng.range(320, 4096);
        c.video_height = rng.range(200, 3072);
    }
    c.lens_kind = rng.pick(kLensKinds);
    c.spare_2 = rng.any_int32();
    for (int32_t &r : c.reserved) r = rng.any_int32();
    c.spare_3 = rng.any_int32();
    c.spare_4 = rng.any_int32();
    c.spare_5 = rng.any_int32();
    c.spare_6 = rng.any_int32();
    c.spare_7 = rng.any_int32();
    c.spare_8 = rng.any_int32();
}

// Emits the lowest byte first by shifting, so the result does not depend on the host's byte order:
// 0x0102 in two bytes becomes 02 01.
void put_le(std::vector<unsigned char> &out, uint64_t bits, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

// Row-major products of rotations about z, y and x (angles in radians).
void rotation(double yaw, double pitch, double roll, double m[9]) {
    const double cz = std::cos(yaw), sz = std::sin(yaw);
    const double cy = std::cos(pitch), sy = std::sin(pitch);
    const double cx = std::cos(roll), sx = std::sin(roll);
    const double rz[9] = {cz, -sz, 0, sz, cz, 0, 0, 0, 1};
    const double ry[9] = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
    const double rx[9] = {1, 0, 0, 0, cx, -sx, 0, sx, cx};
    double t[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            t[3 * i + j] =
                rz[3 * i] * ry[j] + rz[3 * i + 1] * ry[3 + j] + rz[3 * i + 2] * ry[6 + j];
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m[3 * i + j] = t[3 * i] * rx[j] + t[3 * i + 1] * rx[3 + j] + t[3 * i + 2] * rx[6 + j];
        }
    }
}

// The bounds are in degrees but the result is in radians, ready for rotation.
double degrees(Prng &rng, double lo, double hi) {
    return (lo + (hi - lo) * rng.unit()) * 3.14159265358979323846 / 180;
}

}  // namespace

// The bands of r give about 35% a ten-step table, 15% an even run of 30 entries, 8% a single
// entry, 5% every value from 10 to 200, 30% a disordered list and 7% arbitrary words. The table is
// never empty.
std::vector<int32_t> random_zoom_table(Prng &rng) {
    std::vector<int32_t> t;
    const int32_t r = rng.range(0, 99);
    if (r < 35) {
        t = {10, 20, 30, 40, 50, 60, 80, 100, 150, 200};
    } else if (r < 50) {
        for (int32_t z = 10; z <= 300; z += 10) t.push_back(z);
    } else if (r < 58) {
        static const int32_t kSingles[] = {10, 5, 250, 0, 40};
        t.push_back(rng.pick(kSingles));
    } else if (r < 63) {
        for (int32_t z = 10; z <= 200; ++z) t.push_back(z);
    } else if (r < 93) {
        // Unsorted, with repeats and values below 10.
        const int32_t n = rng.range(2, 40);
        for (int32_t i = 0; i < n; ++i) t.push_back(rng.range(-20, 400));
    } else {
        const int32_t n = rng.range(1, 12);
        for (int32_t i = 0; i < n; ++i) t.push_back(rng.any_int32());
    }
    return t;
}

Installation random_fixed(Prng &rng, PanPlacement pans) {
    Installation s;
    QZFPTZ_CONFIG &c = s.config;
    // Must come before reference_height_of below, which needs the video size and presets filled in
    // here.
    fill_common(rng, c);
    if (rng.percent(85)) {
        const Size im = rng.pick(kFixedImages);
        c.image_width = im.w;
        c.image_height = im.h;
    } else {
        c.image_width = rng.range(160, 4096);
        c.image_height = rng.range(120, 3072);
    }
    c.camera_kind = rng.pick(kFixedCameraKinds);
    // Never read for a fixed master.
    c.fisheye_cx = rng.any_int32();
    c.fisheye_cy = rng.any_int32();
    c.fisheye_radius = rng.any_int32();
    c.fisheye_c2 = rng.any_int32();
    c.fisheye_c1 = rng.any_int32();
    c.fisheye_c0 = rng.any_int32();
    // One time in five the init size is drawn apart from the configured one, and it may then be 0.
    s.init_width = rng.percent(80) ? c.image_width : rng.range(0, 4096);
    s.init_height = rng.percent(80) ? c.image_height : rng.range(0, 3072);
    s.zoom = random_zoom_table(rng);

    // Called only once the image size and camera kind are set, because it passes the whole
    // configuration to the library.
    const int32_t ref_h = reference_height_of(c);
    int32_t b[6];
    b[0] = rng.range(4000, 25000);
    // Stays within a tenth of b[0]: for 4000 the result lies between 3600 and 4400.
    b[1] = b[0] + rng.range(-b[0] / 10, b[0] / 10);
    b[2] = 640 + rng.range(-80, 80);
    // Centred on half the reference height: with 720 it falls between 300 and 420.
    b[3] = ref_h / 2 + rng.range(-60, 60);
    // For the seam placement pans start within 200 of zero on either side. Half of those are then
    // wrapped into 0 to 3599, so -50 may stay as it is or become 3550, and both spellings of a
    // direction occur.
    b[4] = pans == PanPlacement::seam ? rng.range(-200, 200) : rng.range(0, 3599);
    if (pans == PanPlacement::seam && rng.percent(50)) b[4] = (b[4] + 3600) % 3600;
    b[5] = rng.range(-50, 700);
    s.truth = fixed_block_bytes(b);
    return s;
}

Installation random_fisheye(Prng &rng) {
    Installation s;
    QZFPTZ_CONFIG &c = s.config;
    fill_common(rng, c);
    const Size im = rng.pick(kFisheyeImages);
    c.image_width = im.w;
    c.image_height = im.h;
    c.camera_kind = QZFPTZ_CAMERA_FISHEYE;
    c.fisheye_cx = 4096 + rng.range(-250, 250);
    c.fisheye_cy = 4096 + rng.range(-250, 250);
    c.fisheye_radius = rng.range(2800, 4100);
    // Most setups use one fixed set of coefficients; the rest vary each of the three around it
    // independently.
    if (rng.percent(70)) {
        c.fisheye_c2 = -4453;
        c.fisheye_c1 = -88750;
        c.fisheye_c0 = 90000;
    } else {
        c.fisheye_c2 = -4453 + rng.range(-3000, 3000);
        c.fisheye_c1 = -88750 + rng.range(-5000, 5000);
        c.fisheye_c0 = 90000 + rng.range(-500, 500);
    }
    s.init_width = rng.percent(80) ? c.image_width : rng.range(0, 4096);
    s.init_height = rng.percent(80) ? c.image_height : rng.range(0, 3072);
    s.zoom = random_zoom_table(rng);

    // Ceiling mounts: the dome turned about the vertical and tipped a little;
    // otherwise any rotation. One draw a statement: the order in which a
    // call's arguments are evaluated differs between compilers.
    const bool ceiling = rng.percent(70);
    // Roll and pitch stay within 15 degrees for a ceiling mount, while yaw covers the full turn in
    // both cases.
    const double roll = ceiling ? degrees(rng, -15, 15) : degrees(rng, -180, 180);
    const double pitch = ceiling ? degrees(rng, -15, 15) : degrees(rng, -90, 90);
    const double yaw = degrees(rng, 0, 360);
    double m[9];
    rotation(yaw, pitch, roll, m);
    s.truth = fisheye_block_bytes(m);
    return s;
}

std::vector<unsigned char> fixed_block_bytes(const int32_t values[6]) {
    std::vector<unsigned char> out;
    // The cast to unsigned keeps the two's complement pattern, so -1 is written as four FF bytes.
    // The block is 24 bytes long.
    for (int i = 0; i < 6; ++i) put_le(out, static_cast<uint32_t>(values[i]), 4);
    return out;
}

std::vector<unsigned char> fisheye_block_bytes(const double values[9]) {
    std::vector<unsigned char> out;
    for (int i = 0; i < 9; ++i) {
        uint64_t bits = 0;
        // Copies the double's bit pattern instead of converting its value; a pointer cast would
        // break the aliasing rules. Nine values give 72 bytes.
        std::memcpy(&bits, &values[i], sizeof bits);
        put_le(out, bits, 8);
    }
    return out;
}

int32_t reference_height_of(const QZFPTZ_CONFIG &config) {
    // The presets decide the video resolution; ask an instance.
    static std::vector<unsigned char> memory;
    static const int32_t zoom = 10;
    const QZFPTZ_INIT_PARAM init = {config.image_width, config.image_height, &zoom, 1};
    // The library states how much memory an instance needs for these init parameters, so the
    // buffer is sized before QZFPTZ_init writes to it.
    memory.resize(static_cast<size_t>(QZFPTZ_cal_mem_size(&init)));
    QZFPTZ_init(memory.data(), &init);
    QZFPTZ_set_config(memory.data(), &config);
    // Starts as a copy of the input, so any field the query leaves unwritten still holds the
    // caller's value.
    QZFPTZ_CONFIG effective = config;
    QZFPTZ_get_config(memory.data(), &effective);
    // Guards the division below.
    if (effective.video_width == 0) return 0;
    // Scales the height to a picture 1280 wide, dropping the fraction: 1920x1080 gives 720 and
    // 704x576 gives 1047. The product is taken in 64 bits so that a large height cannot overflow
    // it.
    return static_cast<int32_t>(static_cast<int64_t>(effective.video_height) * 1280 /
                                effective.video_width);
}

}  // namespace make_vectors
