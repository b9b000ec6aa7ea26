// Number-to-text formatting, from tables of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screen/numfmt.h"
#include "tests/support/headless_screen.h"
#include "tests/support/param_name.h"

namespace {

struct FormatCase {
    uint32_t value;
    // Picks num_format_grouped over num_format; the grouped cases expect decimal digits even when
    // radix is 16.
    bool grouped;
    // Smallest field, padded on the left with fill. Commas count towards it: 1000 grouped gives
    // "####" at width 4 and "1,000" at 5. Width 0 means neither padding nor a limit.
    uint8_t width;
    uint16_t radix;
    char fill;
    const char* text;
};

class FormatTest : public HeadlessScreenTest, public ::testing::WithParamInterface<FormatCase> {};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase. The int() keeps the uint8_t width from printing as a character.
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.value << (c.grouped ? " grouped" : "") << ", width " << int(c.width) << ", radix " << c.radix;
}

// Catches wrong digits, fill, overflow, comma placement and width counting;
// the result always ends just before the fixed NUL.
TEST_P(FormatTest, Formats) {
    const FormatCase& c = GetParam();
    // The formatters read these shared settings. The overflow character is not set here, so cases
    // that do not fit rely on '#' being in place already.
    number_format.width = c.width;
    number_format.radix = c.radix;
    number_format.fill = static_cast<uint8_t>(c.fill);
    const char* text = c.grouped ? num_format_grouped(c.value) : num_format(c.value);
    EXPECT_STREQ(text, c.text);
    // The text lies right-aligned in the shared number_text buffer, so its start moves with its
    // length: "1,000" begins five bytes before the last one.
    EXPECT_EQ(text + std::strlen(text), number_text + NUMBER_TEXT_SIZE - 1);
    // A grouping left set would put commas into a later plain num_format.
    EXPECT_EQ(number_format.grouping, 0);
}

// The cases keep only c_str() pointers, so these strings must outlive the tests.
const std::string thirty_two_ones(32, '1');
// The dash is the fill in the 33rd place, not a sign.
const std::string dash_and_thirty_two_ones = "-" + thirty_two_ones;

INSTANTIATE_TEST_SUITE_P(
    Examples, FormatTest,
    ::testing::Values(
        FormatCase{0, false, 5, 10, ' ', "    0"}, FormatCase{42, false, 5, 10, ' ', "   42"},
        FormatCase{12345, false, 5, 10, ' ', "12345"}, FormatCase{123456, false, 5, 10, ' ', "#####"},
        FormatCase{255, false, 5, 16, ' ', "   FF"}, FormatCase{35, false, 5, 36, ' ', "    Z"},
        FormatCase{7, false, 3, 10, '0', "007"}, FormatCase{0, false, 0, 10, ' ', "0"},
        FormatCase{999, true, 0, 10, ' ', "999"}, FormatCase{1000, true, 0, 10, ' ', "1,000"},
        FormatCase{65535, true, 0, 10, ' ', "65,535"},
        FormatCase{4294967295u, true, 0, 10, ' ', "4,294,967,295"},
        FormatCase{1000, true, 4, 10, ' ', "####"}, FormatCase{1000, true, 5, 10, ' ', "1,000"},
        FormatCase{1000, true, 6, 10, ' ', " 1,000"}, FormatCase{1234567, true, 8, 10, ' ', "########"},
        FormatCase{4294967295u, false, 0, 2, ' ', thirty_two_ones.c_str()}),
    NameByWhat());

INSTANTIATE_TEST_SUITE_P(
    Edges, FormatTest,
    ::testing::Values(
        FormatCase{99999, false, 5, 10, ' ', "99999"},         // fits exactly: no fill, no overflow
        FormatCase{100000, false, 0, 10, ' ', "100000"},       // width 0 never overflows
        FormatCase{1234567, true, 9, 10, ' ', "1,234,567"},    // fits exactly with commas
        FormatCase{123456, true, 7, 10, ' ', "123,456"},       // no leading comma
        FormatCase{100, true, 6, 16, ' ', "   100"},           // grouped ignores the radix
        FormatCase{0xABCDEF, false, 8, 16, '0', "00ABCDEF"},
        FormatCase{4294967295u, false, 33, 2, '-', dash_and_thirty_two_ones.c_str()}),
    NameByWhat());

using NumberFormatTest = HeadlessScreenTest;

// Catches a swap that loses a setting or leaves interrupts off.
TEST_F(NumberFormatTest, SwapFormatExchangesInOneStep) {
    // In order: radix, width, fill, overflow.
    const NumberFormatSettings old = num_swap_format({16, 4, '0', '*'});
    EXPECT_EQ(old.radix, 10);
    EXPECT_EQ(old.width, 5);
    EXPECT_EQ(old.fill, ' ');
    EXPECT_EQ(old.overflow, '#');
    EXPECT_STREQ(num_format_word(0xBEEF), "BEEF");
    // Five hex digits do not fit width 4.
    EXPECT_STREQ(num_format(0x12345), "****");
    const NumberFormatSettings mine = num_swap_format(old);
    EXPECT_EQ(mine.radix, 16);
    EXPECT_EQ(mine.overflow, '*');
    EXPECT_STREQ(num_format(42), "   42");
    // One disable and one enable for each of the two swaps.
    EXPECT_EQ(machine.interrupts_disabled, 2u);
    EXPECT_EQ(machine.interrupts_enabled, 2u);
}

}  // namespace
