// What the extension's fuzz targets share, on top of the core's fuzz host
// (tests/fuzz: guarded arena, input decoder, instance and pair decoding):
// the extension's request records decoded from fuzz bytes, blocks built or
// damaged on purpose, the block rules of qzfptz_ext.h written out once
// more, and one checked call per entry point. A failed check aborts with
// its message (FUZZ_CHECK), which libFuzzer reports as a crash and the
// replay driver as a failed test.
#ifndef QZFPTZ_EXT_FUZZ_HOST_H
#define QZFPTZ_EXT_FUZZ_HOST_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_calibrate_decode.h"
#include "fuzz_host.h"
#include "qzfptz_ext.h"

namespace qzfptz_ext_fuzz {

using qzfptz_fuzz::FuzzInput;
using qzfptz_fuzz::Host;

// The instance's bytes outside the solver arena (the only region the
// extension may use as workspace), to show that a call left the core's
// state, its configuration and any block of QZFPTZ_Cali alone.
class InstanceSnapshot {
public:
    explicit InstanceSnapshot(const Host &host);
    bool unchanged(const Host &host) const;

private:
    std::vector<unsigned char> bytes_;
    size_t arena_from_ = 0, arena_to_ = 0;
};

// The size a host gives a record that grows, and whether the bytes of a
// longer record past this library's fields are zero (as they must be).
struct RecordSize {
    int32_t declared = 0;
    bool tail_nonzero = false;
};
// Mostly the record's own size; now and then one too small, one longer
// (with a zero tail or not), the largest allowed, or past it.
RecordSize decode_record_size(FuzzInput &in, int32_t own);
// Whether the library must read a record of this size (the header's rule).
bool record_size_accepted(const RecordSize &s, int32_t own);

// A calibration request: the core fuzzer's instance, configuration and
// pairs, with the extension's model, flags and mounting height, and the
// sizes the host gives its record and its report.
struct ExtCalibration {
    qzfptz_fuzz::CalibrationCase base;
    int32_t model = QZFPTZ_EXT_MODEL_AUTO;
    int32_t flags = 0;
    double mount_height_m = 0;
    RecordSize param_size, report_size;
    double master_hfov_deg = 0;
    double click_accuracy_px = 0;
};
ExtCalibration decode_ext_calibration(FuzzInput &in, Host *host);

// The request record in a slot as long as its declared size (when that is
// accepted), the bytes past the record zero or not as decoded.
QZFPTZ_EXT_CALI_PARAM *param_slot(const ExtCalibration &k);

// Which pointer of a calibration to pass as null, if any.
enum CaliNull { kNoNull, kNullMemory, kNullParam, kNullBlock, kNullReport, kNullArray, kNullSize };
CaliNull decode_null(FuzzInput &in, int choices);

// QZFPTZ_EXT_Calibrate with the checks of its outcome (see the .cpp). On
// success *block holds the block (may be null).
int32_t calibrate_checked(const Host &host, const ExtCalibration &k, CaliNull null_pointer,
                          QZFPTZ_EXT_BLOCK *block, QZFPTZ_EXT_REPORT *report);

// QZFPTZ_EXT_CalibrateCore with its checks, the core's QZFPTZ_Cali of
// the kept pairs among them (so it does change the core's block).
int32_t core_checked(const Host &host, const ExtCalibration &k, const uint8_t *mask,
                     CaliNull null_pointer);

// The block rules of qzfptz_ext.h as a host would apply them, with the
// block's version, model, master kind, geometry flag and lens kind when it
// is accepted.
struct BlockVerdict {
    int32_t code = 0;
    int32_t model = 0, master_kind = 0;
    bool geometry = false;
    int32_t version = 0;
    int32_t lens_kind = 0;
    bool focal = false;
};
BlockVerdict documented_verdict(const unsigned char *bytes, int32_t size);

// A host's copy of a block: bytes, declared size, bytes really there.
struct ExtBlockChoice {
    unsigned char bytes[QZFPTZ_EXT_BLOCK_MAX] = {};
    int32_t declared = 0;
    size_t length = 0;
    bool null = false;
};
// From a calibration (given or not), a block encoded here from decoded
// contents with a right checksum, a core block, a damaged one, odd sizes.
ExtBlockChoice decode_ext_block(FuzzInput &in, const QZFPTZ_EXT_BLOCK *calibrated);

// QZFPTZ_EXT_CheckBlock with its checks; the host's block in a slot.
int32_t check_block_checked(const ExtBlockChoice &b, size_t misalign, bool null_model,
                            bool null_kind);

// A target height: mostly none, a person, or a value to survive.
double decode_target_height(FuzzInput &in);

// The size of a host built with this header.
inline RecordSize own_size(size_t own) {
    return RecordSize{static_cast<int32_t>(own), false};
}

// How a locate aims (QZFPTZ_EXT_LOCATE_PARAM's aim_flags and aim_fraction)
// and the findings record the host hands over (none, or of a size).
struct AimChoice {
    int32_t flags = 0;
    double fraction = 0;
    bool info = false;
    RecordSize info_size = own_size(sizeof(QZFPTZ_EXT_LOCATE_INFO));
};
// Mostly a standing target at its middle or a valid fraction; now and then
// unknown flags, a fraction without its flag, one out of range or special,
// a findings record too short, longer, or past the largest size.
AimChoice decode_aim(FuzzInput &in);

// QZFPTZ_EXT_Locate with its checks; the host's record of the size given.
int32_t locate_checked(const Host &host, const ExtBlockChoice &b,
                       const qzfptz_fuzz::RectChoice &rect, double target_height, int null_pointer,
                       size_t misalign, QZFPTZ_LOCATE_RESULT *out,
                       RecordSize size = own_size(sizeof(QZFPTZ_EXT_LOCATE_PARAM)),
                       const AimChoice &aim = {});

}  // namespace qzfptz_ext_fuzz

#endif
