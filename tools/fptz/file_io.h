// Reading input files whole and writing output files all or nothing.
#ifndef FPTZ_TOOL_FILE_IO_H
#define FPTZ_TOOL_FILE_IO_H

#include <string>

namespace fptz_tool {

// The file's bytes; InputError naming the file when it cannot be read.
std::string read_file(const std::string &path);

// Writes to a temporary file beside path and renames it over path, so a
// failed run never leaves a partial or empty output file behind.
void write_file_atomically(const std::string &path, const std::string &bytes);

// True when path ends in ext, letters compared without case (".JSON" too).
bool has_extension(const std::string &path, const std::string &ext);

}  // namespace fptz_tool

#endif
