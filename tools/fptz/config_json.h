// A linkage's configuration as a JSON file: the QZFPTZ_CONFIG fields by
// name, plus the init record's image size and zoom table.
#ifndef FPTZ_TOOL_CONFIG_JSON_H
#define FPTZ_TOOL_CONFIG_JSON_H

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qzfptz.h"

namespace fptz_tool {

struct ToolConfig {
    std::string source;
    std::string about;  // the optional "_about" text
    int32_t image_width = 1920;
    int32_t image_height = 1080;
    std::vector<int32_t> zoom_table;
    // What goes to QZFPTZ_set_config: the library's defaults after
    // QZFPTZ_init, overwritten by the fields the file names.
    QZFPTZ_CONFIG config{};
    std::vector<std::string> given;  // field names the file set
    std::vector<std::string> warnings;

    bool fisheye() const { return config.camera_kind == QZFPTZ_CAMERA_FISHEYE; }
    bool has(const std::string &name) const;
};

// The image size used when a file gives none, and the zoom table.
constexpr int32_t kDefaultImageWidth = 1920;
constexpr int32_t kDefaultImageHeight = 1080;
const std::vector<int32_t> &default_zoom_table();

// Every name a configuration file may use.
const std::vector<std::string> &config_field_names();

// Parses and checks a configuration; InputError for a name that is not a
// field (with the nearest valid one), a value of the wrong type or range,
// or a configuration the library cannot calibrate or locate with.
ToolConfig parse_config(const std::string &text, const std::string &source);
ToolConfig load_config(const std::string &path);

// Every field of a record by name (the reserved words left out).
nlohmann::json config_to_json(const QZFPTZ_CONFIG &config);

}  // namespace fptz_tool

#endif
