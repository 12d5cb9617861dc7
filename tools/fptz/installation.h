// One library instance set up as a host sets it up: the core through the
// shipped C++ wrapper (qzfptz.hpp), the extension through qzfptz_ext.h on
// a second core instance configured the same way. Public exports only.
#ifndef FPTZ_TOOL_INSTALLATION_H
#define FPTZ_TOOL_INSTALLATION_H

#include <cstdint>
#include <memory>
#include <vector>

#include "link_block.h"
#include "pairs.h"
#include "qzfptz.hpp"
#include "qzfptz_ext.h"

namespace fptz_tool {

using LocateOutcome = qzfptz::Result<qzfptz::Aim>;

// The library's return code behind a wrapper status (1, -10282, -10283).
inline int32_t status_code(qzfptz::Status s) {
    return static_cast<int32_t>(s);
}

// What QZFPTZ_get_config reports right after QZFPTZ_init.
QZFPTZ_CONFIG library_defaults(int32_t image_width, int32_t image_height,
                               const std::vector<int32_t> &zoom_table);

// A calibration through the extension: its return code, block and report
// (the report is also set for a refused core fixed fit).
struct ExtRun {
    int32_t rc = 0;
    Block block;
    QZFPTZ_EXT_REPORT report = qzfptz::ext::record<QZFPTZ_EXT_REPORT>();
    bool ok() const { return rc == QZFPTZ_EXT_OK; }
    bool reported() const { return rc == QZFPTZ_EXT_OK || rc == QZFPTZ_EXT_ERR_REFUSED; }
};

// A configured instance and the picture size every request converts with.
class Installation {
public:
    Installation(int32_t image_width, int32_t image_height, const std::vector<int32_t> &zoom_table,
                 const QZFPTZ_CONFIG &config);

    // The configuration as the library holds it (presets applied, lens
    // centre and radius in pixels).
    const QZFPTZ_CONFIG &effective() const { return effective_; }
    bool fisheye() const { return effective_.camera_kind == QZFPTZ_CAMERA_FISHEYE; }
    int32_t image_width() const { return width_; }
    int32_t image_height() const { return height_; }

    // QZFPTZ_Cali; the wrapper hands the library copies of the pairs.
    qzfptz::Result<Block> calibrate(const std::vector<Pair> &pairs);
    // The same fit through QZFPTZ_EXT_CalibrateCore, with its report;
    // leave_out (empty, or one byte a pair) leaves the marked pairs out.
    ExtRun core_fit(const std::vector<Pair> &pairs, const std::vector<uint8_t> &leave_out = {});
    // QZFPTZ_EXT_Calibrate with a QZFPTZ_EXT_MODEL_* and QZFPTZ_EXT_FLAG_*.
    ExtRun ext_calibrate(const std::vector<Pair> &pairs, int32_t model, int32_t flags = 0,
                         double mount_height_m = 0);
    // A fixed master's horizontal field of view (degrees, 0 unknown) that
    // every later ext_calibrate gives the library.
    void set_master_hfov(double hfov_deg) { master_hfov_deg_ = hfov_deg; }
    // The host's click accuracy, master picture pixels (0: the extension
    // reads it off the pairs), for every later ext_calibrate.
    void set_click_accuracy(double px) { click_accuracy_px_ = px; }
    double click_accuracy() const { return click_accuracy_px_; }
    // QZFPTZ_Locate for a core block, QZFPTZ_EXT_Locate for an extension one
    // (its status is then the extension's return code). Extension blocks
    // only: the aim (a target height, a standing target's box) and info
    // (null, or sized) what the locate found.
    LocateOutcome locate(const Block &block, const qzfptz::Rect &rect,
                         const qzfptz::ext::Aiming &aim = {},
                         QZFPTZ_EXT_LOCATE_INFO *info = nullptr);
    // The rectangle (x, y)-(x + 1, y + 1): its centre is the pair's own pixel.
    LocateOutcome locate_point(const Block &block, int32_t x, int32_t y);

private:
    qzfptz::Instance dome_;
    std::unique_ptr<unsigned char[]> ext_memory_;
    int32_t width_;
    int32_t height_;
    QZFPTZ_CONFIG effective_{};
    double master_hfov_deg_ = 0;
    double click_accuracy_px_ = 0;
};

}  // namespace fptz_tool

#endif
