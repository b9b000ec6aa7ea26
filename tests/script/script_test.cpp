// The screen-script interpreter: each opcode's cells, how far it moves the
// position, and where a run stops.
#include <cstdio>
#include <string>
#include <vector>

#include "script/script.h"
#include "tests/support/headless_screen.h"
#include "tests/support/screen_dump.h"

namespace {

class ScriptTest : public HeadlessScreenTest {
protected:
    void SetUp() override {
        HeadlessScreenTest::SetUp();
        start_display(3);
        HeadlessPlatform::fill(screen(), '#', 0x07);
    }
    void run(const std::vector<uint8_t>& script, uint8_t divider_edge = 0) {
        scr_run(script.data(), divider_edge);
    }
    void expect_at(int row, int column) {
        EXPECT_EQ(vid_where().row, row);
        EXPECT_EQ(vid_where().column, column);
    }
    std::string row(int r) { return screen_row_text(screen(), r); }
};

// Catches an empty script that still touches the position or attribute.
TEST_F(ScriptTest, EmptyScriptChangesNothing) {
    vid_goto(7, 9);
    vid_select_attribute(2);
    const std::string before = screen_dump(screen());
    run({0x00});
    EXPECT_EQ(screen_dump(screen()), before);
    expect_at(7, 9);
    EXPECT_EQ(video_state.attribute_number, 2);
}

// Catches zero counts taken as 128 or 256, and a SCR_PAD of 0 that moves.
TEST_F(ScriptTest, ZeroCountsWriteNothing) {
    const std::string before = screen_dump(screen());
    run({0x43, 10, 0x80, 'x', 0x05, 0x00, 'y', 0x00});
    EXPECT_EQ(screen_dump(screen()), before);
    expect_at(3, 10);
}

// Catches SCR_REPEAT taking 6 bits of count or moving the position: a
// following text writes over the run from its first cell.
TEST_F(ScriptTest, RepeatDoesNotMove) {
    run({0x41, 50, 0x9F, 0x20, 0x01, 'A', 'B', 0x00, 0x00});
    EXPECT_EQ(row(1), glyph_run("#", 49) + "AB" + glyph_run(" ", 29));
    expect_at(1, 52);
}

// Catches a pad that does not move on by its count, or that wraps wrongly
// to the next row.
TEST_F(ScriptTest, PadMovesOnAndWrapsToTheNextRow) {
    run({0x43, 75, 0x05, 10, '-', 0x01, 'Z', 0x00, 0x00});
    EXPECT_EQ(row(3), glyph_run("#", 74) + "------");
    EXPECT_EQ(row(4), "----Z" + glyph_run("#", 75));

    // 80 blanks from column 1 fill exactly one row.
    run({0x46, 1, 0x05, 80, ' ', 0x00});
    expect_at(7, 1);
    EXPECT_EQ(row(6), glyph_run(" ", 80));
    EXPECT_EQ(row(7), glyph_run("#", 80));
}

// Catches a pad whose new column is kept in a byte: 200 cells from column
// 80 end on row 4, column 40.
TEST_F(ScriptTest, LongPadFromTheLastColumn) {
    run({0x41, 80, 0x05, 200, '.', 0x00});
    expect_at(4, 40);
    EXPECT_EQ(row(1), glyph_run("#", 79) + ".");
    EXPECT_EQ(row(3), glyph_run(".", 80));
    EXPECT_EQ(row(4), glyph_run(".", 39) + glyph_run("#", 41));
}

// Catches a pad on the last row that is cut short or refused, and later
// writes past the end of the page.
TEST_F(ScriptTest, PadOfTheLastRowEndsThePage) {
    run({0x59, 1, 0x05, 80, '=', 0x01, 'L', 'O', 'S', 'T', 0x00, 0x02, '!', 0x00});
    EXPECT_EQ(row(25), glyph_run("=", 80));
    EXPECT_EQ(video_state.output_offset, 4000);
    expect_at(26, 1);
    // A run that would pass the end is refused whole; the pad still moves.
    run({0x59, 70, 0x05, 12, '*', 0x00});
    EXPECT_EQ(row(25), glyph_run("=", 80));
    expect_at(26, 2);
}

// Catches text that stops at the end of a row instead of running on.
TEST_F(ScriptTest, LongTextRunsOnToTheNextRow) {
    std::vector<uint8_t> script = {0x43, 1, 0x01};
    for (int i = 0; i < 85; ++i) {
        script.push_back(static_cast<uint8_t>('a' + i % 26));
    }
    script.push_back(0x00);
    script.push_back(0x00);
    run(script);
    EXPECT_EQ(row(3).substr(0, 3), "abc");
    EXPECT_EQ(row(4).substr(0, 6), "cdefg#");
    expect_at(4, 6);
}

class InvalidOpcodeTest : public ScriptTest, public ::testing::WithParamInterface<uint8_t> {};

// Catches an interpreter that runs on past an invalid opcode, or treats one
// of 06h-1Fh as a command.
TEST_P(InvalidOpcodeTest, EndsTheRun) {
    run({0x41, 1, 0x01, 'A', 0x00, GetParam(), 0x01, 'B', 0x00, 0x00});
    EXPECT_EQ(row(1).substr(0, 3), "A##");
    expect_at(1, 2);
}

INSTANTIATE_TEST_SUITE_P(Opcodes, InvalidOpcodeTest, ::testing::Values(0x06, 0x07, 0x1F),
                         [](const ::testing::TestParamInfo<uint8_t>& case_info) {
                             char name[16];
                             std::snprintf(name, sizeof name, "opcode_%02Xh", case_info.param);
                             return std::string(name);
                         });

// Catches attribute opcodes masked to fewer than 5 bits, and writes in an
// attribute other than the one selected.
TEST_F(ScriptTest, AttributeOpcodes) {
    run({0x3F, 0x00});
    EXPECT_EQ(video_state.attribute_number, 31);
    EXPECT_EQ(video_state.attribute, attribute_table.entries[32 + 31]);
    run({0x41, 1, 0x22, 0x02, 'x', 0x20, 0x02, 'y', 0x21, 0x00});
    EXPECT_EQ(screen_row_attributes(screen(), 1).substr(0, 8), "70 0E 07");
    EXPECT_EQ(video_state.attribute_number, 1);
}

// Catches a misread mock-up: the start of the colour screen's own script
// draws its title line and the top of a frame as laid out.
TEST_F(ScriptTest, MockUpScriptBeginning) {
    std::vector<uint8_t> script = {0x21, 0x41, 0x08, 0x05, 0x07, 0x20, 0x01};
    for (char c : std::string("MAIN SCREEN")) {
        script.push_back(static_cast<uint8_t>(c));
    }
    script.insert(script.end(), {0x00, 0x05, 0x07, 0x20, 0x42, 0x08, 0x01, 0xDA});
    script.insert(script.end(), 16, 0xC4);
    script.push_back(0xC2);
    script.insert(script.end(), 6, 0xC4);
    script.insert(script.end(), {0xBF, 0x00, 0x00});
    run(script);
    EXPECT_EQ(row(1), glyph_run("#", 7) + "       MAIN SCREEN       " + glyph_run("#", 48));
    EXPECT_EQ(row(2), glyph_run("#", 7) + "┌" + glyph_run("─", 16) + "┬" + glyph_run("─", 6) + "┐" + glyph_run("#", 48));
    EXPECT_EQ(screen_row_attributes(screen(), 1).substr(7 * 3, 25 * 3 - 1),
              [] {
                  std::string s = "03";
                  for (int i = 1; i < 25; ++i) s += " 03";
                  return s;
              }());
    expect_at(2, 33);

    // The legend script: a 69-character line and 11 blanks bring the next
    // text to column 1 of the following row.
    std::vector<uint8_t> legend = {0x4E, 0x01, 0x21, 0x01};
    const std::string line = "Use the function keys (F1 through F8) to change the colors/attributes";
    ASSERT_EQ(line.size(), 69u);
    legend.insert(legend.end(), line.begin(), line.end());
    legend.insert(legend.end(), {0x00, 0x05, 0x0B, 0x20, 0x01, 'N', 0x00, 0x00});
    run(legend);
    EXPECT_EQ(row(14), line + glyph_run(" ", 11));
    EXPECT_EQ(row(15).substr(0, 2), "N#");
}

// Catches box and divider operands read in the wrong order or count, the
// reserved divider byte taken as an attribute, and the caller's edge choice
// not handed to the divider.
TEST_F(ScriptTest, BoxAndDividerOperands) {
    const std::vector<uint8_t> script = {
        0x03, 2, 1, 8, 5, 1, 2, '.', 3,  // box: columns 2-8, rows 1-5, style 3
        0x04, 2, 3, 8, 0x3F, 3,          // divider on row 3; reserved byte 3Fh
        0x02, '!', 0x00};
    run(script, 0);
    EXPECT_EQ(row(1).substr(0, 1 + 7 * 3), "#█▀▀▀▀▀█");
    EXPECT_EQ(row(2).substr(0, 1 + 2 * 3 + 5), "#█.....█");
    EXPECT_EQ(row(3).substr(0, 1 + 7 * 3 + 1), "#█▄▄▄▄▄█!");
    EXPECT_EQ(row(5).substr(0, 1 + 7 * 3), "#█▄▄▄▄▄█");
    EXPECT_EQ(screen_row_attributes(screen(), 3).substr(0, 3 * 9 - 1), "07 03 03 03 03 03 03 03 03");
    EXPECT_EQ(screen_row_attributes(screen(), 2).substr(3, 8), "03 70 70");

    run(script, 1);
    EXPECT_EQ(row(3).substr(0, 1 + 7 * 3), "#█▀▀▀▀▀█");
}

}  // namespace
