// A file that reaches past the core face: check_core_face.cmake must refuse it.
#include "engine/fptz_frame.h"
