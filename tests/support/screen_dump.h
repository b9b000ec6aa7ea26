// The screen dump: a text buffer as 25 lines of code page 437 glyphs in UTF-8
// plus a map of its attribute bytes, in the golden screen format described in
// tests/support/README.md, with a readable diff when two screens differ.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

inline constexpr int DUMP_ROWS = 25;
inline constexpr int DUMP_COLUMNS = 80;

struct ScreenImage {
    std::u32string glyphs[DUMP_ROWS];               // 80 glyphs a row
    uint8_t attributes[DUMP_ROWS][DUMP_COLUMNS];
};

// The image of a 4000-byte text buffer.
ScreenImage screen_image(const uint8_t* buffer);
// The golden format of an image: glyph lines, legend, key lines.
std::string format_screen(const ScreenImage& image);
std::string screen_dump(const uint8_t* buffer);
// Reads the golden format; false with a message saying where it is malformed.
bool parse_screen(std::string_view text, ScreenImage* image, std::string* error);
// Empty when the images are equal, otherwise the differing rows, glyphs side
// by side with carets under the differing columns, and attribute runs.
std::string screen_diff(const ScreenImage& expected, const ScreenImage& actual);

// One row (1-based) of a buffer: its 80 glyphs in UTF-8, or its attribute
// bytes as hexadecimal pairs separated by spaces.
std::string screen_row_text(const uint8_t* buffer, int row);
std::string screen_row_attributes(const uint8_t* buffer, int row);

// Builds a golden-format screen from the first rows of a screen, so small
// expected screens can be literals: glyph rows shorter than 80 glyphs are
// padded with blanks, key rows with pad_key, and missing rows are blank rows
// of pad_key.  The legend is the text after "attributes: ", e.g. "0=0E 1=70".
std::string screen_text(std::initializer_list<std::string_view> glyph_rows,
                        std::initializer_list<std::string_view> key_rows, std::string_view legend,
                        char pad_key);

// n copies of one glyph (UTF-8), for writing expected rows.
std::string glyph_run(const char* glyph, int n);

// Compares a buffer with a golden-format text.
::testing::AssertionResult screen_matches_text(const uint8_t* buffer, std::string_view expected);

// Compares a buffer with the golden file <directory>/<name>.screen.  A missing
// file makes a candidate <name>.screen.new beside it and fails: a person
// checks the candidate against the layout before renaming it.
::testing::AssertionResult screen_matches_golden(const uint8_t* buffer, const char* name,
                                                 const char* directory = QV_GOLDEN_DIR);

// EXPECT_TRUE(screen_matches_golden(buffer, golden_name)).
void expect_screen(const uint8_t* buffer, const char* golden_name);
