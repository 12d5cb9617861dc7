/*
 * Holds two tables of small edits to a finished case, one for requests that should be refused and
 * one for near neighbours that should be answered. The locate and calibration plans fetch them as
 * lists, build a valid case of the camera kind each entry names, apply the edit and record the
 * answer. The tables themselves check nothing: the prefix in a name states the intent, and the
 * recorded answer is whatever the library gives.
 */
#include "variants.h"

namespace make_vectors {

namespace {

// Changes the configuration word only; the picture size that base_case copied into c.image keeps
// its earlier value.
void set(Case &c, ConfigWord w, int32_t v) {
    c.config[w] = v;
}

// Video width entries also switch custom optics on, because with the presets a width of 0 is
// accepted, as the other table shows. For the image height, OR with INT32_MIN sets the sign bit,
// so the drawn value is always negative.
const Variant kRefused[] = {
    {"refuse.video_width", false,
     [](Prng &, Case &c) {
         set(c, CUSTOM_OPTICS, 1);
         set(c, VIDEO_W, 0);
     }},
    {"refuse.video_width", true,
     [](Prng &, Case &c) {
         set(c, CUSTOM_OPTICS, 1);
         set(c, VIDEO_W, 0);
     }},
    {"refuse.image_width", false,
     [](Prng &rng, Case &c) { set(c, IMAGE_W, rng.percent(50) ? 0 : rng.range(-5000, -1)); }},
    {"refuse.image_height", false,
     [](Prng &rng, Case &c) {
         set(c, IMAGE_H, rng.percent(50) ? 0 : static_cast<int32_t>(rng.any_int32() | INT32_MIN));
     }},
    {"refuse.lens_scale", false,
     [](Prng &rng, Case &c) {
         // Lens correction on (kind not 0, radius not -1) with a zero pre-scale.
         set(c, CUSTOM_OPTICS, 1);
         set(c, LENS_KIND, rng.percent(50) ? 2 : rng.range(1, 200));
         set(c, LENS_RADIUS, rng.range(0, 4000));
         set(c, LENS_SCALE, 0);
     }},
    {"refuse.fisheye_radius", true,
     [](Prng &rng, Case &c) {
         // Zero, negative, or too small for one pixel of a 1080-high picture.
         const int32_t r = rng.range(0, 2);
         set(c, FISHEYE_RADIUS, r == 0 ? 0 : r == 1 ? rng.range(-9000, -1) : 3);
         // The height is pinned because the radius scales with it: 3 * 1080 / 8192 is about 0.4
         // pixel.
         if (r == 2) set(c, IMAGE_H, 1080);
     }},
};

// Each entry stays close to a refused one but lacks one condition for refusal. The one-pixel
// radius is an example: 8 * 1080 / 8192 is about 1.05.
const Variant kAccepted[] = {
    {"accept.lens_scale_0.lens_kind_0", false,
     [](Prng &, Case &c) {
         set(c, CUSTOM_OPTICS, 1);
         set(c, LENS_KIND, 0);
         set(c, LENS_SCALE, 0);
     }},
    {"accept.lens_scale_0.radius_off", false,
     [](Prng &, Case &c) {
         set(c, CUSTOM_OPTICS, 1);
         set(c, LENS_KIND, 2);
         set(c, LENS_RADIUS, -1);
         set(c, LENS_SCALE, 0);
     }},
    {"accept.lens_scale_0.presets", false,
     [](Prng &, Case &c) {
         set(c, CUSTOM_OPTICS, 0);
         set(c, LENS_SCALE, 0);
     }},
    {"accept.video_width_0.presets", false,
     [](Prng &, Case &c) {
         set(c, CUSTOM_OPTICS, 0);
         set(c, VIDEO_W, 0);
     }},
    {"accept.video_height_odd", false,
     [](Prng &rng, Case &c) {
         set(c, CUSTOM_OPTICS, 1);
         set(c, VIDEO_H, rng.range(-2000, 0));
     }},
    {"accept.image_1x1", false,
     [](Prng &, Case &c) {
         set(c, IMAGE_W, 1);
         set(c, IMAGE_H, 1);
     }},
    {"accept.image_width_0", true, [](Prng &, Case &c) { set(c, IMAGE_W, 0); }},
    {"accept.fisheye_radius_1px", true,
     [](Prng &, Case &c) {
         set(c, FISHEYE_RADIUS, 8);
         set(c, IMAGE_H, 1080);
     }},
};

}  // namespace

// The list points into a static table, so it stays valid for the whole run. Plans draw from one
// stream while walking it, so a new entry also changes the random values of the cases after it.
VariantList refused_configurations() {
    return {kRefused, sizeof kRefused / sizeof kRefused[0]};
}
VariantList accepted_configurations() {
    return {kAccepted, sizeof kAccepted / sizeof kAccepted[0]};
}

}  // namespace make_vectors
