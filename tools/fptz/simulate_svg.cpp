/*
 * Builds the chart as one SVG string, appending elements in paint order, so what comes later
 * covers what came before. Each camera kind with a lens and a plottable error takes a block below
 * the last one: title, method legend, then a grid of panels with a row per dome offset and a
 * column per click noise. A block first settles one error range from its summaries; its panels
 * then look up their conditions with grid_cell() and hand the values to line(), where a zero means
 * no fit. The method list, the summaries and the colours are matched by position.
 */
#include "simulate_svg.h"

#include <algorithm>
#include <cmath>

#include "format_text.h"

namespace fptz_tool {

namespace {

constexpr double kPanelW = 230, kPanelH = 160;
constexpr double kGapX = 30, kGapY = 44;
constexpr double kLeft = 120, kTop = 92;
constexpr double kBlockGap = 60;
// Must stay in rising order, which both searches for the axis limits rely on. The first and last
// entries are also the limits when errors go past them.
const double kTicks[] = {0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50};

// By position in the camera's method list; the floor is always grey.
const char *colour(const std::vector<std::string> &methods, size_t i) {
    // The modulo hands out the first colour again from a fifth method on.
    static const char *const kColours[] = {"#d62728", "#1f5fb4", "#2ca02c", "#9467bd"};
    if (methods[i] == "floor") return "#888888";
    return kColours[i % 4];
}

// Maps a pair count's index and an error to picture coordinates within one panel. lo and hi must
// differ, as py() divides by the distance between them.
struct Panel {
    double x, y;    // top-left
    double lo, hi;  // log10 of the error range
    size_t count;   // pair counts on the x axis

    // Spaces the pair counts evenly by index, not by value, 14 px in from both sides. Five counts
    // lie 202 / 4 = 50.5 px apart; a lone count goes to the middle, which also avoids a division
    // by zero.
    double px(size_t i) const {
        return x + 14 + (kPanelW - 28) * (count > 1 ? double(i) / (count - 1) : 0.5);
    }
    // SVG's y grows downward, so a larger error gets a smaller y. With limits of 0.05° and 5°, an
    // error of 0.5° is halfway on the log scale and lands 80 px below the panel's top. The lower
    // bound of 1e-3 keeps the logarithm finite.
    double py(double deg) const {
        const double v = std::log10(std::max(deg, 1e-3));
        return y + kPanelH - kPanelH * (v - lo) / (hi - lo);
    }
};

// A polyline through the positive values; a zero leaves a gap (no fit).
std::string line(const Panel &p, const std::vector<double> &values, const char *stroke,
                 bool dashed) {
    // Circles go straight into s while d gathers the path's commands, so the path follows its
    // markers in the output.
    std::string s, d;
    bool pen = false;
    for (size_t i = 0; i < values.size(); ++i) {
        // With the pen up, the next positive value starts a new subpath: 0.4, 0, 0.2 gives two
        // moves and no segment across the gap.
        if (values[i] <= 0) {
            pen = false;
            continue;
        }
        d += format_text("%s%.1f,%.1f ", pen ? "L" : "M", p.px(i), p.py(values[i]));
        pen = true;
        // A marker keeps a point visible even where gaps on both sides leave it without a segment.
        if (!dashed) {
            s += format_text("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2.5\" fill=\"%s\"/>\n", p.px(i),
                             p.py(values[i]), stroke);
        }
    }
    s += format_text("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\"%s/>\n",
                     d.c_str(), stroke, dashed ? "1.5" : "2",
                     dashed ? " stroke-dasharray=\"5,3\"" : "");
    return s;
}

}  // namespace

std::string simulate_svg(const SimulatePlan &plan, const std::vector<CameraResults> &results) {
    const size_t cols = plan.noise.size(), rows = plan.offsets.size();
    // 40 px for the title and the column headings, then the panel rows: four offsets make 40 + 4 *
    // 204 = 856 px.
    const double block_h = 40 + rows * (kPanelH + kGapY);
    const double width = kLeft + cols * (kPanelW + kGapX) + 10;
    const double height = kTop + results.size() * (block_h + kBlockGap);
    std::string s = format_text(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 "
        "%.0f "
        "%.0f\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n",
        width, height, width, height);
    s += format_text("<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", width, height);
    s += format_text(
        "<text x=\"20\" y=\"28\" font-size=\"18\" font-weight=\"bold\">fptz simulate: pointing "
        "error "
        "against the number of pairs</text>\n");
    // The seed is cast because %llu needs an unsigned long long, which uint64_t is not on every
    // platform.
    s += format_text(
        "<text x=\"20\" y=\"50\" font-size=\"13\">%d installations a point, %d targets each, "
        "master "
        "%.1f m up, pairs spread on the ground, seed %llu. Error in degrees, log scale.</text>\n",
        plan.installations, plan.targets, plan.mount_height,
        static_cast<unsigned long long>(plan.seed));
    // Line styles here; each camera kind names its methods' colours.
    double lx = 20;
    s += format_text(
        "<line x1=\"%.0f\" y1=\"70\" x2=\"%.0f\" y2=\"70\" stroke=\"#333\" stroke-width=\"2\"/>\n",
        lx, lx + 26);
    s += format_text("<text x=\"%.0f\" y=\"74\" font-size=\"13\">median</text>\n", lx + 32);
    lx += 100;
    s += format_text(
        "<line x1=\"%.0f\" y1=\"70\" x2=\"%.0f\" y2=\"70\" stroke=\"#333\" stroke-width=\"1.5\" "
        "stroke-dasharray=\"5,3\"/>\n",
        lx, lx + 26);
    s +=
        format_text("<text x=\"%.0f\" y=\"74\" font-size=\"13\">95th percentile</text>\n", lx + 32);

    // Top of the current block. It moves on after a block is drawn, so a skipped camera kind
    // leaves no hole before the next.
    double by = kTop;
    for (const CameraResults &r : results) {
        // The camera kind's first lens; the tables and the CSV have the others.
        if (r.lenses.empty()) continue;
        const fptz_sim::LensFamily lens = r.lenses.front();
        std::string title = camera_name(r.kind) + " master";
        if (lens != fptz_sim::LensFamily::own) title += ", " + fptz_sim::lens_name(lens) + " lens";
        // One error range for the whole camera kind, so panels compare.
        double lo = 1e9, hi = 0;
        // Medians set the low end and 95th percentiles the high end, over all conditions of this
        // lens, whether they are drawn or not.
        for (const fptz_sim::ScenarioSummary &c : r.summaries) {
            if (c.scenario.lens != lens) continue;
            for (const fptz_sim::MethodSummary &m : c.methods) {
                // Without a single target there is no error behind the figures, so they must not
                // move the range.
                if (!m.targets) continue;
                lo = std::min(lo, m.median_deg);
                hi = std::max(hi, m.p95_deg);
            }
        }
        // No positive error was found, and a log axis has nothing to show.
        if (hi <= 0) continue;
        // Widens the range to ticks: errors from 0.07° to 3.2° give an axis from 0.05° to 5°. The
        // upward loop ends on the largest tick not above lo, the downward one on the smallest not
        // below hi.
        double tlo = kTicks[0], thi = kTicks[10];
        for (double t : kTicks) {
            if (t <= lo) tlo = t;
        }
        for (int i = 10; i >= 0; --i) {
            if (kTicks[i] >= hi) thi = kTicks[i];
        }
        s += format_text(
            "<text x=\"20\" y=\"%.0f\" font-size=\"16\" font-weight=\"bold\">%s</text>\n", by + 16,
            title.c_str());
        double kx = 190;
        for (size_t m = 0; m < r.methods.size(); ++m) {
            s += format_text(
                "<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" stroke=\"%s\" "
                "stroke-width=\"3\"/>\n",
                kx, by + 11, kx + 24, by + 11, colour(r.methods, m));
            s += format_text("<text x=\"%.0f\" y=\"%.0f\" font-size=\"13\">%s</text>\n", kx + 30,
                             by + 16, r.methods[m].c_str());
            // Advances by an estimated text width of 8 px a character, so a six-letter name takes
            // 98 px with its line sample.
            kx += 50 + 8.0 * static_cast<double>(r.methods[m].size());
        }
        if (r.kind == fptz_sim::MasterKind::fixed) {
            s += format_text(
                "<text x=\"%.0f\" y=\"%.0f\" font-size=\"12\" fill=\"#555\">%s: over the "
                "fits its residual test accepts (most offset domes are refused; see the "
                "tables)</text>\n",
                kx + 10, by + 16, r.methods[0].c_str());
        }
        for (size_t col = 0; col < cols; ++col) {
            s += format_text(
                "<text x=\"%.0f\" y=\"%.0f\" font-size=\"13\" text-anchor=\"middle\">clicks "
                "%g px</text>\n",
                kLeft + col * (kPanelW + kGapX) + kPanelW / 2, by + 36, plan.noise[col]);
        }
        for (size_t row = 0; row < rows; ++row) {
            const double off = plan.offsets[row];
            const double y0 = by + 46 + row * (kPanelH + kGapY);
            s += format_text("<text x=\"20\" y=\"%.0f\" font-size=\"13\">dome</text>\n",
                             y0 + kPanelH / 2 - 8);
            // The temporary string from format_text() lives until the end of the full expression,
            // so its c_str() is still valid while the outer call reads it.
            s += format_text("<text x=\"20\" y=\"%.0f\" font-size=\"13\">%s</text>\n",
                             y0 + kPanelH / 2 + 8,
                             off == 0 ? "co-located" : format_text("%g m away", off).c_str());
            for (size_t col = 0; col < cols; ++col) {
                // py() works in log10, so the limits are converted here; they are the same for all
                // panels of the block.
                Panel p{kLeft + col * (kPanelW + kGapX), y0, std::log10(tlo), std::log10(thi),
                        plan.pairs.size()};
                s += format_text(
                    "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.0f\" height=\"%.0f\" fill=\"#fafafa\" "
                    "stroke=\"#999\"/>\n",
                    p.x, p.y, kPanelW, kPanelH);
                for (double t : kTicks) {
                    if (t < tlo || t > thi) continue;
                    s += format_text(
                        "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n",
                        p.x, p.py(t), p.x + kPanelW, p.py(t));
                    // Panels of a row share the scale, so labels beside the first column serve
                    // them all.
                    if (col == 0) {
                        s += format_text(
                            "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" "
                            "text-anchor=\"end\">%g°</text>\n",
                            p.x - 4, p.py(t) + 4, t);
                    }
                }
                for (size_t i = 0; i < plan.pairs.size(); ++i) {
                    s += format_text(
                        "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" "
                        "text-anchor=\"middle\">%d</text>\n",
                        p.px(i), p.y + kPanelH + 13, plan.pairs[i]);
                }
                if (row + 1 == rows) {
                    s += format_text(
                        "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"middle\" "
                        "fill=\"#555\">pairs</text>\n",
                        p.x + kPanelW / 2, p.y + kPanelH + 27);
                }
                for (size_t m = 0; m < r.methods.size(); ++m) {
                    std::vector<double> med, p95;
                    for (int pairs : plan.pairs) {
                        // Null if the condition was not run. The index m is applied to the summary
                        // as well, so its methods must follow the order of r.methods.
                        const fptz_sim::ScenarioSummary *c =
                            grid_cell(r, pairs, plan.noise[col], off, lens);
                        const bool have = c && c->methods[m].targets > 0;
                        // A zero is pushed for a missing fit, not left out: it keeps each value at
                        // its pair count's index, and line() breaks the curve there.
                        med.push_back(have ? c->methods[m].median_deg : 0);
                        p95.push_back(have ? c->methods[m].p95_deg : 0);
                    }
                    const char *stroke = colour(r.methods, m);
                    s += line(p, med, stroke, false);
                    if (r.methods[m] != "floor") s += line(p, p95, stroke, true);
                }
            }
        }
        by += block_h + kBlockGap;
    }
    s += "</svg>\n";
    return s;
}

}  // namespace fptz_tool
