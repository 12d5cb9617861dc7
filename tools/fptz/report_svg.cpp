/*
 * Builds the calibration picture as one SVG string. report_svg lays a title, the master picture
 * and a legend on a canvas of fixed width, first choosing a single pixels-per-degree scale from
 * the errors so that arrows of different pairs can be compared. It then draws each pair's arrow,
 * ring, dot and number, and closes with a legend that uses the same scale and colours. Directions
 * and errors come in ready made; only the drawn length is settled here.
 */
#include "report_svg.h"

#include <algorithm>
#include <cmath>

#include "format_text.h"
#include "norm_units.h"
#include "text_report.h"

namespace fptz_tool {

namespace {

constexpr double kCanvasWidth = 1000;
constexpr double kMargin = 20;
constexpr double kTitleHeight = 56;
constexpr double kLegendHeight = 112;
// The typical arrow is about this share of the picture's width; very long
// ones are cut at kLongestArrow and labelled.
constexpr double kTypicalArrow = 0.08;
constexpr double kLongestArrow = 0.22;

// Works character by character, so the ampersands it writes are not escaped again. Title, status
// and legend sentence pass through it because they hold caller text or signs such as the '>' in
// the rejection text.
std::string escape(const std::string &s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A limit belongs to the worse colour: 0.5 is amber and 1.0 is red.
const char *colour_of(double deg) {
    if (deg < kGreenBelow) return "green";
    if (deg < kAmberBelow) return "amber";
    return "red";
}

const char *rgb_of(const char *name) {
    const std::string n = name;
    if (n == "green") return "#1a9641";
    if (n == "amber") return "#e69500";
    if (n == "grey") return "#555555";
    return "#d7191c";
}

// The colour name also picks the arrowhead, so it must be one of the names given a marker in the
// defs of report_svg.
std::string arrow(double x0, double y0, double x1, double y1, const char *colour, bool dashed) {
    return format_text(
        "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
        "stroke-width=\"2.2\"%s marker-end=\"url(#head-%s)\"/>\n",
        x0, y0, x1, y1, rgb_of(colour), dashed ? " stroke-dasharray=\"6 3\"" : "", colour);
}

// Pixels per degree: the typical (median of the unflagged) error draws
// about kTypicalArrow of the width, rounded down to a 1-2-5 value.
double arrow_scale(const Analysis &a, const std::vector<Arrow> &arrows, double width) {
    // Flagged pairs stay out so that a bad click does not shrink the other arrows; they count only
    // when no other valid arrow exists.
    std::vector<double> errs;
    for (size_t i = 0; i < arrows.size(); ++i) {
        if (arrows[i].valid && !a.rows[i].flagged) errs.push_back(arrows[i].degrees);
    }
    if (errs.empty()) {
        for (const Arrow &ar : arrows) {
            if (ar.valid) errs.push_back(ar.degrees);
        }
    }
    std::sort(errs.begin(), errs.end());
    double typical = errs.empty() ? 0 : errs[errs.size() * 3 / 4];
    // Keeps the division below finite when the fit is near perfect. At a width of 960 the scale
    // then tops out at 5000 px per degree (76.8 / 0.01 = 7680, rounded down).
    if (typical <= 0.01) typical = 0.01;
    // With typical 0.3 and width 960: 76.8 / 0.3 = 256, rounded down to 200 px per degree, so such
    // an error draws 60 px.
    return nice_floor(kTypicalArrow * width / typical);
}

// A legend length in degrees whose arrow is 40 to 100 pixels long.
double legend_degrees(double scale) {
    // A scale of 200 gives 100 / 200 = 0.5 deg, drawn 100 px long.
    double deg = nice_floor(100 / scale);
    if (deg * scale < 40) deg *= 2;
    return deg;
}

}  // namespace

double nice_floor(double v) {
    // p is the power of ten at or below v and m the rest, from 1 up to 10: 256 gives 100 and 2.56,
    // hence 200; 0.07 gives 0.01 and 7, hence 0.05.
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    const double m = v / p;
    return (m >= 5 ? 5 : m >= 2 ? 2 : 1) * p;
}

// arrows must run parallel to a.rows, since both this function and arrow_scale use one index for
// the two.
std::string report_svg(const Installation &inst, const Analysis &a,
                       const std::vector<Arrow> &arrows, ArrowSource source,
                       const std::string &drop_text, const std::string &title) {
    const double w = kCanvasWidth - 2 * kMargin;
    // Keeps the picture's proportions, so sx and sy come out equal and circles stay round: 1920 by
    // 1080 gives 960 by 540 and a total height of 708.
    const double h = w * inst.image_height() / inst.image_width();
    const double ox = kMargin, oy = kTitleHeight;
    const double total_h = oy + h + kLegendHeight;
    const double sx = w / inst.image_width(), sy = h / inst.image_height();
    const double scale = arrow_scale(a, arrows, w);
    const double longest = kLongestArrow * w;

    std::string s;
    s += format_text(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
        "viewBox=\"0 0 %.0f %.0f\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n",
        kCanvasWidth, total_h, kCanvasWidth, total_h);
    s += "<defs>\n";
    // Each colour needs its own marker because the head is filled here, not from the line's
    // stroke.
    for (const char *c : {"green", "amber", "red", "grey"}) {
        s += format_text(
            "<marker id=\"head-%s\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" "
            "markerWidth=\"5\" markerHeight=\"5\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 "
            "z\" fill=\"%s\"/></marker>\n",
            c, rgb_of(c));
    }
    s += "</defs>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    s += format_text("<text x=\"%.0f\" y=\"22\" font-size=\"16\" font-weight=\"bold\">%s</text>\n",
                     kMargin, escape(title).c_str());

    std::string status;
    if (a.accepted()) {
        status = format_text(
            "%s master, %zu pairs, accepted: median error %.2f deg, leave-one-out median "
            "%.2f deg",
            a.fisheye ? "fisheye" : "fixed", a.rows.size(), a.median_err, a.median_loo);
        if (a.has_residual_test && a.fit == "core")
            status += format_text("; residual sum %lld of %lld",
                                  static_cast<long long>(a.report.fixed_residual_sum),
                                  static_cast<long long>(kResidualBound));
        if (a.fit != "core") status += "; " + a.fit + " fit";
    } else if (a.fit != "core") {
        status = format_text("%s master, %zu pairs, REJECTED: no %s fit",
                             a.fisheye ? "fisheye" : "fixed", a.rows.size(), a.fit.c_str());
    } else {
        status = format_text(
            "fixed master, %zu pairs, REJECTED by the library: residual sum %lld > %lld",
            a.rows.size(), static_cast<long long>(a.report.fixed_residual_sum),
            static_cast<long long>(kResidualBound));
    }
    s += format_text("<text x=\"%.0f\" y=\"44\" font-size=\"13\">%s</text>\n", kMargin,
                     escape(status).c_str());

    // The master picture: frame, quarter lines, lens circle.
    s += format_text(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#f3f3f3\" "
        "stroke=\"#444\" stroke-width=\"1.5\"/>\n",
        ox, oy, w, h);
    for (int q = 1; q < 4; ++q) {
        s +=
            format_text("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n",
                        ox + w * q / 4, oy, ox + w * q / 4, oy + h);
        s +=
            format_text("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n",
                        ox, oy + h * q / 4, ox + w, oy + h * q / 4);
    }
    if (a.fisheye) {
        const QZFPTZ_CONFIG &c = inst.effective();
        s += format_text(
            "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"none\" stroke=\"#888\" "
            "stroke-dasharray=\"8 4\"/>\n",
            ox + c.fisheye_cx * sx, oy + c.fisheye_cy * sy, c.fisheye_radius * sy);
    }

    for (size_t i = 0; i < a.rows.size(); ++i) {
        const PairRow &row = a.rows[i];
        const double px = ox + norm_to_pixels(row.pair.x, inst.image_width()) * sx;
        const double py = oy + norm_to_pixels(row.pair.y, inst.image_height()) * sy;
        const Arrow &ar = arrows[i];
        if (ar.valid) {
            double len = ar.degrees * scale;
            // Cut long arrows, and any that would leave the canvas.
            double room = longest;
            // The arrow ends at the point, so its tail lies against the direction: with ux
            // positive the tail runs left and the left edge limits it. At px 104 and ux 0.5 the
            // limit is 100 / 0.5 = 200, just under the 211.2 of longest. Up and down, the tail may
            // pass the picture's edge by 12.
            if (ar.ux > 0) room = std::min(room, (px - 4) / ar.ux);
            if (ar.ux < 0) room = std::min(room, (kCanvasWidth - 4 - px) / -ar.ux);
            if (ar.uy > 0) room = std::min(room, (py - oy + 12) / ar.uy);
            if (ar.uy < 0) room = std::min(room, (oy + h + 12 - py) / -ar.uy);
            const bool cut = len > room;
            // A cut arrow no longer shows its error by length, so it is dashed and its label, if
            // any, gives the full angle.
            if (cut) len = room;
            const char *colour = colour_of(ar.degrees);
            s += arrow(px - ar.ux * len, py - ar.uy * len, px, py, colour, cut);
            if (ar.degrees >= kAmberBelow) {
                // Kept on the canvas.
                const double tx = std::min(std::max(px - ar.ux * len + 4, 4.0), kCanvasWidth - 90);
                s += format_text(
                    "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"%s\">%.1f deg%s</text>\n",
                    tx, py - ar.uy * len - 4, rgb_of(colour), ar.degrees, cut ? " (cut)" : "");
            }
        }
        // Flagged wins when both are set: a solid ring and "click again". A pair that is only
        // dropped gets a dashed ring and "drop".
        if (row.flagged || row.dropped) {
            s += format_text(
                "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"11\" fill=\"none\" stroke=\"#d7191c\" "
                "stroke-width=\"2.5\"%s/>\n",
                px, py, row.flagged ? "" : " stroke-dasharray=\"4 3\"");
            // On the far side of the point from its arrow.
            const double ux = ar.valid ? ar.ux : 0.7, uy = ar.valid ? ar.uy : 0.7;
            // Without an arrow the label goes down and right, 0.7 each way being about a unit
            // step. The anchor follows the sign of ux so that the text grows away from the point.
            s += format_text(
                "<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" font-weight=\"bold\" "
                "fill=\"#d7191c\" text-anchor=\"%s\">%s</text>\n",
                px + ux * 18, py + uy * 18 + 4, ux >= 0 ? "start" : "end",
                row.flagged ? "click again" : "drop");
        }
        // Drawn after the arrow and ring of the same pair, so the dot stays visible on top.
        s += format_text("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" fill=\"#111\"/>\n", px, py);
        s += format_text("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" fill=\"#111\">%d</text>\n",
                         px + 6, py - 6, row.index);
    }

    // Legend: the scale, the colours, the marks.
    const double ly = oy + h + 28;
    const double deg = legend_degrees(scale);
    s += arrow(kMargin, ly, kMargin + deg * scale, ly, "grey", false);
    s += format_text(
        "<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">= %g deg of error (arrow scale %g px "
        "per degree; dashed: cut short)</text>\n",
        kMargin + deg * scale + 10, ly + 4, deg, scale);
    std::string what;
    switch (source) {
        case ArrowSource::block:
            what =
                "each arrow runs from where the dome's reading lies to where the block sends the "
                "pair (the point)";
            break;
        // drop_text is used for a single pair; a longer set is described by its rings instead.
        case ArrowSource::drop_block:
            what = "no block for all pairs; arrows from the library's fit without " +
                   (a.drop_set.size() == 1 ? drop_text : std::string("the ringed pairs")) +
                   ", from the reading to the point";
            break;
        case ArrowSource::refused_fit:
            what =
                "no block; arrows from the refused fit's own six values, from the reading to "
                "the point";
            break;
        case ArrowSource::none:
            what = "no block";
            break;
    }
    s += format_text("<text x=\"%.0f\" y=\"%.1f\" font-size=\"12\">%s</text>\n", kMargin, ly + 26,
                     escape(what).c_str());
    double kx = kMargin;
    const double ky = ly + 52;
    // The labels spell out kGreenBelow and kAmberBelow as text, so a change to those constants
    // must be made here too.
    const struct {
        const char *colour;
        const char *label;
    } keys[] = {{"green", "below 0.5 deg"}, {"amber", "0.5 to 1 deg"}, {"red", "1 deg or more"}};
    for (const auto &k : keys) {
        s += arrow(kx, ky, kx + 30, ky, k.colour, false);
        s += format_text("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">%s</text>\n", kx + 36,
                         ky + 4, k.label);
        kx += 150;
    }
    // Three keys of 150 have moved kx to 470, so the rings land at 478 and, for a rejected fit,
    // 678.
    s += format_text(
        "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"9\" fill=\"none\" stroke=\"#d7191c\" "
        "stroke-width=\"2.5\"/>\n",
        kx + 8, ky);
    s += format_text(
        "<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">flagged pair: click again</text>\n", kx + 24,
        ky + 4);
    if (!a.accepted()) {
        s += format_text(
            "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"9\" fill=\"none\" stroke=\"#d7191c\" "
            "stroke-width=\"2.5\" stroke-dasharray=\"4 3\"/>\n",
            kx + 208, ky);
        s += format_text("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">drop to pass</text>\n",
                         kx + 224, ky + 4);
    }
    s += "</svg>\n";
    return s;
}

}  // namespace fptz_tool
