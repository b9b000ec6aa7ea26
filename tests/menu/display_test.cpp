// Drawing menus: the frame kinds, option bits and item marks that no library
// menu uses, on small menus built here, and the field and hot-key helpers.
#include <string>

#include "screen/keyboard.h"
#include "tests/menu/menu_test_support.h"
#include "tests/support/param_name.h"

namespace {

// Keys of the expected screens below: the menu's attribute numbers 0 to 3,
// and "." for cells left as the clear screen had them.
constexpr const char* LEGEND = "0=1E 1=1F 2=70 3=71 .=8F";

// Catches a kind 3 frame drawn as kind 2 (margin outside instead of inside),
// dividers not on the outer rectangle, or a title not centred in it.
TEST_F(MenuScreenTest, FrameKind3HasItsBlankColumnInside) {
    TestMenu t{2, 1, 20, 6, "Title", {{ITEM_SELECTABLE, 3, 3, 6, 1, "Item", "Help!"}}};
    Menu* m = t.menu();
    m->frame_kind = 3;
    m->frame_style = 2;
    m->fill_char = '.';
    m->fill_attr = 3;
    m->options |= OPT_TITLE | OPT_BOTTOM_DIVIDER;
    menu_show(m);

    const std::string top = " ╔" + glyph_run("═", 19) + "╗";
    const std::string divider = " ╠" + glyph_run("═", 19) + "╣";
    const std::string item = " ║  Item   " + glyph_run(".", 9) + " ║";
    EXPECT_TRUE(screen_matches_text(
        screen(),
        screen_text({top, " ║       Title       ║", divider, item, divider, " ║ Help!" + glyph_run(" ", 13) + "║",
                     " ╚" + glyph_run("═", 19) + "╝"},
                    {"." + glyph_run("1", 21), ".11111111000001111111" "1", "." + glyph_run("1", 21),
                     ".11" + glyph_run("2", 8) + glyph_run("3", 9) + "11", "." + glyph_run("1", 21),
                     ".11" + glyph_run("0", 17) + "11", "." + glyph_run("1", 21)},
                    LEGEND, '.')));
}

// Catches a kind 4 menu that draws a frame or a divider, or fills a wrong
// width: only the fill, the title (on a row blanked in the fill's attribute)
// and the items.
TEST_F(MenuScreenTest, FrameKind4IsOnlyFilled) {
    TestMenu t{3, 2, 9, 3, "Hi", {{ITEM_SELECTABLE, 2, 2, 3, 1, "Go"}}};
    Menu* m = t.menu();
    m->frame_kind = 4;
    m->fill_char = '.';
    m->fill_attr = 3;
    m->options |= OPT_TITLE | OPT_BOTTOM_DIVIDER;  // the bottom divider would fall on row 3
    menu_show(m);

    EXPECT_TRUE(screen_matches_text(
        screen(),
        screen_text({"", "  ..........", "  .   Hi   .", "  . Go  ....", "  .........."},
                    {"", ".." + glyph_run("3", 10), "..3333003333", "..3222223333", ".." + glyph_run("3", 10)},
                    LEGEND, '.')));
}

// Catches side marks, pointers or the hot-key mark in the wrong cell or
// attribute, a "%" that is not dropped, and help text not stripped the same
// way.
TEST_F(MenuScreenTest, SideMarksPointersAndHotMark) {
    TestMenu t{1, 1, 30, 6, "",
               {{ITEM_SELECTABLE, 3, 1, 8, 1, "%Percent", "%Help one"},
                {ITEM_SELECTABLE, 3, 2, 8, 2, "Second"},
                {0, 3, 3, 8, 0, "Fixed"}}};
    Menu* m = t.menu();
    m->options |= OPT_HOT_MARK;
    m->options2 |= OPT2_SIDE_MARKS;
    menu_show(m);

    const std::string side = "│" + glyph_run(" ", 29) + "│";
    EXPECT_TRUE(screen_matches_text(
        screen(),
        screen_text({"┌" + glyph_run("─", 29) + "┐", "│ ►Percent ◄" + glyph_run(" ", 18) + "│",
                     "│ «Second  »" + glyph_run(" ", 18) + "│", "│ «Fixed   »" + glyph_run(" ", 18) + "│", side,
                     "│ Help one" + glyph_run(" ", 20) + "│", "└" + glyph_run("─", 29) + "┘"},
                    {glyph_run("1", 31), "113" + glyph_run("2", 8) + "3" + glyph_run("1", 19),
                     "1110" + glyph_run("1", 27), "11" + glyph_run("0", 10) + glyph_run("1", 19), glyph_run("1", 31),
                     "11" + glyph_run("0", 27) + "11", glyph_run("1", 31)},
                    LEGEND, '.')));
}

// Catches pointers drawn only with side marks, "%" dropped under
// OPT_LITERAL, or help written under OPT_NO_HELP (whose attribute is still
// selected, and stays in use after the menu).
TEST_F(MenuScreenTest, PointersLiteralTextAndNoHelp) {
    TestMenu t{1, 1, 30, 6, "",
               {{ITEM_SELECTABLE, 3, 1, 8, 1, "%Percent", "Help one"},
                {ITEM_SELECTABLE, 3, 2, 8, 2, "Second"},
                {0, 3, 3, 8, 0, "Fixed"}}};
    Menu* m = t.menu();
    m->options |= OPT_POINTERS | OPT_LITERAL | OPT_NO_HELP;
    menu_show(m);

    const std::string side = "│" + glyph_run(" ", 29) + "│";
    EXPECT_TRUE(screen_matches_text(
        screen(),
        screen_text({"┌" + glyph_run("─", 29) + "┐", "│ ►%Percent◄" + glyph_run(" ", 18) + "│",
                     "│  Second" + glyph_run(" ", 21) + "│", "│  Fixed" + glyph_run(" ", 22) + "│", side, side,
                     "└" + glyph_run("─", 29) + "┘"},
                    {glyph_run("1", 31), "113" + glyph_run("2", 8) + "3" + glyph_run("1", 19), glyph_run("1", 31),
                     "11" + glyph_run("0", 10) + glyph_run("1", 19), glyph_run("1", 31), glyph_run("1", 31), glyph_run("1", 31)},
                    LEGEND, '.')));
    EXPECT_EQ(video_state.attribute, MENU_ATTR_0);
}

// Catches key help drawn under the menu's bank or in the wrong place, and a
// logo in the wrong columns or attribute.  The letters spell the product
// name; "(tm)" sits under the last two letters.
TEST_F(MenuScreenTest, KeyHelpAndLogo) {
    TestMenu t{1, 10, 10, 2, "", {{0, 2, 1, 3, 0, "X"}}};
    Menu* m = t.menu();
    m->options |= OPT_LOGO;
    m->options2 |= OPT2_KEY_HELP;
    menu_show(m);

    const char* logo[6] = {
        "                               ",
        "█▀█ █ █ █▀█ █▀█ █ █ ▄▀▄ █▀▄ █▀▀",
        "█ █ █ █ █ █ █▄▀ █ █ █▄█ █ █ █▄ ",
        "█ █ █ █ █ █ █ █ █ █ █ █ █ █ █  ",
        "█▄█ █▄█ █▄█ █ █ ▀▄▀ █ █ █ █ █▄▄",
        "  ▀                      (tm)  ",
    };
    for (int row = 1; row <= 6; ++row) {
        EXPECT_EQ(screen_row_text(screen(), row), glyph_run(" ", 49) + logo[row - 1]) << "row " << row;
        EXPECT_EQ(attr_at(row, 49), CLEARED_ATTR);
        for (int column = 50; column <= 80; ++column) {
            EXPECT_EQ(attr_at(row, column), MENU_ATTR_0) << row << "," << column;
        }
    }
    EXPECT_EQ(screen_row_text(screen(), 24), glyph_run("─", 80));
    EXPECT_EQ(screen_row_text(screen(), 25),
              " ARROWS point to an item     ENTER selects an item       F1 help     ESC cancel ");
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(attr_at(24, column), TEST_ENTRIES[1]);  // number 1 under the caller's bank 0
        EXPECT_EQ(attr_at(25, column), TEST_ENTRIES[1]);
    }
}

// Catches a help line cleared or rewritten when the new current item has no
// help: the previous item's help stays.
TEST_F(MenuScreenTest, EmptyHelpLeavesThePreviousHelp) {
    TestMenu t{1, 1, 30, 6, "",
               {{ITEM_SELECTABLE, 3, 1, 8, 1, "One", "First help"},
                {ITEM_SELECTABLE, 3, 2, 8, 2, "Two"}}};
    Menu* m = t.menu();
    menu_show(m);
    machine.push_keys({KEY_DOWN, KEY_ESC});
    EXPECT_EQ(menu_run(m), 0);
    EXPECT_EQ(m->current, 2);
    EXPECT_EQ(screen_row_text(screen(), 6), "│ First help" + glyph_run(" ", 18) + "│" + glyph_run(" ", 49));
    EXPECT_EQ(attr_at(3, 4), MENU_ATTR_2);
    EXPECT_EQ(attr_at(2, 4), MENU_ATTR_1);
}

struct TitleCase {
    const char* what;
    const char* title;
    std::string row;  // row 2, where the title goes
};

void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.what; }

class MenuTitle : public MenuScreenTest, public ::testing::WithParamInterface<TitleCase> {};

// Catches an off-by-one in the title's fit test: a title as long as the
// divider span minus nothing (DR - DL) is drawn, one character more is not.
TEST_P(MenuTitle, DrawnOnlyWhenItFits) {
    TestMenu t{1, 1, 10, 4, GetParam().title, {{0, 2, 3, 3, 0, ""}}};
    t.menu()->options |= OPT_TITLE;
    menu_show(t.menu());
    EXPECT_EQ(screen_row_text(screen(), 2), GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, MenuTitle,
    ::testing::Values(TitleCase{"as long as the span", "ABCDEFGHIJ",
                                "│ABCDEFGHIJ" + glyph_run(" ", 69)},  // over the right side
                      TitleCase{"one longer", "ABCDEFGHIJK", "│" + glyph_run(" ", 9) + "│" + glyph_run(" ", 69)}),
    NameByWhat());

// Catches a menu that leaves its own bank in force, or draws item 0.
TEST_F(MenuScreenTest, CallersBankComesBackAndItemZeroDrawsNothing) {
    Menu* m = library_menu("SAVE");
    vid_swap_attribute_bank(2);
    menu_show(m);
    EXPECT_EQ(video_state.attribute_bank, 2);

    vid_reset_screen();
    const std::string before = screen_dump(screen());
    menu_draw_item(m, 0);
    EXPECT_EQ(screen_dump(screen()), before);
}

struct FieldCase {
    const char* what;
    uint8_t row, column;
    const char* text;
    uint16_t cells;
    const char* shown;  // from the start position, 6 cells
    ScreenPosition after;
};

void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.what; }

class MenuField : public MenuScreenTest, public ::testing::WithParamInterface<FieldCase> {};

// Catches a field that moves past its blanks, or writes more than its cells.
TEST_P(MenuField, CoversExactlyItsCells) {
    const FieldCase& c = GetParam();
    HeadlessPlatform::fill(screen(), '#', 0x07);
    vid_goto(c.row, c.column);
    menu_write_field(c.text, c.cells);
    const ScreenPosition at = vid_where();
    EXPECT_EQ(at.row, c.after.row);
    EXPECT_EQ(at.column, c.after.column);
    std::string shown;
    for (int i = 0; i < 6; ++i) {
        const int offset = ((c.row - 1) * 80 + c.column - 1 + i) * 2;
        shown += static_cast<char>(screen()[offset]);
    }
    std::string want = c.shown;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (i >= c.cells && want[i] == ' ') {
            want[i] = '#';  // beyond the field: untouched
        }
    }
    EXPECT_EQ(shown, want);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MenuField,
    ::testing::Values(FieldCase{"blanks do not move the position", 1, 1, "abc", 5, "abc   ", {1, 4}},
                      FieldCase{"text cut to the field", 1, 1, "abcdef", 4, "abcd  ", {1, 5}},
                      FieldCase{"empty text", 1, 1, "", 3, "      ", {1, 1}},
                      FieldCase{"no cells", 1, 1, "xyz", 0, "      ", {1, 1}},
                      FieldCase{"runs on to the next row", 1, 78, "abcdef", 5, "abcde ", {2, 3}}),
    NameByWhat());

// Catches a field's blanks run past the end of the page: a run of blanks
// that would pass it is refused whole.
TEST_F(MenuScreenTest, WriteFieldAtTheEndOfThePage) {
    HeadlessPlatform::fill(screen(), '#', 0x07);
    vid_goto(25, 79);
    menu_write_field("a", 3);
    EXPECT_EQ(screen_row_text(screen(), 25).substr(76), "##a#");
}

// Catches a hot-key scan that stops at the wrong characters or misreads the
// function key names.
TEST(MenuHotKey, FindsTheFirstCharacterThatIsNotPassedOver) {
    const struct {
        const char* text;
        int position;  // 0: no hot key
        int length;
    } cases[] = {
        {" Yes", 2, 1},
        {"Modify Quorvane Configuration Items", 1, 1},
        {"File Display Format", 1, 1},  // "F" then a letter: not a function key
        {"[Popup]   CONFIG", 2, 1},
        {"  [ ab9x", 7, 1},
        {"x] y", 2, 1},  // "]" is not passed over
        {"F1 help", 1, 2},
        {"F9", 1, 2},
        {"F10 quit", 1, 3},
        {"F19", 1, 2},
        {"F0", 1, 1},
        {"f1", 2, 1},  // a lower-case letter is passed over, a digit is not
        {"%Yes", 0, 0},
        {"ab%Yes", 0, 0},
        {"", 0, 0},
        {"  [ abc", 0, 0},
        {"\x1b\x18\x19\x1a Select", 1, 1},
    };
    for (const auto& c : cases) {
        HotKey hot{};
        const bool found = menu_hot_key(c.text, &hot);
        if (c.position == 0) {
            EXPECT_FALSE(found) << c.text;
            continue;
        }
        ASSERT_TRUE(found) << c.text;
        EXPECT_EQ(hot.position, c.position) << c.text;
        EXPECT_EQ(hot.length, c.length) << c.text;
    }
}

}  // namespace
