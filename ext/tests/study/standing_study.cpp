// Standing targets through QZFPTZ_EXT_Locate: people, vehicles and low
// objects on the ground of synthetic installations (ext/tests/support),
// boxes as a detector draws them, the dome aimed at a fraction of each
// target's height. Prints the median and 95th percentile of the angle
// between the dome's reading and the true direction, per master kind, dome
// offset and way of asking. Not a unit test: it runs for a minute.
//
//   ext_standing_study [--installations N] [--margin PX] [--jitter PX]
//                      [--fraction F] [--pairs N] [--clicks PX] [--seed S]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzfptz_ext.h"
#include "support/host.h"
#include "support/standing.h"

namespace {

using ext_test::Host;
using ext_test::Installation;
using ext_test::Rng;
using ext_test::StandingTarget;
using ext_test::Vec3;

struct Options {
    int installations = 200;
    double margin = 4, jitter = 1.5, fraction = 0.5, clicks = 2;
    int pairs = 8, targets = 40;
    double thin = 0;  // above 0: every target a cylinder of this radius
    uint64_t seed = 1;
};

// How the host asks: the rectangle's centre as today, today's height path
// with the true height, the standing box measured, the standing box with
// the true height.
enum Ask { kCentre, kLegacyHeight, kStanding, kStandingHeight, kAsks };
const char *const kAskNames[kAsks] = {"centre", "legacy+height", "standing", "standing+height"};

QZFPTZ_EXT_LOCATE_INFO g_info;

int32_t locate(Host &host, const QZFPTZ_EXT_BLOCK &block, const ext_test::PixelBox &box, Ask ask,
               double fraction, double height, QZFPTZ_LOCATE_RESULT *r) {
    const Installation &inst = host.installation();
    QZFPTZ_EXT_LOCATE_PARAM p = ext_test::sized<QZFPTZ_EXT_LOCATE_PARAM>();
    p.block = block.bytes;
    p.block_size = block.size;
    p.left = static_cast<int16_t>(ext_test::to_norm(box.left, inst.width));
    p.right = static_cast<int16_t>(ext_test::to_norm(box.right, inst.width));
    p.top = static_cast<int16_t>(ext_test::to_norm(box.top, inst.height));
    p.bottom = static_cast<int16_t>(ext_test::to_norm(box.bottom, inst.height));
    p.image_width = inst.width;
    p.image_height = inst.height;
    if (ask == kLegacyHeight || ask == kStandingHeight) p.target_height_m = height;
    if (ask == kStanding || ask == kStandingHeight) {
        p.aim_flags = QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION;
        p.aim_fraction = fraction;
    }
    g_info = ext_test::sized<QZFPTZ_EXT_LOCATE_INFO>();
    p.info = &g_info;
    return QZFPTZ_EXT_Locate(host.memory(), &p, r);
}

struct Cell {
    bool fisheye;
    double offset;
};

void run_cell(const Cell &cell, const Options &o, uint64_t seed) {
    Rng rng(seed);
    std::vector<double> errors[kAsks];
    std::vector<double> by_solid[3][kAsks];
    int refused = 0, calibrations_refused = 0;
    for (int k = 0; k < o.installations; ++k) {
        const double a = rng.uniform(0, 6.283185307179586);
        Installation inst = ext_test::random_installation(
            rng, cell.fisheye, Vec3{cell.offset * std::cos(a), cell.offset * std::sin(a), 0});
        inst.pan_sense = rng.uniform() < 0.5 ? 1 : -1;
        Host host(inst);
        const ext_test::Pairs pairs = ext_test::spread_pairs(inst, o.pairs, o.clicks, rng);
        const ext_test::CalibrationRun run =
            host.calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, inst.mount_height);
        if (run.status != QZFPTZ_EXT_OK) {
            ++calibrations_refused;
            continue;
        }
        ext_test::BoxStyle style{o.margin, o.margin, o.jitter};
        for (int j = 0; j < o.targets; ++j) {
            StandingTarget t = ext_test::random_standing_target(inst, {}, rng);
            if (o.thin > 0) {
                t.solid = ext_test::Solid::cylinder;
                t.radius = o.thin;
            }
            ext_test::PixelBox box{};
            if (!ext_test::detector_box(inst, t, style, rng, &box)) continue;
            double truth[3];
            ext_test::dome_truth(inst, t.at(o.fraction), truth);
            for (int ask = 0; ask < kAsks; ++ask) {
                QZFPTZ_LOCATE_RESULT r{};
                if (std::getenv("DBG") && ask == kStanding) std::fprintf(stderr, "TRUE D %.2f r %.3f H %.3f\n", std::hypot(t.foot.x, t.foot.y), t.radius, t.height);
                if (locate(host, run.block, box, static_cast<Ask>(ask), o.fraction, t.height, &r) !=
                    QZFPTZ_EXT_OK) {
                    ++refused;
                    continue;
                }
                double got[3];
                ext_test::reading_ray(r.pan, r.tilt, got);
                errors[ask].push_back(ext_test::angle_between_deg(truth, got));
                by_solid[static_cast<int>(t.solid) + (t.height < 1.3 && t.solid == ext_test::Solid::cylinder ? 1 : 0) * 0][ask].push_back(errors[ask].back());
                if (std::getenv("DUMPALL") && ask == kStanding) {
                    const double bx = 0.5 * (box.left + box.right) - inst.lens_cx, by = 0.5 * (box.top + box.bottom) - inst.lens_cy;
                    std::printf("T %d %.1f %d %.3f %.2f %.3f %.2f %.3f %.3f %d %.3f\n", cell.fisheye ? 1 : 0, cell.offset, static_cast<int>(t.solid), t.height, std::hypot(t.foot.x, t.foot.y), std::fabs(std::fabs(bx) - std::fabs(by)) / std::hypot(bx, by), t.radius, errors[ask].back(), errors[kCentre].back(), g_info.aim, g_info.target_height_m);
                }
                if (std::getenv("DUMP") && ask == kStandingHeight && errors[ask].back() > 5)
                    std::printf("solid %d h %.2f foot %.2f %.2f box %.0f %.0f %.0f %.0f err %.2f\n", static_cast<int>(t.solid), t.height, t.foot.x, t.foot.y, box.left, box.top, box.right, box.bottom, errors[ask].back());
            }
        }
    }
    std::printf("%-7s %.1f m |", cell.fisheye ? "fisheye" : "fixed", cell.offset);
    for (int ask = 0; ask < kAsks; ++ask) {
        const ext_test::Spread s = ext_test::spread_of(errors[ask]);
        std::printf(" %6.3f %6.3f |", s.median, s.p95);
    }
    std::printf(" refused %d, calibrations refused %d\n", refused, calibrations_refused);
    for (int sd = 0; sd < 3; ++sd) {
        std::printf("  solid %d     |", sd);
        for (int ask = 0; ask < kAsks; ++ask) {
            const ext_test::Spread s = ext_test::spread_of(by_solid[sd][ask]);
            std::printf(" %6.3f %6.3f |", s.median, s.p95);
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        const double v = std::atof(argv[i + 1]);
        if (k == "--installations") o.installations = static_cast<int>(v);
        else if (k == "--margin") o.margin = v;
        else if (k == "--jitter") o.jitter = v;
        else if (k == "--fraction") o.fraction = v;
        else if (k == "--pairs") o.pairs = static_cast<int>(v);
        else if (k == "--clicks") o.clicks = v;
        else if (k == "--seed") o.seed = static_cast<uint64_t>(v);
        else if (k == "--thin") o.thin = v;
        else {
            std::fprintf(stderr, "unknown option %s\n", k.c_str());
            return 2;
        }
    }
    std::printf("%d installations, %d pairs, %.1f px clicks, margin %.1f px, jitter %.1f px, "
                "aimed at %.2f of the height\n",
                o.installations, o.pairs, o.clicks, o.margin, o.jitter, o.fraction);
    std::printf("%-13s |", "");
    for (const char *n : kAskNames) std::printf(" %-13s |", n);
    std::printf("\n");
    const Cell cells[] = {{true, 0}, {true, 1}, {true, 2}, {false, 0}, {false, 1}, {false, 2}};
    uint64_t seed = o.seed;
    for (const Cell &c : cells) run_cell(c, o, seed++);
    return 0;
}
