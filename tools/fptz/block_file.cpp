/*
 * Converts calibration blocks between raw bytes, hex text and described JSON. Reading starts at
 * read_block_file, which picks raw bytes or JSON; the JSON way ends in from_hex, and both ways
 * send bytes with the extension's magic to ext_block_or_error and check other blocks by size
 * alone. Input that fails these checks raises InputError naming its source. describe_block goes
 * the other way: it decodes a block by kind and adds derived figures from check_rotation or
 * ext_fields.
 */
#include "block_file.h"

#include <cmath>
#include <cstring>

#include "errors.h"
#include "file_io.h"
#include "qzfptz.h"

namespace fptz_tool {

namespace {

// Returns the digit's value from 0 to 15, or -1 for another character, which from_hex turns into
// an error.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool block_size_ok(size_t n) {
    return n == QZFPTZ_FISHEYE_BLOCK_SIZE || n == QZFPTZ_FIXED_BLOCK_SIZE;
}

// An extension block starts with its magic; the extension judges the rest.
bool has_ext_magic(const unsigned char *bytes, size_t n) {
    // The length test comes first so that memcmp does not read past a shorter buffer.
    return n >= 4 && std::memcmp(bytes, "QZXB", 4) == 0;
}

Block ext_block_or_error(const unsigned char *bytes, size_t n, const std::string &source) {
    // Checked before the call, so the cast of n to int32_t below cannot overflow.
    if (n > QZFPTZ_EXT_BLOCK_MAX) {
        throw InputError(source + ": an extension block of " + std::to_string(n) +
                         " bytes; it has at most " + std::to_string(QZFPTZ_EXT_BLOCK_MAX));
    }
    const int32_t rc = QZFPTZ_EXT_CheckBlock(bytes, static_cast<int32_t>(n), nullptr, nullptr);
    // A version mismatch gets its own message, so that a block in another format is not reported
    // as damaged.
    if (rc == QZFPTZ_EXT_ERR_BLOCK_VERSION) {
        throw InputError(source +
                         ": an extension block of a format version this library does "
                         "not read (QZFPTZ_EXT_ERR_BLOCK_VERSION)");
    }
    if (rc != QZFPTZ_EXT_OK) {
        throw InputError(source + ": a damaged extension block (QZFPTZ_EXT_CheckBlock returned " +
                         std::to_string(rc) + ")");
    }
    // Dereferenced without a test of its own: it relies on the size and CheckBlock tests above
    // having passed.
    return *Block::from_bytes(bytes, n);
}

Block block_from_json(const std::string &text, const std::string &path) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error &) {
        throw InputError(path + ": neither a raw block of 24 or 72 bytes nor JSON");
    }
    const nlohmann::json *holder = &doc;
    // A nested "block" object wins over a top-level "hex". For a rejected calibration
    // analysis_to_json writes "block" as null, which is not an object, so the search stays at the
    // top and ends in the error below.
    if (doc.is_object() && doc.contains("block") && doc["block"].is_object()) {
        holder = &doc["block"];
    }
    if (!holder->is_object() || !holder->contains("hex") || !(*holder)["hex"].is_string()) {
        throw InputError(path +
                         ": JSON without a \"hex\" block (write one with `fptz calibrate "
                         "--out FILE.json`)");
    }
    return from_hex((*holder)["hex"].get<std::string>(), path);
}

}  // namespace

std::string to_hex(const Block &block) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (unsigned char b : block.to_bytes()) {
        // High half first, the order from_hex reads back: byte 90 is 5 * 16 + 10 and gives "5a".
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

Block from_hex(const std::string &hex, const std::string &source) {
    std::vector<unsigned char> block;
    std::string clean;
    for (char c : hex) {
        // Spaces, colons and newlines may separate digits anywhere; another stray character, such
        // as a tab, stays in and fails as a digit.
        if (c != ' ' && c != ':' && c != '\n') clean += c;
    }
    // Must precede the loop, which reads clean[i + 1] for every even i.
    if (clean.size() % 2 != 0) throw InputError(source + ": odd number of hex digits");
    for (size_t i = 0; i < clean.size(); i += 2) {
        const int hi = hex_digit(clean[i]);
        const int lo = hex_digit(clean[i + 1]);
        if (hi < 0 || lo < 0) {
            throw InputError(source + ": '" + clean.substr(i, 2) + "' is not a hex byte");
        }
        block.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    // The magic is looked for before the size test, which would refuse an extension block for its
    // length.
    if (has_ext_magic(block.data(), block.size())) {
        return ext_block_or_error(block.data(), block.size(), source);
    }
    if (!block_size_ok(block.size())) {
        throw InputError(source + ": a block of " + std::to_string(block.size()) +
                         " bytes; fisheye blocks have 72, fixed-camera blocks 24, extension "
                         "blocks 224 or 256");
    }
    return *Block::from_bytes(block);
}

RotationCheck check_rotation(const qzfptz::FisheyeMatrix &m) {
    const double *rot = m.rot.data();
    RotationCheck check;
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double dot = 0;
            for (int k = 0; k < 3; ++k) dot += rot[3 * k + i] * rot[3 * k + j];
            const double d = dot - (i == j ? 1.0 : 0.0);
            sum += d * d;
        }
    }
    check.orthonormality = std::sqrt(sum);
    check.determinant = rot[0] * (rot[4] * rot[8] - rot[5] * rot[7]) -
                        rot[1] * (rot[3] * rot[8] - rot[5] * rot[6]) +
                        rot[2] * (rot[3] * rot[7] - rot[4] * rot[6]);
    return check;
}

nlohmann::json describe_block(const Block &block) {
    nlohmann::json j;
    j["size"] = block.size();
    j["hex"] = to_hex(block);
    // Size and hex are written for every block; the branches then add "kind" and the fields of the
    // one layout that matches.
    if (block.is_ext()) {
        j["kind"] = "extension";
        j["model"] = ext_model_name(block.ext_model());
        j["master"] = block.ext_master_kind() == 1 ? "fisheye" : "fixed";
        const ExtFields f = ext_fields(block);
        j["map"] = {{f.map[0], f.map[1], f.map[2]},
                    {f.map[3], f.map[4], f.map[5]},
                    {f.map[6], f.map[7], f.map[8]}};
        j["format_version"] = f.version;
        // A map without the geometry has no offset or height in metres, so the keys are omitted
        // instead of showing the zero defaults.
        if (f.metric) {
            j["dome_offset_m"] = {f.offset[0], f.offset[1], f.offset[2]};
            j["mount_height_m"] = f.height;
        }
        if (f.lens_kind != 0) {
            j["lens"] = {
                {"kind", f.lens_kind == QZFPTZ_EXT_LENS_RADIAL ? "radial" : "fisheye_curve"},
                {"family", f.lens_family},
                {"count", f.lens_count},
                {"terms", f.lens_terms}};
        }
        if (f.has_focal) j["focal_and_principal_point"] = {f.focal[0], f.focal[1], f.focal[2]};
    } else if (const auto m = block.fisheye()) {
        const double *rot = m->rot.data();
        j["kind"] = "fisheye";
        j["rot"] = {{rot[0], rot[1], rot[2]}, {rot[3], rot[4], rot[5]}, {rot[6], rot[7], rot[8]}};
        const RotationCheck check = check_rotation(*m);
        j["orthonormality_error"] = check.orthonormality;
        j["determinant"] = check.determinant;
    } else if (const auto fixed = block.fixed()) {
        const qzfptz::FixedModel &f = *fixed;
        j["kind"] = "fixed";
        j["focal_x"] = f.focal_x;
        j["focal_y"] = f.focal_y;
        j["center_x"] = f.center_x;
        j["center_y"] = f.center_y;
        j["pan_offset"] = f.pan_offset;
        j["tilt_offset"] = f.tilt_offset;
    }
    return j;
}

// Reads at fixed offsets with no length check, so the block must be an extension block, as
// describe_block makes sure. Fields that the version or flags leave out keep their defaults.
ExtFields ext_fields(const Block &block) {
    ExtFields f;
    const auto *b = static_cast<const unsigned char *>(block.data());
    // Little-endian doubles at the offsets the header documents.
    const auto read = [&](size_t at) {
        uint64_t bits = 0;
        // Starts at the highest byte and shifts it up, so the result does not depend on the host's
        // byte order.
        for (int k = 7; k >= 0; --k) bits = (bits << 8) | b[at + static_cast<size_t>(k)];
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    };
    for (size_t k = 0; k < 9; ++k) f.map[k] = read(16 + 8 * k);
    f.metric = (b[10] & 1) != 0;
    // The shift binds tighter than the or: bytes 2 and 0 give 2, bytes 0 and 1 give 256.
    f.version = b[4] | b[5] << 8;
    // Version 1 stores offset and height directly and must return here, since the later offsets
    // mean something else in version 2.
    if (f.version == 1) {
        for (size_t k = 0; k < 3; ++k) f.offset[k] = read(160 + 8 * k);
        f.height = read(208);
        return f;
    }
    f.lens_kind = b[12];
    f.lens_family = b[13];
    f.lens_count = b[14];
    for (size_t k = 0; k < 5; ++k) f.lens_terms[k] = read(88 + 8 * k);
    if (!f.metric) return f;
    f.has_focal = (b[10] & 8) != 0;
    if (f.has_focal) {
        for (size_t k = 0; k < 3; ++k) f.focal[k] = read(184 + 8 * k);
    }
    // The header's rule: M = R (h I - d n^T), so R d = h R n - M n and
    // R = (M + (R d) n^T) / h; the offset is R^T (R d).
    double n[3], rn[3], rd[3];
    // The formulas need n to be a unit vector. With R = I, n = (0, 0, 1), h = 5 and d = (1, 0, 2),
    // the map's rows are (5, 0, -1), (0, 5, 0), (0, 0, 3), so M n = (-1, 0, 3), rd = (0, 0, 5) -
    // (-1, 0, 3) = (1, 0, 2), and the offset comes out as d.
    for (size_t k = 0; k < 3; ++k) {
        n[k] = read(128 + 8 * k);
        rn[k] = read(152 + 8 * k);
    }
    f.height = read(176);
    for (size_t i = 0; i < 3; ++i) {
        rd[i] = f.height * rn[i] -
                (f.map[3 * i] * n[0] + f.map[3 * i + 1] * n[1] + f.map[3 * i + 2] * n[2]);
    }
    for (size_t j = 0; j < 3; ++j) {
        double v = 0;
        for (size_t i = 0; i < 3; ++i) v += (f.map[3 * i + j] + rd[i] * n[j]) / f.height * rd[i];
        f.offset[j] = v;
    }
    return f;
}

Block read_block_file(const std::string &path) {
    const std::string bytes = read_file(path);
    const auto *raw = reinterpret_cast<const unsigned char *>(bytes.data());
    if (has_ext_magic(raw, bytes.size())) return ext_block_or_error(raw, bytes.size(), path);
    if (has_extension(path, ".json")) return block_from_json(bytes, path);
    // The size test guards bytes[0], as an empty file fails it first. The brace test sends JSON
    // text that happens to be 24 or 72 bytes long to the parser; a .bin file of another size gets
    // the size error, not a JSON one.
    if (has_extension(path, ".bin") || (block_size_ok(bytes.size()) && bytes[0] != '{')) {
        if (!block_size_ok(bytes.size())) {
            throw InputError(path + ": " + std::to_string(bytes.size()) +
                             " bytes; a raw block has 72 (fisheye) or 24 (fixed camera), or is an "
                             "extension block of 224 or 256");
        }
        return *Block::from_bytes(bytes.data(), bytes.size());
    }
    return block_from_json(bytes, path);
}

}  // namespace fptz_tool
