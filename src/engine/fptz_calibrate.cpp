#include "engine/fptz_frame.h"

// Calibration requests are carried out by the estimation solvers; until they
// exist every calibration is reported as failed.
int32_t fptz_calibrate(const FPTZ_FRAME *, const FPTZ_REQUEST *, FPTZ_REPLY *reply) {
    reply->block = nullptr;
    reply->block_size = 0;
    return -1;
}
