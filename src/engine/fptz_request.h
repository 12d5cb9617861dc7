// The records between the two request exports and the engine, and the
// engine's entry.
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

// 1 when the request has a meaningful answer under the instance's current
// configuration; -1 when it would read through a null pointer, overrun a
// table or the fixed block slot, or divide by zero.
int32_t fptz_request_is_answerable(void *memory, const FPTZ_REQUEST *request);

// Carries out one request: 1 when completed, -1 when refused or failed
// (a rejected fixed-camera fit).
int32_t fptz_process(void *memory, const FPTZ_REQUEST *request, FPTZ_REPLY *reply);

#endif
