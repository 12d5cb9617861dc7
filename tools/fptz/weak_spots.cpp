/*
 * Collects human-readable warnings about a set of calibration pairs and about the fit made from
 * them. weak_spots runs the checks in a fixed order, and each one appends its sentences to a
 * shared list, so the output order is the call order. Count, coverage and repeats look only at the
 * pairs and the installation, so they work even for a rejected fit. The matrix and residual checks
 * read the analysis report, and only when its flags say the values are there. Nothing here changes
 * the fit or rejects a pair.
 */
#include "weak_spots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analysis.h"
#include "angles.h"
#include "block_file.h"
#include "installation.h"
#include "norm_units.h"

namespace fptz_tool {

namespace {

// Pairs are numbered from 1 for the reader, while i counts from 0. The file line is added only
// when positive, so a pair without one reads just "pair 3".
std::string pair_name(const std::vector<Pair> &pairs, size_t i) {
    std::string s = "pair " + std::to_string(i + 1);
    if (pairs[i].line > 0) s += " (line " + std::to_string(pairs[i].line) + ")";
    return s;
}

// Rounds to whole percents, so a fraction of 0.249 prints as "25%" although it is still below a
// limit of 0.25.
std::string percent(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", fraction * 100);
    return text;
}

// Twice the signed area of the triangle o, a, b: positive when the path turns left at a, zero when
// the three are in line. With o (0,0), a (1,0) and b (0,1) it gives 1.
double cross(const std::pair<double, double> &o, const std::pair<double, double> &a,
             const std::pair<double, double> &b) {
    return (a.first - o.first) * (b.second - o.second) -
           (a.second - o.second) * (b.first - o.first);
}

void check_count(const Installation &inst, const std::vector<Pair> &pairs,
                 std::vector<std::string> *out) {
    const size_t need = inst.fisheye() ? kMinFisheyePairs : kMinFixedPairs;
    if (pairs.size() < need) {
        out->push_back("only " + std::to_string(pairs.size()) +
                       (pairs.size() == 1 ? " pair; a " : " pairs; a ") +
                       (inst.fisheye() ? std::string("fisheye") : std::string("fixed")) +
                       " master needs at least " + std::to_string(need) +
                       " spread over the picture for a dependable calibration");
    }
}

void check_coverage(const Installation &inst, const std::vector<Pair> &pairs,
                    std::vector<std::string> *out) {
    const double w = inst.image_width(), h = inst.image_height();
    std::vector<std::pair<double, double>> pts;
    // Sentinels beyond any pixel coordinate, so the first pair sets all four limits.
    double x0 = 1e18, x1 = -1e18, y0 = 1e18, y1 = -1e18;
    for (const Pair &p : pairs) {
        // Points are measured in pixels so that their hull area can be divided by the area of the
        // frame or lens circle, which is in pixels squared.
        const double x = norm_to_pixels(p.x, inst.image_width());
        const double y = norm_to_pixels(p.y, inst.image_height());
        pts.emplace_back(x, y);
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    double area = w * h;
    std::string what = "picture";
    if (inst.fisheye()) {
        const double r = inst.effective().fisheye_radius;
        area = 3.14159265358979 * r * r;
        what = "lens circle";
    }
    const double hull = hull_area(pts) / area;
    // The box appears only in the message and triggers nothing. Pairs along a diagonal have a hull
    // near 0 but a large box, which tells the reader they form a line and not a clump.
    const double box = (x1 - x0) * (y1 - y0) / area;
    // The comparison is strict: in a 1920x1080 picture, pairs on the corners of a 960x540
    // rectangle cover exactly 0.25 and give no warning.
    if (hull < kMinCoverage) {
        out->push_back("the pairs are bunched: their convex hull covers " + percent(hull) +
                       " of the " + what + " (bounding box " + percent(box) +
                       "); spread them over the whole " + what + ", edges and corners included");
    }
}

// "pair 1 (line 5)", or "pairs 1, 4 and 9 (lines 5, 8, 13)".
std::string group_name(const std::vector<Pair> &pairs, const std::vector<size_t> &group) {
    // The group must not be empty, since its first member is read here and again for the line
    // test.
    if (group.size() == 1) return pair_name(pairs, group[0]);
    std::string numbers, lines;
    for (size_t k = 0; k < group.size(); ++k) {
        if (k != 0) {
            numbers += k + 1 == group.size() ? " and " : ", ";
            lines += ", ";
        }
        numbers += std::to_string(group[k] + 1);
        lines += std::to_string(pairs[group[k]].line);
    }
    // The first member's line decides for the whole group whether the list of lines is shown.
    return "pairs " + numbers + (pairs[group[0]].line > 0 ? " (lines " + lines + ")" : "");
}

// Groups of pairs that repeat the first of their group; each pair joins
// the first earlier pair it repeats.
template <typename Same>
std::vector<std::vector<size_t>> repeat_groups(const std::vector<Pair> &pairs, Same same) {
    std::vector<std::vector<size_t>> groups;
    // Index of the group each pair belongs to, or -1 while it has none. A group is created only at
    // its first repeat, so lone pairs never appear in the result.
    std::vector<int> group_of(pairs.size(), -1);
    for (size_t j = 0; j < pairs.size(); ++j) {
        for (size_t i = 0; i < j; ++i) {
            if (!same(pairs[i], pairs[j])) continue;
            if (group_of[i] < 0) {
                group_of[i] = static_cast<int>(groups.size());
                groups.push_back({i});
            }
            // Closeness within a tolerance can chain: with x at 0, 16 and 32 the third pair
            // matches only the second, yet inherits its group, so all three are listed together.
            // In the order 0, 32, 16 the last joins the first pair, and 32 stays out.
            group_of[j] = group_of[i];
            groups[static_cast<size_t>(group_of[i])].push_back(j);
            break;
        }
    }
    return groups;
}

void check_repeats(const std::vector<Pair> &pairs, std::vector<std::string> *out) {
    const auto same_point = [](const Pair &a, const Pair &b) {
        return std::abs(a.x - b.x) <= kSamePointNorm && std::abs(a.y - b.y) <= kSamePointNorm;
    };
    const auto same_angles = [](const Pair &a, const Pair &b) {
        // Pan is circular, so it cannot be subtracted plainly as tilt is: 3599 and 0 are one
        // decidegree apart.
        return std::abs(pan_difference(a.pan, b.pan)) <= kSameAngleDecidegrees &&
               std::abs(a.tilt - b.tilt) <= kSameAngleDecidegrees;
    };
    for (const auto &g : repeat_groups(pairs, same_point)) {
        out->push_back(group_name(pairs, g) +
                       " have the same master point; a repeated pair adds weight, not "
                       "information");
    }
    for (const auto &g : repeat_groups(pairs, same_angles)) {
        out->push_back(group_name(pairs, g) +
                       " have the same dome angles; was the dome moved between them?");
    }
}

void check_fisheye(const Installation &inst, const std::vector<Pair> &pairs, const Analysis &a,
                   std::vector<std::string> *out) {
    const QZFPTZ_CONFIG &c = inst.effective();
    std::vector<size_t> outside;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const double dx = norm_to_pixels(pairs[i].x, inst.image_width()) - c.fisheye_cx;
        const double dy = norm_to_pixels(pairs[i].y, inst.image_height()) - c.fisheye_cy;
        // A point exactly on the rim counts as inside.
        if (std::sqrt(dx * dx + dy * dy) > c.fisheye_radius) outside.push_back(i);
    }
    if (!outside.empty()) {
        out->push_back(group_name(pairs, outside) + (outside.size() == 1 ? " lies" : " lie") +
                       " outside the lens circle, where the elevation counts as 0");
    }
    // The library's matrix as the extension reports it: its distance from
    // a rotation and its determinant.
    if (!a.accepted() || !a.has_report) return;
    RotationCheck check;
    check.orthonormality = a.report.fisheye_orthogonality;
    check.determinant = a.report.fisheye_det;
    // Both tests are needed: a mirror matrix is perfectly orthonormal and is betrayed only by its
    // determinant of -1.
    if (check.orthonormality > kRotationTolerance ||
        std::fabs(check.determinant - 1) > kRotationTolerance) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "the fisheye matrix is far from a rotation: |R^T R - I| = %.3f, det R = "
                      "%.3f%s",
                      check.orthonormality, check.determinant,
                      check.determinant < -kRotationTolerance
                          ? " (a mirror: pans or pan/tilt columns mixed up?)"
                          : "; some pairs are wrong or too few");
        out->push_back(text);
    }
}

void check_residual_test(const Analysis &a, std::vector<std::string> *out) {
    if (!a.has_residual_test) return;
    const int64_t sum = a.report.fixed_residual_sum;
    // The two verdicts are compared first because the margin warning below means something only
    // when the report and the library agree.
    if ((a.report.fixed_passed == 1) != a.accepted()) {
        out->push_back("the extension's report on the library's fit (residual sum " +
                       std::to_string(sum) +
                       ") disagrees with QZFPTZ_Cali's verdict: qzfptz and qzfptz_ext are of "
                       "different versions; the shares shown may not be the library's");
    } else if (a.accepted() && sum > kResidualMargin) {
        out->push_back("the residual sum " + std::to_string(sum) +
                       " is close to the library's bound of " + std::to_string(kResidualBound) +
                       "; a few more pairs with ordinary click errors would make the fit fail");
    }
}

}  // namespace

// Takes the points by value because it sorts and deduplicates them.
double hull_area(std::vector<std::pair<double, double>> pts) {
    // Monotone chain, then the shoelace formula.
    std::sort(pts.begin(), pts.end());
    // Equal points are adjacent after the sort, so this removes every duplicate. Fewer than three
    // distinct points enclose no area.
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return 0;
    // The two passes together push at most 2n - 1 points, so the indexed writes stay within the
    // buffer.
    std::vector<std::pair<double, double>> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // The upper chain runs back from the second-rightmost point. The bound lower keeps its pops
    // from eating into the finished lower chain, whose last point is where it starts.
    for (size_t i = pts.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    // The upper chain ends on the point the lower one began with, so that last copy is dropped.
    hull.resize(k - 1);
    double twice = 0;
    for (size_t i = 0; i < hull.size(); ++i) {
        const auto &p = hull[i];
        // The modulus closes the polygon by joining the last corner to the first. For the unit
        // square the sum is 2, which halves to an area of 1.
        const auto &q = hull[(i + 1) % hull.size()];
        twice += p.first * q.second - q.first * p.second;
    }
    return std::fabs(twice) / 2;
}

std::vector<std::string> weak_spots(const Installation &inst, const std::vector<Pair> &pairs,
                                    const Analysis &a) {
    std::vector<std::string> out;
    check_count(inst, pairs, &out);
    check_coverage(inst, pairs, &out);
    check_repeats(pairs, &out);
    if (inst.fisheye()) check_fisheye(inst, pairs, a, &out);
    check_residual_test(a, &out);
    return out;
}

}  // namespace fptz_tool
