/*
 * Runs calibration and locate requests against two library instances that are given the same
 * configuration: a wrapper instance for the core calls, and a raw block of memory for the
 * extension calls, which take a pointer. Pairs enter as one list and are reshaped for whichever
 * side is called. Fits return a block, and locate picks the instance from the kind of block it is
 * given. Setup failures throw, whereas a refused fit or locate comes back as a status or return
 * code.
 */
#include "installation.h"

#include <stdexcept>
#include <utility>

namespace fptz_tool {

namespace {

// Creation yields a result that may be empty, so it is tested before the instance is moved out to
// the caller.
qzfptz::Instance make_instance(int32_t w, int32_t h, const std::vector<int32_t> &zooms) {
    auto made = qzfptz::Instance::create(w, h, zooms);
    if (!made) throw std::runtime_error("the library refused to set up an instance");
    return std::move(made.value);
}

// A core instance in the tool's memory for the extension's calls, which
// take the instance's memory itself.
std::unique_ptr<unsigned char[]> make_ext_memory(int32_t w, int32_t h,
                                                 const std::vector<int32_t> &zooms,
                                                 const QZFPTZ_CONFIG &config) {
    QZFPTZ_INIT_PARAM init{w, h, zooms.data(), static_cast<int32_t>(zooms.size())};
    const int32_t size = QZFPTZ_cal_mem_size(&init);
    if (size <= 0) throw std::runtime_error("the library refused to size an instance");
    // The trailing parentheses zero the memory before QZFPTZ_init sees it. The unique_ptr owns it
    // from here on, so the throw below does not leak.
    std::unique_ptr<unsigned char[]> memory(new unsigned char[static_cast<size_t>(size)]());
    if (QZFPTZ_init(memory.get(), &init) <= 0) {
        throw std::runtime_error("the library refused to set up an instance");
    }
    // The library is handed a local copy, which keeps the caller's const configuration out of its
    // reach.
    QZFPTZ_CONFIG c = config;
    QZFPTZ_set_config(memory.get(), &c);
    return memory;
}

// The pairs split into one array per coordinate, the layout the extension's parameters point at.
// param() stores raw pointers into these vectors, so the object must outlive every use of the
// returned struct and must not grow in between.
struct PairArrays {
    std::vector<int32_t> x, y, pan, tilt;
    explicit PairArrays(const std::vector<Pair> &pairs) {
        for (const Pair &p : pairs) {
            x.push_back(p.x);
            y.push_back(p.y);
            pan.push_back(p.pan);
            tilt.push_back(p.tilt);
        }
    }
    QZFPTZ_EXT_CALI_PARAM param(int32_t w, int32_t h) const {
        QZFPTZ_EXT_CALI_PARAM p = qzfptz::ext::record<QZFPTZ_EXT_CALI_PARAM>();
        p.count = static_cast<int32_t>(x.size());
        p.master_x = x.data();
        p.master_y = y.data();
        p.dome_pan = pan.data();
        p.dome_tilt = tilt.data();
        p.image_width = w;
        p.image_height = h;
        return p;
    }
};

}  // namespace

// The temporary instance is never configured, so its configuration is still what initialisation
// left there.
QZFPTZ_CONFIG library_defaults(int32_t image_width, int32_t image_height,
                               const std::vector<int32_t> &zoom_table) {
    return make_instance(image_width, image_height, zoom_table).config();
}

// The extension's memory is configured while it is built, the wrapper instance only in the body.
// effective_ must be read after configure(), since the library may hold other values than it was
// given, such as a lens centre converted to pixels.
Installation::Installation(int32_t image_width, int32_t image_height,
                           const std::vector<int32_t> &zoom_table, const QZFPTZ_CONFIG &config)
    : dome_(make_instance(image_width, image_height, zoom_table)),
      ext_memory_(make_ext_memory(image_width, image_height, zoom_table, config)),
      width_(image_width),
      height_(image_height) {
    dome_.configure(config);
    effective_ = dome_.config();
}

// Status and value are both carried over whatever the outcome, so a caller must look at the status
// before using the block.
qzfptz::Result<Block> Installation::calibrate(const std::vector<Pair> &pairs) {
    std::vector<qzfptz::PointPair> points;
    points.reserve(pairs.size());
    for (const Pair &p : pairs) points.push_back({{p.x, p.y}, {p.pan, p.tilt}});
    const qzfptz::Result<qzfptz::Block> r = dome_.calibrate(points, width_, height_);
    qzfptz::Result<Block> out;
    out.status = r.status;
    out.value = r.value;
    return out;
}

// An empty leave_out becomes a null pointer, meaning all pairs count. Otherwise it needs one byte
// for each pair; the length is not checked here. The buffer has the size of the fisheye block, the
// larger of the two core blocks, so it serves either kind of master, and size tells which part was
// filled.
ExtRun Installation::core_fit(const std::vector<Pair> &pairs,
                              const std::vector<uint8_t> &leave_out) {
    const PairArrays arrays(pairs);
    const QZFPTZ_EXT_CALI_PARAM param = arrays.param(width_, height_);
    ExtRun run;
    unsigned char bytes[QZFPTZ_FISHEYE_BLOCK_SIZE];
    int32_t size = 0;
    run.rc = QZFPTZ_EXT_CalibrateCore(ext_memory_.get(), &param,
                                      leave_out.empty() ? nullptr : leave_out.data(), bytes, &size,
                                      &run.report);
    if (run.ok()) {
        if (const auto b = Block::from_bytes(bytes, static_cast<size_t>(size))) run.block = *b;
    }
    return run;
}

// The hfov and click accuracy come from the setters, so those must be called before this. A mount
// height above 0 adds the fixed geometry flag to the caller's flags; 0 leaves them alone.
ExtRun Installation::ext_calibrate(const std::vector<Pair> &pairs, int32_t model, int32_t flags,
                                   double mount_height_m) {
    const PairArrays arrays(pairs);
    QZFPTZ_EXT_CALI_PARAM param = arrays.param(width_, height_);
    param.model = model;
    // With the mount height the tool asks for a fixed master's metric
    // geometry too, as it does for a fisheye's.
    param.flags = mount_height_m > 0 ? (flags | QZFPTZ_EXT_FLAG_FIXED_GEOMETRY) : flags;
    param.mount_height_m = mount_height_m;
    // A fisheye master has no such field of view, so the parameter keeps the value the fresh
    // record has.
    if (!fisheye()) param.master_hfov_deg = master_hfov_deg_;
    param.click_accuracy_px = click_accuracy_px_;
    ExtRun run;
    QZFPTZ_EXT_BLOCK block{};
    run.rc = QZFPTZ_EXT_Calibrate(ext_memory_.get(), &param, &block, &run.report);
    if (run.ok()) {
        if (const auto b = Block::from_bytes(block.bytes, static_cast<size_t>(block.size))) {
            run.block = *b;
        }
    }
    return run;
}

// A core block goes to the wrapper instance, and aim and info are then ignored. An extension block
// goes to the extension's memory with both.
LocateOutcome Installation::locate(const Block &block, const qzfptz::Rect &rect,
                                   const qzfptz::ext::Aiming &aim, QZFPTZ_EXT_LOCATE_INFO *info) {
    if (!block.is_ext()) return dome_.locate(block.core(), rect, width_, height_);
    QZFPTZ_EXT_LOCATE_PARAM param = qzfptz::ext::locate_param(
        block.data(), static_cast<int32_t>(block.size()), rect, width_, height_, aim);
    param.info = info;
    // These starting values, zoom -1 among them, are what the caller gets if the call fails
    // without writing a result.
    QZFPTZ_LOCATE_RESULT out{0, 0, -1};
    const int32_t rc = QZFPTZ_EXT_Locate(ext_memory_.get(), &param, &out);
    LocateOutcome r;
    // The extension's own code (QZFPTZ_EXT_OK is the core's ok), so that
    // status_code() reports what QZFPTZ_EXT_Locate returned.
    r.status = static_cast<qzfptz::Status>(rc);
    r.value = qzfptz::Aim{out.pan, out.tilt, out.zoom};
    return r;
}

// Pixel (100, 50) becomes the rectangle (100, 50)-(101, 51), and 201 / 2 in integers is 100 again.
// The corners are 16-bit, so x and y may be at most 32766 for the + 1 to fit.
LocateOutcome Installation::locate_point(const Block &block, int32_t x, int32_t y) {
    return locate(block, {static_cast<int16_t>(x), static_cast<int16_t>(y),
                          static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1)});
}

}  // namespace fptz_tool
