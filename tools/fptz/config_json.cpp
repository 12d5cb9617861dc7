/*
 * Turns JSON text into a checked ToolConfig and a configuration record back into JSON. Parsing
 * first goes through the keys to refuse unknown names, then reads the image size, asks for the
 * library's defaults for that size and zoom table, and lays the file's values over them. The
 * kFields table drives the name lookup, the overlay, the list of valid names and the export, so
 * these agree on the names. Values that cannot be used throw InputError with the source in front;
 * doubtful ones only add to the warnings.
 */
#include "config_json.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "errors.h"
#include "file_io.h"
#include "installation.h"
#include "name_suggest.h"

namespace fptz_tool {

namespace {

using json = nlohmann::json;

// Ties a JSON key to a pointer to member, so one loop can read or write the record's fields by
// name. A field without a row in kFields is refused as unknown on reading and left out on export.
struct Field {
    const char *name;
    int32_t QZFPTZ_CONFIG::*member;
};

// The record's fields in record order; the four reserved words are never
// read by the library and so cannot be set.
const Field kFields[] = {
    {"image_width", &QZFPTZ_CONFIG::image_width},
    {"image_height", &QZFPTZ_CONFIG::image_height},
    {"zoom_mode", &QZFPTZ_CONFIG::zoom_mode},
    {"spare_1", &QZFPTZ_CONFIG::spare_1},
    {"ref_tilt", &QZFPTZ_CONFIG::ref_tilt},
    {"ref_zoom", &QZFPTZ_CONFIG::ref_zoom},
    {"custom_optics", &QZFPTZ_CONFIG::custom_optics},
    {"lens_radius", &QZFPTZ_CONFIG::lens_radius},
    {"lens_scale", &QZFPTZ_CONFIG::lens_scale},
    {"lens_spare_1", &QZFPTZ_CONFIG::lens_spare_1},
    {"lens_spare_2", &QZFPTZ_CONFIG::lens_spare_2},
    {"video_width", &QZFPTZ_CONFIG::video_width},
    {"video_height", &QZFPTZ_CONFIG::video_height},
    {"fisheye_cx", &QZFPTZ_CONFIG::fisheye_cx},
    {"fisheye_cy", &QZFPTZ_CONFIG::fisheye_cy},
    {"fisheye_radius", &QZFPTZ_CONFIG::fisheye_radius},
    {"fisheye_c2", &QZFPTZ_CONFIG::fisheye_c2},
    {"fisheye_c1", &QZFPTZ_CONFIG::fisheye_c1},
    {"fisheye_c0", &QZFPTZ_CONFIG::fisheye_c0},
    {"lens_kind", &QZFPTZ_CONFIG::lens_kind},
    {"camera_kind", &QZFPTZ_CONFIG::camera_kind},
    {"spare_2", &QZFPTZ_CONFIG::spare_2},
    {"spare_3", &QZFPTZ_CONFIG::spare_3},
    {"spare_4", &QZFPTZ_CONFIG::spare_4},
    {"spare_5", &QZFPTZ_CONFIG::spare_5},
    {"spare_6", &QZFPTZ_CONFIG::spare_6},
    {"spare_7", &QZFPTZ_CONFIG::spare_7},
    {"spare_8", &QZFPTZ_CONFIG::spare_8},
};

// This key and the next are not members of the record, so they have no row in kFields and
// parse_config handles them in branches of their own.
constexpr const char *kZoomTable = "zoom_table";
constexpr const char *kAbout = "_about";
constexpr size_t kMaxZoomEntries = 4096;
constexpr int32_t kMaxImageSide = 65536;

// Words for the "found ..." part of error messages. Fractions and texts show their value; a whole
// number reaches the last line and gets the JSON library's own type name.
std::string type_name(const json &v) {
    if (v.is_boolean()) return "true/false";
    if (v.is_number_float()) return "the fraction " + v.dump();
    if (v.is_string()) return "the text " + v.dump();
    if (v.is_array()) return "a list";
    if (v.is_object()) return "an object";
    if (v.is_null()) return "null";
    return v.type_name();
}

int32_t as_int32(const json &v, const std::string &what) {
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (d == static_cast<double>(static_cast<int64_t>(d)) && std::fabs(d) < 2.2e9) {
            // 1920.0 is a whole number all the same.
            return as_int32(json(static_cast<int64_t>(d)), what);
        }
    }
    if (!v.is_number_integer()) {
        throw InputError(what + " must be a whole number, found " + type_name(v));
    }
    // Unsigned values are tested before the signed read below, where 18446744073709551615 would
    // turn into -1 and pass as in range.
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX)) {
        throw InputError(what + " is " + v.dump() + ", beyond the 32-bit field");
    }
    const int64_t i = v.get<int64_t>();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
        throw InputError(what + " is " + v.dump() + ", beyond the 32-bit field");
    }
    return static_cast<int32_t>(i);
}

// Returns the entries in the file's order, or throws at the first bad one. Entries are counted
// from 1 in the messages.
std::vector<int32_t> zoom_table_from(const json &v, const std::string &source) {
    const std::string what = source + ": \"zoom_table\"";
    if (!v.is_array()) {
        throw InputError(what + " must be a list of zoom values, found " + type_name(v));
    }
    if (v.empty()) throw InputError(what + " is empty; the dome needs at least one zoom value");
    if (v.size() > kMaxZoomEntries) {
        throw InputError(what + " has " + std::to_string(v.size()) + " entries; at most " +
                         std::to_string(kMaxZoomEntries) + " are accepted");
    }
    std::vector<int32_t> table;
    for (size_t i = 0; i < v.size(); ++i) {
        const int32_t z = as_int32(v[i], what + " entry " + std::to_string(i + 1));
        if (z < 1) {
            throw InputError(what + " entry " + std::to_string(i + 1) + " is " + std::to_string(z) +
                             "; zoom values are tenths of the magnification, 10 = widest");
        }
        table.push_back(z);
    }
    return table;
}

// Returns null for a name without a row, which includes "zoom_table"; parse_config therefore tests
// that key before it calls this.
const Field *find_field(const std::string &name) {
    for (const Field &f : kFields) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

// Values with which the library has no meaningful answer, caught here so
// the message can say which field to fix.
void check_usable(const ToolConfig &c) {
    // Throws at the first problem found. The image size comes first because parse_config also
    // calls this before the record is filled, just to report a bad size.
    const QZFPTZ_CONFIG &k = c.config;
    const std::string &s = c.source;
    if (c.image_width < 1 || c.image_width > kMaxImageSide || c.image_height < 1 ||
        c.image_height > kMaxImageSide) {
        throw InputError(s + ": image size " + std::to_string(c.image_width) + "x" +
                         std::to_string(c.image_height) + " is not a picture size (1.." +
                         std::to_string(kMaxImageSide) + " pixels each way)");
    }
    if (k.custom_optics != 0 && k.video_width == 0) {
        throw InputError(s +
                         ": \"video_width\" is 0 with custom_optics on; the library divides by it");
    }
    // The 64-bit product cannot overflow, and the division drops the fraction: 1920x1080 gives
    // 1080 x 1280 / 1920 = 720, while 2000x1 gives 0 and is refused.
    if (k.custom_optics != 0 && k.video_width != 0 &&
        static_cast<int64_t>(k.video_height) * 1280 / k.video_width < 1) {
        throw InputError(s + ": video " + std::to_string(k.video_width) + "x" +
                         std::to_string(k.video_height) +
                         " gives no reference frame (video_height x 1280 / video_width < 1)");
    }
    if (c.fisheye()) {
        if (k.fisheye_radius <= 0) {
            throw InputError(s +
                             ": a fisheye master (camera_kind 4) needs \"fisheye_radius\" > 0 "
                             "(norm units of the image height), and \"fisheye_cx\", "
                             "\"fisheye_cy\" (norm units)");
        }
        // The radius counts 8192ths of the image height. At 1080 pixels a radius of 8 gives 8640 /
        // 8192 = 1 and passes, while 7 gives 7560 / 8192 = 0 and is refused.
        if (static_cast<int64_t>(k.fisheye_radius) * c.image_height / 8192 < 1) {
            throw InputError(s + ": \"fisheye_radius\" " + std::to_string(k.fisheye_radius) +
                             " is less than one pixel of a " + std::to_string(c.image_height) +
                             "-pixel-high image");
        }
    } else if (k.custom_optics != 0 && k.lens_kind != 0 && k.lens_radius != -1 &&
               k.lens_scale != -1 && k.lens_scale <= 0) {
        // Reached only for a master that is not a fisheye, with custom optics and a lens kind set.
        // A -1 in either lens_radius or lens_scale turns the correction off, so a scale of -1
        // passes here while 0 or -2 does not.
        throw InputError(s + ": \"lens_scale\" " + std::to_string(k.lens_scale) +
                         " with the lens correction on; it must be positive (or -1 for off)");
    }
}

// Notes settings that are usable but may not be meant. It needs the finished record and the list
// of given names, so it runs last. The tests with has() ask whether the file names a field, so
// writing a default out explicitly silences the warning.
void add_warnings(ToolConfig *c) {
    const QZFPTZ_CONFIG &k = c->config;
    if (!c->has("image_width") || !c->has("image_height")) {
        c->warnings.push_back(c->source + ": no image size given; using " +
                              std::to_string(c->image_width) + "x" +
                              std::to_string(c->image_height) + " pixels");
    }
    if (!c->has("camera_kind")) {
        c->warnings.push_back(c->source + ": no \"camera_kind\"; the library's default " +
                              std::to_string(k.camera_kind) + " means a fixed master");
    }
    if (c->fisheye() && (!c->has("fisheye_cx") || !c->has("fisheye_cy"))) {
        c->warnings.push_back(
            c->source + ": fisheye lens centre not given; it stays at the picture's corner (0)");
    }
    if (k.zoom_mode != 1 && k.zoom_mode != 4) {
        c->warnings.push_back(c->source + ": zoom_mode " + std::to_string(k.zoom_mode) +
                              " is neither 1 (target extent) nor 4 (tilt); locates of larger "
                              "targets choose no zoom (-1)");
    }
}

}  // namespace

// Tells whether the file set a field, whatever its value. Keys starting with '_' are not recorded,
// so has("_about") is false even when the text is there.
bool ToolConfig::has(const std::string &name) const {
    return std::find(given.begin(), given.end(), name) != given.end();
}

// Built on the first call and kept until the program ends, so the reference stays valid. The
// values are tenths: 10 is 1x and 200 is 20x.
const std::vector<int32_t> &default_zoom_table() {
    static const std::vector<int32_t> table = {10, 20, 30, 40, 50, 60, 80, 100, 150, 200};
    return table;
}

const std::vector<std::string> &config_field_names() {
    // Built from kFields on the first call, so a new row there is listed and suggested with no
    // second list to keep. "zoom_table" is added by hand because it has no row.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const Field &f : kFields) v.emplace_back(f.name);
        v.emplace_back(kZoomTable);
        return v;
    }();
    return names;
}

ToolConfig parse_config(const std::string &text, const std::string &source) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error &e) {
        // The library's message after its "[json.exception...] " tag.
        std::string why = e.what();
        const size_t tag = why.find("] ");
        if (tag != std::string::npos) why = why.substr(tag + 2);
        throw InputError(source + ": not valid JSON: " + why);
    }
    if (!doc.is_object()) {
        throw InputError(source + ": expected an object of configuration fields, found " +
                         type_name(doc));
    }
    ToolConfig c;
    c.source = source;
    c.zoom_table = default_zoom_table();
    // This pass settles the names and fills given; the record's numbers wait until the defaults
    // exist. The JSON library keeps keys sorted, so with several bad keys the alphabetically first
    // is reported, not the first in the file.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string &name = it.key();
        if (name == kAbout) {
            if (!it.value().is_string()) throw InputError(source + ": \"_about\" must be text");
            c.about = it.value().get<std::string>();
        } else if (!name.empty() && name[0] == '_') {
            // Keys starting with '_' are notes for people.
        } else if (name == kZoomTable) {
            c.zoom_table = zoom_table_from(it.value(), source);
            c.given.push_back(name);
        } else if (name.compare(0, 8, "reserved") == 0) {
            // Tested ahead of the lookup so that a reserved word gets this explanation and not a
            // suggestion for some similar name.
            throw InputError(source + ": \"" + name +
                             "\": the four reserved words are never read by the library");
        } else if (find_field(name) == nullptr) {
            const std::string near = nearest_name(name, config_field_names());
            throw InputError(source + ": unknown field \"" + name + "\"" +
                             (near.empty()
                                  ? std::string("; see `fptz calibrate --help` for the names")
                                  : "; did you mean \"" + near + "\"?"));
        } else {
            c.given.push_back(name);
        }
    }
    // The size is read ahead of the other fields because library_defaults needs it. A side the
    // file leaves out keeps the initial value from ToolConfig.
    if (doc.contains("image_width")) {
        c.image_width = as_int32(doc["image_width"], source + ": \"image_width\"");
    }
    if (doc.contains("image_height")) {
        c.image_height = as_int32(doc["image_height"], source + ": \"image_height\"");
    }
    // A side below 1 must not reach library_defaults; check_usable throws on it at once.
    if (c.image_width < 1 || c.image_height < 1) check_usable(c);
    // Fields not given keep what the library writes at initialisation. The
    // lens-circle fields come back in pixels there, but their defaults are 0.
    c.config = library_defaults(c.image_width, c.image_height, c.zoom_table);
    // Only keys present in the file overwrite a default, so a value of 0 in the file differs from
    // leaving the field out.
    for (const Field &f : kFields) {
        if (doc.contains(f.name)) {
            c.config.*f.member = as_int32(doc[f.name], source + ": \"" + f.name + "\"");
        }
    }
    // Keeps the record's size equal to the one used for the defaults, whether or not the file gave
    // it.
    c.config.image_width = c.image_width;
    c.config.image_height = c.image_height;
    // Runs after the overlay because its rules combine fields, such as custom_optics from the file
    // with a video_width left at its default.
    check_usable(c);
    add_warnings(&c);
    return c;
}

// The path doubles as the source, so messages about the content begin with the file's name.
ToolConfig load_config(const std::string &path) {
    return parse_config(read_file(path), path);
}

// The names written are those parse_config accepts. The zoom table is not part of the record and
// so is not included.
nlohmann::json config_to_json(const QZFPTZ_CONFIG &config) {
    json j = json::object();
    for (const Field &f : kFields) j[f.name] = config.*f.member;
    return j;
}

}  // namespace fptz_tool
