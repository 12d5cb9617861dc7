#include "report_arrows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "angles.h"

namespace fptz_tool {

namespace {

constexpr int32_t kStep = 48;  // norm units to each side for the derivatives

struct Jacobian {
    // decidegrees of pan and tilt per norm unit of x and y
    double pan_x = 0, pan_y = 0, tilt_x = 0, tilt_y = 0;
};

Jacobian derivatives(Installation &inst, const Block &block, const Pair &p) {
    const int32_t x0 = std::max(p.x - kStep, 0), x1 = std::min(p.x + kStep, 8191);
    const int32_t y0 = std::max(p.y - kStep, 0), y1 = std::min(p.y + kStep, 8191);
    const LocateOutcome left = inst.locate_point(block, x0, p.y);
    const LocateOutcome right = inst.locate_point(block, x1, p.y);
    const LocateOutcome up = inst.locate_point(block, p.x, y0);
    const LocateOutcome down = inst.locate_point(block, p.x, y1);
    Jacobian j;
    j.pan_x = pan_difference(right.value.pan, left.value.pan) / static_cast<double>(x1 - x0);
    j.tilt_x = (right.value.tilt - left.value.tilt) / static_cast<double>(x1 - x0);
    j.pan_y = pan_difference(down.value.pan, up.value.pan) / static_cast<double>(y1 - y0);
    j.tilt_y = (down.value.tilt - up.value.tilt) / static_cast<double>(y1 - y0);
    return j;
}

Arrow normalised(double dx, double dy, double deg) {
    Arrow a;
    const double len = std::sqrt(dx * dx + dy * dy);
    a.degrees = deg;
    if (len > 0 && std::isfinite(len)) {
        a.valid = true;
        a.ux = dx / len;
        a.uy = dy / len;
    }
    return a;
}

}  // namespace

std::vector<Arrow> report_arrows(Installation &inst, const Analysis &a, ArrowSource *source) {
    std::vector<Arrow> arrows;
    const double wx = inst.image_width() / 8192.0, hy = inst.image_height() / 8192.0;
    *source = a.accepted()          ? ArrowSource::block
              : a.drop_set_passes   ? ArrowSource::drop_block
              : a.has_residual_test ? ArrowSource::refused_fit
                                    : ArrowSource::none;
    // A refused fixed fit is drawn from its own six values, which the
    // extension reports and QZFPTZ_Locate reads like any block.
    qzfptz::FixedModel refused{};
    std::memcpy(&refused, a.report.fixed_values, sizeof refused);
    const Block block = a.accepted()        ? a.block
                        : a.drop_set_passes ? a.drop_block
                                            : Block(qzfptz::Block::from_fixed(refused));
    for (const PairRow &row : a.rows) {
        if (*source != ArrowSource::none) {
            const LocateOutcome at = inst.locate_point(block, row.pair.x, row.pair.y);
            const double err =
                angle_between_deg(at.value.pan, at.value.tilt, row.pair.pan, row.pair.tilt);
            const Jacobian j = derivatives(inst, block, row.pair);
            // The picture step that moves the block's answer onto the reading,
            // taken backwards: the arrow runs from the reading to the point.
            const double ep = -pan_difference(row.pair.pan, at.value.pan);
            const double et = -(row.pair.tilt - at.value.tilt);
            const double det = j.pan_x * j.tilt_y - j.pan_y * j.tilt_x;
            if (std::fabs(det) > 1e-9) {
                const double nx = (j.tilt_y * ep - j.pan_y * et) / det;
                const double ny = (-j.tilt_x * ep + j.pan_x * et) / det;
                arrows.push_back(normalised(nx * wx, ny * hy, err));
            } else {
                arrows.push_back(normalised(ep, et, err));
            }
        } else {
            arrows.emplace_back();
        }
    }
    return arrows;
}

}  // namespace fptz_tool
