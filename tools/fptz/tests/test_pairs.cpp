// Pair and rectangle files: value ranges and counts.
#include <gtest/gtest.h>

#include <sstream>

#include "errors.h"
#include "pairs.h"
#include "rects.h"

using fptz_tool::InputError;

namespace {

// Runs both stages, the parser for the number rows and then the check of ranges and count, so an
// error may come from either. The name p.csv is only what the messages show.
fptz_tool::PairFile pairs_of(const std::string &text) {
    std::istringstream in(text);
    return fptz_tool::pairs_from_rows(
        fptz_tool::parse_number_csv(in, "p.csv", fptz_tool::kPairColumns), "p.csv");
}

// Success is turned into a text too, so tables can compare one string. Exceptions other than
// InputError pass through and fail the test.
std::string error_of(const std::string &text) {
    try {
        pairs_of(text);
    } catch (const InputError &e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

// The picture has a slack of 64 units on each side: -64 and 8256 pass, -65 and 8257 do not, though
// the messages quote the plain range. Both ends of the pan and tilt ranges are allowed.
TEST(Pairs, RangesOfEachField) {
    struct Case {
        const char *row;
        const char *message;  // "" when accepted
    } cases[] = {
        {"0,8192,0,-900", ""},
        {"100,200,3600,900", ""},
        {"-64,8256,10,10", ""},  // within the slack: a warning only
        {"-65,100,10,10",
         "p.csv:1: field 1 (master x) is -65, outside the picture (0..8192 norm units)"},
        {"100,8257,10,10",
         "p.csv:1: field 2 (master y) is 8257, outside the picture (0..8192 norm units)"},
        {"100,100,3601,10",
         "p.csv:1: field 3 (dome pan) is 3601, outside the pan range 0..3600 decidegrees"},
        {"100,100,-1,10",
         "p.csv:1: field 3 (dome pan) is -1, outside the pan range 0..3600 decidegrees"},
        {"100,100,10,901",
         "p.csv:1: field 4 (dome tilt) is 901, outside the tilt range -900..900 decidegrees"},
    };
    for (const Case &k : cases) {
        const std::string got = error_of(k.row + std::string("\n"));
        EXPECT_EQ(got, *k.message ? k.message : "no error") << k.row;
    }
}

// Only the first row lies in the slack, so there is one warning and no exception.
TEST(Pairs, SlackOutsideThePictureWarns) {
    const fptz_tool::PairFile f = pairs_of("-10,100,10,10\n100,100,10,10\n");
    ASSERT_EQ(f.warnings.size(), 1u);
    EXPECT_NE(f.warnings[0].find("p.csv:1: field 1 (master x) is -10"), std::string::npos);
}

TEST(Pairs, CountBetweenOneAndTheLibrarysLimit) {
    // Header and comment lines do not count as pairs.
    EXPECT_NE(error_of("x,y,pan,tilt\n# nothing\n").find("p.csv: no pairs"), std::string::npos);
    std::string hundred, more;
    for (int i = 0; i < 100; ++i) hundred += "100,100,10,10\n";
    more = hundred + "100,100,10,10\n";
    EXPECT_EQ(error_of(hundred), "no error");
    // Without a header, line number and pair number agree.
    EXPECT_EQ(error_of(more),
              "p.csv: 101 pairs; the library takes at most 100 (line 101 is pair 101)");
}

// Edges may lie outside the picture and spaces may follow the commas, but each edge must fit 16
// signed bits: 40000 exceeds 32767.
TEST(Rects, SixteenBitEdgesAndTheCommandLineForm) {
    const fptz_tool::Rect r = fptz_tool::parse_rect_text("-100, 200,8300,9000");
    EXPECT_EQ(r.left, -100);
    EXPECT_EQ(r.bottom, 9000);
    EXPECT_THROW(fptz_tool::parse_rect_text("1,2,3"), InputError);
    EXPECT_THROW(fptz_tool::parse_rect_text("1,2,3,40000"), InputError);
    EXPECT_THROW(fptz_tool::parse_rect_text("left,top,right,bottom"), InputError);
}
