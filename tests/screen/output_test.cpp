// Attribute selection and text output into the buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/video.h"
#include "tests/support/headless_screen.h"
#include "tests/support/param_name.h"
#include "tests/support/screen_dump.h"

namespace {

using Calls = std::vector<std::string>;

class OutputTest : public HeadlessScreenTest {
protected:
    // A colour display with the cursor hidden and a page of '.' in 01h, so
    // that every cell written shows.
    void SetUp() override {
        HeadlessScreenTest::SetUp();
        start_display();
        vid_hide_cursor();
        HeadlessPlatform::fill(screen(), '.', 0x01);
        machine.clear_calls();
    }
    const uint8_t* cell(int row, int column) { return screen() + ((row - 1) * 80 + column - 1) * 2; }
    // The number of cells that are no longer '.' in 01h.
    int cells_written() {
        int written = 0;
        for (int i = 0; i < 2000; ++i) {
            written += (screen()[2 * i] != '.' || screen()[2 * i + 1] != 0x01) ? 1 : 0;
        }
        return written;
    }
};

// Catches a wrong initial table: the monochrome set is 0F 07 70 8F eight
// times; the colour set 0E 03 70 8E seven times, then 0F 07 70 8F.
TEST_F(OutputTest, AttributeTableAtLoad) {
    for (int i = 0; i < 32; ++i) {
        const uint8_t mono[] = {0x0F, 0x07, 0x70, 0x8F};
        const uint8_t colour[] = {0x0E, 0x03, 0x70, 0x8E};
        EXPECT_EQ(attribute_table.entries[i], mono[i % 4]) << "mono entry " << i;
        EXPECT_EQ(attribute_table.entries[32 + i], i < 28 ? colour[i % 4] : mono[i % 4])
            << "colour entry " << i;
    }
}

struct SelectCase {
    uint8_t mode;
    uint8_t bank;
    uint8_t number;
    uint8_t attribute;
};

void PrintTo(const SelectCase& c, std::ostream* out) {
    *out << "mode " << int(c.mode) << ", bank " << int(c.bank) << ", number " << int(c.number);
}

class SelectTest : public HeadlessScreenTest, public ::testing::WithParamInterface<SelectCase> {};

// Catches the bank or the set offset left out of the index, or the wrong set
// chosen for the adapter.  Entry 4 of each set is changed so that a lookup
// ignoring the bank shows.
TEST_P(SelectTest, NumberPlusBankInTheActiveSet) {
    const SelectCase& c = GetParam();
    start_display(c.mode);
    attribute_table.entries[4] = 0x4F;
    attribute_table.entries[32 + 4] = 0x5E;
    vid_swap_attribute_bank(c.bank);
    vid_select_attribute(c.number);
    EXPECT_EQ(video_state.attribute, c.attribute);
    EXPECT_EQ(video_state.attribute_number, c.number);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SelectTest,
    ::testing::Values(SelectCase{3, 0, 0, 0x0E}, SelectCase{3, 0, 1, 0x03}, SelectCase{3, 0, 2, 0x70},
                      SelectCase{3, 0, 3, 0x8E}, SelectCase{3, 4, 0, 0x5E}, SelectCase{3, 4, 1, 0x03},
                      SelectCase{3, 4, 2, 0x70}, SelectCase{3, 4, 3, 0x8E}, SelectCase{3, 0, 4, 0x5E},
                      SelectCase{3, 0, 28, 0x0F}, SelectCase{3, 0, 29, 0x07}, SelectCase{3, 24, 7, 0x8F},
                      SelectCase{7, 0, 0, 0x0F}, SelectCase{7, 0, 1, 0x07}, SelectCase{7, 0, 3, 0x8F},
                      SelectCase{7, 4, 0, 0x4F}, SelectCase{2, 0, 0, 0x0E}),
    NameByWhat());

// Catches a bank change that recomputes the attribute at once, or a select
// that returns the new number instead of the previous one.
TEST_F(OutputTest, BankChangeWaitsForTheNextSelection) {
    attribute_table.entries[32 + 4] = 0x1F;
    EXPECT_EQ(vid_select_attribute(2), 0);
    EXPECT_EQ(vid_select_attribute(0), 2);
    EXPECT_EQ(video_state.attribute, 0x0E);
    EXPECT_EQ(vid_swap_attribute_bank(4), 0);
    EXPECT_EQ(video_state.attribute, 0x0E);
    EXPECT_EQ(vid_select_attribute(0), 0);
    EXPECT_EQ(video_state.attribute, 0x1F);
    EXPECT_EQ(vid_swap_attribute_bank(0), 4);
    vid_select_attribute_3();
    EXPECT_EQ(video_state.attribute, 0x8E);
    vid_set_attribute(0x2A);
    EXPECT_EQ(vid_get_attribute(), 0x2A);
    EXPECT_EQ(video_state.attribute_number, 3);
}

// Catches writing past the page or stopping the read of the text early: the
// first two characters land in the last two cells, the rest is dropped, and
// the returned position still lies past the NUL.
TEST_F(OutputTest, StringStopsAtTheEndOfThePage) {
    const char text[] = "ABCD";
    vid_goto(25, 79);
    vid_select_attribute(2);
    EXPECT_EQ(vid_write_string(text), text + 5);
    EXPECT_EQ(screen_row_text(screen(), 25).substr(76), "..AB");
    EXPECT_EQ(cell(25, 80)[1], 0x70);
    EXPECT_EQ(cells_written(), 2);
    EXPECT_EQ(vid_where().row, 26);
    EXPECT_EQ(vid_where().column, 1);
}

// Catches control bytes given a meaning, or text that does not run on from
// column 80 to the next row.
TEST_F(OutputTest, StringShowsControlsAsGlyphsAndWraps) {
    vid_goto(1, 78);
    vid_write_string("a\r\n\tb\x1B\x18\x19\x1A");
    EXPECT_EQ(screen_row_text(screen(), 1).substr(77), "a♪◙");
    EXPECT_EQ(screen_row_text(screen(), 2).substr(0, 16), "○b←↑↓→");
    EXPECT_EQ(vid_where().column, 7);
}

// Catches a cursor moved per character, or not at all, while it follows.
TEST_F(OutputTest, CursorMovesOnceAfterEachWrite) {
    vid_show_cursor();
    vid_goto(3, 3);
    machine.clear_calls();
    vid_write_string("hello");
    vid_write_char('!');
    vid_repeat_char('-', 10);
    EXPECT_EQ(machine.calls, (Calls{"set_cursor page 0 row 2 column 7", "set_cursor page 0 row 2 column 8"}));
}

// Catches a write, advance or cursor call at the end of the page.
TEST_F(OutputTest, CharAtTheEndOfThePageChangesNothing) {
    vid_show_cursor();
    vid_goto(25, 80);
    machine.clear_calls();
    vid_write_char('x');
    EXPECT_EQ(video_state.output_offset, 4000);
    EXPECT_EQ(machine.calls, Calls{"set_cursor page 0 row 25 column 0"});
    machine.clear_calls();
    vid_write_char('y');
    EXPECT_EQ(video_state.output_offset, 4000);
    EXPECT_EQ(machine.calls, Calls{});
    EXPECT_EQ(cells_written(), 1);
    EXPECT_EQ(cell(25, 80)[0], 'x');
}

struct RepeatCase {
    uint8_t row;
    uint8_t column;
    uint16_t count;
    int written;
};

void PrintTo(const RepeatCase& c, std::ostream* out) {
    *out << "row " << int(c.row) << ", column " << int(c.column) << ", count " << c.count;
}

class RepeatTest : public OutputTest, public ::testing::WithParamInterface<RepeatCase> {};

// Catches a run cut short at the page end instead of refused whole, a run
// that ends exactly at the end refused, and a run that moves the position.
TEST_P(RepeatTest, RunIsWrittenWholeOrNotAtAll) {
    const RepeatCase& c = GetParam();
    vid_goto(c.row, c.column);
    const uint16_t offset = video_state.output_offset;
    vid_repeat_char('*', c.count);
    EXPECT_EQ(cells_written(), c.written);
    EXPECT_EQ(video_state.output_offset, offset);
    if (c.written > 0) {
        EXPECT_EQ(cell(c.row, c.column)[0], '*');
        EXPECT_EQ(cell(c.row, c.column)[1], 0x0E);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, RepeatTest,
                         ::testing::Values(RepeatCase{1, 1, 2000, 2000}, RepeatCase{1, 1, 2001, 0},
                                           RepeatCase{25, 80, 2, 0}, RepeatCase{25, 80, 1, 1},
                                           RepeatCase{25, 79, 2, 2}, RepeatCase{10, 5, 0, 0},
                                           RepeatCase{1, 2, 0xFFFF, 0}, RepeatCase{5, 70, 20, 20}),
                         NameByWhat());

// Catches a clear to the end of the line that stops short of column 80, runs
// on to the next row, or moves the position.
TEST_F(OutputTest, ClearToEndOfLine) {
    vid_goto(4, 1);
    vid_clear_to_eol();
    EXPECT_EQ(cells_written(), 80);
    EXPECT_EQ(cell(4, 80)[0], ' ');
    vid_goto(6, 80);
    vid_clear_to_eol();
    EXPECT_EQ(cells_written(), 81);
    EXPECT_EQ(cell(7, 1)[0], '.');
    EXPECT_EQ(vid_where().row, 6);
    EXPECT_EQ(vid_where().column, 80);
}

// Catches a clear to the end of the page that misses the last row or starts
// before the position.
TEST_F(OutputTest, ClearToEndOfPage) {
    vid_goto(24, 80);
    vid_clear_to_eos();
    EXPECT_EQ(cells_written(), 81);
    EXPECT_EQ(cell(24, 79)[0], '.');
    vid_goto(25, 81);
    vid_clear_to_eos();
    EXPECT_EQ(cells_written(), 81);
}

// Catches a clear that leaves the position or cursor elsewhere, or uses an
// attribute other than the one selected.
TEST_F(OutputTest, ClearScreenAndResetScreen) {
    vid_show_cursor();
    vid_select_attribute(2);
    vid_goto(12, 12);
    machine.clear_calls();
    vid_clear_screen();
    EXPECT_EQ(machine.calls, Calls{"set_cursor page 0 row 0 column 0"});
    EXPECT_EQ(video_state.output_offset, 0);
    EXPECT_TRUE(screen_matches_text(screen(), screen_text({}, {}, "0=70", '0')));

    vid_goto(5, 5);
    vid_reset_screen();
    EXPECT_EQ(video_state.attribute_number, 0);
    EXPECT_TRUE(screen_matches_text(screen(), screen_text({}, {}, "0=0E", '0')));
}

// Catches a newline that leaves the page from the last row.
TEST_F(OutputTest, NewlineStaysOnThePage) {
    struct Case {
        uint8_t row, column, to_row;
    };
    for (const Case c : {Case{5, 10, 6}, Case{1, 1, 2}, Case{24, 80, 25}, Case{25, 40, 25}}) {
        vid_goto(c.row, c.column);
        vid_newline();
        EXPECT_EQ(vid_where().row, c.to_row) << int(c.row);
        EXPECT_EQ(vid_where().column, 1) << int(c.row);
    }
}

// Catches a cell word with its bytes the wrong way round, a write past the
// page, or a cell access that moves the position.
TEST_F(OutputTest, ReadAndWriteCells) {
    vid_goto(2, 3);
    vid_write_cell(0x4E41);  // 'A' in 4Eh
    EXPECT_EQ(cell(2, 3)[0], 'A');
    EXPECT_EQ(cell(2, 3)[1], 0x4E);
    EXPECT_EQ(vid_read_cell(), 0x4E41);
    EXPECT_EQ(video_state.output_offset, 164);
    vid_goto(25, 81);
    vid_write_cell(0x4E42);
    EXPECT_EQ(cells_written(), 1);
}

// Catches painting that changes characters, runs past the page, or treats
// count 0 as nothing instead of the rest of the page.
TEST_F(OutputTest, PaintAttributeKeepsCharacters) {
    vid_set_attribute(0x70);
    vid_goto(3, 10);
    vid_paint_attribute(3);
    EXPECT_EQ(screen_row_attributes(screen(), 3).substr(24, 14), "01 70 70 70 01");
    EXPECT_EQ(cell(3, 10)[0], '.');
    vid_goto(25, 79);
    vid_paint_attribute(5);
    EXPECT_EQ(cells_written(), 5);
    vid_goto(25, 71);
    vid_paint_attribute(0);
    EXPECT_EQ(cells_written(), 13);
    EXPECT_EQ(vid_where().column, 71);
}

// Catches the bell sent to the wrong page or through the buffer.
TEST_F(OutputTest, BeepGoesThroughTheTeletype) {
    video_state.page = 3;
    vid_beep();
    EXPECT_EQ(machine.calls, Calls{"teletype 07 page 3"});
    EXPECT_EQ(cells_written(), 0);
}

// Catches saved cells that do not come back as they were.
TEST_F(OutputTest, SaveAndRestoreCells) {
    vid_goto(10, 1);
    vid_select_attribute(2);
    vid_write_string("saved");
    uint16_t saved[5] = {};
    vid_save_cells(9 * 160, saved, 5);
    EXPECT_EQ(saved[0], 0x7073);  // 's' in 70h
    vid_goto(10, 1);
    vid_blank(5);
    vid_restore_cells(saved, 20 * 160 + 2, 5);
    EXPECT_EQ(screen_row_text(screen(), 21).substr(0, 7), ".saved.");
    EXPECT_EQ(cell(21, 2)[1], 0x70);
}

// Catches corners passed 1-based or as sizes, or the direction reversed.
TEST_F(OutputTest, ScrollWindowCorners) {
    vid_set_attribute(0x1E);
    vid_scroll(2, 3, 10, 20, 1, 0);
    vid_scroll(1, 1, 25, 80, 0, 1);
    EXPECT_EQ(machine.calls, (Calls{"scroll 06 lines 1 attribute 1E from 1,2 to 10,21",
                                    "scroll 07 lines 0 attribute 1E from 0,0 to 24,79"}));
}

struct PaintCase {
    const char* what;
    const char* text;
    int first_end;   // offsets into text, -1 for none
    int second_end;
    uint8_t first_column, last_column;
    uint16_t skip;
    const char* glyphs;      // the painted columns
    const char* attributes;  // 1: selected at the call, 2: marked, 0: plain
    int next;                // offset of the returned position
};

void PrintTo(const PaintCase& c, std::ostream* out) { *out << c.what; }

class PaintTextLineTest : public OutputTest, public ::testing::WithParamInterface<PaintCase> {};

// Catches a painted line that does not pad, skip, expand tabs, switch
// attributes at the stretch ends, or return where the next line begins.
TEST_P(PaintTextLineTest, Paints) {
    const PaintCase& c = GetParam();
    attribute_table.entries[32 + 1] = 0x17;
    vid_goto(1, 1);
    vid_select_attribute(1);
    const char* first_end = c.first_end < 0 ? nullptr : c.text + c.first_end;
    const char* second_end = c.second_end < 0 ? nullptr : c.text + c.second_end;
    const char* next = vid_paint_text_line(c.text, first_end, second_end, 7, c.first_column,
                                           c.last_column, c.skip);
    EXPECT_EQ(next - c.text, c.next);
    const std::string row = screen_row_text(screen(), 7);
    const std::size_t width = std::strlen(c.glyphs);
    EXPECT_EQ(row.substr(c.first_column - 1u, width), c.glyphs);
    std::string keys;
    for (std::size_t i = 0; i < width; ++i) {
        const uint8_t a = cell(7, c.first_column + static_cast<int>(i))[1];
        keys += a == 0x17 ? '1' : a == 0x70 ? '2' : a == 0x0E ? '0' : '?';
    }
    EXPECT_EQ(keys, c.attributes);
    EXPECT_EQ(cells_written(), static_cast<int>(width));
    EXPECT_EQ(video_state.attribute_number, 0);
    EXPECT_EQ(video_state.output_offset, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PaintTextLineTest,
    ::testing::Values(
        PaintCase{"padded", "abc\r\nxyz", -1, -1, 1, 8, 0, "abc     ", "11111111", 5},
        PaintCase{"LF alone", "abc\nxyz", -1, -1, 1, 4, 0, "abc ", "1111", 4},
        PaintCase{"CR without LF", "ab\rcd", -1, -1, 1, 3, 0, "ab ", "111", 3},
        PaintCase{"end of file stays", "ab\x1A", -1, -1, 1, 3, 0, "ab ", "111", 2},
        PaintCase{"NUL stays", "ab", -1, -1, 1, 3, 0, "ab ", "111", 2},
        PaintCase{"too long", "abcdefgh\nz", -1, -1, 3, 6, 0, "abcd", "1111", 9},
        PaintCase{"skipped", "abcdef\n", -1, -1, 1, 4, 2, "cdef", "1111", 7},
        PaintCase{"skip past the end", "ab\n", -1, -1, 1, 3, 5, "   ", "111", 3},
        PaintCase{"tab", "a\tb\n", -1, -1, 1, 16, 0, "a       b       ", "1111111111111111", 4},
        PaintCase{"tab in a narrow field", "\tb\n", -1, -1, 1, 10, 0, "  b       ", "1111111111", 3},
        PaintCase{"tab counts as one skipped", "\tabc\n", -1, -1, 1, 3, 1, "abc", "111", 5},
        PaintCase{"marked stretch", "abcdef\n", 2, 4, 1, 8, 0, "abcdef  ", "11220000", 7},
        PaintCase{"marked to the end", "abcdef\n", 2, -1, 1, 8, 0, "abcdef  ", "11222222", 7},
        PaintCase{"stretch ends skipped", "abcdef\n", 1, 2, 1, 4, 3, "def ", "0000", 7}),
    NameByWhat());

}  // namespace
