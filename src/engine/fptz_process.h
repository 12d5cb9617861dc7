// The engine's entry: whether a request can be answered, and answering it.
#ifndef FPTZ_PROCESS_H
#define FPTZ_PROCESS_H

#include <cstdint>

#include "common/fptz_request.h"

// 1 when the request has a meaningful answer under the instance's current
// configuration; -1 when it would read through a null pointer, overrun a
// table or the fixed block slot, or divide by zero.
int32_t fptz_request_is_answerable(void *memory, const FPTZ_REQUEST *request);

// Carries out one request that fptz_request_is_answerable has accepted
// (the exports check before converting anything, so it is not checked
// again): 1 when completed, -1 when refused or failed (a rejected
// fixed-camera fit).
int32_t fptz_process(void *memory, const FPTZ_REQUEST *request, FPTZ_REPLY *reply);

#endif
