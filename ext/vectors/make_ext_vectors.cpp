// make_ext_vectors: writes the extension's golden vectors (cases.txt) from
// seeded synthetic installations (ext/tests/support), playing every case
// through the same code as the runner. Deliberate regeneration only; see
// README.md.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ext_vector_case.h"
#include "qzfptz.h"
#include "qzfptz_ext.h"
#include "support/host.h"
#include "support/instance.h"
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

std::string num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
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
        f.push_back({"size", "224"});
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
    std::fclose(out);
    std::printf("%d cases\n", w.count);
    return 0;
}
