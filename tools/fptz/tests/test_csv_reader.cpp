// The CSV reader: whole numbers, headers, comments, and errors that name
// the file, the line and the field.
#include <gtest/gtest.h>

#include <sstream>

#include "csv_reader.h"
#include "errors.h"

using fptz_tool::InputError;
using fptz_tool::NumberRow;
using fptz_tool::WholeNumber;

namespace {

// Sets both the expected number of fields, three, and the names quoted in the messages.
const std::vector<std::string> kColumns = {"a", "b", "c"};

// Reads from memory under the name "f.csv", which the expected messages below repeat.
std::vector<NumberRow> parse(const std::string &text) {
    std::istringstream in(text);
    return fptz_tool::parse_number_csv(in, "f.csv", kColumns);
}

// The fixed "no error" makes input that is wrongly accepted fail the comparison with a readable
// result.
std::string error_of(const std::string &text) {
    try {
        parse(text);
    } catch (const InputError &e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

// What counts is the value, not the spelling: 2300.0 and 1e3 are whole, 12.5 is not. Hexadecimal
// and "nan" are refused although C's strtod would take them. The last case lies beyond the int64_t
// maximum of about 9.2e18.
TEST(CsvReader, WholeNumbers) {
    struct Case {
        const char *text;
        WholeNumber kind;
        int64_t value;
    } cases[] = {
        {"0", WholeNumber::ok, 0},
        {"-900", WholeNumber::ok, -900},
        {"+12", WholeNumber::ok, 12},
        {"2300.0", WholeNumber::ok, 2300},
        {"1e3", WholeNumber::ok, 1000},
        {"12.5", WholeNumber::fraction, 0},
        {"", WholeNumber::empty, 0},
        {"abc", WholeNumber::not_a_number, 0},
        {"12abc", WholeNumber::not_a_number, 0},
        {"0x10", WholeNumber::not_a_number, 0},
        {"nan", WholeNumber::not_a_number, 0},
        {"-", WholeNumber::not_a_number, 0},
        {"99999999999999999999", WholeNumber::too_large, 0},
    };
    for (const Case &k : cases) {
        int64_t v = 0;
        EXPECT_EQ(fptz_tool::parse_whole_number(k.text, &v), k.kind) << k.text;
        // The value is compared only on success; the 0 in the failing cases is filler and promises
        // nothing about v.
        if (k.kind == WholeNumber::ok) {
            EXPECT_EQ(v, k.value) << k.text;
        }
    }
}

TEST(CsvReader, SkipsHeaderCommentsAndBlankLinesKeepingLineNumbers) {
    const std::vector<NumberRow> rows =
        parse("\xEF\xBB\xBFx,y,z\r\n# a note\n\n  1, 2 ,3\r\n   # indented note\n4,5,6\n");
    // ASSERT stops the test here, as the indexing below needs both rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].line, 4);
    EXPECT_EQ(rows[0].values, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(rows[1].line, 6);
}

// The first row is a header only if it isn't numeric, so a file without one loses no data.
TEST(CsvReader, FirstRowOfNumbersIsData) {
    const std::vector<NumberRow> rows = parse("7,8,9\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].line, 1);
}

// Text in the first row makes it a header, as with "p,q", whose column count is then checked; text
// in a later row is an error in that field.
TEST(CsvReader, ErrorsNameFileLineAndField) {
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"a,b,c\n1,2\n", "f.csv:2: expected 3 fields (a, b, c), found 2; field 3 (c) is missing"},
        {"1,2,3,4\n", "f.csv:1: expected 3 fields (a, b, c), found 4"},
        {"1,2,3\n1,x,3\n", "f.csv:2: field 2 (b): 'x' is not a number"},
        {"1,2,3\n1,2,3.5\n", "f.csv:2: field 3 (c): '3.5' is not a whole number"},
        {"1,,3\n", "f.csv:1: field 2 (b) is empty"},
        {"p,q\n1,2,3\n", "f.csv:1: header has 2 columns, expected 3 (a, b, c)"},
    };
    for (const Case &k : cases) EXPECT_EQ(error_of(k.text), k.message) << k.text;
}

TEST(CsvReader, MissingFileNamesIt) {
    try {
        fptz_tool::read_number_csv("/nonexistent/pairs.csv", kColumns);
        // Reached only if nothing was thrown; without it the test would pass silently.
        FAIL() << "no error";
    } catch (const InputError &e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/pairs.csv: cannot open"),
                  std::string::npos)
            << e.what();
    }
}
