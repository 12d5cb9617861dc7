// qzfptz._core: the library's C interface as Python sees it. Arrays come in
// already checked and converted by the qzfptz package (shapes, dtypes,
// ranges); this layer re-checks what could crash, owns each instance's
// memory, serialises calls on one instance and runs batch locates without
// the interpreter lock.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <qzfptz.h>
#include <qzfptz_ext.h>

namespace py = pybind11;

namespace {

using I16Array = py::array_t<int16_t, py::array::c_style>;
using I32Array = py::array_t<int32_t, py::array::c_style>;

// Rows of a (N, 4) int16 array of rectangles.
const int16_t *rect_rows(const I16Array &rects, py::ssize_t &n) {
    // The dimension count is tested first because shape(1) on a 1-D array would itself throw. An
    // array of shape (0, 4) passes and gives n = 0.
    if (rects.ndim() != 2 || rects.shape(1) != 4) {
        throw py::value_error("rects must have shape (N, 4)");
    }
    n = rects.shape(0);
    // The pointer is borrowed from rects, so it is good only while the caller holds that array.
    // The c_style flag of the array type makes the rows contiguous: row i starts at element 4 * i.
    return rects.data();
}

// The four pair columns, each of the same length 0..100.
int32_t pair_count(const I32Array &x, const I32Array &y, const I32Array &pan,
                   const I32Array &tilt) {
    // x sets the length the other three must match. All four may be empty, which gives 0 and no
    // error here.
    const py::ssize_t n = x.size();
    if (x.ndim() != 1 || y.ndim() != 1 || pan.ndim() != 1 || tilt.ndim() != 1 || y.size() != n ||
        pan.size() != n || tilt.size() != n) {
        throw py::value_error("pair columns must be four 1-D arrays of one length");
    }
    // Checked before the cast, so the narrowing to int32 cannot lose anything.
    if (n > QZFPTZ_MAX_PAIRS) throw py::value_error("more than 100 pairs");
    return static_cast<int32_t>(n);
}

// Copies size bytes into a new Python object, so the source may go away afterwards. As it creates
// an object, call it with the interpreter lock held.
py::bytes block_bytes(const void *data, int32_t size) {
    return py::bytes(static_cast<const char *>(data), static_cast<std::size_t>(size));
}

// Copies a report into a dict that no longer depends on the struct, so the caller may free it at
// once. Scalars keep their field names as keys; per-pair columns are cut to n entries. Needs the
// interpreter lock.
py::dict report_dict(const QZFPTZ_EXT_REPORT &r) {
    // The clamp bounds every per-pair copy below: a count of -3 copies nothing, a count of 250
    // copies QZFPTZ_MAX_PAIRS entries. The "count" key still carries the number as the library
    // gave it.
    const int32_t n = r.count < 0 ? 0 : (r.count > QZFPTZ_MAX_PAIRS ? QZFPTZ_MAX_PAIRS : r.count);
    // Makes a numpy array that owns its n doubles. A view of the report would dangle once the
    // report is freed.
    auto doubles = [n](const double *v) {
        py::array_t<double> a(n);
        std::memcpy(a.mutable_data(), v, sizeof(double) * static_cast<std::size_t>(n));
        return a;
    };
    py::array_t<int32_t> share(n);
    std::memcpy(share.mutable_data(), r.fixed_share, sizeof(int32_t) * static_cast<std::size_t>(n));
    py::dict d;
    d["model"] = r.model;
    d["reason"] = r.reason;
    d["count"] = r.count;
    d["used_count"] = r.used_count;
    d["left_out"] = r.left_out;
    d["has_offset"] = r.has_offset;
    d["fixed_passed"] = r.fixed_passed;
    // Vectors become plain Python lists through pybind11/stl.h, while residual_deg, loo_deg and
    // fixed_share are numpy arrays. Callers see the difference, so changing one form to the other
    // changes the interface.
    d["fixed_values"] = std::vector<int32_t>(r.fixed_values, r.fixed_values + 6);
    d["fixed_residual_sum"] = r.fixed_residual_sum;
    d["rotation_loo_deg"] = r.rotation_loo_deg;
    d["plane_loo_deg"] = r.plane_loo_deg;
    d["level_loo_deg"] = r.level_loo_deg;
    d["rms_residual_deg"] = r.rms_residual_deg;
    d["offset_m"] = std::vector<double>(r.offset_m, r.offset_m + 3);
    d["dome_height_m"] = r.dome_height_m;
    d["ground_normal"] = std::vector<double>(r.ground_normal, r.ground_normal + 3);
    d["fisheye_orthogonality"] = r.fisheye_orthogonality;
    d["fisheye_det"] = r.fisheye_det;
    d["residual_deg"] = doubles(r.residual_deg);
    d["loo_deg"] = doubles(r.loo_deg);
    d["fixed_share"] = share;
    d["master_kind"] = r.master_kind;
    d["lens_kind"] = r.lens_kind;
    d["lens_family"] = r.lens_family;
    d["lens_count"] = r.lens_count;
    d["lens_supported"] = r.lens_supported;
    d["lens_criterion"] = r.lens_criterion;
    d["has_lens_score"] = r.has_lens_score;
    d["has_core_lens"] = r.has_core_lens;
    d["core_lens_radius"] = r.core_lens_radius;
    d["core_lens_scale"] = r.core_lens_scale;
    d["has_core_fisheye"] = r.has_core_fisheye;
    d["core_fisheye_c2"] = r.core_fisheye_c2;
    d["core_fisheye_c1"] = r.core_fisheye_c1;
    d["core_fisheye_c0"] = r.core_fisheye_c0;
    d["lens_terms"] = std::vector<double>(r.lens_terms, r.lens_terms + 5);
    d["lens_score"] = std::vector<double>(r.lens_score, r.lens_score + 6);
    d["lens_corner_distortion_pct"] = r.lens_corner_distortion_pct;
    d["lens_edge_deviation_deg"] = r.lens_edge_deviation_deg;
    d["core_settings_cost_deg"] = r.core_settings_cost_deg;
    d["focal_source"] = r.focal_source;
    d["has_spread"] = r.has_spread;
    d["has_focal_estimate"] = r.has_focal_estimate;
    d["focal_determined"] = r.focal_determined;
    d["offset_sd_m"] = std::vector<double>(r.offset_sd_m, r.offset_sd_m + 3);
    d["dome_height_sd_m"] = r.dome_height_sd_m;
    d["focal_length_px"] = r.focal_length_px;
    d["focal_length_sd_px"] = r.focal_length_sd_px;
    d["hfov_deg"] = r.hfov_deg;
    d["principal_x_px"] = r.principal_x_px;
    d["principal_y_px"] = r.principal_y_px;
    d["focal_estimate_px"] = r.focal_estimate_px;
    d["focal_estimate_sd_px"] = r.focal_estimate_sd_px;
    d["fit_checkable"] = r.fit_checkable;
    d["has_base_tilt"] = r.has_base_tilt;
    d["candidate_fitted"] = std::vector<int32_t>(r.candidate_fitted, r.candidate_fitted + 4);
    d["candidate_spare"] = std::vector<int32_t>(r.candidate_spare, r.candidate_spare + 4);
    d["expected_error_deg"] = r.expected_error_deg;
    d["base_tilt_deg"] = r.base_tilt_deg;
    d["candidate_loo_deg"] = std::vector<double>(r.candidate_loo_deg, r.candidate_loo_deg + 4);
    d["candidate_rms_deg"] = std::vector<double>(r.candidate_rms_deg, r.candidate_rms_deg + 4);
    d["candidate_scatter_deg"] =
        std::vector<double>(r.candidate_scatter_deg, r.candidate_scatter_deg + 4);
    d["off_ground_shown"] = r.off_ground_shown;
    d["off_ground_count"] = r.off_ground_count;
    // The off_ground columns and flag_scale have n entries, one a pair, whatever off_ground_count
    // says; that count is passed on under its own key.
    d["off_ground"] = std::vector<int32_t>(r.off_ground, r.off_ground + n);
    d["off_ground_height_m"] =
        std::vector<double>(r.off_ground_height_m, r.off_ground_height_m + n);
    d["off_ground_height_sd_m"] =
        std::vector<double>(r.off_ground_height_sd_m, r.off_ground_height_sd_m + n);
    d["noise_source"] = r.noise_source;
    d["noise_pairs"] = r.noise_pairs;
    d["noise_px"] = r.noise_px;
    d["flag_floor_deg"] = r.flag_floor_deg;
    d["flag_scale"] = std::vector<double>(r.flag_scale, r.flag_scale + n);
    return d;
}

// One library instance in memory it owns. The library forbids overlapping
// calls on one instance; with the interpreter lock released during batch
// calls, the mutex is what keeps two Python threads apart.
class Handle {
public:
    // A refusal by the library does not throw: the object is still built, with the code in status_
    // and no memory, and later calls that need the instance raise from live(). Only a zoom table
    // of the wrong dimension throws here.
    Handle(int32_t width, int32_t height, const I32Array &zoom_table) {
        if (zoom_table.ndim() != 1) throw py::value_error("zoom_table must be 1-D");
        // Copied into a member, so the pointer handed to the library does not depend on the
        // caller's numpy array and stays good as long as the Handle lives.
        zooms_.assign(zoom_table.data(), zoom_table.data() + zoom_table.size());
        // An empty table is passed as null with count 0, since data() of an empty vector need not
        // be null.
        QZFPTZ_INIT_PARAM init{width, height, zooms_.empty() ? nullptr : zooms_.data(),
                               static_cast<int32_t>(zooms_.size())};
        // A positive answer is the number of bytes to allocate; anything else is kept as the
        // status. In that case memory_size() returns the same non-positive number.
        size_ = QZFPTZ_cal_mem_size(&init);
        if (size_ <= 0) {
            status_ = size_;
            return;
        }
        // Zeroed: init leaves two spare words as the memory held them.
        memory_.reset(new unsigned char[static_cast<std::size_t>(size_)]());
        // Success is a positive count, not QZFPTZ_OK, so it is translated: callers of status()
        // compare with OK and never see a byte count.
        const int32_t used = QZFPTZ_init(memory_.get(), &init);
        status_ = used > 0 ? QZFPTZ_OK : used;
        // Dropping the memory makes live() refuse a half-initialised instance. size_ is left
        // alone, so memory_size() still tells what was asked for.
        if (used <= 0) memory_.reset();
    }

    // The outcome of construction only; later calls return their own status and leave this one as
    // it is. Nothing writes it or size_ after the constructor, so both are read without the mutex.
    int32_t status() const { return status_; }
    int32_t memory_size() const { return size_; }

    I32Array get_config() {
        // Waits for the mutex with the interpreter lock held. This cannot deadlock against a
        // running batch, because the batch gives up the mutex before it asks for the interpreter
        // lock again.
        std::lock_guard<std::mutex> lock(mutex_);
        QZFPTZ_CONFIG c{};
        QZFPTZ_get_config(live(), &c);
        I32Array words(32);
        // Copies the struct as raw words, so QZFPTZ_CONFIG must fit in 32 * 4 = 128 bytes.
        // set_config makes the same copy backwards, which lets Python read the words, change some
        // and write them back.
        std::memcpy(words.mutable_data(), &c, sizeof c);
        return words;
    }

    int32_t set_config(const I32Array &words) {
        // size() counts elements in whatever shape, so a (4, 8) array passes too and is read row
        // by row.
        if (words.size() != 32) throw py::value_error("a configuration is 32 int32 words");
        QZFPTZ_CONFIG c{};
        std::memcpy(&c, words.data(), sizeof c);
        std::lock_guard<std::mutex> lock(mutex_);
        return QZFPTZ_set_config(live(), &c);
    }

    // (status, block or None, x pixels, y pixels)
    std::tuple<int32_t, py::object, I32Array, I32Array> calibrate(const I32Array &x,
                                                                  const I32Array &y,
                                                                  const I32Array &pan,
                                                                  const I32Array &tilt,
                                                                  int32_t width, int32_t height) {
        // Throws on bad columns before anything is copied or locked.
        const int32_t n = pair_count(x, y, pan, tilt);
        // The library rewrites x and y to pixels: it gets copies.
        I32Array px(n), py_(n);
        // The angles are copied as well, so the library works on private data while the
        // interpreter lock is released and other Python threads may write to the input arrays.
        std::vector<int32_t> pans(pan.data(), pan.data() + n), tilts(tilt.data(), tilt.data() + n);
        std::memcpy(px.mutable_data(), x.data(), sizeof(int32_t) * static_cast<std::size_t>(n));
        std::memcpy(py_.mutable_data(), y.data(), sizeof(int32_t) * static_cast<std::size_t>(n));
        // With no pairs all four columns go in as null, and the library decides what a count of 0
        // means.
        QZFPTZ_CALI_PARAM param{n,
                                n ? px.mutable_data() : nullptr,
                                n ? py_.mutable_data() : nullptr,
                                n ? pans.data() : nullptr,
                                n ? tilts.data() : nullptr,
                                width,
                                height};
        QZFPTZ_CALI_RESULT out{nullptr, 0};
        int32_t status;
        // A C++ buffer rather than py::bytes, because Python objects may not be created while the
        // interpreter lock is released.
        std::vector<unsigned char> block;
        {
            // The order of these two lines matters. Destructors run in reverse, so the mutex is
            // freed before the interpreter lock is taken back. Swapped, this thread would hold the
            // mutex while waiting for the interpreter, and another thread holding the interpreter
            // could be waiting for the mutex in get_config: a deadlock.
            py::gil_scoped_release free_interpreter;
            std::lock_guard<std::mutex> lock(mutex_);
            status = QZFPTZ_Cali(live(), &param, &out);
            // Copied at once: the block lies in the instance's memory.
            if (status == QZFPTZ_OK && out.block != nullptr && out.block_size > 0) {
                // Must stay inside the locked scope: once the mutex is free, another thread's call
                // may overwrite the instance's memory.
                const auto *b = static_cast<const unsigned char *>(out.block);
                block.assign(b, b + out.block_size);
            }
        }
        py::object result = py::none();
        // The interpreter lock is held again here. None means that no block was copied, which
        // covers a failed status as well as an OK with an empty result.
        if (!block.empty()) result = block_bytes(block.data(), static_cast<int32_t>(block.size()));
        // The pixel arrays are returned whatever the status, holding what the library left in
        // them.
        return {status, result, px, py_};
    }

    // (status, pan, tilt, zoom) of one rectangle.
    std::tuple<int32_t, int32_t, int32_t, int32_t> locate_one(const py::bytes &block, int16_t left,
                                                              int16_t top, int16_t right,
                                                              int16_t bottom, int32_t width,
                                                              int32_t height) {
        // The conversion keeps the full length, zero bytes included. b must stay in scope until
        // the call returns, as p points into it.
        const std::string b = block;
        QZFPTZ_LOCATE_PARAM p{b.empty() ? nullptr : b.data(),
                              static_cast<int32_t>(b.size()),
                              left,
                              top,
                              right,
                              bottom,
                              width,
                              height};
        QZFPTZ_LOCATE_RESULT r{0, 0, -1};
        // Unlike the batch calls, this keeps the interpreter lock throughout, for a single
        // rectangle.
        std::lock_guard<std::mutex> lock(mutex_);
        const int32_t status = QZFPTZ_Locate(live(), &p, &r);
        return {status, r.pan, r.tilt, r.zoom};
    }

    // Arrays (pan, tilt, zoom, status), one entry a rectangle.
    std::tuple<I32Array, I32Array, I32Array, I32Array> locate(const py::bytes &block,
                                                              const I16Array &rects, int32_t width,
                                                              int32_t height) {
        const std::string b = block;
        // The four zeros are placeholders for the rectangle; locate_each overwrites them for each
        // row.
        QZFPTZ_LOCATE_PARAM p{b.empty() ? nullptr : b.data(),
                              static_cast<int32_t>(b.size()),
                              0,
                              0,
                              0,
                              0,
                              width,
                              height};
        return locate_each(rects, p, QZFPTZ_Locate);
    }

    // (status, block or None, report or None)
    std::tuple<int32_t, py::object, py::object> ext_calibrate(
        const I32Array &x, const I32Array &y, const I32Array &pan, const I32Array &tilt,
        int32_t width, int32_t height, int32_t model, int32_t flags, double mount_height_m,
        double master_hfov_deg, double click_accuracy_px) {
        // Unlike calibrate, this hands the library pointers straight into the input arrays and
        // returns no pixel columns. The arguments keep those arrays alive for the whole call.
        const int32_t n = pair_count(x, y, pan, tilt);
        // Zeroed first, so a field not assigned below reads as 0 or null; size is then set to the
        // struct's length as compiled here.
        QZFPTZ_EXT_CALI_PARAM param{};
        param.size = static_cast<int32_t>(sizeof param);
        param.count = n;
        param.master_x = n ? x.data() : nullptr;
        param.master_y = n ? y.data() : nullptr;
        param.dome_pan = n ? pan.data() : nullptr;
        param.dome_tilt = n ? tilt.data() : nullptr;
        param.image_width = width;
        param.image_height = height;
        param.model = model;
        param.flags = flags;
        param.mount_height_m = mount_height_m;
        param.master_hfov_deg = master_hfov_deg;
        param.click_accuracy_px = click_accuracy_px;
        // make_unique value-initialises both structs, so they start zeroed before the report's
        // size is filled in.
        auto block = std::make_unique<QZFPTZ_EXT_BLOCK>();
        auto report = std::make_unique<QZFPTZ_EXT_REPORT>();
        report->size = static_cast<int32_t>(sizeof *report);
        int32_t status;
        {
            py::gil_scoped_release free_interpreter;
            std::lock_guard<std::mutex> lock(mutex_);
            status = QZFPTZ_EXT_Calibrate(live(), &param, block.get(), report.get());
        }
        // Anything but OK returns before block->size or the report is read. Both Python objects
        // are built after the scope above, when the interpreter lock is held again.
        if (status != QZFPTZ_EXT_OK) return {status, py::none(), py::none()};
        return {status, block_bytes(block->bytes, block->size), report_dict(*report)};
    }

    // Arrays (pan, tilt, zoom, status), one entry a rectangle.
    std::tuple<I32Array, I32Array, I32Array, I32Array> ext_locate(
        const py::bytes &block, const I16Array &rects, int32_t width, int32_t height,
        double target_height_m, int32_t aim_flags, double aim_fraction) {
        const std::string b = block;
        // p keeps a pointer into b, so b has to be a named local that outlives the batch. p.info
        // stays null here: the findings are asked for only in ext_locate_found.
        const QZFPTZ_EXT_LOCATE_PARAM p =
            ext_locate_param(b, width, height, target_height_m, aim_flags, aim_fraction);
        return locate_each(rects, p, QZFPTZ_EXT_Locate);
    }

    // One rectangle, with what the locate found: (status, pan, tilt, zoom,
    // findings), the findings a dict on success, else None.
    std::tuple<int32_t, int32_t, int32_t, int32_t, py::object> ext_locate_found(
        const py::bytes &block, int16_t left, int16_t top, int16_t right, int16_t bottom,
        int32_t width, int32_t height, double target_height_m, int32_t aim_flags,
        double aim_fraction) {
        const std::string b = block;
        QZFPTZ_EXT_LOCATE_PARAM p =
            ext_locate_param(b, width, height, target_height_m, aim_flags, aim_fraction);
        p.left = left;
        p.top = top;
        p.right = right;
        p.bottom = bottom;
        // Lives on this stack frame, which is enough because p is used for this one call only.
        QZFPTZ_EXT_LOCATE_INFO info{};
        info.size = static_cast<int32_t>(sizeof info);
        p.info = &info;
        QZFPTZ_LOCATE_RESULT r{0, 0, -1};
        int32_t status;
        {
            py::gil_scoped_release free_interpreter;
            std::lock_guard<std::mutex> lock(mutex_);
            status = QZFPTZ_EXT_Locate(live(), &p, &r);
        }
        // The findings are read only on success. Pan, tilt and zoom are returned either way, and
        // are 0, 0, -1 if the library wrote nothing.
        if (status != QZFPTZ_EXT_OK) return {status, r.pan, r.tilt, r.zoom, py::none()};
        py::dict d;
        d["aim"] = info.aim;
        d["height_source"] = info.height_source;
        d["foot_on_ground"] = info.foot_on_ground;
        d["target_height_m"] = info.target_height_m;
        d["target_width_m"] = info.target_width_m;
        d["distance_m"] = info.distance_m;
        d["foot"] = py::make_tuple(info.foot_x, info.foot_y);
        d["top"] = py::make_tuple(info.top_x, info.top_y);
        return {status, r.pan, r.tilt, r.zoom, d};
    }

private:
    // Fills the fields that the batch and the single locate share, leaving the rectangle and info
    // at zero. The result points into b without copying it, so never pass a temporary string.
    static QZFPTZ_EXT_LOCATE_PARAM ext_locate_param(const std::string &b, int32_t width,
                                                    int32_t height, double target_height_m,
                                                    int32_t aim_flags, double aim_fraction) {
        QZFPTZ_EXT_LOCATE_PARAM p{};
        p.size = static_cast<int32_t>(sizeof p);
        p.block_size = static_cast<int32_t>(b.size());
        p.block = b.empty() ? nullptr : b.data();
        p.image_width = width;
        p.image_height = height;
        p.target_height_m = target_height_m;
        p.aim_flags = aim_flags;
        p.aim_fraction = aim_fraction;
        return p;
    }

    // Call with mutex_ held. It may throw while the interpreter lock is released: the exception is
    // a plain C++ object, and unwinding frees the mutex and retakes the interpreter lock before
    // pybind11 turns it into a Python ValueError.
    void *live() {
        if (!memory_) throw py::value_error("the instance was never initialised");
        return memory_.get();
    }

    // Each rectangle of rects through one locate export, with the rest of
    // param as given, outside the interpreter's lock.
    template <typename Param, typename Locate>
    std::tuple<I32Array, I32Array, I32Array, I32Array> locate_each(const I16Array &rects, Param p,
                                                                   Locate locate) {
        // A template because the plain and the extended parameter structs are different types that
        // both have left, top, right and bottom. param comes by value, so the loop can overwrite
        // its rectangle without touching the caller's copy.
        py::ssize_t n = 0;
        const int16_t *rows = rect_rows(rects, n);
        I32Array pan(n), tilt(n), zoom(n), status(n);
        // The arrays are created and their raw pointers taken while the interpreter lock is still
        // held; the loop then writes through the pointers and touches no Python object.
        int32_t *pp = pan.mutable_data(), *tp = tilt.mutable_data(), *zp = zoom.mutable_data(),
                *sp = status.mutable_data();
        {
            py::gil_scoped_release free_interpreter;
            // Held for the whole batch, not per rectangle, so a set_config from another thread
            // cannot take effect halfway through.
            std::lock_guard<std::mutex> lock(mutex_);
            // Fetched before the loop, so an uninitialised instance raises even for an empty
            // batch.
            void *memory = live();
            for (py::ssize_t i = 0; i < n; ++i) {
                // Row 2, for instance, is read from elements 8 to 11.
                p.left = rows[4 * i];
                p.top = rows[4 * i + 1];
                p.right = rows[4 * i + 2];
                p.bottom = rows[4 * i + 3];
                // Not written on an error: the core's failure values.
                QZFPTZ_LOCATE_RESULT r{0, 0, -1};
                // A failing rectangle does not stop the batch: its code goes into its own status
                // entry and the next one is tried.
                sp[i] = locate(memory, &p, &r);
                pp[i] = r.pan;
                tp[i] = r.tilt;
                zp[i] = r.zoom;
            }
        }
        return {pan, tilt, zoom, status};
    }

    // Declared before memory_, hence destroyed after it: the table outlasts the instance that was
    // initialised with it.
    std::vector<int32_t> zooms_;
    std::unique_ptr<unsigned char[]> memory_;
    int32_t size_ = 0;
    // Starts as an error, so that the object does not look usable until the constructor has stored
    // the real outcome.
    int32_t status_ = QZFPTZ_ERR_PARAM;
    // Guards the contents of memory_. Any new method that passes live() to the library has to take
    // it first, and after releasing the interpreter lock if it does so.
    std::mutex mutex_;
};

// (status, c2, c1, c0, worst residual in degrees)
std::tuple<int32_t, int32_t, int32_t, int32_t, double> ext_fisheye_curve_for(int32_t projection,
                                                                             double fov_deg) {
    // Zeroed so that the tuple holds defined values even if the library reports an error without
    // writing its outputs. No instance is involved, so there is no mutex to take.
    int32_t c2 = 0, c1 = 0, c0 = 0;
    double residual = 0;
    const int32_t status =
        QZFPTZ_EXT_FisheyeCurveFor(projection, fov_deg, &c2, &c1, &c0, &residual);
    return {status, c2, c1, c0, residual};
}

// Returns (status, model, master kind) for a block without needing a Handle. An empty block goes
// in as null with size 0, and the last two stay 0 unless the library writes them.
std::tuple<int32_t, int32_t, int32_t> ext_check_block(const py::bytes &block) {
    const std::string b = block;
    int32_t model = 0, master_kind = 0;
    const int32_t status = QZFPTZ_EXT_CheckBlock(
        b.empty() ? nullptr : b.data(), static_cast<int32_t>(b.size()), &model, &master_kind);
    return {status, model, master_kind};
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "Low-level bindings of the qzfptz C interface; use the qzfptz package instead.";
    // Methods bound without py::arg take their arguments by position only, so their parameter
    // order is part of the interface. pybind11 also checks integer ranges: a rectangle side of
    // 40000 does not fit int16 and raises TypeError before locate_one runs. The constructor can
    // succeed with a refused instance, so read status after it.
    py::class_<Handle>(m, "Handle")
        .def(py::init<int32_t, int32_t, const I32Array &>(), py::arg("image_width"),
             py::arg("image_height"), py::arg("zoom_table"))
        .def_property_readonly("status", &Handle::status)
        .def_property_readonly("memory_size", &Handle::memory_size)
        .def("get_config", &Handle::get_config)
        .def("set_config", &Handle::set_config, py::arg("words"))
        .def("calibrate", &Handle::calibrate)
        .def("locate_one", &Handle::locate_one)
        .def("locate", &Handle::locate)
        .def("ext_calibrate", &Handle::ext_calibrate)
        .def("ext_locate", &Handle::ext_locate)
        .def("ext_locate_found", &Handle::ext_locate_found);
    m.def("ext_check_block", &ext_check_block, py::arg("block"));
    m.def("ext_fisheye_curve_for", &ext_fisheye_curve_for, py::arg("projection"),
          py::arg("fov_deg"));
    m.def("get_version", &QZFPTZ_get_version);
    m.def("ext_get_version", &QZFPTZ_EXT_get_version);
    // Constants are taken from the C headers when this module is compiled, so the Python side need
    // not repeat their values.
    m.attr("OK") = QZFPTZ_OK;
    m.attr("ERR_PARAM") = QZFPTZ_ERR_PARAM;
    m.attr("ERR_CALIBRATION") = QZFPTZ_ERR_CALIBRATION;
    m.attr("FISHEYE_BLOCK_SIZE") = QZFPTZ_FISHEYE_BLOCK_SIZE;
    m.attr("FIXED_BLOCK_SIZE") = QZFPTZ_FIXED_BLOCK_SIZE;
    m.attr("MAX_PAIRS") = QZFPTZ_MAX_PAIRS;
    m.attr("CAMERA_FISHEYE") = QZFPTZ_CAMERA_FISHEYE;
    m.attr("EXT_BLOCK_SIZE") = QZFPTZ_EXT_BLOCK_SIZE;
    m.attr("EXT_BLOCK_SIZE_V2") = QZFPTZ_EXT_BLOCK_SIZE_V2;
    m.attr("EXT_BLOCK_MAX") = QZFPTZ_EXT_BLOCK_MAX;
    m.attr("EXT_VERSION") = QZFPTZ_EXT_VERSION_STRING;
    m.attr("EXT_AIM_STANDING") = QZFPTZ_EXT_AIM_STANDING;
    m.attr("EXT_FLAG_FIXED_GEOMETRY") = QZFPTZ_EXT_FLAG_FIXED_GEOMETRY;
    m.attr("EXT_AIM_FRACTION") = QZFPTZ_EXT_AIM_FRACTION;
    m.attr("EXT_CLICK_MAX_PX") = QZFPTZ_EXT_CLICK_MAX_PX;
    m.attr("VERSION") = QZFPTZ_VERSION_STRING;
}
