// fptz --version. The header's version macros once they exist; until then
// the project version the build passes in.
#include "commands.h"
#include "qzfptz.h"

#ifdef QZFPTZ_VERSION_STRING
#define FPTZ_LIBRARY_VERSION QZFPTZ_VERSION_STRING
#else
#define FPTZ_LIBRARY_VERSION FPTZ_PROJECT_VERSION
#endif

namespace fptz_tool {

std::string version_text() {
    return std::string("fptz ") + FPTZ_PROJECT_VERSION + " (qzfptz " + FPTZ_LIBRARY_VERSION +
           ", QZFPTZ_get_version() = " + std::to_string(QZFPTZ_get_version()) + ")";
}

}  // namespace fptz_tool
