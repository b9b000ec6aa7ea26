// Boxes and dividers: the cells they write, and the attribute and position
// they leave for the caller.
#include <string>
#include <vector>

#include "script/box.h"
#include "tests/support/headless_screen.h"
#include "tests/support/screen_dump.h"

namespace {

// Colour set, bank 0: numbers 0, 1, 2, 3 are 0E, 03, 70, 8E.  "#" cells
// (07) are what was there before.
constexpr const char* LEGEND = "0=0E 1=03 2=70 3=8E #=07";

class BoxTest : public HeadlessScreenTest {
protected:
    void SetUp() override {
        HeadlessScreenTest::SetUp();
        start_display(3);
        HeadlessPlatform::fill(screen(), ' ', 0x07);
    }
    uint8_t char_at(int row, int column) { return screen()[((row - 1) * 80 + column - 1) * 2]; }
};

// Catches a frame or fill one cell off, a fill in the frame attribute, and a
// wrong attribute or position left after the box.
TEST_F(BoxTest, FramedAndFilledBox) {
    box_draw(10, 5, 30, 9, 1, 2, 0x20, BOX_SINGLE);
    const std::string pad(9, ' ');
    const std::string keys(9, '#');
    const std::string inner = pad + "│" + glyph_run(" ", 19) + "│";
    EXPECT_TRUE(screen_matches_text(
        screen(), screen_text({"", "", "", "", pad + "┌" + glyph_run("─", 19) + "┐", inner, inner, inner,
                               pad + "└" + glyph_run("─", 19) + "┘"},
                              {"", "", "", "", keys + glyph_run("1", 21), keys + "1" + glyph_run("2", 19) + "1",
                               keys + "1" + glyph_run("2", 19) + "1", keys + "1" + glyph_run("2", 19) + "1",
                               keys + glyph_run("1", 21)},
                              LEGEND, '#')));
    EXPECT_EQ(video_state.attribute_number, 1);
    EXPECT_EQ(video_state.attribute, 0x03);
    EXPECT_EQ(vid_where().row, 9);
    EXPECT_EQ(vid_where().column, 31);
}

// Catches edge or fill runs written when the inner width is 0, and interior
// rows drawn for a two-row box.
TEST_F(BoxTest, NarrowAndFlatBoxes) {
    box_draw(5, 2, 6, 4, 1, 2, '.', BOX_DOUBLE);  // inner width 0
    box_draw(10, 2, 14, 3, 1, 2, '.', BOX_DOUBLE);  // no interior row
    EXPECT_TRUE(screen_matches_text(
        screen(), screen_text({"", "    ╔╗   ╔═══╗", "    ║║   ╚═══╝", "    ╚╝"},
                              {"", "####11###11111", "####11###11111", "####11"}, LEGEND, '#')));
}

// Catches an unfilled interior that is cleared or repainted anyway.
TEST_F(BoxTest, FillCharacterZeroLeavesTheInterior) {
    HeadlessPlatform::fill(screen(), 'x', 0x07);
    box_draw(1, 1, 4, 4, 3, 2, 0, BOX_BLANK);
    EXPECT_EQ(screen_row_text(screen(), 2).substr(0, 5), " xx x");
    EXPECT_EQ(screen_row_attributes(screen(), 2).substr(0, 14), "8E 07 07 8E 07");
}

// Catches the half blocks of style 3 swapped or used on the sides.
TEST_F(BoxTest, SolidStyleUsesHalfBlocksTopAndBottom) {
    box_draw(1, 1, 5, 3, 1, 1, 0, BOX_SOLID);
    EXPECT_EQ(screen_row_text(screen(), 1).substr(0, 5 * 3), "█▀▀▀█");
    EXPECT_EQ(screen_row_text(screen(), 2).substr(0, 5 * 3 - 6), "█   █");
    EXPECT_EQ(screen_row_text(screen(), 3).substr(0, 5 * 3), "█▄▄▄█");
}

// Catches a divider that selects an attribute, picks the wrong edge
// character, or is one cell off at either end.
TEST_F(BoxTest, Dividers) {
    vid_select_attribute(3);
    box_divider(2, 1, 79, 0, BOX_SINGLE);
    box_divider(1, 2, 5, 0, BOX_SOLID);
    box_divider(1, 3, 5, 1, BOX_SOLID);
    box_divider(1, 4, 5, 7, BOX_SOLID);  // any non-zero choice is the top edge
    box_divider(1, 5, 5, 1, BOX_DOUBLE);
    EXPECT_EQ(screen_row_text(screen(), 1), " ├" + glyph_run("─", 76) + "┤ ");
    EXPECT_EQ(screen_row_text(screen(), 2).substr(0, 15), "█▄▄▄█");
    EXPECT_EQ(screen_row_text(screen(), 3).substr(0, 15), "█▀▀▀█");
    EXPECT_EQ(screen_row_text(screen(), 4).substr(0, 15), "█▀▀▀█");
    EXPECT_EQ(screen_row_text(screen(), 5).substr(0, 15), "╠═══╣");
    std::string attributes = "07";
    for (int i = 0; i < 78; ++i) {
        attributes += " 8E";
    }
    EXPECT_EQ(screen_row_attributes(screen(), 1), attributes + " 07");
    EXPECT_EQ(video_state.attribute_number, 3);
    EXPECT_EQ(vid_where().row, 5);
    EXPECT_EQ(vid_where().column, 6);
}

// Catches a box at the bottom-right corner that leaves the position inside
// the page: later single characters must be dropped.
TEST_F(BoxTest, BoxInTheLastCellLeavesThePositionPastThePage) {
    box_draw(70, 20, 80, 25, 1, 1, 0x20, BOX_SINGLE);
    EXPECT_EQ(video_state.output_offset, 4000);
    EXPECT_EQ(vid_where().row, 26);
    const std::string before = screen_dump(screen());
    vid_write_char('X');
    EXPECT_EQ(screen_dump(screen()), before);
    EXPECT_EQ(screen_row_text(screen(), 25).substr(69), "└" + glyph_run("─", 9) + "┘");
}

// Catches writes made in another order or with extra moves: with the
// cursor following, every goto and single character moves it, runs do not.
TEST_F(BoxTest, CursorFollowsTheCornersAndSides) {
    vid_goto(1, 1);
    vid_show_cursor();
    machine.clear_calls();
    box_draw(5, 2, 7, 3, 1, 1, 0x20, BOX_SINGLE);
    const std::vector<std::string> expected = {
        "set_cursor page 0 row 1 column 4", "set_cursor page 0 row 1 column 5",  // top-left
        "set_cursor page 0 row 1 column 6", "set_cursor page 0 row 1 column 7",  // top-right
        "set_cursor page 0 row 2 column 4", "set_cursor page 0 row 2 column 5",  // bottom-left
        "set_cursor page 0 row 2 column 6", "set_cursor page 0 row 2 column 7",  // bottom-right
    };
    EXPECT_EQ(machine.calls, expected);
}

}  // namespace
