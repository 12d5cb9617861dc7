// The records between the two request exports and the engine: what is
// asked, and what comes back.
#ifndef FPTZ_REQUEST_H
#define FPTZ_REQUEST_H

#include <cstdint>

constexpr int32_t FPTZ_REQ_CALIBRATE = 1;
constexpr int32_t FPTZ_REQ_LOCATE = 4;

struct FPTZ_REQUEST {
    int32_t kind;
    int32_t count;
    int32_t *master_x;
    int32_t *master_y;
    int32_t *dome_pan;
    int32_t *dome_tilt;
    const void *block;
    int32_t block_size;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct FPTZ_REPLY {
    void *block;
    int32_t block_size;
    int32_t pan;
    int32_t tilt;
    int32_t zoom;
};

#endif
