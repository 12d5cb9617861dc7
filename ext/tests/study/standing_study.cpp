// Standing targets through QZFPTZ_EXT_Locate: people, vehicles and low
// objects on the ground of synthetic installations (ext/tests/support),
// boxes as a detector draws them, the dome aimed at a fraction of each
// target's height. Prints the median and 95th percentile of the angle
// between the dome's reading and the true point, per master kind and dome
// offset, for four ways of asking: the rectangle's centre, the middle of a
// target of the true height at the rectangle's foot (without aim flags),
// the standing target measured from its box, and the same with its true
// height given; then by kind of target. Not a unit test: it runs for a
// minute.
//
//   ext_standing_study [--installations N] [--targets N] [--margin PX]
//                      [--jitter PX] [--fraction F] [--pairs N] [--clicks PX]
//                      [--posts] [--seed S]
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
using ext_test::Solid;
using ext_test::StandingTarget;
using ext_test::Vec3;

struct Options {
    int installations = 200, targets = 40, pairs = 8;
    double margin = 4, jitter = 1.5, fraction = 0.5, clicks = 2;
    bool posts = false;  // every target a thin post 0.1-1.9 m tall
    uint64_t seed = 1;
};

enum Ask { kCentre, kGivenHeight, kStanding, kStandingHeight, kAsks };
const char *const kAskNames[kAsks] = {"centre", "height given", "standing", "standing+height"};

enum Kind { kPerson, kVehicle, kLow, kKinds };
const char *const kKindNames[kKinds] = {"people", "vehicles", "low objects"};

Kind kind_of(const StandingTarget &t) {
    if (t.solid == Solid::vehicle) return kVehicle;
    return t.height < 1.4 ? kLow : kPerson;
}

ext_test::BoxAsk ask_of(Ask ask, double fraction, double height) {
    const int32_t standing = QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION;
    switch (ask) {
        case kCentre:
            return {0, 0, 0};
        case kGivenHeight:
            return {0, 0, height};
        case kStanding:
            return {standing, fraction, 0};
        default:
            return {standing, fraction, height};
    }
}

void print_row(const char *label, const std::vector<double> (&errors)[kAsks]) {
    std::printf("%-16s|", label);
    for (const std::vector<double> &e : errors) {
        const ext_test::Spread s = ext_test::spread_of(e);
        if (e.empty()) {
            std::printf("      -      -  |");
        } else {
            std::printf(" %6.3f %6.3f  |", s.median, s.p95);
        }
    }
    std::printf(" %zu\n", errors[0].size());
}

void run_cell(bool fisheye, double offset, const Options &o, uint64_t seed) {
    Rng rng(seed);
    std::vector<double> errors[kAsks], by_kind[kKinds][kAsks];
    for (int k = 0; k < o.installations; ++k) {
        const double a = rng.uniform(0, 6.283185307179586);
        Installation inst = ext_test::random_installation(
            rng, fisheye, Vec3{offset * std::cos(a), offset * std::sin(a), 0});
        inst.pan_sense = rng.uniform() < 0.5 ? 1 : -1;
        Host host(inst);
        const ext_test::Pairs pairs = ext_test::spread_pairs(inst, o.pairs, o.clicks, rng);
        const ext_test::CalibrationRun run =
            host.calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, inst.mount_height);
        if (run.status != QZFPTZ_EXT_OK) continue;
        const ext_test::BoxStyle style{o.margin, o.margin, o.jitter};
        for (int j = 0; j < o.targets; ++j) {
            StandingTarget t = ext_test::random_standing_target(inst, {}, rng);
            if (o.posts) {
                t.solid = Solid::cylinder;
                t.radius = 0.01;
                t.height = rng.uniform(0.1, 1.9);
            }
            ext_test::PixelBox box{};
            if (!ext_test::detector_box(inst, t, style, rng, &box)) continue;
            for (int ask = 0; ask < kAsks; ++ask) {
                QZFPTZ_LOCATE_RESULT r{};
                if (ext_test::locate_box(host, run.block, box,
                                         ask_of(static_cast<Ask>(ask), o.fraction, t.height),
                                         &r) != QZFPTZ_EXT_OK) {
                    continue;  // a given height without metric geometry
                }
                const double e = ext_test::reading_error_deg(inst, r, t.at(o.fraction));
                errors[ask].push_back(e);
                by_kind[kind_of(t)][ask].push_back(e);
            }
        }
    }
    char label[40];
    std::snprintf(label, sizeof label, "%s %.1f m", fisheye ? "fisheye" : "fixed", offset);
    print_row(label, errors);
    for (int k = 0; k < kKinds; ++k) {
        if (!by_kind[k][0].empty() && !o.posts) {
            std::snprintf(label, sizeof label, "  %s", kKindNames[k]);
            print_row(label, by_kind[k]);
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        if (k == "--posts") {
            o.posts = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s: a value expected\n", k.c_str());
            return 2;
        }
        const double v = std::atof(argv[++i]);
        if (k == "--installations") {
            o.installations = static_cast<int>(v);
        } else if (k == "--targets") {
            o.targets = static_cast<int>(v);
        } else if (k == "--margin") {
            o.margin = v;
        } else if (k == "--jitter") {
            o.jitter = v;
        } else if (k == "--fraction") {
            o.fraction = v;
        } else if (k == "--pairs") {
            o.pairs = static_cast<int>(v);
        } else if (k == "--clicks") {
            o.clicks = v;
        } else if (k == "--seed") {
            o.seed = static_cast<uint64_t>(v);
        } else {
            std::fprintf(stderr, "unknown option %s\n", k.c_str());
            return 2;
        }
    }
    std::printf(
        "%d installations, %d pairs, %.1f px clicks, mount height given; %s in boxes with "
        "a %.1f px margin and %.1f px jitter, aimed at %.2f of the height\n",
        o.installations, o.pairs, o.clicks,
        o.posts ? "thin posts" : "people, vehicles and low objects", o.margin, o.jitter,
        o.fraction);
    std::printf("%-16s|", "median / 95th");
    for (const char *n : kAskNames) std::printf(" %-14s|", n);
    std::printf(" targets\n");
    uint64_t seed = o.seed;
    for (bool fisheye : {true, false}) {
        for (double offset : {0.0, 1.0, 2.0}) run_cell(fisheye, offset, o, seed++);
    }
    return 0;
}
