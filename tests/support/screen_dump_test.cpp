// The screen dump that every screen test trusts: glyphs, attribute keys, the
// diff and the golden-file handling.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/headless.h"
#include "tests/support/screen_dump.h"

namespace {

class ScreenDumpTest : public ::testing::Test {
protected:
    ScreenDumpTest() { HeadlessPlatform::fill(buffer, ' ', 0x07); }
    void put(int row, int column, std::string_view text, uint8_t attribute) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            uint8_t* cell = buffer + (static_cast<std::size_t>((row - 1) * 80 + column - 1) + i) * 2;
            cell[0] = static_cast<uint8_t>(text[i]);
            cell[1] = attribute;
        }
    }
    uint8_t buffer[4000];
};

// Catches arrows mapped to other glyphs or shown as controls.
TEST_F(ScreenDumpTest, ArrowBytesShowAsArrows) {
    put(1, 1, "\x1B\x18\x19\x1A", 0x07);
    EXPECT_EQ(screen_row_text(buffer, 1).substr(0, 12), "←↑↓→");
}

// Catches a byte with no glyph, a control leaking into a dump, or two bytes
// sharing a glyph (00h alone shows as a blank, like 20h).
TEST_F(ScreenDumpTest, EveryByteHasItsOwnGlyph) {
    for (int b = 0; b < 256; ++b) {
        buffer[b * 2] = static_cast<uint8_t>(b);
    }
    const ScreenImage image = screen_image(buffer);
    std::set<char32_t> glyphs;
    for (int b = 1; b < 256; ++b) {
        const char32_t glyph = image.glyphs[b / 80][static_cast<std::size_t>(b % 80)];
        EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << "byte " << b;
        glyphs.insert(glyph);
    }
    EXPECT_EQ(glyphs.size(), 255u);
    EXPECT_EQ(image.glyphs[0][0], U' ');
    EXPECT_EQ(image.glyphs[0xC9 / 80][0xC9 % 80], U'╔');
    EXPECT_EQ(image.glyphs[0xDB / 80][0xDB % 80], U'█');
}

// Catches a dump the parser cannot read back, or keys that lose attributes.
TEST_F(ScreenDumpTest, DumpReadsBackToTheSameScreen) {
    put(1, 1, "\xC9\xCD\xBB", 0x0E);
    put(2, 5, "Hello", 0x70);
    put(25, 80, "\x1A", 0x8E);
    const std::string dump = screen_dump(buffer);
    ScreenImage parsed;
    std::string error;
    ASSERT_TRUE(parse_screen(dump, &parsed, &error)) << error;
    EXPECT_EQ(screen_diff(screen_image(buffer), parsed), "");
    // Keys go to the attribute bytes in order of value.
    EXPECT_NE(dump.find("\nattributes: 0=07 1=0E 2=70 3=8E\n"), std::string::npos) << dump;
}

// Catches a literal builder that pads wrongly or misplaces the legend.
TEST_F(ScreenDumpTest, LiteralScreenMatchesTheBuffer) {
    put(1, 1, "\xC9\xCD\xBB", 0x0E);
    put(2, 3, "ab", 0x70);
    EXPECT_TRUE(screen_matches_text(buffer, screen_text({"╔═╗", "  ab"},
                                                        {"111", "0022"}, "0=07 1=0E 2=70", '0')));
    // The same screen under other key letters is still the same screen.
    EXPECT_TRUE(screen_matches_text(buffer, screen_text({"╔═╗", "  ab"},
                                                        {"yyy", "xxzz"}, "x=07 y=0E z=70", 'x')));
}

// Catches a diff that hides where two screens differ.
TEST_F(ScreenDumpTest, DiffNamesRowsColumnsAndAttributes) {
    ScreenImage expected = screen_image(buffer);
    put(3, 4, "X", 0x07);
    put(5, 10, "   ", 0x70);
    const std::string diff = screen_diff(expected, screen_image(buffer));
    EXPECT_NE(diff.find("row 3 glyphs:\n"), std::string::npos) << diff;
    EXPECT_NE(diff.find("\n               ^\n"), std::string::npos) << diff;  // under column 4
    EXPECT_NE(diff.find("row 5 attributes: columns 10-12 expected 07, actual 70\n"), std::string::npos)
        << diff;
    EXPECT_EQ(diff.find("row 5 glyphs"), std::string::npos) << diff;
}

// Catches a malformed golden file being accepted.
TEST_F(ScreenDumpTest, MalformedScreensAreRejected) {
    const std::string good = screen_dump(buffer);
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    std::string short_row = good;
    short_row.erase(0, 1);
    std::string unknown_key = good;
    unknown_key[unknown_key.size() - 2] = 'Q';
    std::string no_legend = good;
    no_legend.replace(no_legend.find("attributes:"), 11, "colours:   ");
    const Case cases[] = {
        {"a glyph row one short", short_row, "row 1 has 79 glyphs"},
        {"a key not in the legend", unknown_key, "key 'Q' at row 25, column 80"},
        {"no legend line", no_legend, "line 26 should begin"},
        {"a missing row", good.substr(good.find('\n') + 1), "expected 51 lines"},
    };
    for (const Case& c : cases) {
        ScreenImage image;
        std::string error;
        EXPECT_FALSE(parse_screen(c.text, &image, &error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

// Catches a missing golden file passing silently instead of leaving a
// candidate for review.
TEST_F(ScreenDumpTest, MissingGoldenWritesCandidateAndFails) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() /
                         ("qv_golden_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                          "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(dir);
    put(1, 1, "abc", 0x70);

    EXPECT_FALSE(screen_matches_golden(buffer, "sample", dir.c_str()));
    ASSERT_TRUE(fs::exists(dir / "sample.screen.new"));
    EXPECT_FALSE(fs::exists(dir / "sample.screen"));

    fs::rename(dir / "sample.screen.new", dir / "sample.screen");
    EXPECT_TRUE(screen_matches_golden(buffer, "sample", dir.c_str()));
    put(1, 2, "X", 0x70);
    const ::testing::AssertionResult changed = screen_matches_golden(buffer, "sample", dir.c_str());
    EXPECT_FALSE(changed);
    EXPECT_NE(std::string(changed.message()).find("row 1 glyphs"), std::string::npos);

    EXPECT_FALSE(screen_matches_golden(buffer, "menus/inner", dir.c_str()));
    EXPECT_TRUE(fs::exists(dir / "menus" / "inner.screen.new"));
    fs::remove_all(dir);
}

}  // namespace
