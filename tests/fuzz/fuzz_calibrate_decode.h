// The calibration fuzzer's decoding, shared with the tools that replay its
// inputs: an instance and configuration, point pairs (consistent with a
// camera pair or not, raw or degenerate) and the request's image size.
#ifndef QZFPTZ_FUZZ_CALIBRATE_DECODE_H
#define QZFPTZ_FUZZ_CALIBRATE_DECODE_H

#include <cstddef>
#include <cstdint>

#include "fuzz_host.h"

namespace qzfptz_fuzz {

struct Pairs {
    int32_t count = 0;
    size_t length = 0;  // entries each array really has
    int32_t *x = nullptr, *y = nullptr, *pan = nullptr, *tilt = nullptr;
};

struct CalibrationCase {
    Pairs pairs;  // in arena slots
    int32_t image_width = 0;
    int32_t image_height = 0;
};

// Starts an instance in *host, applies a decoded configuration and decodes
// the pairs and the image size of one QZFPTZ_Cali request.
CalibrationCase decode_calibration(FuzzInput &in, Host *host);

}  // namespace qzfptz_fuzz

#endif
