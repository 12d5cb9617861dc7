/*
 * Turns one line of text into a call of the extension and its outcome back into comparable text.
 * parse_case splits the line into named fields, run_case picks a replay function by kind, and that
 * function builds the call's structs from the input fields and returns its results as fields in a
 * fixed order. compare then sets those beside the expected ones position by position. Inputs and
 * outcomes share one textual form, so the generator records an outcome with the same run_case that
 * later replays it. No state is kept between cases: each replay that needs a core instance builds
 * its own.
 */
#include "ext_vector_case.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "qzfptz.h"
#include "qzfptz_ext.h"

namespace ext_vectors {

namespace {

// An empty string gives no parts, but empty parts inside a string are kept: "4,,7" gives three and
// "4," gives two. An empty list field thus means no elements, not one zero.
std::vector<std::string> split(const std::string &s, char sep) {
    std::vector<std::string> out;
    if (s.empty()) return out;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        // On the last part at is npos, and substr with that length takes the rest of the string.
        out.push_back(s.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// Does not report bad text: strtol reads a part that does not start with a number as 0.
std::vector<int32_t> ints(const std::string &s) {
    std::vector<int32_t> out;
    for (const std::string &t : split(s, ','))
        out.push_back(static_cast<int32_t>(std::strtol(t.c_str(), nullptr, 10)));
    return out;
}

std::vector<double> doubles(const std::string &s) {
    std::vector<double> out;
    for (const std::string &t : split(s, ',')) out.push_back(std::strtod(t.c_str(), nullptr));
    return out;
}

// Meant for integers. A stream writes doubles with six significant digits by default, which is why
// doubles go through nums, and it would write a byte type as characters.
template <typename T>
std::string join(const T *v, size_t n) {
    std::ostringstream o;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) o << ',';
        o << v[i];
    }
    return o.str();
}

// Shortest form that reads back to the same double.
std::string num(double v) {
    // The longest output, sign, 17 digits, point and an exponent such as e-308, takes 24
    // characters, so 40 leaves room.
    char buf[40];
    // 0.1 already reads back at 15 digits, while 0.1 + 0.2 needs all 17 (0.30000000000000004). 17
    // digits suffice for any finite double; a NaN equals nothing, so the loop runs out and its
    // last text is kept.
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

std::string nums(const double *v, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += (i > 0 ? "," : "") + num(v[i]);
    return s;
}

// A core instance made and configured from a case's common fields.
class Instance {
public:
    explicit Instance(const Fields &in) {
        // A picture size with fewer than two numbers makes at() throw instead of passing on a
        // made-up size.
        const std::vector<int32_t> init = ints(field(in, "init"));
        zoom_ = ints(field(in, "zoom"));
        QZFPTZ_INIT_PARAM p{init.at(0), init.at(1), zoom_.data(),
                            static_cast<int32_t>(zoom_.size())};
        const int32_t size = QZFPTZ_cal_mem_size(&p);
        // The 16 spare bytes pay for the alignment in memory(), which skips at most 15, so the
        // full size asked for remains after it.
        storage_.assign(static_cast<size_t>(size) + 16, 0);
        QZFPTZ_init(memory(), &p);
        const std::vector<int32_t> words = ints(field(in, "config"));
        QZFPTZ_CONFIG c;
        // The config field is the struct's own memory written as int32 words, so it is copied back
        // as bytes and not member by member. The generator makes the words with the opposite copy.
        std::memcpy(&c, words.data(), sizeof c);
        QZFPTZ_set_config(memory(), &c);
    }
    // Rounds the buffer's start up to a multiple of 16: an address ending at remainder 5 moves on
    // by 11, and an aligned one by 0 thanks to the outer modulo. The result is the same on each
    // call only while storage_ is not reallocated, so nothing may resize it after the constructor.
    void *memory() {
        const auto raw = reinterpret_cast<uintptr_t>(storage_.data());
        return storage_.data() + ((16 - raw % 16) % 16);
    }

private:
    // A member and not a local, so that the table whose address went to QZFPTZ_init lives as long
    // as the core memory.
    std::vector<int32_t> zoom_;
    std::vector<unsigned char> storage_;
};

// Owns the lists that param points into. It has to outlive the call that takes param, and a copy's
// param would still point into the original's vectors.
struct PairInputs {
    std::vector<int32_t> x, y, pan, tilt, image;
    QZFPTZ_EXT_CALI_PARAM param{};
    explicit PairInputs(const Fields &in) {
        x = ints(field(in, "x"));
        y = ints(field(in, "y"));
        pan = ints(field(in, "pan"));
        tilt = ints(field(in, "tilt"));
        image = ints(field(in, "image"));
        param.size = static_cast<int32_t>(sizeof param);
        // Taken from its own field, not from the lengths of the lists.
        param.count = static_cast<int32_t>(std::strtol(field(in, "count").c_str(), nullptr, 10));
        param.master_x = x.data();
        param.master_y = y.data();
        param.dome_pan = pan.data();
        param.dome_tilt = tilt.data();
        param.image_width = image.at(0);
        param.image_height = image.at(1);
        param.model = static_cast<int32_t>(std::strtol(field(in, "model").c_str(), nullptr, 10));
        param.flags = static_cast<int32_t>(std::strtol(field(in, "flags").c_str(), nullptr, 10));
        param.mount_height_m = std::strtod(field(in, "height").c_str(), nullptr);
        // Absent in the cases made before the field existed: 0.
        param.master_hfov_deg = std::strtod(field(in, "hfov").c_str(), nullptr);
    }
};

Fields run_calibrate(const Case &c) {
    Instance inst(c.inputs);
    PairInputs p(c.inputs);
    QZFPTZ_EXT_BLOCK block;
    QZFPTZ_EXT_REPORT r;
    std::memset(&block, 0, sizeof block);
    std::memset(&r, 0, sizeof r);
    // Set after the memset, which would otherwise wipe it.
    r.size = static_cast<int32_t>(sizeof r);
    const int32_t rc = QZFPTZ_EXT_Calibrate(inst.memory(), &p.param, &block, &r);
    Fields out{{"rc", std::to_string(rc)}};
    // A failed calibration is recorded by its code alone, so its outcome has one field.
    if (rc != QZFPTZ_EXT_OK) return out;
    const size_t n = static_cast<size_t>(r.count);
    // has_offset must stay last: the generator reads the last character of the "report" field to
    // decide whether a block has geometry and can be given target heights.
    const int32_t head[6] = {r.model, r.reason, r.count, r.used_count, r.left_out, r.has_offset};
    const double loos[3] = {r.rotation_loo_deg, r.plane_loo_deg, r.level_loo_deg};
    const double geometry[7] = {r.offset_m[0],     r.offset_m[1],      r.offset_m[2],
                                r.dome_height_m,   r.ground_normal[0], r.ground_normal[1],
                                r.ground_normal[2]};
    // The order of these pushes is part of the recorded format, because compare matches fields by
    // position. A new field or a new order makes existing cases fail.
    out.push_back({"block", to_hex(block.bytes, static_cast<size_t>(block.size))});
    out.push_back({"report", join(head, 6)});
    out.push_back({"rms", num(r.rms_residual_deg)});
    out.push_back({"model_loo", nums(loos, 3)});
    out.push_back({"geometry", nums(geometry, 7)});
    out.push_back({"residual", nums(r.residual_deg, n)});
    out.push_back({"loo", nums(r.loo_deg, n)});
    // The cases that give a field of view (made since it exists) record
    // the metric geometry's appended report fields as well.
    if (!field(c.inputs, "hfov").empty()) {
        // The test is on the text, not the number: a case with hfov=0 records these fields too,
        // and only one without a value skips them.
        const int32_t metric[4] = {r.focal_source, r.has_focal_estimate, r.focal_determined,
                                   r.has_spread};
        const double focal[7] = {r.focal_length_px,     r.focal_length_sd_px, r.hfov_deg,
                                 r.principal_x_px,      r.principal_y_px,     r.focal_estimate_px,
                                 r.focal_estimate_sd_px};
        const double spread[4] = {r.offset_sd_m[0], r.offset_sd_m[1], r.offset_sd_m[2],
                                  r.dome_height_sd_m};
        out.push_back({"metric", join(metric, 4)});
        out.push_back({"focal", nums(focal, 7)});
        out.push_back({"spread", nums(spread, 4)});
    }
    return out;
}

Fields run_core_fit(const Case &c) {
    Instance inst(c.inputs);
    PairInputs p(c.inputs);
    std::vector<uint8_t> mask;
    // An empty mask field leaves the vector empty, and the call below then gets a null pointer
    // instead of a mask.
    for (int32_t v : ints(field(c.inputs, "mask"))) mask.push_back(static_cast<uint8_t>(v));
    unsigned char block[QZFPTZ_FISHEYE_BLOCK_SIZE] = {};
    int32_t size = 0;
    QZFPTZ_EXT_REPORT r;
    std::memset(&r, 0, sizeof r);
    r.size = static_cast<int32_t>(sizeof r);
    const int32_t rc = QZFPTZ_EXT_CalibrateCore(
        inst.memory(), &p.param, mask.empty() ? nullptr : mask.data(), block, &size, &r);
    Fields out{{"rc", std::to_string(rc)}};
    // Unlike run_calibrate, a refusal is recorded in full, since its report is part of the
    // outcome.
    if (rc != QZFPTZ_EXT_OK && rc != QZFPTZ_EXT_ERR_REFUSED) return out;
    const size_t n = static_cast<size_t>(r.count);
    const int32_t head[5] = {r.model, r.reason, r.count, r.used_count, r.left_out};
    std::string fixed = std::to_string(r.fixed_passed) + "," +
                        std::to_string(r.fixed_residual_sum) + "," + join(r.fixed_values, 6);
    const double fisheye[2] = {r.fisheye_orthogonality, r.fisheye_det};
    // On a refusal the length is 0, so the field is written as "block=" with nothing after it and
    // the other fields keep their positions.
    out.push_back({"block", to_hex(block, static_cast<size_t>(rc == QZFPTZ_EXT_OK ? size : 0))});
    out.push_back({"report", join(head, 5)});
    out.push_back({"fixed", fixed});
    out.push_back({"share", join(r.fixed_share, n)});
    out.push_back({"rms", num(r.rms_residual_deg)});
    out.push_back({"fisheye", nums(fisheye, 2)});
    out.push_back({"residual", nums(r.residual_deg, n)});
    out.push_back({"loo", nums(r.loo_deg, n)});
    return out;
}

Fields run_locate(const Case &c) {
    Instance inst(c.inputs);
    // Exactly the block's bytes, so that a read past them shows under a
    // sanitizer.
    const std::vector<unsigned char> block = from_hex(field(c.inputs, "block"));
    const std::vector<int32_t> rect = ints(field(c.inputs, "rect"));
    const std::vector<int32_t> image = ints(field(c.inputs, "image"));
    QZFPTZ_EXT_LOCATE_PARAM p{};
    p.size = static_cast<int32_t>(sizeof p);
    p.block = block.data();
    // The size passed is the one the case states, not block.size().
    p.block_size = static_cast<int32_t>(std::strtol(field(c.inputs, "size").c_str(), nullptr, 10));
    p.left = static_cast<int16_t>(rect.at(0));
    p.top = static_cast<int16_t>(rect.at(1));
    p.right = static_cast<int16_t>(rect.at(2));
    p.bottom = static_cast<int16_t>(rect.at(3));
    p.image_width = image.at(0);
    p.image_height = image.at(1);
    p.target_height_m = std::strtod(field(c.inputs, "th").c_str(), nullptr);
    // A standing target's aim (flags and fraction): the findings are
    // recorded too, every double exactly.
    const std::string aim = field(c.inputs, "aim");
    // Without an aim field p.info stays null and the aim members stay 0 from p's initialisation,
    // so such cases replay a plain locate.
    QZFPTZ_EXT_LOCATE_INFO info{};
    if (!aim.empty()) {
        const std::vector<double> a = doubles(aim);
        p.aim_flags = static_cast<int32_t>(a.at(0));
        p.aim_fraction = a.at(1);
        // A non-zero fill makes a member the call leaves unwritten stand out in the recorded
        // numbers, where a zero could pass for an answer.
        std::memset(&info, 0x5A, sizeof info);
        info.size = static_cast<int32_t>(sizeof info);
        p.info = &info;
    }
    // The result is recorded whatever the code, so the -7 values show whether a failing call wrote
    // to it.
    QZFPTZ_LOCATE_RESULT r{-7, -7, -7};
    const int32_t rc = QZFPTZ_EXT_Locate(inst.memory(), &p, &r);
    const int32_t result[3] = {r.pan, r.tilt, r.zoom};
    Fields out{{"rc", std::to_string(rc)}, {"result", join(result, 3)}};
    if (!aim.empty() && rc == QZFPTZ_EXT_OK) {
        const int32_t kinds[3] = {info.aim, info.height_source, info.foot_on_ground};
        const double values[7] = {
            info.target_height_m, info.target_width_m, info.distance_m, info.foot_x,
            info.foot_y,          info.top_x,          info.top_y};
        out.push_back({"found", join(kinds, 3)});
        out.push_back({"measures", nums(values, 7)});
    }
    return out;
}

// Needs no core instance: the block's bytes and stated size are the only inputs. model and kind
// start at -7 so that an output left unwritten shows.
Fields run_check(const Case &c) {
    const std::vector<unsigned char> block = from_hex(field(c.inputs, "block"));
    const int32_t size =
        static_cast<int32_t>(std::strtol(field(c.inputs, "size").c_str(), nullptr, 10));
    int32_t model = -7, kind = -7;
    const int32_t rc = QZFPTZ_EXT_CheckBlock(block.data(), size, &model, &kind);
    return {{"rc", std::to_string(rc)},
            {"model", std::to_string(model)},
            {"kind", std::to_string(kind)}};
}

// Names the fields that compare may judge by number. Those not listed must match as text,
// including "focal", "spread" and "measures", although they hold doubles.
bool tolerant(const std::string &key) {
    return key == "rms" || key == "model_loo" || key == "geometry" || key == "residual" ||
           key == "loo" || key == "fisheye";
}

}  // namespace

// Returns the first match. A missing field and one with an empty value look the same to callers,
// and the number readers turn both into 0 or an empty list.
std::string field(const Fields &f, const std::string &key) {
    for (const auto &kv : f) {
        if (kv.first == key) return kv.second;
    }
    return "";
}

bool parse_case(const std::string &line, Case *c, std::string *error) {
    // *error is left untouched here, so a caller that wants to tell a skipped line from a
    // malformed one has to pass in an empty string.
    if (line.empty() || line[0] == '#') return false;
    const std::vector<std::string> t = split(line, ' ');
    if (t.size() < 3) {
        *error = "too few tokens";
        return false;
    }
    *c = Case{};
    c->kind = t[0];
    c->name = t[1];
    bool after = false;
    for (size_t i = 2; i < t.size(); ++i) {
        if (t[i] == "expect") {
            after = true;
            continue;
        }
        // The first '=' divides name from value, so a value may be empty ("mask=") or contain '='
        // itself. A doubled or trailing space yields an empty token, which is refused as having no
        // '='.
        const size_t eq = t[i].find('=');
        // The inputs of kind A are bare words, so they are taken before the search for '=' can
        // refuse them. After "expect" its tokens are name=value like the others.
        if (c->kind == "A" && !after) {
            c->inputs.push_back({"platforms", t[i]});
            continue;
        }
        if (eq == std::string::npos) {
            *error = "token without '=': " + t[i];
            return false;
        }
        (after ? c->expected : c->inputs).push_back({t[i].substr(0, eq), t[i].substr(eq + 1)});
    }
    if (!after) {
        *error = "no expect";
        return false;
    }
    return true;
}

// The inverse of parse_case, for example "K n block=00 size=1 expect rc=1". Names and values must
// not contain a space, since that is the separator.
std::string format_case(const Case &c) {
    std::string s = c.kind + " " + c.name;
    for (const auto &kv : c.inputs)
        s += " " + (c.kind == "A" ? kv.second : kv.first + "=" + kv.second);
    s += " expect";
    for (const auto &kv : c.expected) s += " " + kv.first + "=" + kv.second;
    return s;
}

Fields run_case(const Case &c) {
    if (c.kind == "C") return run_calibrate(c);
    if (c.kind == "S") return run_core_fit(c);
    if (c.kind == "L") return run_locate(c);
    if (c.kind == "K") return run_check(c);
    // Kind A ends up here as well, as it has no call to replay. The error comes back as a field,
    // so compare reports it as a difference.
    return {{"error", "unknown kind " + c.kind}};
}

std::string compare(const Fields &expected, const Fields &got, double tolerance) {
    // The code is added because a failed call often returns fewer fields, and the count alone
    // would not tell why.
    if (expected.size() != got.size()) {
        return "fields differ: expected " + std::to_string(expected.size()) + ", got " +
               std::to_string(got.size()) + " (rc " + field(got, "rc") + ")";
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto &e = expected[i];
        const auto &g = got[i];
        if (e.first != g.first) return "field " + e.first + " missing";
        // Equal text settles most fields without parsing, and lets two "nan" values match, which
        // the numeric test below would reject.
        if (e.second == g.second) continue;
        if (!tolerant(e.first)) return e.first + ": expected " + e.second + ", got " + g.second;
        const std::vector<double> a = doubles(e.second), b = doubles(g.second);
        if (a.size() != b.size()) return e.first + ": lengths differ";
        for (size_t k = 0; k < a.size(); ++k) {
            // Written as a negated <= so that a NaN on either side counts as a difference. With
            // tolerance 0 the texts "0" and "-0" still agree; with 1e-9, 0.5 and 0.5000000001 do
            // too.
            if (!(std::fabs(a[k] - b[k]) <= tolerance)) {
                return e.first + "[" + std::to_string(k) + "]: expected " + num(a[k]) + ", got " +
                       num(b[k]);
            }
        }
    }
    return "";
}

// Kinds L and K also get 1e-9, but it has no effect on them: none of their outcome fields is
// listed in tolerant.
double report_tolerance(const Case &c) {
    return c.kind == "C" ? 0 : 1e-9;
}

std::string to_hex(const unsigned char *p, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        // High half first, so 0x4b becomes "4b", the order from_hex reads.
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

std::vector<unsigned char> from_hex(const std::string &s) {
    std::vector<unsigned char> out;
    // The bound i + 1 drops an odd last digit: "4b5" gives the single byte 0x4b.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        out.push_back(static_cast<unsigned char>(std::strtol(s.substr(i, 2).c_str(), nullptr, 16)));
    }
    return out;
}

}  // namespace ext_vectors
