/*
 * Turns the sweep's summaries into text: tables and advice for people, in Markdown or aligned
 * plain text, and a CSV with one row per method and condition. simulate_summary() walks the camera
 * kinds and picks a detailed section for one lens or a side-by-side table for several, then adds
 * the real scenes. The sections look conditions up with grid_cell(), extra_cell() and
 * scene_cell(), leave out those that are absent, and gather string rows that render() lays out at
 * the end. header() and cells() must stay in step, since nothing but their order ties a figure to
 * its column.
 */
#include "simulate_tables.h"

#include <algorithm>
#include <sstream>

#include "format_text.h"

namespace fptz_tool {

namespace {

using fptz_sim::MethodSummary;
using fptz_sim::ScenarioSummary;
using Table = std::vector<std::vector<std::string>>;

// The precision comes from the argument through %.*f, so number(0.126, 2) gives "0.13". Whole
// counts pass through here too, with 0 digits.
std::string number(double v, int digits) {
    return format_text("%.*f", digits, v);
}

// No targets means that no fit was accepted, so there is no error to print and the cell says so.
std::string degrees(const MethodSummary &m) {
    if (m.targets == 0) return "refused";
    return number(m.median_deg, 2) + " / " + number(m.p95_deg, 2);
}

// Takes a fraction, not a percentage: 0.256 gives "26 %".
std::string percent(double share) {
    return number(100 * share, 0) + " %";
}

std::string offset_text(double offset) {
    return offset == 0 ? std::string("co-located") : number(offset, 1) + " m away";
}

// Looks a method up by name, for callers that can't rely on its position. The pointer leads into
// `s`, so it is valid as long as that summary is; null means the method was not measured.
const MethodSummary *find_method(const ScenarioSummary &s, const std::string &name) {
    for (const MethodSummary &m : s.methods) {
        if (m.method == name) return &m;
    }
    return nullptr;
}

bool fixed(const CameraResults &r) {
    return r.kind == fptz_sim::MasterKind::fixed;
}

// The columns of one condition: each method's error, the floor, the share
// in view per method, refusals for a fixed master.
std::vector<std::string> header(const CameraResults &r, std::vector<std::string> lead) {
    // cells() must push its figures in exactly this order. A fixed master with three fits and the
    // floor gets 4 error columns, 3 in view, 1 refused and 1 better, nine after the lead.
    for (const std::string &m : r.methods)
        lead.push_back(m == "floor" ? "floor" : m + " (median / 95th)");
    // Stops before the last entry, the floor, which has no dome picture to be in. Writing i + 1 <
    // size avoids the wrap-around that size - 1 would have on an empty list.
    for (size_t i = 0; i + 1 < r.methods.size(); ++i) lead.push_back("in view, " + r.methods[i]);
    if (fixed(r)) lead.push_back("refused, " + r.methods[0]);
    // More than two entries means a second fit beside the floor; with just two, methods[1] would
    // be the floor itself.
    if (r.methods.size() > 2) lead.push_back(r.methods[1] + " better");
    return lead;
}

// One table row to go under header(): `lead` holds the condition's own cells and must have as many
// entries as the lead given there. The summary's methods must be in the order of r.methods.
std::vector<std::string> cells(const CameraResults &r, const ScenarioSummary &s,
                               std::vector<std::string> lead) {
    for (const MethodSummary &m : s.methods) lead.push_back(degrees(m));
    for (size_t i = 0; i + 1 < s.methods.size(); ++i) {
        lead.push_back(s.methods[i].targets ? percent(s.methods[i].in_view) : "-");
    }
    if (fixed(r)) {
        // The cast comes before the division, as whole numbers would truncate: 37 refused of 100
        // is 37 %, but 0 in integer arithmetic.
        lead.push_back(
            percent(static_cast<double>(s.methods[0].refused) / s.methods[0].installations));
    }
    if (s.methods.size() > 2) lead.push_back(percent(s.methods[1].better_than_first));
    return lead;
}

// The first `left` columns hold text and are aligned left, the others hold figures and are aligned
// right. Row 0 must be the header, because the Markdown separator is written after it.
std::string render(const Table &t, bool markdown, size_t left = 2) {
    std::ostringstream out;
    if (markdown) {
        for (size_t row = 0; row < t.size(); ++row) {
            out << "|";
            for (const std::string &c : t[row]) out << " " << c << " |";
            out << "\n";
            if (row == 0) {
                out << "|";
                // A colon at the end of the dashes is Markdown's mark for a right-aligned column.
                for (size_t i = 0; i < t[row].size(); ++i) out << (i < left ? "---|" : "---:|");
                out << "\n";
            }
        }
        return out.str();
    }
    // Widths need a pass over all rows before the first can be written. The resize takes the
    // larger size, so a short row does not drop columns found earlier.
    std::vector<size_t> width;
    for (const auto &row : t) {
        width.resize(std::max(width.size(), row.size()), 0);
        for (size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
    }
    for (const auto &row : t) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            std::string c = row[i];
            // Pads behind the text in a left column and before it in a right one: "5 %" in a
            // column 8 wide gets five spaces in front. The difference can't go below zero, since
            // the width is the largest cell of that column.
            c.insert(i < left ? c.size() : 0, width[i] - c.size(), ' ');
            line += "  " + c;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << "\n";
    }
    return out.str();
}

// In Markdown the heading ends with a blank line, in plain text directly after its underline;
// callers that want a gap there add it themselves. Plain levels up to 3 are underlined with '=',
// deeper ones with '-'.
std::string heading(const std::string &text, bool markdown, int level) {
    if (markdown) return std::string(static_cast<size_t>(level), '#') + " " + text + "\n\n";
    return text + "\n" + std::string(text.size(), level <= 3 ? '=' : '-') + "\n";
}

// Median error of `method` in a grid condition, or a negative value.
double grid_median(const CameraResults &r, const std::string &method, int pairs, double noise,
                   double offset, fptz_sim::LensFamily lens) {
    const ScenarioSummary *s = grid_cell(r, pairs, noise, offset, lens);
    // An absent condition and a fit refused throughout both give -1. A median error is not
    // negative, so callers test for >= 0 and a true zero still counts.
    if (!s) return -1;
    const MethodSummary *m = find_method(*s, method);
    return m && m->targets ? m->median_deg : -1;
}

// Writes the advice as separate bullets, each put out only if the conditions it quotes were run,
// so a narrow sweep gives fewer bullets and possibly an empty string. Needs at least one method in
// `r`.
std::string advice(const SimulatePlan &plan, const CameraResults &r, fptz_sim::LensFamily lens) {
    std::ostringstream out;
    const int tp = plan.typical_pairs;
    const double tn = plan.typical_noise;
    const std::string core = r.methods[0];
    // Empty when there is just one fit beside the floor, which switches the comparison below off.
    const std::string alt = r.methods.size() > 2 ? r.methods[1] : "";
    // Where the alternative wins, over the whole grid.
    int wins = 0, cells_seen = 0;
    // Extra conditions and other lenses are passed over, so the counts are about this lens's plain
    // grid alone.
    for (const ScenarioSummary &s : r.summaries) {
        if (alt.empty() || s.scenario.lens != lens || s.scenario.bunched ||
            s.scenario.targets_at_heights) {
            continue;
        }
        const MethodSummary *a = find_method(s, core), *b = find_method(s, alt);
        // A condition where the alternative has no accepted fit is not counted at all, neither as
        // seen nor as lost.
        if (!a || !b || !b->targets) continue;
        ++cells_seen;
        // The alternative also wins where the core fit was refused throughout. Equal medians are
        // no win, as the comparison is strict.
        if (!a->targets || b->median_deg < a->median_deg) ++wins;
    }
    if (!alt.empty() && cells_seen > 0) {
        out << "- The " << alt << " fit has the lower median error in " << wins << " of "
            << cells_seen << " conditions of the grid";
        // Null when the sweep lacks the typical pair count, the typical noise or a co-located
        // dome; the sentence then ends after the counts.
        const ScenarioSummary *c = grid_cell(r, tp, tn, 0, lens);
        if (c) {
            out << "; co-located with " << tp << " pairs and " << number(tn, 0)
                << " px clicks it gives " << degrees(c->methods[1]) << " against "
                << degrees(c->methods[0]) << " and is better in "
                << percent(c->methods[1].better_than_first) << " of the installations";
        }
        out << ".\n";
    }
    // Pairs: what doubling them buys at the typical noise, co-located.
    if (!plan.pairs.empty()) {
        // The ends of the list stand for few and many, so the wording fits a list in rising order.
        // With the default plan the sentence compares 4, 8 and 20 pairs.
        const int few = plan.pairs.front(), many = plan.pairs.back();
        const double a = grid_median(r, core, few, tn, 0, lens),
                     b = grid_median(r, core, tp, tn, 0, lens),
                     c = grid_median(r, core, many, tn, 0, lens);
        // One missing median drops the whole sentence, so no -1 can be printed as an error.
        if (a >= 0 && b >= 0 && c >= 0) {
            out << "- More pairs help less than careful ones: at " << number(tn, 0) << " px the "
                << core << " fit's median is " << number(a, 2) << "° with " << few << " pairs, "
                << number(b, 2) << "° with " << tp << " and " << number(c, 2) << "° with " << many
                << ".\n";
        }
        // Same pair count and dome position, with the first and last noise of the plan, so that
        // noise is the one thing that differs.
        const double lo = grid_median(r, core, tp, plan.noise.front(), 0, lens);
        const double hi = grid_median(r, core, tp, plan.noise.back(), 0, lens);
        if (lo >= 0 && hi >= 0) {
            out << "- Click noise counts: with " << tp << " pairs the median goes from "
                << number(lo, 2) << "° at " << number(plan.noise.front(), 0) << " px to "
                << number(hi, 2) << "° at " << number(plan.noise.back(), 0)
                << " px; zoom in on the master picture when clicking.\n";
        }
    }
    // Offsets: the 72- and 24-byte blocks carry no translation.
    std::ostringstream off;
    // Gathers the offsets in a stream of its own, because the bullet's opening words may be
    // written only if at least one offset has a result.
    for (double o : plan.offsets) {
        const ScenarioSummary *c = grid_cell(r, tp, tn, o, lens);
        // The co-located dome is skipped here, as the bullet is about what distance costs.
        if (!c || o == 0) continue;
        // tellp() is above zero once something has been written, so the comma goes before each
        // entry but the first. The same test decides further down whether the bullet appears.
        off << (off.tellp() > 0 ? ", " : "") << number(o, 1) << " m: " << degrees(c->methods[0]);
        if (fixed(r)) {
            off << " ("
                << percent(static_cast<double>(c->methods[0].refused) / c->methods[0].installations)
                << " refused)";
        }
        // The share in view is given only where a fit was accepted; otherwise degrees() has
        // already written "refused".
        if (c->methods[0].targets) off << ", " << percent(c->methods[0].in_view) << " in view";
    }
    // The extension's fit and the default against the offset.
    std::ostringstream ext;
    // Unlike the loop above, this one keeps the co-located dome, as it is the reference for
    // judging whether the error changes with distance. Both methods are found by name, and an
    // offset lacking either is left out.
    for (double o : plan.offsets) {
        const ScenarioSummary *c = grid_cell(r, tp, tn, o, lens);
        const MethodSummary *planar = c ? find_method(*c, "planar") : nullptr;
        const MethodSummary *chosen = c ? find_method(*c, "auto") : nullptr;
        if (!planar || !chosen) continue;
        ext << (ext.tellp() > 0 ? ", " : "")
            << (o == 0 ? std::string("co-located") : number(o, 1) + " m") << ": "
            << degrees(*planar) << " (auto " << degrees(*chosen) << ")";
    }
    if (off.tellp() > 0) {
        out << "- With a block of the core library mount the dome as close to the master as you "
               "can: neither carries the distance between them. With "
            << tp << " pairs and " << number(tn, 0) << " px the " << core << " fit gives "
            << off.str() << ".\n";
    }
    if (ext.tellp() > 0) {
        out << "- The extension's fit (planar, an extension block) points the same wherever the "
               "dome is: "
            << ext.str()
            << ". `fptz calibrate` therefore takes it by default (--method auto), unless a core "
               "block predicts the pairs clearly better.\n";
    }
    if (fixed(r)) {
        // Takes the third offset if there is one, otherwise the last: 0, 0.3, 1, 2 gives 1 m, and
        // so does 0, 1.
        const double o = plan.offsets.size() > 2 ? plan.offsets[2] : plan.offsets.back();
        const ScenarioSummary *few = grid_cell(r, plan.pairs.front(), tn, o, lens);
        const ScenarioSummary *many = grid_cell(r, plan.pairs.back(), tn, o, lens);
        // Both ends of the pair list must have been run at that offset, and a co-located dome says
        // nothing about offset ones.
        if (few && many && o > 0) {
            out << "- The residual test sums truncated pixel residuals against a fixed 100, so an "
                   "offset dome "
                   "is refused more often the more pairs are given: "
                << number(o, 1) << " m away, "
                << percent(static_cast<double>(few->methods[0].refused) /
                           few->methods[0].installations)
                << " of the fits with " << plan.pairs.front() << " pairs and "
                << percent(static_cast<double>(many->methods[0].refused) /
                           many->methods[0].installations)
                << " with " << plan.pairs.back() << ".\n";
        }
    }
    return out.str();
}

std::string lens_text(fptz_sim::LensFamily lens) {
    return fptz_sim::lens_name(lens);
}

// Both numbers are rounded to whole ones, so 8 pairs and a noise of 2 give "8 pairs, 2 px".
std::string condition_text(int pairs, double noise) {
    return number(pairs, 0) + " pairs, " + number(noise, 0) + " px";
}

// What each real lens of the run is, and the host's settings for it.
std::string lens_legend(const SimulatePlan &plan, const std::vector<CameraResults> &results) {
    using fptz_sim::LensFamily;
    // Collects the lenses of all camera kinds. Duplicates don't matter, since the list is only
    // asked whether it holds a lens.
    std::vector<LensFamily> seen;
    for (const CameraResults &r : results)
        seen.insert(seen.end(), r.lenses.begin(), r.lenses.end());
    const auto has = [&seen](LensFamily f) {
        return std::find(seen.begin(), seen.end(), f) != seen.end();
    };
    // With nothing but the library's own models there is nothing to explain. all_of is also true
    // for an empty list, so a run without lenses gets no legend either.
    if (std::all_of(seen.begin(), seen.end(), [](LensFamily f) { return f == LensFamily::own; })) {
        return "";
    }
    std::ostringstream out;
    // The plan holds fractions, so 0.03 and 0.18 become "3-18 %".
    const std::string corner = number(100 * plan.corner_min, 0) + "-" +
                               number(100 * plan.corner_max, 0) + " % at the picture's corners";
    // One bound above zero is enough to print the plan's range; with both at zero the text names
    // the default ranges.
    const std::string edge =
        plan.edge_min_deg > 0 || plan.edge_max_deg > 0
            ? number(plan.edge_min_deg, 0) + "-" + number(plan.edge_max_deg, 0) + "°"
            : std::string("90-100° (orthographic 80-86°)");
    out << "Master lenses, a new one drawn for every installation; the host's configuration is "
           "what an integrator starts from (a fixed master's lens correction off; a fisheye's "
           "default elevation curve with the lens circle measured from the picture).";
    if (has(LensFamily::own)) {
        out << " *own*: the library's own models (a fixed pinhole; the default fisheye curve "
               "itself).";
    }
    if (has(LensFamily::barrel)) {
        out << " *barrel*: fixed, 80-107° wide, a radial polynomial of two or three "
               "coefficients with "
            << corner << ", small decentring terms and a distortion centre a few pixels off.";
    }
    if (has(LensFamily::wave)) {
        out << " *wave*: fixed, moustache distortion (k1 < 0 < k2), 2-6 % at its lowest, "
               "turning back toward the corners.";
    }
    if (has(LensFamily::division)) {
        out << " *division*: fixed, the division model with " << corner << ".";
    }
    if (has(LensFamily::real_fixed)) {
        out << " *real-fixed*: barrel, wave or division, a third each.";
    }
    // The fisheye projections share one sentence, so a single one of them in the run brings in the
    // description of all.
    if (has(LensFamily::equidistant) || has(LensFamily::equisolid) ||
        has(LensFamily::stereographic) || has(LensFamily::orthographic) ||
        has(LensFamily::real_fisheye)) {
        out << " *equidistant*, *equisolid*, *stereographic*, *orthographic*: fisheyes of that "
               "projection times (1 + k1 θ² + k2 θ⁴), a few per cent off it at the rim, "
            << edge
            << " off the axis at the rim (most near the low end), the circle's centre a few "
               "pixels off the configured one; *real-fisheye*: one of the first three.";
    }
    // Ends the paragraph here and not in the caller, so that the early return of an empty string
    // leaves no stray blank lines.
    out << "\n\n";
    return out.str();
}

// Today's tables for one lens: the typical point, the advice, the grids.
std::string lens_section(const SimulatePlan &plan, const CameraResults &r,
                         fptz_sim::LensFamily lens, bool markdown) {
    std::ostringstream out;
    const bool own = lens == fptz_sim::LensFamily::own;
    const std::string name =
        own ? camera_name(r.kind) : camera_name(r.kind) + " (" + lens_text(lens) + ")";
    out << heading(camera_name(r.kind) + " master" + (own ? "" : ", " + lens_text(lens) + " lens"),
                   markdown, 3);
    // heading() ends a plain title right after its underline, while the Markdown form already has
    // its blank line.
    if (!markdown) out << "\n";
    // The typical point at every offset, and the extras.
    Table t{header(r, {"dome", "condition"})};
    // Up to three rows per offset, kept together: the typical grid point, targets at heights and
    // bunched pairs. The lead cells match the two names given to header().
    for (double o : plan.offsets) {
        const ScenarioSummary *c = grid_cell(r, plan.typical_pairs, plan.typical_noise, o, lens);
        if (c) {
            t.push_back(cells(
                r, *c, {offset_text(o), condition_text(plan.typical_pairs, plan.typical_noise)}));
        }
        const ScenarioSummary *h = extra_cell(r, true, false, o, lens);
        if (h) t.push_back(cells(r, *h, {offset_text(o), "targets 0-1.8 m up"}));
        const ScenarioSummary *b = extra_cell(r, false, true, o, lens);
        if (b) t.push_back(cells(r, *b, {offset_text(o), "pairs bunched"}));
    }
    out << render(t, markdown) << "\n";
    out << advice(plan, r, lens) << "\n";
    for (double o : plan.offsets) {
        const std::string title = name + ", dome " + offset_text(o);
        // Markdown folds each grid away under its title. The blank line after the summary, and the
        // one after the table, are needed for the table inside the HTML element to be read as
        // Markdown.
        if (markdown) {
            out << "<details><summary>" << title << ": by pairs and click noise</summary>\n\n";
        } else {
            out << title << "\n";
        }
        // Two lead columns, which is what render() aligns left by default.
        Table g{header(r, {"pairs", "noise"})};
        for (int p : plan.pairs) {
            for (double n : plan.noise) {
                const ScenarioSummary *c = grid_cell(r, p, n, o, lens);
                if (c) g.push_back(cells(r, *c, {number(p, 0), number(n, 0) + " px"}));
            }
        }
        out << render(g, markdown) << "\n";
        if (markdown) out << "</details>\n\n";
    }
    return out.str();
}

// Several lenses: one table, the lenses side by side in every condition.
std::string lens_comparison(const SimulatePlan &plan, const CameraResults &r, bool markdown) {
    // One table for all lenses of a camera kind, without the advice and the folded grids that a
    // single lens gets.
    std::ostringstream out;
    out << heading(camera_name(r.kind) + " master, by lens", markdown, 3);
    if (!markdown) out << "\n";
    Table t{header(r, {"dome", "condition", "lens"})};
    for (double o : plan.offsets) {
        for (int p : plan.pairs) {
            for (double n : plan.noise) {
                // The lens loop is the innermost, which puts the lenses of one condition on
                // neighbouring rows.
                for (fptz_sim::LensFamily lens : r.lenses) {
                    const ScenarioSummary *c = grid_cell(r, p, n, o, lens);
                    if (c) {
                        t.push_back(
                            cells(r, *c, {offset_text(o), condition_text(p, n), lens_text(lens)}));
                    }
                }
            }
        }
        // Variant 0 asks for targets at heights and variant 1 for bunched pairs; the two flags
        // passed on are opposites in both rounds.
        for (int variant = 0; variant < 2; ++variant) {
            for (fptz_sim::LensFamily lens : r.lenses) {
                const ScenarioSummary *c = extra_cell(r, variant == 0, variant == 1, o, lens);
                if (c) {
                    t.push_back(cells(
                        r, *c,
                        {offset_text(o), variant == 0 ? "targets 0-1.8 m up" : "pairs bunched",
                         lens_text(lens)}));
                }
            }
        }
    }
    // Three lead columns here, so the default of two would push the lens names to the right.
    out << render(t, markdown, 3) << "\n";
    return out.str();
}

std::string scene_legend(const SimulatePlan &plan) {
    // The arguments must follow the order and types of the placeholders: the pair count is an int
    // for %d, the others are doubles. The aim is stored as a fraction, so 0.5 is multiplied to
    // print "50 %".
    return format_text(
        "Real scenes: the same installations' cameras for every case of a dome offset (the pair "
        "counts apart), %d pairs and %.0f px clicks unless said, and the host gives the extension "
        "the master's mount height. Standing targets: people (1.5-1.9 m, 0.40-0.55 m across), "
        "cars (about 4.5 x 1.8 x 1.5 m) and objects (0-1.8 m tall), each in the box a detector "
        "draws: the tight box of its picture grown by %.0f px and every edge moved by %.1f px "
        "(standard deviation); the error is to the point %.0f %% of its height up from its foot. "
        "The single models: core, rotation (fisheye), and the extension held to each of its "
        "models (ext-rotation, ext-plane, ext-level); the methods that choose (planar: the "
        "extension's AUTO; auto: `fptz calibrate`'s) are judged by them. Flagged: calibrations "
        "with a pair flagged to click again (every pair is clean; in brackets, with a flagged pair "
        "that was clicked off the ground). > 1°: installations whose "
        "median error is above 1°. Median / best model's: the largest ratio of its median to a "
        "single model's over the installations both accepted (that model named). > 3× best: "
        "installations where its median is above 3 times the best single model's there. Height "
        "unused: targets whose given height the fit could not use (no metric geometry), "
        "located by their box alone.\n\n",
        plan.typical_pairs, plan.typical_noise, plan.box_margin_px, plan.box_jitter_px,
        100 * plan.aim_fraction);
}

// The real-scene cases of one lens: every scene method's error, then
// what the choosing fits (the extension's AUTO and the tool's auto) did
// against the single models, the pairs they flag and the heights unused.
std::string scene_section(const SimulatePlan &plan, const CameraResults &r,
                          fptz_sim::LensFamily lens, bool markdown) {
    // Fills two tables in one pass over the scenes: `t` with the error of each method and `c` with
    // the verdict on the choosing ones. Both get a row for every scene found, so their rows
    // correspond.
    std::ostringstream out;
    const bool own = lens == fptz_sim::LensFamily::own;
    out << heading(camera_name(r.kind) + " master" + (own ? "" : ", " + lens_text(lens) + " lens") +
                       ": real scenes",
                   markdown, 4);
    if (!markdown) out << "\n";
    // The titles come from r.scene_methods but the figures below from each summary, so both must
    // list the methods in the same order.
    Table t{{"dome", "case"}};
    for (const std::string &m : r.scene_methods)
        t[0].push_back(m == "floor" ? "floor" : m + " (median / 95th)");
    const std::vector<std::string> judged = {"planar", "auto"};
    Table c{{"dome", "case"}};
    // Five columns per judged method, two lead columns and two methods: twelve in all. The loop
    // that fills `crow` must push the same five in the same order.
    for (const std::string &m : judged) {
        c[0].push_back(m + ": flagged");
        c[0].push_back(m + ": > 1°");
        c[0].push_back(m + ": median / best model's");
        c[0].push_back(m + ": > 3× best");
        c[0].push_back(m + ": height unused");
    }
    for (double o : plan.scene_offsets) {
        for (SceneCase sc : plan.scene_cases) {
            const ScenarioSummary *s = scene_cell(r, sc, o, lens);
            // A case that was not run at this offset gets no row in either table.
            if (!s) continue;
            std::vector<std::string> row{offset_text(o), scene_text(sc)};
            for (const MethodSummary &m : s->methods) row.push_back(degrees(m));
            t.push_back(row);
            std::vector<std::string> crow{offset_text(o), scene_text(sc)};
            for (const std::string &name : judged) {
                const MethodSummary *m = find_method(*s, name);
                if (!m || m->targets == 0) {
                    // Five dashes fill all of the method's columns; with fewer, the next method's
                    // figures would slide under the wrong titles.
                    crow.insert(crow.end(), 5, "-");
                    continue;
                }
                // The shares have different bases: flags are over flag_judged, errors above 1°
                // over accepted fits, and unused heights over targets. With 100 installations, 8
                // refused and 23 above 1°, the cell reads 23 / 92 = 25 %.
                const int accepted = m->installations - m->refused;
                crow.push_back(m->flag_judged
                                   ? percent(static_cast<double>(m->flagged) / m->flag_judged)
                                   : "-");
                crow.push_back(accepted ? percent(static_cast<double>(m->over_1deg) / accepted)
                                        : "-");
                // An empty name means that there was no single model to compare with, so the ratio
                // and the share beside it are both dashes.
                crow.push_back(m->vs_best_model.empty()
                                   ? "-"
                                   : number(m->vs_best_ratio, 2) + " (" + m->vs_best_model + ")");
                crow.push_back(m->vs_best_model.empty() ? "-" : percent(m->over_3x_best));
                crow.push_back(m->targets
                                   ? percent(static_cast<double>(m->height_ignored) / m->targets)
                                   : "-");
            }
            c.push_back(crow);
        }
    }
    out << render(t, markdown) << "\n" << render(c, markdown) << "\n";
    return out.str();
}

}  // namespace

// Gives code outside this file the same layout as the tables here, with the first two columns
// aligned left.
std::string render_table(const std::vector<std::vector<std::string>> &t, bool markdown) {
    return render(t, markdown);
}

// Plain output has no blank line after the underline; the caller adds one if it wants it.
std::string table_heading(const std::string &text, bool markdown, int level) {
    return heading(text, markdown, level);
}

// One flat table for all camera kinds, the floor included as a method. Shares stay fractions here,
// and a refused method still gets its numeric fields, so a reader should check that `targets` is
// above 0 before using the errors.
std::string simulate_csv(const std::vector<CameraResults> &results) {
    std::ostringstream out;
    // The 25 names must match the order in which the lambda below writes its fields. Fields are
    // written without quotes, so no name among them may contain a comma.
    out << "camera,pairs,noise_px,offset_m,targets_at,pairs_placed,method,installations,refused,"
           "targets,median_deg,p95_deg,mean_deg,in_view,better_than_first,lens,scene,"
           "height_ignored,over_1deg,flag_judged,flagged,flagged_off_ground,vs_best_ratio,"
           "vs_best_model,over_3x_best\n";
    const auto rows = [&out](const CameraResults &r, const ScenarioSummary &s,
                             const std::string &scene) {
        for (const MethodSummary &m : s.methods) {
            const fptz_sim::Scenario &c = s.scenario;
            // Standing targets are tested first, so such a scenario is labelled "standing"
            // whatever its heights flag says.
            const std::string at = c.target_kind == fptz_sim::TargetKind::standing ? "standing"
                                   : c.targets_at_heights                          ? "heights"
                                                                                   : "ground";
            out << camera_name(r.kind) << "," << c.pairs << "," << number(c.click_noise_px, 1)
                << "," << number(c.dome_offset, 2) << "," << at << ","
                << (c.bunched ? "bunched" : "spread") << "," << m.method << "," << m.installations
                << "," << m.refused << "," << m.targets << "," << number(m.median_deg, 4) << ","
                << number(m.p95_deg, 4) << "," << number(m.mean_deg, 4) << ","
                << number(m.in_view, 4) << "," << number(m.better_than_first, 4) << ","
                << fptz_sim::lens_name(c.lens) << "," << scene << "," << m.height_ignored << ","
                << m.over_1deg << "," << m.flag_judged << "," << m.flagged << ","
                << m.flagged_off_ground << "," << number(m.vs_best_ratio, 4) << ","
                << m.vs_best_model << "," << number(m.over_3x_best, 4) << "\n";
        }
    };
    for (const CameraResults &r : results) {
        // The extra conditions are labelled "grid" as well; the targets_at and pairs_placed
        // columns tell them apart.
        for (const ScenarioSummary &s : r.summaries) rows(r, s, "grid");
        // The case is found by index, so scene_cases must be at least as long as scenes.
        for (size_t i = 0; i < r.scenes.size(); ++i)
            rows(r, r.scenes[i], scene_name(r.scene_cases[i]));
    }
    return out.str();
}

// Puts the report together: the reading guide, the lens legend if a real lens was used, then for
// each camera kind its tables and its scenes.
std::string simulate_summary(const SimulatePlan &plan, const std::vector<CameraResults> &results,
                             bool markdown) {
    std::ostringstream out;
    out << "Pointing error in degrees (median / 95th percentile over every held-out target), "
        << plan.installations << " installations a condition with " << plan.targets
        << " targets each, master " << number(plan.mount_height, 1)
        << " m up, scene points on the ground unless said, pairs spread over the picture, dome "
           "readings in 0.1° steps. The floor is the true direction given in the library's 0.1° "
           "output steps. In view: the target inside the dome's picture at the zoom the library "
           "chose. Refused: the fixed fit's residual test failed; errors are over the accepted "
           "fits.\n\n";
    out << lens_legend(plan, results);
    // The long scene legend is printed once, before the first camera kind that has scenes, and
    // left out if none has.
    bool legend_shown = false;
    for (const CameraResults &r : results) {
        // A single lens gets the full section with advice; several get the comparison instead. A
        // camera kind without lenses prints neither.
        if (r.lenses.size() == 1) {
            out << lens_section(plan, r, r.lenses[0], markdown);
        } else if (!r.lenses.empty()) {
            out << lens_comparison(plan, r, markdown);
        }
        if (!r.scenes.empty()) {
            if (!legend_shown) out << scene_legend(plan);
            legend_shown = true;
            // Scenes are not merged by lens: each lens gets its own pair of tables, also after a
            // comparison table.
            for (fptz_sim::LensFamily lens : r.lenses)
                out << scene_section(plan, r, lens, markdown);
        }
    }
    return out.str();
}

}  // namespace fptz_tool
