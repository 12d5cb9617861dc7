// A geometry header that reaches up into the engine: the layer check must
// refuse it.
#include "engine/fptz_frame.h"
