/*
 * Moves whole files between disk and memory as byte strings, in binary mode so that line endings
 * pass unchanged. The failures it detects become InputErrors that start with the path. Output
 * reaches its final name only after it has been written and closed under a temporary one.
 */
#include "file_io.h"

#include <algorithm>
#include <cctype>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "errors.h"

namespace fptz_tool {

std::string read_file(const std::string &path) {
    std::error_code ec;
    // On some systems a directory opens like a file and fails only when read, so it is ruled out
    // first.
    if (std::filesystem::is_directory(path, ec)) {
        throw InputError(path + ": is a directory, not a file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError(path + ": cannot open: " + std::strerror(errno));
    std::ostringstream bytes;
    // An empty file inserts nothing, which sets failbit on bytes and not on in, so it yields an
    // empty string without an error.
    bytes << in.rdbuf();
    if (in.bad()) throw InputError(path + ": read error");
    return bytes.str();
}

void write_file_atomically(const std::string &path, const std::string &bytes) {
    const std::string temp = path + ".fptz-tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw InputError(path + ": cannot write: " + std::strerror(errno));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk may show only here; the stream must be tested
        // after this and before the rename.
        out.close();
        if (!out) {
            std::remove(temp.c_str());
            throw InputError(path + ": write error");
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        throw InputError(path + ": cannot write: " + ec.message());
    }
}

bool has_extension(const std::string &path, const std::string &ext) {
    if (path.size() < ext.size()) return false;
    const std::string tail = path.substr(path.size() - ext.size());
    return std::equal(tail.begin(), tail.end(), ext.begin(), [](char a, char b) {
        // tolower is undefined for negative char values, hence the casts.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace fptz_tool
