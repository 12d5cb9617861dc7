/*
 * Turns finished results into terminal text: the setup, a block's contents, the pair table, the
 * verdict, warnings and CSV rows of located rectangles. The fitting, the flags and the drop set
 * are settled before an Analysis arrives here, so the table and the verdict read the same row
 * fields and agree on which pairs to blame. Whether the fit was accepted decides both the table's
 * columns and which verdict is printed. The functions share no state; they return strings or write
 * to the caller's stream, and the order of the sections is the caller's choice.
 */
#include "text_report.h"

#include <algorithm>

#include "block_file.h"
#include "format_text.h"

namespace fptz_tool {

namespace {

// Modes other than 1 and 4 are reported by number as having no rule, so an unexpected setting
// stays visible in the output.
std::string zoom_rule(const QZFPTZ_CONFIG &c) {
    if (c.zoom_mode == 1) return "zoom from the target's extent (zoom_mode 1)";
    if (c.zoom_mode == 4) {
        return format_text("zoom from the tilt (zoom_mode 4, zoom %d at tilt %d)", c.ref_zoom,
                           c.ref_tilt);
    }
    return format_text("no zoom rule (zoom_mode %d)", c.zoom_mode);
}

// "pair 2 (line 6)", or "pairs 1, 3 and 6 (lines 5, 7, 10)".
std::string pair_list(const Analysis &a, const std::vector<int> &rows) {
    // rows holds zero-based positions in a.rows, while the text shows each row's own index and
    // input line. A single row uses pair_label, which gives the singular wording.
    if (rows.size() == 1) return pair_label(a.rows[static_cast<size_t>(rows[0])]);
    std::string numbers, lines;
    for (size_t k = 0; k < rows.size(); ++k) {
        const PairRow &row = a.rows[static_cast<size_t>(rows[k])];
        if (k != 0) {
            numbers += k + 1 == rows.size() ? " and " : ", ";
            lines += ", ";
        }
        numbers += std::to_string(row.index);
        lines += std::to_string(row.pair.line);
    }
    return "pairs " + numbers + " (lines " + lines + ")";
}

// "pair 12 (line 16) 372, pair 14 (line 18) 346, ..." for the n largest.
std::string largest_shares(const Analysis &a, size_t n) {
    // Sorts positions and not the rows, so a stays untouched and each position still leads to its
    // pair. The stable sort keeps equal shares in table order: shares 5, 9, 9 give positions 1, 2,
    // 0. With fewer than n rows all of them are listed.
    std::vector<size_t> order(a.rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return a.rows[x].share > a.rows[y].share; });
    std::string s;
    for (size_t k = 0; k < order.size() && k < n; ++k) {
        if (k != 0) s += ", ";
        s += pair_label(a.rows[order[k]]) + " " + std::to_string(a.rows[order[k]].share);
    }
    return s;
}

// The flag floor's decimals: none at 2 px clicks' 1 degree, two above.
int floor_decimals(const Analysis &a) {
    // The comparison is exact on purpose: only the constant itself prints without decimals, so a
    // floor of 1.37 is never shown as 1.
    return a.flag_floor_deg == kFlagMinDegrees ? 0 : 2;
}

std::string floor_text(const Analysis &a) {
    return format_text("%.*f degree", floor_decimals(a), a.flag_floor_deg);
}

// Where the floor came from, when it is not the 2 px one.
std::string noise_text(const Analysis &a) {
    // Tested before the floor, so a click accuracy given by the host is confirmed in the output
    // even when it leaves the floor at its minimum. An estimated one is mentioned only when it
    // raised the floor.
    if (a.noise_source == QZFPTZ_EXT_NOISE_HOST) {
        return format_text(
            "clicks good to %.1f px (--click-accuracy): pairs are flagged above %s\n", a.noise_px,
            floor_text(a).c_str());
    }
    if (a.flag_floor_deg <= kFlagMinDegrees) return "";
    return format_text(
        "the pairs show clicks scattering by about %.1f px, more than the 2 px the fit assumes: "
        "pairs are flagged above %s (--click-accuracy PX gives the figure)\n",
        a.noise_px, floor_text(a).c_str());
}

// Prints the block's error on its own pairs before the leave-one-out error, because the two answer
// different questions: a pair pulls the fit towards itself, so its error in the block can look
// small while a fit made without it misses it widely. The flags therefore quote the leave-one-out
// figure.
void print_accepted_verdict(std::ostream &out, const Analysis &a) {
    // worst_err and worst_loo are positions in a.rows, and a negative value means there is none.
    // The tests must stay ahead of the indexing.
    if (a.worst_err >= 0) {
        out << "error of the block on its own pairs: median " << degrees(a.median_err) << ", worst "
            << degrees(a.rows[a.worst_err].err) << ", " << pair_label(a.rows[a.worst_err]) << "\n";
    }
    if (a.worst_loo >= 0) {
        out << "leave-one-out (each pair predicted by a fit without it): median "
            << degrees(a.median_loo) << ", worst " << degrees(a.rows[a.worst_loo].loo_err) << ", "
            << pair_label(a.rows[a.worst_loo]) << "\n";
    }
    bool any = false;
    for (const PairRow &row : a.rows) {
        // When the setup itself is suspect, the advice is to check the settings first, since
        // clicking a pair again would not cure a wrong setting.
        if (!row.flagged) continue;
        any = true;
        out << "FLAGGED " << pair_label(row) << ": leave-one-out error " << degrees(row.loo_err)
            << ", the median " << degrees(a.median_loo)
            << (a.suspect_setup ? "; check the settings above before this pair\n"
                                : "; click this pair again (or drop it)\n");
    }
    // Explains pairs whose plain leave-one-out error passes both flagging limits although they are
    // not flagged: a flagged pair was still in the fit that predicted them. Both limits must be
    // exceeded; if the ratio times the median is 0.6 degrees and the floor 1, an error of 0.8 gets
    // no line. Written as !(a > b), the tests also skip a row whose error is NaN.
    for (const PairRow &row : a.rows) {
        if (row.flagged || !row.loo_clean || !(row.loo_err > kFlagRatio * a.median_loo) ||
            !(row.loo_err > a.flag_floor_deg)) {
            continue;
        }
        out << pair_label(row) << ": leave-one-out error " << degrees(row.loo_err)
            << " only because of the flagged pairs; without them " << degrees(row.loo_clean_err)
            << "\n";
    }
    // Needs a leave-one-out result as well as no flag: without one, nothing was tested and the
    // sentence would claim too much.
    if (!any && a.worst_loo >= 0) {
        out << format_text(
            "no pair stands out (none above %.0fx the median leave-one-out error and "
            "%s)\n",
            kFlagRatio, floor_text(a).c_str());
    }
    out << noise_text(a);
}

// Planar and rotation fits return early, because the residual test and the drop set described
// further down belong to the library's own pinhole fit.
void print_rejected_verdict(std::ostream &out, const Analysis &a) {
    if (a.fit == "planar") {
        out << "REJECTED: QZFPTZ_EXT_Calibrate returned " << a.ext_rc
            << "; the extension gives no block (the pairs do not determine its model).\n";
        return;
    }
    if (a.fit == "rotation") {
        out << "REJECTED: the pairs do not fix a rotation (fewer than two directions).\n";
        return;
    }
    out << "REJECTED: QZFPTZ_Cali returned QZFPTZ_ERR_CALIBRATION (" << QZFPTZ_ERR_CALIBRATION
        << "); the library gives no block.\n";
    const int64_t sum = a.report.fixed_residual_sum;
    if (a.has_residual_test) {
        out << "The library's residual test: after 1000 clamped Gauss-Newton steps of the pinhole\n"
               "model it adds up, over all pairs, the truncated cross-multiplied pixel residuals\n"
               "|e_x| + |e_y| (reference-frame pixels) and rejects a sum above "
            << kResidualBound << ".\n"
            << "QZFPTZ_EXT_CalibrateCore reports the library's sum " << sum << " over "
            << a.rows.size() << " pairs (bound " << kResidualBound << ").\n"
            << "The bound does not grow with the number of pairs: many pairs with ordinary click\n"
               "errors can fail it as surely as one wrong pair.\n"
            << "Largest shares of the sum: " << largest_shares(a, 5) << "\n";
    }
    // Three outcomes follow: removing one pair makes the fit pass, removing several does, or even
    // the whole set does not help. With an empty set that does not pass, nothing more is printed.
    if (a.drop_set.size() == 1 && a.drop_set_passes) {
        const PairRow &row = a.rows[static_cast<size_t>(a.drop_set[0])];
        out << "Without " << pair_label(row) << " the library accepts the fit";
        // With a single pair dropped, the fit without the set is the same as the leave-one-out fit
        // for that pair, so loo_err is the right figure here. The branch for several pairs needs
        // drop_err.
        if (row.flagged) {
            out << ", and that fit puts it " << degrees(row.loo_err)
                << " from its dome reading:\nFLAGGED " << pair_label(row)
                << (a.suspect_setup ? ": check the settings above before this pair\n"
                                    : ": click this pair again (or drop it)\n");
            int64_t largest = 0;
            for (const PairRow &other : a.rows) largest = std::max(largest, other.share);
            // The table shows the shares, so a reader may wonder why a pair with share 120 is
            // blamed when another has 150. The note appears only in that case.
            if (a.has_residual_test && row.share < largest) {
                out << "(Its own share is not the largest: one wrong pair pulls the whole fit off, "
                       "so every\npair's residual grows; calibrating without each pair in turn "
                       "finds it.)\n";
            }
        } else {
            out << "; that fit puts it only " << degrees(row.loo_err)
                << " from its dome reading,\nso the sum is just over the bound: drop one pair "
                   "or use fewer, well spread pairs\n";
        }
        // Other pairs can also be flagged through their own removal. The dropped pair is skipped
        // by index because its line is already printed.
        for (const PairRow &other : a.rows) {
            if (other.flagged && other.index != row.index) {
                out << "FLAGGED " << pair_label(other) << ": without it the fit passes too and "
                    << "misses it by " << degrees(other.loo_err) << "\n";
            }
        }
    } else if (a.drop_set_passes) {
        int64_t largest = 0;
        for (const PairRow &row : a.rows) largest = std::max(largest, row.share);
        const double mean = static_cast<double>(sum) / static_cast<double>(a.rows.size());
        out << "No single pair's removal makes the fit pass.";
        // True when no pair holds more than a tenth of the sum, which points to many small errors
        // and not one bad click. For 20 pairs with sum 4000 and largest share 350, 3500 <= 4000
        // holds and the mean is 200; the bound divided by 200 is then the number of pairs said to
        // fit. Multiplying the share avoids the truncation of an integer division.
        if (a.has_residual_test && sum > 0 && largest * 10 <= sum) {
            out << format_text(
                " No pair stands out either: the largest\nshare is %lld of %lld, the "
                "mean %.1f. Ordinary click errors add up over many pairs; about\n%.0f "
                "pairs with such errors fit under the bound, and 12 to 20 spread over "
                "the\npicture are plenty.",
                static_cast<long long>(largest), static_cast<long long>(sum), mean,
                mean > 0 ? static_cast<double>(kResidualBound) / mean : 0.0);
        }
        out << "\nWithout " << pair_list(a, a.drop_set)
            << "\n(removed one at a time, each lowering the residual sum most) the library "
               "accepts the fit.\n";
        bool any = false;
        for (int i : a.drop_set) {
            const PairRow &row = a.rows[static_cast<size_t>(i)];
            if (!row.flagged) continue;
            any = true;
            // drop_err comes from the fit without the whole set. loo_err would be wrong here, as
            // its fit leaves out this pair alone and still contains the other dropped ones.
            out << "FLAGGED " << pair_label(row) << ": that fit misses it by "
                << degrees(row.drop_err)
                << (a.suspect_setup ? "; check the settings above before this pair\n"
                                    : "; click this pair again (or drop it)\n");
        }
        // Uses the same decimals as floor_text, so the limit reads alike wherever it is printed.
        if (!any) {
            out << "That fit misses each of them by less than "
                << degrees(a.flag_floor_deg, floor_decimals(a))
                << ", an ordinary click error: drop them, or use fewer pairs.\n";
        }
    } else if (!a.drop_set.empty()) {
        // Since removing pairs did not help, the advice turns from the pairs to what they all
        // share: the settings, the image size and the column order.
        out << "Even without " << pair_list(a, a.drop_set)
            << " the library rejects the fit:\nthe pairs do not fit one pinhole camera. Check "
               "camera_kind, the lens settings and the\nimage size, and that the columns are "
               "master x, master y, dome pan, dome tilt.\n";
    }
}

}  // namespace

std::string degrees(double value, int decimals) {
    return format_text("%.*f deg", decimals, value);
}

// A line number of 0 or less means the pair has no input line to point to, so the label leaves it
// out.
std::string pair_label(const PairRow &row) {
    if (row.pair.line > 0) return format_text("pair %d (line %d)", row.index, row.pair.line);
    return format_text("pair %d", row.index);
}

std::string drop_set_text(const Analysis &a) {
    return pair_list(a, a.drop_set);
}

// The optics come from inst.effective(), the configuration the installation works with; config
// supplies only the size of the zoom table. A value that differs from the user's file is therefore
// shown as it is used.
std::string describe_setup(const ToolConfig &config, const Installation &inst) {
    const QZFPTZ_CONFIG &c = inst.effective();
    std::string s;
    if (inst.fisheye()) {
        s = format_text(
            "fisheye master (camera_kind 4), image %dx%d px,\nlens circle centre (%d, %d) "
            "radius %d px, elevation polynomial c2 %d, c1 %d, c0 %d",
            inst.image_width(), inst.image_height(), c.fisheye_cx, c.fisheye_cy, c.fisheye_radius,
            c.fisheye_c2, c.fisheye_c1, c.fisheye_c0);
    } else {
        // The reference frame is 1280 wide with the video's aspect; lens
        // correction is on when no lens field is -1 and lens_kind is not 0.
        const int64_t ref_height =
            c.video_width == 0 ? 0 : static_cast<int64_t>(c.video_height) * 1280 / c.video_width;
        const bool corrected = c.lens_radius != -1 && c.lens_scale != -1 && c.lens_kind != 0;
        // The reference height is cut to a whole number: a 704x576 video gives 576 * 1280 / 704 =
        // 1047. The product is formed in 64 bits, and a video width of 0 gives height 0 instead of
        // a division by zero.
        s = format_text(
            "fixed master (camera_kind %d), image %dx%d px,\nvideo %dx%d%s, reference frame "
            "1280x%lld, ",
            c.camera_kind, inst.image_width(), inst.image_height(), c.video_width, c.video_height,
            c.custom_optics == 0 ? " (camera_kind preset)" : "",
            static_cast<long long>(ref_height));
        s += corrected ? format_text("lens correction on (lens_kind %d: radius %d, scale %d)",
                                     c.lens_kind, c.lens_radius, c.lens_scale)
                       : std::string("lens correction off");
    }
    s += ",\n" + zoom_rule(c) + format_text(", %zu zoom values", config.zoom_table.size());
    return s;
}

// Prints the raw bytes first, whatever the block holds, then the decoded fields of the one form
// that matches. The extension form is tested before the two library forms.
void print_block(std::ostream &out, const Block &block, const std::string &indent) {
    out << indent << "hex  ";
    const std::string hex = to_hex(block);
    // Each line takes 48 hex digits, which is 24 bytes; 100 digits make lines of 48, 48 and 4. The
    // five spaces on later lines match the width of "hex  ", so the digits stay aligned.
    for (size_t i = 0; i < hex.size(); i += 48) {
        if (i != 0) out << "\n" << indent << "     ";
        out << hex.substr(i, 48);
    }
    out << "\n";
    if (block.is_ext()) {
        const ExtFields f = ext_fields(block);
        out << indent
            << format_text(
                   "extension block (QZFPTZ_EXT_Locate), version %d, %s model, %s master%s\n",
                   f.version, ext_model_name(block.ext_model()),
                   block.ext_master_kind() == 1 ? "fisheye" : "fixed",
                   f.lens_kind != 0 ? ", with the learnt lens" : "");
        // The map is stored row by row, so row 1 is elements 3, 4 and 5.
        for (int row = 0; row < 3; ++row) {
            out << indent << (row == 0 ? "map  " : "     ")
                << format_text("[ %10.6f %10.6f %10.6f ]", f.map[3 * row], f.map[3 * row + 1],
                               f.map[3 * row + 2])
                << "\n";
        }
        // The dome's position and the master's height are printed only when the block marks them
        // as metric; otherwise the lines are left out, so that no number is mistaken for metres.
        if (f.metric) {
            out << indent
                << format_text("dome at (%.2f, %.2f, %.2f) m from the master, master %.2f m up\n",
                               f.offset[0], f.offset[1], f.offset[2], f.height);
        }
        if (f.has_focal) {
            out << indent
                << format_text(
                       "master focal length %.4f, principal point (%.4f, %.4f), in half "
                       "reference widths\n",
                       f.focal[0], f.focal[1], f.focal[2]);
        }
    } else if (const auto m = block.fisheye()) {
        const double *r = m->rot.data();
        for (int row = 0; row < 3; ++row) {
            out << indent << (row == 0 ? "rot  " : "     ")
                << format_text("[ %10.6f %10.6f %10.6f ]", r[3 * row], r[3 * row + 1],
                               r[3 * row + 2])
                << "\n";
        }
        // Both figures are needed to judge the matrix: a mirroring one can have |R^T R - I| = 0
        // and still has determinant -1.
        const RotationCheck check = check_rotation(*m);
        out << indent
            << format_text("     |R^T R - I| = %.4f, det R = %.4f (a rotation has 0 and 1)\n",
                           check.orthonormality, check.determinant);
    } else if (const auto fixed = block.fixed()) {
        const qzfptz::FixedModel &f = *fixed;
        // The focal lengths are stored in tenths of a reference pixel, so 8123 prints as 812.3,
        // while the centre is in whole pixels. Pan is in tenths of a degree and runs the other way
        // from the dome's: a model pan of 900 is a dome pan of 2700.
        out << indent
            << format_text("focal_x     %6d  %.1f reference pixels\n", f.focal_x, f.focal_x / 10.0)
            << indent
            << format_text("focal_y     %6d  %.1f reference pixels\n", f.focal_y, f.focal_y / 10.0)
            << indent << format_text("center_x    %6d  reference pixels\n", f.center_x) << indent
            << format_text("center_y    %6d  reference pixels\n", f.center_y) << indent
            << format_text(
                   "pan_offset  %6d  decidegrees, model pan sense (dome pan = 3600 - model)\n",
                   f.pan_offset)
            << indent
            << format_text("tilt_offset %6d  decidegrees below the horizontal\n", f.tilt_offset);
    }
}

void print_pair_table(std::ostream &out, const Analysis &a) {
    // The residual test applies to the library's own fit, so the accepted table has a share column
    // only for "core".
    const bool shares = a.has_residual_test && a.fit == "core";
    // These widths are repeated in the row format below, with %d in place of %s, so the two must
    // change together. The group titles span their columns and the spaces between: 5 + 1 + 5 = 11
    // for master and dome, 17 for three columns of 5, 20 for three of 6.
    const char *pair_cols = "%4s %4s  %5s %5s  %5s %5s  |";
    const std::string over_pairs = format_text("%4s %4s  %11s  %11s  |", "", "", "master", "dome");
    if (a.accepted()) {
        out << over_pairs << format_text(" %17s |", "block sends it to")
            << format_text(" %20s |", "error, degrees") << format_text(" %7s", "leave-")
            << (shares ? " | resid." : "") << "\n"
            << format_text(pair_cols, "pair", "line", "x", "y", "pan", "tilt")
            << format_text(" %5s %5s %5s |", "pan", "tilt", "zoom")
            << format_text(" %6s %6s %6s |", "pan", "tilt", "angle")
            << format_text(" %7s", "one-out") << (shares ? " | share" : "") << "\n";
    } else {
        out << over_pairs << format_text(" %13s |", "refused fit") << " without this pair\n"
            << format_text(pair_cols, "pair", "line", "x", "y", "pan", "tilt")
            << format_text(" %7s %5s |", "misses", "share") << " the library\n";
    }
    for (const PairRow &row : a.rows) {
        const Pair &p = row.pair;
        out << format_text("%4d %4d  %5d %5d  %5d %5d  |", row.index, p.line, p.x, p.y, p.pan,
                           p.tilt);
        if (a.accepted()) {
            // Pan and tilt errors carry a sign, to show a lean in one direction across the pairs;
            // the angle is a size without direction.
            out << format_text(" %5d %5d %5d |", row.at.value.pan, row.at.value.tilt,
                               row.at.value.zoom)
                << format_text(" %+6.2f %+6.2f %6.2f |", row.err_pan, row.err_tilt, row.err);
            // Three states: a leave-one-out error, a fit that was rejected without this pair, or
            // no result. Both fillers are eight characters wide, like " %7.2f", so the columns
            // after them stay in line.
            out << (row.loo ? format_text(" %7.2f", row.loo_err)
                            : std::string(row.loo_rejected ? "   rej. " : "       -"));
            if (shares) out << format_text(" | %5lld", static_cast<long long>(row.share));
        } else {
            // fit_err is the pair's miss in the fit that was refused, which the bad pairs have
            // already pulled off. The last column, from the fit without the pair, is the better
            // guide to which one to drop.
            out << format_text(" %7.2f %5lld | ", row.fit_err, static_cast<long long>(row.share));
            out << (row.loo ? format_text("accepts, misses it by %.2f deg", row.loo_err)
                            : std::string(row.loo_rejected ? "still rejects" : "-"));
        }
        // A row gets at most one of these remarks, the first that applies: a flag outranks a
        // target off the ground, and that outranks a suggested drop.
        if (row.flagged) {
            out << (a.suspect_setup ? "  <- off (check the settings first)" : "  <- click again");
        } else if (row.off_ground) {
            out << format_text("  <- off the ground, about %.1f m up", row.off_ground_height);
        } else if (row.dropped && !a.accepted() && !a.suspect_setup) {
            // With a likelier cause in the settings or the pan sense, the
            // pairs are not to blame.
            out << "  <- drop";
        }
        // Stands apart from the chain above, so it can follow any remark. It needs a drop set that
        // passes, because drop_err is measured in that fit, and it is skipped when the row already
        // shows a leave-one-out miss.
        if (row.dropped && a.drop_set_passes && !row.loo) {
            out << format_text(" (%.2f deg off)", row.drop_err);
        }
        out << "\n";
    }
    if (a.accepted() && shares) {
        out << "residual test (the library's, as QZFPTZ_EXT_CalibrateCore reports it): sum "
            << a.report.fixed_residual_sum << ", bound " << kResidualBound << "\n";
    }
}

void print_verdict(std::ostream &out, const Analysis &a) {
    if (a.accepted()) {
        print_accepted_verdict(out, a);
    } else {
        print_rejected_verdict(out, a);
    }
}

void print_warnings(std::ostream &out, const std::vector<std::string> &warnings) {
    for (const std::string &w : warnings) out << "warning: " << w << "\n";
}

// The column order must match print_locate_row, which writes its values without names.
void print_locate_header(std::ostream &out) {
    out << "l,t,r,b,rc,pan,tilt,zoom\n";
}

// A rectangle that could not be located still gets a row, which keeps the output in step with the
// input. Read rc before using pan, tilt and zoom, as they are printed whatever the status.
void print_locate_row(std::ostream &out, const Rect &rect, const LocateOutcome &at) {
    out << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom << ","
        << status_code(at.status) << "," << at.value.pan << "," << at.value.tilt << ","
        << at.value.zoom << "\n";
}

}  // namespace fptz_tool
