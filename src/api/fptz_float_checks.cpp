// Stored blocks must locate to the same integers on every build, so double
// expressions are evaluated in double: SSE2 on 32-bit x86, never the x87
// unit's extended precision. The test programs compile this file too, as
// they inline the same internal arithmetic.
#include <cfloat>

#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "32-bit x86 builds need -msse2 -mfpmath=sse (cmake/QzfptzFlags.cmake)"
#endif

static_assert(FLT_EVAL_METHOD == 0, "double expressions must be evaluated in double precision");
