#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Catches a glyph table with gaps or duplicates: the screen could then show
// two bytes alike, or a stored character could not be typed back.
TEST(Cp437, EveryByteHasItsOwnGlyph) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        char32_t c = cp437_to_unicode[b];
        EXPECT_TRUE(c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0)) << "byte " << b << " maps to a control";
        if (b != 0x20) seen.insert(c);  // 00h and 20h are both a blank
    }
    EXPECT_EQ(seen.size(), 255u);
    for (int b = 0x20; b < 256; ++b) {
        if (b == 0x7F) continue;
        EXPECT_EQ(cp437_from_unicode(cp437_to_unicode[b]), b) << b;
    }
}

// Catches wrong glyphs in the parts of the table that are easy to get wrong.
TEST(Cp437, KnownGlyphs) {
    const struct {
        uint8_t byte;
        const char* utf8;
    } cases[] = {
        {0x00, " "}, {0x01, "\u263A"}, {0x07, "\u2022"}, {0x0A, "\u25D9"}, {0x1A, "\u2192"},
        {0x1B, "\u2190"}, {0x18, "\u2191"}, {0x19, "\u2193"}, {0x7F, "\u2302"}, {0x82, "\u00E9"},
        {0x9B, "\u00A2"}, {0xB3, "\u2502"}, {0xC4, "\u2500"}, {0xDA, "\u250C"}, {0xC9, "\u2554"},
        {0xDB, "\u2588"}, {0xDF, "\u2580"}, {0xDC, "\u2584"}, {0xFF, "\u00A0"},
    };
    for (const auto& c : cases) {
        char out[4] = {};
        std::size_t n = cp437_to_utf8(c.byte, out);
        EXPECT_EQ(std::string(out, n), c.utf8) << int(c.byte);
    }
}
