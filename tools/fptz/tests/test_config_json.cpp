// Configuration files: names, types, defaults and unusable values.
#include <gtest/gtest.h>

#include "config_json.h"
#include "errors.h"

using fptz_tool::InputError;
using fptz_tool::ToolConfig;

namespace {

// Returns the message of the InputError, or "no error" when the text is accepted, so a file that
// wrongly parses shows up as a mismatch. Other exception types pass through and fail the test.
std::string error_of(const std::string &text) {
    try {
        fptz_tool::parse_config(text, "c.json");
    } catch (const InputError &e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(ConfigJson, FieldsNotGivenKeepTheLibrarysDefaults) {
    // Only zoom_mode is set, so each other field checked below must come from the defaults, while
    // the 1 shows that a given value survives them.
    const ToolConfig c = fptz_tool::parse_config("{\"zoom_mode\": 1, \"_about\": \"x\"}", "c.json");
    EXPECT_EQ(c.config.zoom_mode, 1);
    EXPECT_EQ(c.about, "x");
    // The documented defaults after QZFPTZ_init.
    EXPECT_EQ(c.config.ref_tilt, 280);
    EXPECT_EQ(c.config.ref_zoom, 50);
    EXPECT_EQ(c.config.lens_kind, 3);
    EXPECT_EQ(c.config.camera_kind, 1);
    EXPECT_EQ(c.config.custom_optics, 1);
    EXPECT_EQ(c.config.fisheye_c1, -88750);
    // The picture size and zoom table are compared with the tool's own constants, so changing
    // those needs no change here.
    EXPECT_EQ(c.image_width, fptz_tool::kDefaultImageWidth);
    EXPECT_EQ(c.zoom_table, fptz_tool::default_zoom_table());
    // Warned about: no image size, no camera kind.
    EXPECT_EQ(c.warnings.size(), 2u);
}

TEST(ConfigJson, GivenFieldsAndInitValues) {
    const ToolConfig c = fptz_tool::parse_config(
        R"({"camera_kind": 4, "image_width": 2048, "image_height": 1536.0, "fisheye_cx": 4096,
            "fisheye_cy": 4096, "fisheye_radius": 4000, "zoom_table": [10, 40, 200],
            "_note": "keys with a leading underscore are notes"})",
        "c.json");
    EXPECT_TRUE(c.fisheye());
    // Written as 1536.0 in the file: a number with a zero fraction counts as whole. The size must
    // reach both the tool's field and the library's config.
    EXPECT_EQ(c.image_height, 1536);
    EXPECT_EQ(c.config.image_height, 1536);
    EXPECT_EQ(c.config.fisheye_radius, 4000);  // norm units, as QZFPTZ_set_config takes them
    // A given table replaces the default one; nothing is merged.
    EXPECT_EQ(c.zoom_table, (std::vector<int32_t>{10, 40, 200}));
    // Size and camera kind are both given, and the underscore key is accepted as a note, so
    // nothing is left to warn about.
    EXPECT_TRUE(c.warnings.empty());
}

// The messages are compared in full, so any change of wording must be made here too. List entries
// are counted from 1, which makes "x" in [10, "x"] entry 2. A width of 0 is reported as 0x1080,
// which shows that the size is checked after the default height is filled in. 3000000000 fails
// because a signed 32-bit field ends at 2147483647.
TEST(ConfigJson, BadFilesSayWhatIsWrong) {
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {R"({"camera_knd": 4})",
         "c.json: unknown field \"camera_knd\"; did you mean \"camera_kind\"?"},
        {R"({"Zoom-Mode": 4})", "c.json: unknown field \"Zoom-Mode\"; did you mean \"zoom_mode\"?"},
        {R"({"zoom_tabel": [10]})",
         "c.json: unknown field \"zoom_tabel\"; did you mean \"zoom_table\"?"},
        {R"({"brightness": 4})",
         "c.json: unknown field \"brightness\"; see `fptz calibrate --help` for the names"},
        {R"({"reserved": 0})",
         "c.json: \"reserved\": the four reserved words are never read by the library"},
        {R"({"image_width": "1920"})",
         "c.json: \"image_width\" must be a whole number, found the text \"1920\""},
        {R"({"custom_optics": true})",
         "c.json: \"custom_optics\" must be a whole number, found true/false"},
        {R"({"lens_kind": 1.5})",
         "c.json: \"lens_kind\" must be a whole number, found the fraction 1.5"},
        {R"({"spare_3": 3000000000})",
         "c.json: \"spare_3\" is 3000000000, beyond the 32-bit field"},
        {R"({"zoom_table": []})",
         "c.json: \"zoom_table\" is empty; the dome needs at least one zoom value"},
        {R"({"zoom_table": [10, "x"]})",
         "c.json: \"zoom_table\" entry 2 must be a whole number, found the text \"x\""},
        {R"({"zoom_table": 10})",
         "c.json: \"zoom_table\" must be a list of zoom values, found number"},
        {R"([1, 2])", "c.json: expected an object of configuration fields, found a list"},
        {R"({"image_width": 0})",
         "c.json: image size 0x1080 is not a picture size (1..65536 pixels each way)"},
        {R"({"custom_optics": 1, "video_width": 0})",
         "c.json: \"video_width\" is 0 with custom_optics on; the library divides by it"},
    };
    // All cases share this one check; printing the input tells which of them failed.
    for (const Case &k : cases) EXPECT_EQ(error_of(k.text), k.message) << k.text;
    // A find() result of 0 means that the message starts with this text. What follows it is left
    // open.
    EXPECT_EQ(error_of(R"({"camera_kind": 4})")
                  .find("c.json: a fisheye master (camera_kind 4) needs "
                        "\"fisheye_radius\" > 0"),
              0u);
    // Only the prefix is fixed, so the detail after it may change without breaking the test.
    EXPECT_EQ(error_of("{\"zoom_mode\": }").find("c.json: not valid JSON: "), 0u);
}
