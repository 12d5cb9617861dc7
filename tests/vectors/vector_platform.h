// Which platform a vector runner is built for, as alternative expectations
// name it, shared by the core's and the extension's runners.
#ifndef QZFPTZ_VECTOR_PLATFORM_H
#define QZFPTZ_VECTOR_PLATFORM_H

#include <string>

namespace vector_platform {

// The platform's math library family, which alternatives name: the C
// library, then the processor.
inline std::string family() {
#if defined(__MINGW32__)
    std::string libc = "mingw";
#elif defined(_MSC_VER)
    std::string libc = "msvc";
#elif defined(__GLIBC__)
    std::string libc = "glibc";
#elif defined(__APPLE__)
    std::string libc = "apple";
#else
    std::string libc = "other";
#endif
#if defined(__x86_64__) || defined(_M_X64)
    return libc + "-x86_64";
#elif defined(__i386__) || defined(_M_IX86)
    return libc + "-i386";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return libc + "-aarch64";
#else
    return libc + "-other";
#endif
}

// `platforms` is one name or several separated by commas; a name counts
// when it is the family or starts with the family and a '-'.
inline bool names_family(const std::string &platforms, const std::string &family) {
    size_t start = 0;
    for (;;) {
        const size_t comma = platforms.find(',', start);
        const std::string p =
            platforms.substr(start, comma == std::string::npos ? comma : comma - start);
        if (p == family || p.compare(0, family.size() + 1, family + "-") == 0) return true;
        if (comma == std::string::npos) return false;
        start = comma + 1;
    }
}

}  // namespace vector_platform

#endif
