/*
 * Finds the directory of example installations: the one the caller names, or else the first
 * candidate that exists. Candidates come from the running executable's location and from two
 * macros the build may define. If no usable directory is found, the search ends in InputError and
 * not in an empty result.
 */
#include "examples_dir.h"

#include <filesystem>
#include <system_error>

#include "errors.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#ifndef FPTZ_INSTALLED_EXAMPLES
#define FPTZ_INSTALLED_EXAMPLES ""
#endif
#ifndef FPTZ_SOURCE_EXAMPLES
#define FPTZ_SOURCE_EXAMPLES ""
#endif

namespace fptz_tool {

namespace fs = std::filesystem;

namespace {

fs::path executable_path() {
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // GetModuleFileNameW returns 0 on failure and the buffer size when the path was cut short, so
    // both give an empty path, which the caller skips.
    if (n == 0 || n == MAX_PATH) return fs::path();
    return fs::path(buffer);
#else
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
#endif
}

// The error_code overload does not throw, so a path that cannot be examined counts as absent.
bool is_dir(const fs::path &p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

}  // namespace

std::vector<std::string> example_dir_candidates() {
    std::vector<std::string> out;
    const fs::path exe = executable_path();
    if (!exe.empty()) {
        // Two parent_path() steps drop the file name and its directory: /opt/x/bin/fptz gives
        // /opt/x/share/qzfptz/installations.
        out.push_back((exe.parent_path().parent_path() / "share" / "qzfptz" / "installations")
                          .lexically_normal()
                          .string());
    }
    if (*FPTZ_INSTALLED_EXAMPLES != '\0') out.emplace_back(FPTZ_INSTALLED_EXAMPLES);
    if (*FPTZ_SOURCE_EXAMPLES != '\0') out.emplace_back(FPTZ_SOURCE_EXAMPLES);
    return out;
}

std::string find_examples_dir(const std::string &given) {
    if (!given.empty()) {
        if (!is_dir(given)) throw InputError(given + ": no such directory (--examples)");
        return given;
    }
    std::string looked;
    for (const std::string &c : example_dir_candidates()) {
        if (is_dir(c)) return c;
        looked += "\n  " + c;
    }
    throw InputError("no example installations found; looked in:" + looked +
                     "\ngive the directory with --examples DIR");
}

}  // namespace fptz_tool
