/*
 * Turns golden-vector cases into single text lines and reads them back. The writers append fields
 * in a fixed order, and the readers step through the same order with a Tokens cursor, so a field
 * added or moved on one side has to change on the other. The expected outcome has its own writer
 * and reader, shared by case lines and A lines. Readers stop at the first fault with a short
 * reason, and their output may then be partly filled. Checks made while reading are preconditions
 * for the code that later passes these arrays to the library.
 */
#include "vector_case.h"

#include <cstddef>

namespace qzfptz_vectors {

namespace {

void append_int(std::string &out, int64_t v) {
    out += std::to_string(v);
}

// An empty list adds nothing after the equals sign, which parse_list reads back as the empty list.
void append_list(std::string &out, const int32_t *v, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (i) out += ',';
        append_int(out, v[i]);
    }
}

void append_list(std::string &out, const std::vector<int32_t> &v) {
    append_list(out, v.data(), v.size());
}

// The separating space is written in front of the key, so fields can follow one another without
// any of them knowing whether it is the last.
void append_field(std::string &out, const char *key) {
    out += ' ';
    out += key;
    out += '=';
}

// Reads a decimal int32: an optional minus sign and at least one digit.
bool parse_int(const std::string &s, int32_t *v) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    // Refuses both the empty string and a lone minus sign.
    if (i == s.size()) return false;
    int64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        magnitude = magnitude * 10 + (s[i] - '0');
        // Testing after each digit keeps the int64 far from overflow however long the text is.
        // 2147483648 itself has to pass here, because with a minus sign it is the smallest int32.
        if (magnitude > INT64_C(2147483648)) return false;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    // Without a sign 2147483648 is one too large and is refused here.
    if (value > INT32_MAX || value < INT32_MIN) return false;
    *v = static_cast<int32_t>(value);
    return true;
}

// A comma-separated list; the empty string is the empty list.
bool parse_list(const std::string &s, std::vector<int32_t> *out) {
    out->clear();
    if (s.empty()) return true;
    size_t start = 0;
    for (;;) {
        const size_t comma = s.find(',', start);
        const std::string item =
            s.substr(start, comma == std::string::npos ? comma : comma - start);
        int32_t v = 0;
        // An empty item is not a number, so "1,,2" and "1," both fail. The values read before the
        // fault stay in the output.
        if (!parse_int(item, &v)) return false;
        out->push_back(v);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

bool parse_fixed_list(const std::string &s, int32_t *out, size_t n) {
    std::vector<int32_t> v;
    // Reading into a temporary list first leaves the output untouched unless exactly n values were
    // found.
    if (!parse_list(s, &v) || v.size() != n) return false;
    for (size_t i = 0; i < n; ++i) out[i] = v[i];
    return true;
}

// "<count>:<rest>"
bool split_counted(const std::string &s, int32_t *count, std::string *rest) {
    // Splits at the first colon: "3:10,20,30" gives 3 and "10,20,30". The count is not checked
    // against the rest here, as some cases need them to disagree.
    const size_t colon = s.find(':');
    if (colon == std::string::npos) return false;
    *rest = s.substr(colon + 1);
    return parse_int(s.substr(0, colon), count);
}

// Walks the space-separated tokens of a line, each "key=value" in a fixed
// order.
class Tokens {
public:
    // Empty pieces are skipped, so repeated, leading or trailing spaces do no harm. It also means
    // that a case name cannot contain a space.
    explicit Tokens(const std::string &line) {
        size_t start = 0;
        while (start <= line.size()) {
            const size_t space = line.find(' ', start);
            const size_t end = space == std::string::npos ? line.size() : space;
            if (end > start) items_.push_back(line.substr(start, end - start));
            if (space == std::string::npos) break;
            start = space + 1;
        }
    }

    bool word(std::string *out) {
        if (next_ >= items_.size()) return false;
        *out = items_[next_++];
        return true;
    }

    // The word is consumed even when it differs, so a caller has to give up on false and cannot
    // try another word in its place.
    bool literal(const char *expected) {
        std::string w;
        return word(&w) && w == expected;
    }

    // Unlike literal(), this moves on only when the key matches. Including the equals sign in the
    // comparison keeps a key from matching a longer one that starts with the same letters.
    bool value(const char *key, std::string *out) {
        if (next_ >= items_.size()) return false;
        const std::string &t = items_[next_];
        const std::string prefix = std::string(key) + "=";
        if (t.compare(0, prefix.size(), prefix) != 0) return false;
        *out = t.substr(prefix.size());
        ++next_;
        return true;
    }

    // A missing field is not an error: the result is true, present is false, and the cursor stays
    // where it was for the next field.
    bool optional_value(const char *key, std::string *out, bool *present) {
        *present = false;
        if (next_ >= items_.size()) return true;
        if (items_[next_].compare(0, std::string(key).size() + 1, std::string(key) + "=") != 0) {
            return true;
        }
        *present = true;
        return value(key, out);
    }

    // Tells whether all tokens were used; the outcome reader checks this last so that surplus
    // fields are refused.
    bool done() const { return next_ == items_.size(); }

private:
    std::vector<std::string> items_;
    size_t next_ = 0;
};

// Returns false so that a reader can set the reason and leave in one statement.
bool fail(std::string *error, const char *what) {
    *error = what;
    return false;
}

// The size before the colon is the size word of the call, not a promise about the hex digits. A
// locate case can thus hand over a wrong size together with a complete block.
bool parse_block(const std::string &s, int32_t *size, std::vector<unsigned char> *bytes) {
    std::string hex;
    return split_counted(s, size, &hex) && from_hex(hex, bytes);
}

// The expected part of a line: " expect" and the outcome's fields, which
// depend on the case's kind.
void append_expectation(std::string &out, char kind, const Outcome &e) {
    out += " expect";
    if (kind == 'S') {
        append_field(out, "size");
        append_int(out, e.size);
        // Leaving the field out is how a line says that init is not to be run; the reader turns
        // its absence back into has_used = false.
        if (e.has_used) {
            append_field(out, "used");
            append_int(out, e.used);
        }
        return;
    }
    append_field(out, "rc");
    append_int(out, e.rc);
    if (kind == 'L') {
        append_field(out, "result");
        const int32_t r[3] = {e.pan, e.tilt, e.zoom};
        append_list(out, r, 3);
        return;
    }
    append_field(out, "block");
    append_int(out, e.block_size);
    out += ':';
    out += to_hex(e.block);
    append_field(out, "x");
    append_list(out, e.x);
    append_field(out, "y");
    append_list(out, e.y);
}

// Reads what append_expectation wrote; `n` is the length of a calibration
// case's arrays.
bool parse_expectation(Tokens &t, char kind, size_t n, Outcome *e, std::string *error) {
    std::string v;
    // The cursor must stand right behind the input fields, or behind the platform in an A line.
    if (!t.literal("expect")) return fail(error, "no expect");
    if (kind == 'S') {
        if (!t.value("size", &v) || !parse_int(v, &e->size)) return fail(error, "bad size=");
        if (!t.optional_value("used", &v, &e->has_used)) return fail(error, "bad used=");
        if (e->has_used && !parse_int(v, &e->used)) return fail(error, "bad used=");
        // Surplus tokens make the line malformed, so a misspelt or doubled field is not silently
        // ignored.
        return t.done() ? true : fail(error, "trailing fields");
    }
    if (!t.value("rc", &v) || !parse_int(v, &e->rc)) return fail(error, "bad rc=");
    if (kind == 'L') {
        int32_t r[3];
        if (!t.value("result", &v) || !parse_fixed_list(v, r, 3)) return fail(error, "bad result=");
        e->pan = r[0];
        e->tilt = r[1];
        e->zoom = r[2];
        return t.done() ? true : fail(error, "trailing fields");
    }
    if (!t.value("block", &v) || !parse_block(v, &e->block_size, &e->block)) {
        return fail(error, "bad expected block=");
    }
    // The arrays after the call have as many values as those handed over, so another length can
    // only be a damaged line.
    if (!t.value("x", &v) || !parse_list(v, &e->x) || e->x.size() != n) {
        return fail(error, "bad expected x=");
    }
    if (!t.value("y", &v) || !parse_list(v, &e->y) || e->y.size() != n) {
        return fail(error, "bad expected y=");
    }
    return t.done() ? true : fail(error, "trailing fields");
}

}  // namespace

std::string to_hex(const std::vector<unsigned char> &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // High half first, always two digits: 10 becomes "0a", which lets the reader work in fixed
        // pairs.
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Accepts only what to_hex writes, so upper-case digits are refused. The output is cleared first,
// and after a bad digit it keeps the bytes decoded up to there.
bool from_hex(const std::string &hex, std::vector<unsigned char> *bytes) {
    bytes->clear();
    if (hex.size() % 2 != 0) return false;
    auto nibble = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]);
        const int lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // "1f" gives 1 * 16 + 15 = 31.
        bytes->push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

// Must stay in step with parse_case: kind and name, then init and zoom for each kind, then the
// fields of that kind, and the expectation last.
std::string format_case(const Case &c) {
    std::string out(1, c.kind);
    out += ' ';
    out += c.id;
    append_field(out, "init");
    append_int(out, c.init_width);
    out += ',';
    append_int(out, c.init_height);
    append_field(out, "zoom");
    append_int(out, c.zoom_count);
    out += ':';
    append_list(out, c.zoom_table);
    // A memory-size case ends after the zoom table, because it makes no configuration call.
    if (c.kind != 'S') {
        append_field(out, "config");
        append_list(out, c.config, kConfigWords);
    }
    if (c.kind == 'L') {
        append_field(out, "block");
        append_int(out, c.block_size);
        out += ':';
        out += to_hex(c.block);
        append_field(out, "rect");
        append_list(out, c.rect, 4);
        append_field(out, "image");
        append_list(out, c.image, 2);
    } else if (c.kind == 'C') {
        append_field(out, "count");
        append_int(out, c.count);
        append_field(out, "image");
        append_list(out, c.image, 2);
        append_field(out, "x");
        append_list(out, c.x);
        append_field(out, "y");
        append_list(out, c.y);
        append_field(out, "pan");
        append_list(out, c.pan);
        append_field(out, "tilt");
        append_list(out, c.tilt);
    }
    append_expectation(out, c.kind, c.expect);
    return out;
}

// The inputs are not repeated: the name alone ties the line to its case, so renaming a case
// orphans its alternatives.
std::string format_alternative(const Case &c, const std::string &platform, const Outcome &o) {
    std::string out = "A " + c.id + " " + platform;
    append_expectation(out, c.kind, o);
    return out;
}

// Reads just the first three words and ignores the rest, which lets a loader sort lines by case
// and platform before it has the case at hand.
bool parse_alternative_key(const std::string &line, std::string *id, std::string *platform) {
    Tokens t(line);
    return t.literal("A") && t.word(id) && t.word(platform);
}

bool parse_alternative(const std::string &line, const Case &c, Outcome *o, std::string *error) {
    *o = Outcome{};
    Tokens t(line);
    std::string id, platform;
    if (!t.literal("A") || !t.word(&id) || !t.word(&platform)) return fail(error, "bad A line");
    if (id != c.id) return fail(error, "the A line names another case");
    // For S and L cases c.x is empty and the length passed on is 0, which those kinds do not use.
    // The platform was read only to step over it; choosing the right one is up to the caller.
    return parse_expectation(t, c.kind, c.x.size(), o, error);
}

bool parse_case(const std::string &line, Case *c, std::string *error) {
    *c = Case{};
    Tokens t(line);
    std::string kind, v;
    // The length test on the kind rejects words such as "Sx" before the first character is taken
    // as the kind.
    if (!t.word(&kind) || kind.size() != 1 || (kind != "S" && kind != "L" && kind != "C")) {
        return fail(error, "the line starts with neither S, L nor C");
    }
    c->kind = kind[0];
    if (!t.word(&c->id)) return fail(error, "no case name");

    int32_t init[2];
    if (!t.value("init", &v) || !parse_fixed_list(v, init, 2)) return fail(error, "bad init=");
    c->init_width = init[0];
    c->init_height = init[1];
    std::string rest;
    if (!t.value("zoom", &v) || !split_counted(v, &c->zoom_count, &rest) ||
        !parse_list(rest, &c->zoom_table)) {
        return fail(error, "bad zoom=");
    }
    // The test for at least 1 comes first, because a negative count cast to size_t would turn into
    // a huge number.
    const bool full_table =
        c->zoom_count >= 1 && c->zoom_table.size() == static_cast<size_t>(c->zoom_count);
    if (c->kind == 'S') {
        if (!parse_expectation(t, 'S', 0, &c->expect, error)) return false;
        // Init is given the table, so a size query expected to succeed needs it complete. When the
        // expected size is zero or negative, the count is meant to be refused and the table may be
        // missing.
        if (c->expect.has_used && c->expect.size > 0 && !full_table) {
            return fail(error, "used= needs the whole zoom table");
        }
        return true;
    }
    if (!full_table) return fail(error, "zoom= must list zoom_count values");

    // The configuration has to be read before the block, because fisheye() looks into it to decide
    // how many bytes a block must have.
    if (!t.value("config", &v) || !parse_fixed_list(v, c->config, kConfigWords)) {
        return fail(error, "config= needs 32 values");
    }
    if (c->kind == 'L') {
        // Nine doubles of 8 bytes make 72, six int32 of 4 bytes make 24.
        const size_t block_bytes = c->fisheye() ? 72 : 24;
        if (!t.value("block", &v) || !parse_block(v, &c->block_size, &c->block) ||
            c->block.size() != block_bytes) {
            return fail(error, "bad block= (24 bytes for a fixed master, 72 for a fisheye)");
        }
        if (!t.value("rect", &v) || !parse_fixed_list(v, c->rect, 4))
            return fail(error, "bad rect=");
        // The values are cast to int16 when the call is made; without this check 40000 would
        // arrive there as -25536.
        for (int32_t r : c->rect) {
            if (r < INT16_MIN || r > INT16_MAX) return fail(error, "rect= outside int16");
        }
        if (!t.value("image", &v) || !parse_fixed_list(v, c->image, 2)) {
            return fail(error, "bad image=");
        }
        return parse_expectation(t, 'L', 0, &c->expect, error);
    }

    if (!t.value("count", &v) || !parse_int(v, &c->count)) return fail(error, "bad count=");
    if (!t.value("image", &v) || !parse_fixed_list(v, c->image, 2))
        return fail(error, "bad image=");
    if (!t.value("x", &v) || !parse_list(v, &c->x)) return fail(error, "bad x=");
    if (!t.value("y", &v) || !parse_list(v, &c->y)) return fail(error, "bad y=");
    if (!t.value("pan", &v) || !parse_list(v, &c->pan)) return fail(error, "bad pan=");
    if (!t.value("tilt", &v) || !parse_list(v, &c->tilt)) return fail(error, "bad tilt=");
    // The common length n, not count, measures the arrays. With four values each, count=4 is
    // accepted, count=5 is refused, and count=101 is accepted as a count outside 1 to 100.
    const size_t n = c->x.size();
    if (n == 0 || c->y.size() != n || c->pan.size() != n || c->tilt.size() != n) {
        return fail(error, "x=, y=, pan=, tilt= need one length of at least 1");
    }
    // A count the library must refuse may exceed the arrays.
    if (c->count >= 1 && c->count <= 100 && static_cast<size_t>(c->count) > n) {
        return fail(error, "the arrays are shorter than count");
    }
    // Passing n makes the expected x= and y= match the input arrays in length.
    return parse_expectation(t, 'C', n, &c->expect, error);
}

}  // namespace qzfptz_vectors
