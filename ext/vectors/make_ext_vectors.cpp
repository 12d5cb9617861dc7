// make_ext_vectors: writes the extension's golden vectors (cases.txt) from
// seeded synthetic installations (ext/tests/support), playing every case
// through the same code as the runner. Deliberate regeneration only; see
// README.md.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ext_vector_case.h"
#include "qzfptz.h"
#include "qzfptz_ext.h"
#include "support/host.h"
#include "support/instance.h"
#include "support/standing.h"
#include "support/synthetic.h"

using namespace ext_vectors;
using ext_test::Installation;
using ext_test::Pairs;
using ext_test::Rng;
using ext_test::Vec3;

namespace {

const std::vector<int32_t> kZoom = {10, 20, 30, 40, 50, 60, 80, 100, 150, 200};

template <typename T>
std::string join(const std::vector<T> &v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i > 0 ? "," : "") + std::to_string(v[i]);
    return s;
}

// Shortest form that reads back to the same double, as the runner writes.
std::string num(double v) {
    char buf[40];
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

// The common fields of an installation: picture size, zoom table and the
// configuration's 32 words (lens correction switched on when asked).
Fields common(const Installation &inst, bool lens_correction) {
    qzfptz_test::Instance memory(kZoom, inst.width, inst.height);
    ext_test::configure(memory.memory(), inst);
    QZFPTZ_CONFIG c = memory.config();
    // The lens circle is given in norm units and reported in pixels: the
    // record to give is the one configure gave.
    c.fisheye_cx = static_cast<int32_t>(std::lround(inst.lens_cx * 8192 / inst.width));
    c.fisheye_cy = static_cast<int32_t>(std::lround(inst.lens_cy * 8192 / inst.height));
    c.fisheye_radius = static_cast<int32_t>(std::lround(inst.lens_radius * 8192 / inst.height));
    if (lens_correction) {
        c.lens_kind = 2;
        c.lens_radius = 900;
        c.lens_scale = 1100;
    }
    std::vector<int32_t> words(32);
    std::memcpy(words.data(), &c, sizeof c);
    return {{"init", std::to_string(inst.width) + "," + std::to_string(inst.height)},
            {"zoom", join(kZoom)},
            {"config", join(words)}};
}

struct Writer {
    std::FILE *out;
    int count = 0;
    Fields emit(const std::string &kind, const std::string &name, const Fields &inputs) {
        Case c{kind, name, inputs, {}};
        c.expected = run_case(c);
        std::fprintf(out, "%s\n", format_case(c).c_str());
        ++count;
        return c.expected;
    }
};

Fields pair_fields(const Fields &base, const Pairs &p, const Installation &inst, int32_t model,
                   int32_t flags, double height) {
    Fields f = base;
    f.push_back({"count", std::to_string(p.count())});
    f.push_back({"image", std::to_string(inst.width) + "," + std::to_string(inst.height)});
    f.push_back({"model", std::to_string(model)});
    f.push_back({"flags", std::to_string(flags)});
    f.push_back({"height", num(height)});
    f.push_back({"x", join(p.x)});
    f.push_back({"y", join(p.y)});
    f.push_back({"pan", join(p.pan)});
    f.push_back({"tilt", join(p.tilt)});
    return f;
}

// Locates around ground targets with a calibrated block, with a person's
// height where the block has the geometry.
void locates(Writer &w, const std::string &name, const Fields &base, const Installation &inst,
             const std::string &block, bool geometry, Rng &rng) {
    int k = 0;
    for (const Vec3 &t : ext_test::ground_targets(inst, 4, rng)) {
        double x = 0, y = 0;
        ext_test::project(inst, t, &x, &y);
        const double half = 4 + 40 * rng.uniform();
        const int32_t l = ext_test::to_norm(x - half, inst.width),
                      r = ext_test::to_norm(x + half, inst.width);
        const int32_t tp = ext_test::to_norm(y - half, inst.height),
                      b = ext_test::to_norm(y + half, inst.height);
        Fields f = base;
        f.push_back({"block", block});
        f.push_back({"size", std::to_string(block.size() / 2)});
        f.push_back({"rect", join(std::vector<int32_t>{l, tp, r, b})});
        f.push_back({"image", std::to_string(inst.width) + "," + std::to_string(inst.height)});
        f.push_back({"th", geometry && k % 2 == 1 ? "1.75" : "0"});
        w.emit("L", name + ".locate." + std::to_string(k), f);
        ++k;
    }
}

// Damaged copies of a block and the codes they must get.
void checks(Writer &w, const std::string &name, const std::string &block) {
    const std::vector<unsigned char> bytes = from_hex(block);
    const int at[] = {0, 5, 6, 7, 12, 40, 150, 221};
    w.emit("K", name + ".check.good", {{"block", block}, {"size", "224"}});
    for (int a : at) {
        std::vector<unsigned char> bad = bytes;
        bad[static_cast<size_t>(a)] ^= 0x21;
        w.emit("K", name + ".check.byte" + std::to_string(a),
               {{"block", to_hex(bad.data(), bad.size())}, {"size", "224"}});
    }
    w.emit("K", name + ".check.short", {{"block", block.substr(0, 2 * 223)}, {"size", "223"}});
    w.emit("K", name + ".check.core", {{"block", block.substr(0, 2 * 72)}, {"size", "72"}});
}

// The version 2 layout of qzfptz_ext.h written out here, apart from the
// library's encoder: little-endian fields and a CRC-32 as zlib computes it.
uint32_t crc32_of(const std::vector<unsigned char> &b, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= b[i];
        for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

void seal(std::vector<unsigned char> &b) {
    const size_t at = b.size() - 4;
    const uint32_t crc = crc32_of(b, at);
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(crc >> (8 * i));
}

double get_double(const std::vector<unsigned char> &b, size_t at) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | b[at + static_cast<size_t>(i)];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void put_double(std::vector<unsigned char> &b, size_t at, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(bits >> (8 * i));
}

// A version 2 block of the same calibration as a version 1 block: with its
// geometry, the map scaled to metres (the least-squares multiple nearest
// R (h I - d n^T)) and R n; without, the map as it is. No lens: such a
// block locates the same whatever lens models a build has.
std::vector<unsigned char> version2_of(const std::vector<unsigned char> &v1, bool geometry) {
    std::vector<unsigned char> b(256, 0);
    std::memcpy(b.data(), "QZXB", 4);
    b[4] = 2;
    b[6] = v1[6];
    b[7] = v1[7];
    b[8] = 0;
    b[9] = 1;
    double m[9], r[9], d[3], n[3];
    for (int k = 0; k < 9; ++k) m[k] = get_double(v1, 16 + 8 * static_cast<size_t>(k));
    for (int k = 0; k < 9; ++k) r[k] = get_double(v1, 88 + 8 * static_cast<size_t>(k));
    for (int k = 0; k < 3; ++k) {
        d[k] = get_double(v1, 160 + 8 * static_cast<size_t>(k));
        n[k] = get_double(v1, 184 + 8 * static_cast<size_t>(k));
    }
    const double h = get_double(v1, 208);
    double scale = 1;
    if (geometry) {
        double rd[3], gm = 0, mm = 0;
        for (int i = 0; i < 3; ++i)
            rd[i] = r[3 * i] * d[0] + r[3 * i + 1] * d[1] + r[3 * i + 2] * d[2];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const double g = h * r[3 * i + j] - rd[i] * n[j];
                gm += g * m[3 * i + j];
                mm += m[3 * i + j] * m[3 * i + j];
            }
        }
        scale = gm / mm;
        b[10] = 1;
        for (int i = 0; i < 3; ++i) {
            put_double(b, 128 + 8 * static_cast<size_t>(i), n[i]);
            put_double(b, 152 + 8 * static_cast<size_t>(i),
                       r[3 * i] * n[0] + r[3 * i + 1] * n[1] + r[3 * i + 2] * n[2]);
        }
        put_double(b, 176, h);
    }
    for (int k = 0; k < 9; ++k) put_double(b, 16 + 8 * static_cast<size_t>(k), scale * m[k]);
    seal(b);
    return b;
}

// The same with a learnt lens of the master's kind (a fisheye curve of the
// equisolid family, or radial distortion), three terms.
std::vector<unsigned char> with_lens(std::vector<unsigned char> b) {
    const bool fisheye = b[7] == 1;
    b[10] = static_cast<unsigned char>(b[10] | 2);
    b[12] = fisheye ? QZFPTZ_EXT_LENS_FISHEYE_CURVE : QZFPTZ_EXT_LENS_RADIAL;
    b[13] = fisheye ? QZFPTZ_EXT_PROJECTION_EQUISOLID : 0;
    b[14] = 3;
    const double terms[5] = {fisheye ? 0.98 : -0.12, 0.015, -0.002, 0, 0};
    for (int k = 0; k < 5; ++k) put_double(b, 88 + 8 * static_cast<size_t>(k), terms[k]);
    seal(b);
    return b;
}

// Version 2 blocks made from a calibration's version 1 block: located
// (lens-free ones: their answers do not depend on the lens models) and
// checked, damaged byte by byte and rule by rule.
void version2_cases(Writer &w, const std::string &name, const Fields &base,
                    const Installation &inst, const std::string &v1_hex, bool geometry, Rng &rng,
                    const Fields &other_kind) {
    const std::vector<unsigned char> v1 = from_hex(v1_hex);
    const std::vector<unsigned char> plain = version2_of(v1, geometry);
    const std::string plain_hex = to_hex(plain.data(), plain.size());
    int k = 0;
    for (const Vec3 &t : ext_test::ground_targets(inst, 4, rng)) {
        double x = 0, y = 0;
        ext_test::project(inst, t, &x, &y);
        const double half = 4 + 40 * rng.uniform();
        Fields f = base;
        f.push_back({"block", plain_hex});
        f.push_back({"size", "256"});
        f.push_back({"rect", join(std::vector<int32_t>{ext_test::to_norm(x - half, inst.width),
                                                       ext_test::to_norm(y - half, inst.height),
                                                       ext_test::to_norm(x + half, inst.width),
                                                       ext_test::to_norm(y + half, inst.height)})});
        f.push_back({"image", std::to_string(inst.width) + "," + std::to_string(inst.height)});
        f.push_back({"th", geometry && k % 2 == 1 ? "1.75" : "0"});
        w.emit("L", name + ".v2.locate." + std::to_string(k), f);
        ++k;
    }
    const std::vector<unsigned char> lens = with_lens(plain);
    const std::string lens_hex = to_hex(lens.data(), lens.size());
    // Refusals that do not depend on the lens models: the other master
    // kind, and a target height without geometry.
    Fields f = other_kind;
    f.push_back({"block", lens_hex});
    f.push_back({"size", "256"});
    f.push_back({"rect", "4000,4000,4200,4200"});
    f.push_back({"image", std::to_string(inst.width) + "," + std::to_string(inst.height)});
    f.push_back({"th", "0"});
    w.emit("L", name + ".v2.lens.other_kind", f);
    if (!geometry) {
        Fields g = base;
        g.push_back({"block", lens_hex});
        g.push_back({"size", "256"});
        g.push_back({"rect", "4000,4000,4200,4200"});
        g.push_back({"image", std::to_string(inst.width) + "," + std::to_string(inst.height)});
        g.push_back({"th", "1.7"});
        w.emit("L", name + ".v2.lens.no_geometry", g);
    }
    w.emit("K", name + ".v2.check.plain", {{"block", plain_hex}, {"size", "256"}});
    w.emit("K", name + ".v2.check.lens", {{"block", lens_hex}, {"size", "256"}});
    for (int a : {0, 5, 10, 12, 13, 14, 100, 140, 200, 253}) {
        std::vector<unsigned char> bad = lens;
        bad[static_cast<size_t>(a)] ^= 0x21;
        w.emit("K", name + ".v2.check.byte" + std::to_string(a),
               {{"block", to_hex(bad.data(), bad.size())}, {"size", "256"}});
    }
    struct Rule {
        const char *what;
        size_t at;
        unsigned char value;
    };
    // Sealed again after the change, so that the rule itself refuses it.
    const Rule rules[] = {{"later_flag", 10, static_cast<unsigned char>(lens[10] | 4)},
                          {"lens_kind_9", 12, 9},
                          {"no_terms", 14, 0},
                          {"six_terms", 14, 6},
                          {"reserved", 200, 1},
                          {"lens_flag_cleared", 10, static_cast<unsigned char>(lens[10] & ~2)}};
    for (const Rule &r : rules) {
        std::vector<unsigned char> bad = lens;
        bad[r.at] = r.value;
        seal(bad);
        w.emit("K", name + ".v2.sealed." + r.what,
               {{"block", to_hex(bad.data(), bad.size())}, {"size", "256"}});
    }
    w.emit("K", name + ".v2.check.short",
           {{"block", lens_hex.substr(0, 2 * 255)}, {"size", "255"}});
    w.emit("K", name + ".v2.check.v1_size",
           {{"block", lens_hex.substr(0, 2 * 224)}, {"size", "224"}});
    if (!geometry) {
        // Version 1 saying it has no geometry while carrying some.
        std::vector<unsigned char> bad = v1;
        put_double(bad, 208, 5);
        seal(bad);
        w.emit("K", name + ".v1.sealed.geometry_without_flag",
               {{"block", to_hex(bad.data(), bad.size())}, {"size", "224"}});
    }
}

// Standing targets in detectors' boxes, located by the extension's measure
// of them: at the middle, a face, the foot and the top, with a given
// height, and the aims it refuses; through version 1 blocks calibrated
// with and without the mounting height, and the version 2 layout of one.
// AUTO's choice where a model is wrong: 4 spread pairs of a fisheye 1 and
// 2 m from the dome and of a fixed master co-located and 1 m away, and a
// fisheye dome 1.5 m away whose base leans 4 degrees (12 pairs); each
// calibrated with the mounting height and located.
void choice_cases(Writer &w) {
    struct Setup {
        bool fisheye;
        double offset;
        int32_t pairs;
        double lean_deg;
    };
    const Setup setups[] = {
        {true, 1, 4, 0}, {true, 2, 4, 0}, {false, 0, 4, 0}, {false, 1, 4, 0}, {true, 1.5, 12, 4.0}};
    int index = 0;
    for (const Setup &s : setups) {
        Rng rng(6000 + static_cast<uint64_t>(index));
        const double heading = rng.uniform(0, 6.283185307179586);
        Installation inst = ext_test::random_installation(
            rng, s.fisheye, Vec3{s.offset * std::cos(heading), s.offset * std::sin(heading), 0});
        inst.base_lean = s.lean_deg * 3.141592653589793 / 180;
        inst.base_lean_heading = rng.uniform(0, 6.283185307179586);
        const Fields base = common(inst, false);
        const std::string name = std::string("choice.") + std::to_string(index++);
        const Pairs pairs = ext_test::spread_pairs(inst, s.pairs, 2, rng);
        const Fields cal =
            w.emit("C", name + ".calibrate",
                   pair_fields(base, pairs, inst, QZFPTZ_EXT_MODEL_AUTO, 0, inst.mount_height));
        if (field(cal, "rc") != "1") continue;
        const std::string report = field(cal, "report");
        locates(w, name, base, inst, field(cal, "block"), report.substr(report.size() - 1) == "1",
                rng);
    }
}

// A locate of a detector's box through a block; ask is {aim flags, aim
// fraction, target height}, the aim field written only when with_aim.
Fields box_locate_fields(const Fields &base, const std::string &block, const Installation &inst,
                         const ext_test::PixelBox &box, const double *ask, bool with_aim) {
    Fields f = base;
    f.push_back({"block", block});
    f.push_back({"size", std::to_string(block.size() / 2)});
    f.push_back({"rect", join(std::vector<int32_t>{ext_test::to_norm(box.left, inst.width),
                                                   ext_test::to_norm(box.top, inst.height),
                                                   ext_test::to_norm(box.right, inst.width),
                                                   ext_test::to_norm(box.bottom, inst.height)})});
    f.push_back({"image", std::to_string(inst.width) + "," + std::to_string(inst.height)});
    f.push_back({"th", num(ask[2])});
    if (with_aim) {
        f.push_back({"aim", std::to_string(static_cast<int32_t>(ask[0])) + "," + num(ask[1])});
    }
    return f;
}

void standing_cases(Writer &w) {
    struct Setup {
        bool fisheye;
        double offset, height;
        bool v2;
    };
    const Setup setups[] = {{true, 1.2, 5, false},
                            {true, 0, 5, false},
                            {true, 1.6, 5, true},
                            {true, 0.8, 0, false},
                            {false, 1, 0, false}};
    const double asks[][3] = {{QZFPTZ_EXT_AIM_STANDING, 0, 0},
                              {QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION, 0.8, 0},
                              {QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION, 0, 0},
                              {QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION, 1, 0},
                              {QZFPTZ_EXT_AIM_STANDING, 0, 1.7}};
    int index = 0;
    for (const Setup &s : setups) {
        Rng rng(5000 + static_cast<uint64_t>(index));
        const double heading = rng.uniform(0, 6.283185307179586);
        const Installation inst = ext_test::random_installation(
            rng, s.fisheye, Vec3{s.offset * std::cos(heading), s.offset * std::sin(heading), 0});
        const Fields base = common(inst, false);
        const std::string name = std::string("standing.") + std::to_string(index++);
        const Pairs pairs = ext_test::spread_pairs(inst, 10, 2, rng);
        const Fields cal =
            w.emit("C", name + ".calibrate",
                   pair_fields(base, pairs, inst, QZFPTZ_EXT_MODEL_AUTO, 0, s.height));
        if (field(cal, "rc") != "1") continue;
        const bool geometry = s.height > 0;
        std::string block = field(cal, "block");
        if (s.v2) {
            const std::vector<unsigned char> v2 = version2_of(from_hex(block), geometry);
            block = to_hex(v2.data(), v2.size());
        }
        const std::string size = std::to_string(block.size() / 2);
        int k = 0;
        for (int j = 0; j < 40 && k < 6; ++j) {
            const ext_test::StandingTarget t = ext_test::random_standing_target(inst, {}, rng);
            ext_test::PixelBox box{};
            if (!ext_test::detector_box(inst, t, {0, 6, 1.5}, rng, &box)) continue;
            const double *ask = asks[k % 5];
            if (!geometry && ask[2] > 0) ask = asks[0];
            w.emit("L", name + ".locate." + std::to_string(k),
                   box_locate_fields(base, block, inst, box, ask, true));
            ++k;
        }
        if (index != 1) continue;
        // Aims refused whatever the block: an unknown flag, a fraction
        // without its flag, one past the top, a fraction flag alone.
        const char *refused[][2] = {{"flag_4", "4,0"},
                                    {"fraction_without_flag", "1,0.8"},
                                    {"fraction_above_1", "3,1.25"},
                                    {"fraction_flag_alone", "2,0.5"}};
        for (const auto &r : refused) {
            Fields f = base;
            f.push_back({"block", block});
            f.push_back({"size", size});
            f.push_back({"rect", "3000,3000,3300,3800"});
            f.push_back({"image", std::to_string(inst.width) + "," + std::to_string(inst.height)});
            f.push_back({"th", "0"});
            f.push_back({"aim", r[1]});
            w.emit("L", name + ".refused." + r[0], f);
        }
    }
}

// A fixed master's metric geometry: its focal length recovered from the
// pairs (a tilted master), taken from the host's field of view (straight
// down), and not found (straight down, no field of view); standing targets
// and targets of a given height located through the blocks, and checks of
// the focal block.
void fixed_metric_cases(Writer &w) {
    struct Setup {
        double tilt_deg, offset;
        int32_t flags;
        bool hfov;
    };
    const Setup setups[] = {{30, 1, QZFPTZ_EXT_FLAG_FIXED_GEOMETRY, false},
                            {90, 1.5, 0, true},
                            {90, 1.5, QZFPTZ_EXT_FLAG_FIXED_GEOMETRY, false}};
    const double asks[][3] = {{QZFPTZ_EXT_AIM_STANDING, 0, 0},
                              {QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION, 0.8, 0},
                              {QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION, 0, 0},
                              {QZFPTZ_EXT_AIM_STANDING, 0, 1.7},
                              {0, 0, 1.75}};
    int index = 0;
    for (const Setup &s : setups) {
        Rng rng(6000 + static_cast<uint64_t>(index));
        const double heading = rng.uniform(0, 6.283185307179586);
        Installation inst = ext_test::random_installation(
            rng, false, Vec3{s.offset * std::cos(heading), s.offset * std::sin(heading), -0.3});
        inst.tilt = s.tilt_deg * 3.141592653589793 / 180;
        const Fields base = common(inst, false);
        const std::string name = std::string("fixed.metric_") + std::to_string(index++);
        const Pairs pairs = ext_test::spread_pairs(inst, 10, 2, rng);
        Fields in =
            pair_fields(base, pairs, inst, QZFPTZ_EXT_MODEL_AUTO, s.flags, inst.mount_height);
        // The field of view across the reference frame, from the focal length.
        const double hfov = 2 * std::atan(0.5 * inst.width / inst.focal) * 180 / 3.141592653589793;
        in.push_back({"hfov", num(s.hfov ? hfov : 0)});
        const Fields cal = w.emit("C", name + ".calibrate", in);
        if (field(cal, "rc") != "1") continue;
        const std::string block = field(cal, "block");
        const std::string size = std::to_string(block.size() / 2);
        int k = 0;
        for (int j = 0; j < 40 && k < 5; ++j) {
            const ext_test::StandingTarget t = ext_test::random_standing_target(inst, {}, rng);
            ext_test::PixelBox box{};
            if (!ext_test::detector_box(inst, t, {0, 6, 1.5}, rng, &box)) continue;
            w.emit("L", name + ".locate." + std::to_string(k),
                   box_locate_fields(base, block, inst, box, asks[k], asks[k][0] != 0));
            ++k;
        }
        w.emit("K", name + ".check.good", {{"block", block}, {"size", size}});
        if (size != "256") continue;
        // The focal length's bytes changed: the checksum refuses them; and
        // sealed again with f at 0, the layout's rule does.
        std::vector<unsigned char> bad = from_hex(block);
        bad[190] ^= 0x21;
        w.emit("K", name + ".check.byte190",
               {{"block", to_hex(bad.data(), bad.size())}, {"size", size}});
        bad = from_hex(block);
        std::memset(bad.data() + 184, 0, 8);
        seal(bad);
        w.emit("K", name + ".sealed.focal_zero",
               {{"block", to_hex(bad.data(), bad.size())}, {"size", size}});
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ext_vectors OUT_FILE\n");
        return 2;
    }
    std::FILE *out = std::fopen(argv[1], "w");
    if (out == nullptr) return 2;
    std::fprintf(out,
                 "# qzfptz_ext golden vectors, written by make_ext_vectors from fixed seeds.\n"
                 "# Format and platform differences: README.md beside this file.\n");
    Writer w{out};
    const double offsets[] = {0, 0.3, 1, 2};
    const int32_t counts[] = {4, 8, 12, 20};
    int checks_left = 2;
    for (int fisheye = 1; fisheye >= 0; --fisheye) {
        for (uint64_t seed = 0; seed < 8; ++seed) {
            Rng rng(1000 + seed + (fisheye != 0 ? 0 : 500));
            const double heading = rng.uniform(0, 6.283185307179586);
            const double d = offsets[seed % 4];
            const Vec3 offset{d * std::cos(heading), d * std::sin(heading),
                              seed % 3 == 2 ? -0.4 : 0};
            const Installation inst = ext_test::random_installation(rng, fisheye != 0, offset);
            const bool lens = fisheye == 0 && seed == 5;
            const Fields base = common(inst, lens);
            const std::string name =
                std::string(fisheye != 0 ? "fisheye" : "fixed") + "." + std::to_string(seed);
            Pairs pairs = ext_test::spread_pairs(inst, counts[(seed / 2) % 4], 2, rng);
            if (seed == 6) {
                // A pan 10 degrees off on one pair: found and left out.
                pairs.pan[3] = (pairs.pan[3] + 100) % 3600;
            }
            const int32_t models[] = {
                QZFPTZ_EXT_MODEL_AUTO, QZFPTZ_EXT_MODEL_ROTATION, QZFPTZ_EXT_MODEL_PLANE,
                fisheye != 0 ? QZFPTZ_EXT_MODEL_LEVEL_PLANE : QZFPTZ_EXT_MODEL_AUTO};
            const int32_t model = seed < 4 ? QZFPTZ_EXT_MODEL_AUTO : models[seed % 4];
            const double height = seed % 2 == 0 ? inst.mount_height : 0;
            const Fields cal =
                w.emit("C", name + ".calibrate", pair_fields(base, pairs, inst, model, 0, height));
            if (field(cal, "rc") == "1") {
                const std::string block = field(cal, "block");
                const std::string report = field(cal, "report");
                locates(w, name, base, inst, block, report.substr(report.size() - 1) == "1", rng);
                if (checks_left > 0) {
                    checks(w, name, block);
                    --checks_left;
                }
            }
            // The core's own fit through the extension, all pairs and one left out.
            if (seed % 4 == 1) {
                Fields s = pair_fields(base, pairs, inst, 0, 0, 0);
                s.push_back({"mask", ""});
                w.emit("S", name + ".core", s);
                std::vector<int32_t> mask(pairs.x.size(), 0);
                mask[1] = 1;
                s.back().second = join(mask);
                w.emit("S", name + ".core.masked", s);
            }
            // Refusals beside the accepted case.
            if (seed == 0) {
                Pairs three = pairs;
                three.x.resize(3);
                three.y.resize(3);
                three.pan.resize(3);
                three.tilt.resize(3);
                w.emit("C", name + ".plane_of_3",
                       pair_fields(base, three, inst, QZFPTZ_EXT_MODEL_PLANE, 0, 0));
                w.emit("C", name + ".model_9", pair_fields(base, pairs, inst, 9, 0, 0));
            }
        }
    }
    // Version 2 blocks, after every case of version 1 so that those stay as
    // they were.
    for (int fisheye = 1; fisheye >= 0; --fisheye) {
        for (uint64_t seed = 0; seed < 2; ++seed) {
            Rng rng(3000 + seed + (fisheye != 0 ? 0 : 500));
            const Installation inst = ext_test::random_installation(
                rng, fisheye != 0, Vec3{0.6 + 0.8 * static_cast<double>(seed), -0.4, 0});
            Rng other_rng(3100 + seed);
            const Installation other = ext_test::random_installation(other_rng, fisheye == 0, {});
            const Fields base = common(inst, false);
            const std::string name =
                std::string(fisheye != 0 ? "fisheye" : "fixed") + ".v2_" + std::to_string(seed);
            const Pairs pairs = ext_test::spread_pairs(inst, 12, 2, rng);
            const bool geometry = fisheye != 0 && seed == 0;
            const Fields cal = w.emit("C", name + ".calibrate",
                                      pair_fields(base, pairs, inst, QZFPTZ_EXT_MODEL_AUTO, 0,
                                                  geometry ? inst.mount_height : 0));
            if (field(cal, "rc") != "1") continue;
            version2_cases(w, name, base, inst, field(cal, "block"), geometry, rng,
                           common(other, false));
        }
    }
    // Masters of lenses the library does not model, their lens learnt (a
    // version 2 block with its terms) and located through it, after every
    // case before so that those stay as they were.
    for (int k = 0; k < 4; ++k) {
        const bool fisheye = k < 2;
        Rng rng(4000 + static_cast<uint64_t>(k));
        Installation inst = ext_test::random_installation(rng, fisheye, Vec3{0.5 * k, 0.3, 0});
        if (fisheye) {
            inst.lens = ext_test::fisheye_lens(rng, k == 0 ? 2 : 3);
        } else {
            inst.focal = 800 + 200 * rng.uniform();
            const double corner_r = std::hypot(960.0, 540.0) / inst.focal;
            inst.lens = k == 2 ? ext_test::barrel_lens(rng, corner_r, -12)
                               : ext_test::wave_lens(rng, corner_r);
        }
        const Fields base = common(inst, false);
        const std::string name =
            std::string(fisheye ? "fisheye" : "fixed") + ".lens_" + std::to_string(k);
        const Pairs pairs = ext_test::spread_pairs(inst, 12, 2, rng);
        const bool geometry = k == 0;
        const Fields cal = w.emit("C", name + ".calibrate",
                                  pair_fields(base, pairs, inst, QZFPTZ_EXT_MODEL_AUTO, 0,
                                              geometry ? inst.mount_height : 0));
        if (field(cal, "rc") != "1") continue;
        const std::string report = field(cal, "report");
        locates(w, name, base, inst, field(cal, "block"), report.substr(report.size() - 1) == "1",
                rng);
    }
    // Standing targets, after every case above so that those stay as they
    // were.
    standing_cases(w);
    // A fixed master's metric geometry, after every case above.
    fixed_metric_cases(w);
    // The model choice's cases, after every case above so that those stay
    // as they were.
    choice_cases(w);
    std::fclose(out);
    std::printf("%d cases\n", w.count);
    return 0;
}
