/*
 * Finds the likeliest name for a misspelt one by edit distance. Only the given name is normalised,
 * to lower case with underscores, so candidates should already be in that form.
 */
#include "name_suggest.h"

#include <algorithm>
#include <cctype>

namespace fptz_tool {

size_t edit_distance(const std::string &a, const std::string &b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // One row serves for the whole table: diagonal saves the previous pass's value at j - 1,
        // which has been overwritten by then.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const size_t substitute = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitute});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string nearest_name(const std::string &given, const std::vector<std::string> &candidates) {
    std::string lowered = given;
    for (char &c : lowered) {
        c = (c == '-' || c == ' ') ? '_'
                                   : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string best;
    size_t best_distance = 0;
    for (const std::string &c : candidates) {
        const size_t d = edit_distance(lowered, c);
        // The strict comparison keeps the earlier candidate on a tie.
        if (best.empty() || d < best_distance) {
            best = c;
            best_distance = d;
        }
    }
    // A third of the name may be wrong, but at least two edits are allowed.
    const size_t allowed = std::max<size_t>(2, best.size() / 3);
    // A best match of 12 letters allows 4 edits, one of 3 letters allows 2. With no candidates
    // best is still empty.
    return best_distance <= allowed ? best : std::string();
}

}  // namespace fptz_tool
