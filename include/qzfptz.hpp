// qzfptz.hpp: a header-only C++17 face of the qzfptz C interface.
//
//   auto made = qzfptz::Instance::create(1920, 1080, {10, 20, 50, 100, 200});
//   if (!made) return;                        // made.status says why
//   qzfptz::Instance dome = std::move(made.value);
//   qzfptz::Config cfg = dome.config();
//   cfg.camera_kind = 0;
//   dome.configure(cfg);
//   auto block = dome.calibrate(pairs, 1920, 1080);   // Result<Block>
//   auto aim = dome.locate(block.value, {3700, 3700, 4500, 4500}, 1920, 1080);
//
// Every result comes from the C functions; the wrapper only owns the
// instance's memory, copies arrays the C interface would rewrite, and turns
// return codes into values. Nothing throws: allocation failure is reported
// as Status::no_memory.
#ifndef QZFPTZ_HPP
#define QZFPTZ_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "qzfptz.h"
#include "qzfptz_ext.h"

namespace qzfptz {

enum class Status : int32_t {
    ok = QZFPTZ_OK,
    calibration_rejected = QZFPTZ_ERR_CALIBRATION,
    bad_param = QZFPTZ_ERR_PARAM,
    no_memory = -1,  // the wrapper could not allocate an instance
};

template <typename T>
struct Result {
    Status status = Status::bad_param;
    T value{};
    bool ok() const { return status == Status::ok; }
    explicit operator bool() const { return ok(); }
};

// The configuration record, field for field (norm units in for the lens
// centre and radius, pixels out).
using Config = QZFPTZ_CONFIG;

struct MasterPoint {
    int32_t x = 0;  // norm units, 0..8192 across the picture
    int32_t y = 0;
};

struct DomeAngles {
    int32_t pan = 0;  // decidegrees, 0..3600
    int32_t tilt = 0;
};

struct PointPair {
    MasterPoint master;
    DomeAngles dome;
};

struct Rect {
    int16_t left = 0;  // norm units
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};

struct Aim {
    int32_t pan = 0;    // decidegrees
    int32_t tilt = 0;   // decidegrees
    int32_t zoom = -1;  // a zoom-table value, or -1 when none was chosen
};

// The fisheye block decoded: dome ray = rot * master ray, row-major.
struct FisheyeMatrix {
    std::array<double, 9> rot{};
};

// The fixed-camera block, field for field in block order: the one
// definition of its layout, used by the wrapper and the fptz tool alike.
struct FixedModel {
    int32_t focal_x = 0;  // 0.1 reference pixel
    int32_t focal_y = 0;
    int32_t center_x = 0;  // reference pixel
    int32_t center_y = 0;
    int32_t pan_offset = 0;   // decidegree
    int32_t tilt_offset = 0;  // decidegree
};
static_assert(sizeof(FixedModel) == QZFPTZ_FIXED_BLOCK_SIZE, "a fixed block is six int32");
static_assert(std::is_standard_layout<FixedModel>::value, "FixedModel is copied as bytes");

// A calibration block as the host stores it: 72 bytes (fisheye) or 24
// (fixed camera), in the machine's byte order.
class Block {
public:
    Block() = default;

    static std::optional<Block> from_bytes(const void *data, std::size_t size) {
        if (data == nullptr ||
            (size != QZFPTZ_FISHEYE_BLOCK_SIZE && size != QZFPTZ_FIXED_BLOCK_SIZE)) {
            return std::nullopt;
        }
        Block b;
        std::memcpy(b.bytes_.data(), data, size);
        b.size_ = size;
        return b;
    }
    static std::optional<Block> from_bytes(const std::vector<unsigned char> &bytes) {
        return from_bytes(bytes.data(), bytes.size());
    }
    static Block from_fisheye(const FisheyeMatrix &m) {
        Block b;
        std::memcpy(b.bytes_.data(), m.rot.data(), QZFPTZ_FISHEYE_BLOCK_SIZE);
        b.size_ = QZFPTZ_FISHEYE_BLOCK_SIZE;
        return b;
    }
    static Block from_fixed(const FixedModel &m) {
        Block b;
        std::memcpy(b.bytes_.data(), &m, sizeof m);
        b.size_ = QZFPTZ_FIXED_BLOCK_SIZE;
        return b;
    }

    std::vector<unsigned char> to_bytes() const {
        return std::vector<unsigned char>(bytes_.begin(), bytes_.begin() + size_);
    }
    const void *data() const { return bytes_.data(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool is_fisheye() const { return size_ == QZFPTZ_FISHEYE_BLOCK_SIZE; }
    bool is_fixed() const { return size_ == QZFPTZ_FIXED_BLOCK_SIZE; }

    std::optional<FisheyeMatrix> fisheye() const {
        if (!is_fisheye()) return std::nullopt;
        FisheyeMatrix m;
        std::memcpy(m.rot.data(), bytes_.data(), QZFPTZ_FISHEYE_BLOCK_SIZE);
        return m;
    }
    std::optional<FixedModel> fixed() const {
        if (!is_fixed()) return std::nullopt;
        FixedModel m;
        std::memcpy(&m, bytes_.data(), sizeof m);
        return m;
    }

    friend bool operator==(const Block &a, const Block &b) {
        return a.size_ == b.size_ && std::memcmp(a.bytes_.data(), b.bytes_.data(), a.size_) == 0;
    }
    friend bool operator!=(const Block &a, const Block &b) { return !(a == b); }

private:
    std::array<unsigned char, QZFPTZ_FISHEYE_BLOCK_SIZE> bytes_{};
    std::size_t size_ = 0;
};

// One instance of the library in memory it owns. Movable, not copyable; a
// moved-from instance answers every call with Status::bad_param.
class Instance {
public:
    Instance() = default;
    Instance(Instance &&) noexcept = default;
    Instance &operator=(Instance &&) noexcept = default;
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;
    ~Instance() {
        if (memory_) QZFPTZ_exit();
    }

    // Sizes, allocates and initialises an instance for a master picture of
    // width x height pixels and the dome's zoom table.
    static Result<Instance> create(int32_t width, int32_t height,
                                   const std::vector<int32_t> &zoom_table) {
        return create(width, height, zoom_table.data(), zoom_table.size());
    }
    static Result<Instance> create(int32_t width, int32_t height, const int32_t *zoom_table,
                                   std::size_t zoom_count) {
        Result<Instance> r;
        if (zoom_count > static_cast<std::size_t>(INT32_MAX)) return r;
        QZFPTZ_INIT_PARAM init{width, height, zoom_table, static_cast<int32_t>(zoom_count)};
        const int32_t size = QZFPTZ_cal_mem_size(&init);
        if (size <= 0) {
            r.status = static_cast<Status>(size);
            return r;
        }
        // Zeroed: QZFPTZ_init leaves two spare words as the memory held them,
        // and config() would report whatever was there.
        std::unique_ptr<unsigned char[]> memory(
            new (std::nothrow) unsigned char[static_cast<std::size_t>(size)]());
        if (!memory) {
            r.status = Status::no_memory;
            return r;
        }
        const int32_t used = QZFPTZ_init(memory.get(), &init);
        if (used <= 0) {
            r.status = static_cast<Status>(used);
            return r;
        }
        r.value.memory_ = std::move(memory);
        r.status = Status::ok;
        return r;
    }

    bool valid() const { return static_cast<bool>(memory_); }

    Config config() const {
        Config c{};
        if (memory_) QZFPTZ_get_config(memory_.get(), &c);
        return c;
    }
    Status configure(const Config &c) {
        return static_cast<Status>(QZFPTZ_set_config(memory_.get(), &c));
    }

    // Calibrates from point pairs in norm units; the pairs are not changed.
    // image_width and image_height convert the master points to pixels.
    template <typename Pairs>
    Result<Block> calibrate(const Pairs &pairs, int32_t image_width, int32_t image_height) {
        return calibrate(std::data(pairs), std::size(pairs), image_width, image_height);
    }
    Result<Block> calibrate(const PointPair *pairs, std::size_t count, int32_t image_width,
                            int32_t image_height) {
        Result<Block> r;
        if (pairs == nullptr && count != 0) return r;
        // The C call rewrites the x and y arrays in place, so it gets copies.
        std::vector<int32_t> x(count), y(count), pan(count), tilt(count);
        for (std::size_t i = 0; i < count; ++i) {
            x[i] = pairs[i].master.x;
            y[i] = pairs[i].master.y;
            pan[i] = pairs[i].dome.pan;
            tilt[i] = pairs[i].dome.tilt;
        }
        int32_t n =
            count > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(count);
        QZFPTZ_CALI_PARAM param{n,           x.data(),    y.data(),    pan.data(),
                                tilt.data(), image_width, image_height};
        // An empty container has no arrays; the library refuses the count.
        if (count == 0)
            param.master_x = param.master_y = param.dome_pan = param.dome_tilt = nullptr;
        QZFPTZ_CALI_RESULT out{nullptr, 0};
        r.status = static_cast<Status>(QZFPTZ_Cali(memory_.get(), &param, &out));
        if (r.ok()) {
            if (auto b = Block::from_bytes(out.block, static_cast<std::size_t>(out.block_size))) {
                r.value = *b;
            }
        }
        return r;
    }

    // Pan, tilt and zoom for a target rectangle in norm units.
    Result<Aim> locate(const Block &block, const Rect &target, int32_t image_width,
                       int32_t image_height) {
        QZFPTZ_LOCATE_PARAM param{block.empty() ? nullptr : block.data(),
                                  static_cast<int32_t>(block.size()),
                                  target.left,
                                  target.top,
                                  target.right,
                                  target.bottom,
                                  image_width,
                                  image_height};
        QZFPTZ_LOCATE_RESULT out{0, 0, -1};
        Result<Aim> r;
        r.status = static_cast<Status>(QZFPTZ_Locate(memory_.get(), &param, &out));
        r.value = Aim{out.pan, out.tilt, out.zoom};
        return r;
    }

private:
    std::unique_ptr<unsigned char[]> memory_;
};

// ---- The extension library (qzfptz_ext.h, link qzfptz_ext): typed views of
// its records. Nothing here is used unless called, so a host of the core
// alone links nothing more.
namespace ext {

// A record that grows (QZFPTZ_EXT_CALI_PARAM, QZFPTZ_EXT_REPORT,
// QZFPTZ_EXT_LOCATE_PARAM): zeroed, its size set to this header's sizeof.
template <typename T>
T record() {
    T r;
    std::memset(static_cast<void *>(&r), 0, sizeof r);
    r.size = static_cast<int32_t>(sizeof r);
    return r;
}

enum class MasterKind : int32_t {
    unknown = 0,
    fisheye = QZFPTZ_EXT_MASTER_FISHEYE,
    fixed = QZFPTZ_EXT_MASTER_FIXED,
};

enum class LensKind : int32_t {
    none = QZFPTZ_EXT_LENS_NONE,
    radial = QZFPTZ_EXT_LENS_RADIAL,
    fisheye_curve = QZFPTZ_EXT_LENS_FISHEYE_CURVE,
};

// A fisheye projection; none for a fisheye curve refined from the
// configured polynomial, or a lens that is no fisheye curve.
enum class Projection : int32_t {
    none = 0,
    equidistant = QZFPTZ_EXT_PROJECTION_EQUIDISTANT,
    equisolid = QZFPTZ_EXT_PROJECTION_EQUISOLID,
    stereographic = QZFPTZ_EXT_PROJECTION_STEREOGRAPHIC,
    orthographic = QZFPTZ_EXT_PROJECTION_ORTHOGRAPHIC,
};

enum class LensCriterion : int32_t {
    none = QZFPTZ_EXT_LENS_CRITERION_NONE,
    leave_one_out = QZFPTZ_EXT_LENS_CRITERION_LEAVE_ONE_OUT,
    information = QZFPTZ_EXT_LENS_CRITERION_INFORMATION,
};

// Core settings of a fixed master's lens correction (QZFPTZ_CONFIG).
struct CoreLensSettings {
    int32_t lens_radius = 0;
    int32_t lens_scale = 0;
};

// A fisheye elevation polynomial as QZFPTZ_CONFIG takes it.
struct CoreFisheyeCurve {
    int32_t c2 = 0;
    int32_t c1 = 0;
    int32_t c0 = 0;
};

// The master's lens as an extension fit learnt it, from its report; a value
// that does not apply is empty rather than a sentinel.
struct LensReport {
    MasterKind master = MasterKind::unknown;
    LensKind kind = LensKind::none;  // none: the block is of version 1
    Projection family = Projection::none;
    int32_t count = 0;  // terms estimated
    std::array<double, 5> terms{};
    bool supported = false;  // the pairs could support a lens term at all
    LensCriterion criterion = LensCriterion::none;
    std::array<std::optional<double>, 6> score{};  // the criterion with 0..5 terms
    std::optional<double> corner_distortion_pct;   // fixed master with a lens term
    std::optional<double> edge_deviation_deg;      // fisheye with a lens term
    std::optional<CoreLensSettings> core_lens;     // closest core settings, fixed
    std::optional<CoreFisheyeCurve> core_fisheye;  // closest core settings, fisheye
    std::optional<double> core_settings_cost_deg;  // what those settings still cost
    // The pairs show a lens the configuration does not model.
    bool learnt() const { return kind != LensKind::none; }
};

inline LensReport lens_of(const QZFPTZ_EXT_REPORT &r) {
    LensReport l;
    l.master = static_cast<MasterKind>(r.master_kind);
    l.kind = static_cast<LensKind>(r.lens_kind);
    l.family = static_cast<Projection>(r.lens_family);
    l.count = r.lens_count;
    for (std::size_t k = 0; k < l.terms.size(); ++k) l.terms[k] = r.lens_terms[k];
    l.supported = r.lens_supported != 0;
    l.criterion = static_cast<LensCriterion>(r.lens_criterion);
    for (std::size_t k = 0; k < l.score.size(); ++k) {
        if ((r.has_lens_score >> k) & 1) l.score[k] = r.lens_score[k];
    }
    if (l.learnt()) {
        if (l.kind == LensKind::radial) {
            l.corner_distortion_pct = r.lens_corner_distortion_pct;
        } else {
            l.edge_deviation_deg = r.lens_edge_deviation_deg;
        }
    }
    if (r.has_core_lens) l.core_lens = CoreLensSettings{r.core_lens_radius, r.core_lens_scale};
    if (r.has_core_fisheye) {
        l.core_fisheye = CoreFisheyeCurve{r.core_fisheye_c2, r.core_fisheye_c1, r.core_fisheye_c0};
    }
    if (r.has_core_lens || r.has_core_fisheye) l.core_settings_cost_deg = r.core_settings_cost_deg;
    return l;
}

// Where a fixed master's focal length came from (QZFPTZ_EXT_FOCAL_*).
enum class FocalSource : int32_t {
    none = QZFPTZ_EXT_FOCAL_NONE,
    fitted = QZFPTZ_EXT_FOCAL_FITTED,
    given = QZFPTZ_EXT_FOCAL_GIVEN,
};

// A value and its standard error.
struct Measured {
    double value = 0;
    double sd = 0;
};

// A fixed master's focal length and principal point, pixels of its
// reference frame, and the horizontal field of view that focal length spans.
struct FocalLength {
    FocalSource source = FocalSource::none;
    Measured focal_px;  // sd 0 for a host's field of view
    double hfov_deg = 0;
    double principal_x_px = 0, principal_y_px = 0;
};

// The metric geometry an extension fit recovered, from its report; a value
// the report does not hold is empty. A report of a host record that stops
// before these fields (its size) gives only what it holds.
struct GeometryReport {
    bool present = false;  // has_offset
    std::array<double, 3> offset_m{};
    double dome_height_m = 0;
    std::array<double, 3> ground_normal{};
    std::optional<std::array<double, 3>> offset_sd_m;
    std::optional<double> dome_height_sd_m;
    std::optional<FocalLength> focal;           // a fixed master's, with the geometry
    std::optional<Measured> focal_estimate_px;  // what the pairs say of it
    bool focal_determined = false;              // that estimate passes the 5 % test
};

inline GeometryReport geometry_of(const QZFPTZ_EXT_REPORT &r) {
    GeometryReport g;
    g.present = r.has_offset != 0;
    if (g.present) {
        for (std::size_t k = 0; k < 3; ++k) {
            g.offset_m[k] = r.offset_m[k];
            g.ground_normal[k] = r.ground_normal[k];
        }
        g.dome_height_m = r.dome_height_m;
    }
    if (r.size < static_cast<int32_t>(offsetof(QZFPTZ_EXT_REPORT, fit_checkable))) return g;
    if (r.has_spread) {
        g.offset_sd_m = std::array<double, 3>{r.offset_sd_m[0], r.offset_sd_m[1], r.offset_sd_m[2]};
        g.dome_height_sd_m = r.dome_height_sd_m;
    }
    if (r.focal_source != QZFPTZ_EXT_FOCAL_NONE) {
        FocalLength f;
        f.source = static_cast<FocalSource>(r.focal_source);
        f.focal_px = {r.focal_length_px, r.focal_length_sd_px};
        f.hfov_deg = r.hfov_deg;
        f.principal_x_px = r.principal_x_px;
        f.principal_y_px = r.principal_y_px;
        g.focal = f;
    }
    if (r.has_focal_estimate) {
        g.focal_estimate_px = Measured{r.focal_estimate_px, r.focal_estimate_sd_px};
    }
    g.focal_determined = r.focal_determined != 0;
    return g;
}

// What an extension fit judged one candidate model by; a figure the fit
// did not compute is empty.
struct CandidateReport {
    bool fitted = false;
    int32_t spare = 0;                  // residuals left over by its parameters
    std::optional<double> loo_deg;      // root mean square leave-one-out error
    std::optional<double> rms_deg;      // its residuals' root mean square
    std::optional<double> scatter_deg;  // the scatter of one angle they imply
    // It passes exactly through the pairs: nothing checks it.
    bool exact() const { return fitted && spare <= 0; }
};

// How QZFPTZ_EXT_Calibrate chose its model and how far to trust it.
struct ChoiceReport {
    // By QZFPTZ_EXT_CANDIDATE_*: rotation, level plane, plane, the core's.
    std::array<CandidateReport, 4> candidates{};
    bool checkable = false;                    // the block's model can be checked by its pairs
    std::optional<double> expected_error_deg;  // over the master's view
    std::optional<double> base_tilt_deg;       // the dome base against the ground
};

inline ChoiceReport choice_of(const QZFPTZ_EXT_REPORT &r) {
    ChoiceReport c;
    // A host record that stops before these fields holds none of them.
    if (r.size < static_cast<int32_t>(offsetof(QZFPTZ_EXT_REPORT, noise_source))) return c;
    for (std::size_t k = 0; k < c.candidates.size(); ++k) {
        CandidateReport &d = c.candidates[k];
        d.fitted = r.candidate_fitted[k] != 0;
        if (!d.fitted) continue;
        d.spare = r.candidate_spare[k];
        if (r.candidate_loo_deg[k] >= 0) d.loo_deg = r.candidate_loo_deg[k];
        if (r.candidate_rms_deg[k] >= 0) d.rms_deg = r.candidate_rms_deg[k];
        if (r.candidate_scatter_deg[k] >= 0) d.scatter_deg = r.candidate_scatter_deg[k];
    }
    c.checkable = r.fit_checkable != 0;
    // A core fit's report judges no candidate and leaves these 0.
    bool judged = false;
    for (const CandidateReport &d : c.candidates) judged = judged || d.fitted;
    if (judged && r.expected_error_deg >= 0) c.expected_error_deg = r.expected_error_deg;
    if (r.has_base_tilt) c.base_tilt_deg = r.base_tilt_deg;
    return c;
}

// The pairs an extension fit found clicked off the ground (on a wall, a
// platform): not wrong, kept out of the ground's map. shown: the fit could
// tell (a fisheye with the mounting height, a dome far enough from the
// master); height_m holds, by pair, each one's height above the ground
// (empty for a pair on the ground).
struct OffGroundReport {
    bool shown = false;
    std::vector<std::optional<Measured>> height_m;
    int count() const {
        int n = 0;
        for (const auto &h : height_m) n += h ? 1 : 0;
        return n;
    }
};

inline OffGroundReport off_ground_of(const QZFPTZ_EXT_REPORT &r) {
    OffGroundReport g;
    // A host record that stops before these fields holds none of them.
    if (r.size < static_cast<int32_t>(offsetof(QZFPTZ_EXT_REPORT, noise_source))) return g;
    g.shown = r.off_ground_shown != 0;
    const int32_t n = r.count < 0 ? 0 : (r.count > QZFPTZ_MAX_PAIRS ? QZFPTZ_MAX_PAIRS : r.count);
    g.height_m.resize(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        if (r.off_ground[i] != 0) {
            g.height_m[static_cast<std::size_t>(i)] =
                Measured{r.off_ground_height_m[i], r.off_ground_height_sd_m[i]};
        }
    }
    return g;
}

// Where the clicks' scatter an extension fit scaled its flags with came
// from (QZFPTZ_EXT_NOISE_*).
enum class NoiseSource : int32_t {
    assumed = QZFPTZ_EXT_NOISE_ASSUMED,  // 2 px: too few pairs to read it off
    host = QZFPTZ_EXT_NOISE_HOST,        // the host's click_accuracy_px
    pairs = QZFPTZ_EXT_NOISE_PAIRS,      // read off the pairs
};

// The clicks' scatter (master picture pixels) and the floor a pair's
// leave-one-out error must exceed to be flagged ("Flagging pairs to click
// again" in qzfptz_ext.h).
struct NoiseReport {
    NoiseSource source = NoiseSource::assumed;
    double px = 0;
    int32_t pairs = 0;  // pairs it was read off, with NoiseSource::pairs
    double flag_floor_deg = 0;
};

// Empty for a core fit's report or a host record that stops before it.
inline std::optional<NoiseReport> noise_of(const QZFPTZ_EXT_REPORT &r) {
    if (r.size < static_cast<int32_t>(sizeof r) || !(r.flag_floor_deg > 0)) return std::nullopt;
    NoiseReport n;
    n.source = static_cast<NoiseSource>(r.noise_source);
    n.px = r.noise_px;
    n.pairs = r.noise_pairs;
    n.flag_floor_deg = r.flag_floor_deg;
    return n;
}

// How an extension locate takes a rectangle: as it is (its centre, or a
// target of target_height_m standing at its foot), or as the box a
// detector draws around a standing target, aimed at `fraction` of its
// height from its foot (0.5 its middle, 0.8 a face), the height measured
// from the box unless target_height_m gives it.
struct Aiming {
    bool standing = false;
    double fraction = 0.5;
    double target_height_m = 0;
};

// QZFPTZ_EXT_LOCATE_PARAM for a block, a rectangle in norm units of a
// picture of width x height pixels, and an aim; its info left null.
inline QZFPTZ_EXT_LOCATE_PARAM locate_param(const void *block, int32_t block_size, const Rect &rect,
                                            int32_t width, int32_t height, const Aiming &aim = {}) {
    QZFPTZ_EXT_LOCATE_PARAM p = record<QZFPTZ_EXT_LOCATE_PARAM>();
    p.block = block;
    p.block_size = block_size;
    p.left = rect.left;
    p.top = rect.top;
    p.right = rect.right;
    p.bottom = rect.bottom;
    p.image_width = width;
    p.image_height = height;
    p.target_height_m = aim.target_height_m;
    if (aim.standing) {
        p.aim_flags = QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION;
        p.aim_fraction = aim.fraction;
    }
    return p;
}

enum class Aimed : int32_t {
    centre = QZFPTZ_EXT_AIMED_CENTRE,
    on_ground = QZFPTZ_EXT_AIMED_ON_GROUND,
    in_picture = QZFPTZ_EXT_AIMED_IN_PICTURE,
};

enum class HeightSource : int32_t {
    none = QZFPTZ_EXT_HEIGHT_NONE,
    given = QZFPTZ_EXT_HEIGHT_GIVEN,
    measured = QZFPTZ_EXT_HEIGHT_MEASURED,
};

// A picture point in norm units (fractions of a unit kept).
struct PicturePoint {
    double x = 0;
    double y = 0;
};

// What a locate found (QZFPTZ_EXT_LOCATE_INFO); what does not apply is
// empty.
struct Findings {
    Aimed aimed = Aimed::centre;
    HeightSource height_source = HeightSource::none;
    std::optional<double> target_height_m;  // the height used
    std::optional<double> target_width_m;   // measured from the box
    std::optional<double> distance_m;       // dome to the point aimed at
    PicturePoint foot, top;
};

inline Findings findings_of(const QZFPTZ_EXT_LOCATE_INFO &i) {
    Findings f;
    f.aimed = static_cast<Aimed>(i.aim);
    f.height_source = static_cast<HeightSource>(i.height_source);
    if (i.height_source != QZFPTZ_EXT_HEIGHT_NONE) f.target_height_m = i.target_height_m;
    if (i.target_width_m > 0) f.target_width_m = i.target_width_m;
    if (i.foot_on_ground) f.distance_m = i.distance_m;
    f.foot = {i.foot_x, i.foot_y};
    f.top = {i.top_x, i.top_y};
    return f;
}

struct Located {
    Aim aim;
    Findings found;
};

// QZFPTZ_EXT_Locate on the memory of a configured core instance
// (QZFPTZ_init, QZFPTZ_set_config); status is the extension's code
// (QZFPTZ_EXT_OK or a QZFPTZ_EXT_ERR_*).
inline Result<Located> locate(void *memory, const void *block, int32_t block_size, const Rect &rect,
                              int32_t width, int32_t height, const Aiming &aim = {}) {
    QZFPTZ_EXT_LOCATE_PARAM p = locate_param(block, block_size, rect, width, height, aim);
    QZFPTZ_EXT_LOCATE_INFO info = record<QZFPTZ_EXT_LOCATE_INFO>();
    p.info = &info;
    QZFPTZ_LOCATE_RESULT out{0, 0, -1};
    Result<Located> r;
    r.status = static_cast<Status>(QZFPTZ_EXT_Locate(memory, &p, &out));
    if (r.ok()) r.value = Located{Aim{out.pan, out.tilt, out.zoom}, findings_of(info)};
    return r;
}

// The core polynomial closest to a fisheye projection of a full field of
// view (QZFPTZ_EXT_FisheyeCurveFor), with its worst residual.
struct FisheyePreset {
    CoreFisheyeCurve curve;
    double residual_deg = 0;
};

// status is the extension's code (QZFPTZ_EXT_OK, or QZFPTZ_EXT_ERR_PARAM
// for a projection or field of view it does not take).
inline Result<FisheyePreset> fisheye_curve_for(Projection projection, double fov_deg) {
    Result<FisheyePreset> r;
    FisheyePreset p;
    r.status = static_cast<Status>(QZFPTZ_EXT_FisheyeCurveFor(static_cast<int32_t>(projection),
                                                              fov_deg, &p.curve.c2, &p.curve.c1,
                                                              &p.curve.c0, &p.residual_deg));
    if (r.ok()) r.value = p;
    return r;
}

}  // namespace ext

}  // namespace qzfptz

#endif  // QZFPTZ_HPP
