// The mouse in the program's screens: a click does what the keys that move
// there and press Enter do, on the colour screen what the key its line names
// does; in an entry field it does nothing.  Cells are those of the screens'
// layouts: the main menu's items on rows 9 to 17 (odd), columns 23 to 61;
// the items editor's on rows 4 to 19 and "Return to Main Menu" on row 21;
// the SAVE box's " Yes" from column 32 and " No" from column 46 of row 22;
// the colour screen's key lines on rows 18 to 21, 23 and 24.
#include <array>

#include "tests/config/menu_texts.h"
#include "tests/config/scenario.h"

using namespace qvtest;

namespace {

class Mouse : public Scenario {
protected:
    void left(uint8_t row, uint8_t column) { machine.push_click(MOUSE_LEFT_CLICK, row, column); }
    void right(uint8_t row, uint8_t column) { machine.push_click(MOUSE_RIGHT_CLICK, row, column); }
};

// The rows of the items clicked on.
constexpr uint8_t MODIFY_ROW = 9, COLOURS_ROW = 11, SAVE_ROW = 15, QUIT_ROW = 17;
constexpr uint8_t PATH_ROW = 4, DISK_LOGGING_ROW = 6, SORT_ORDER_ROW = 17, RETURN_ROW = 21;

// Catches a click that chooses the wrong item, a choice made without its
// effects (the changed value, the SAVE question) or a save by click that
// writes something else: the whole run by mouse alone.
TEST_F(Mouse, ClicksAloneChangeAndSave) {
    left(MODIFY_ROW, 40);
    left(SORT_ORDER_ROW, 70);
    left(RETURN_ROW, 10);
    left(SAVE_ROW, 30);
    left(22, 34);  // " Yes" in the SAVE question; on the main menu it would be nothing
    EXPECT_EQ(run(), 0);
    ConfigRecord expected = cfg_default_record;
    expected.sort_order = static_cast<uint8_t>(expected.sort_order == 0 ? 0xFF : 0x00);
    EXPECT_EQ(record_bytes(saved_record()), record_bytes(expected));
}

// Catches a click on an item that does not count as choosing it: the quit
// question is asked, and a click on its " No" goes back to the menu.
TEST_F(Mouse, ChoosingByClickIsAChange) {
    left(MODIFY_ROW, 30);
    left(DISK_LOGGING_ROW, 5);
    left(DISK_LOGGING_ROW, 5);  // back to where it was
    left(RETURN_ROW, 3);
    left(QUIT_ROW, 61);
    left(22, 48);  // " No"
    left(QUIT_ROW, 30);
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    EXPECT_NE(row(20).find(menu_text("QUIT", QUIT_QUESTION)), std::string::npos);
}

// Catches a click or a wheel turn typed into an entry field: the field holds
// only what the keys typed.
TEST_F(Mouse, NothingInAnEntryField) {
    left(MODIFY_ROW, 30);
    left(PATH_ROW, 30);
    left(24, 10);
    right(24, 10);
    machine.push_click(MOUSE_WHEEL_UP, 24, 10);
    machine.push_click(MOUSE_WHEEL_DOWN, 1, 0x41);  // a cell whose number ends in 'A'
    type("x");
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    EXPECT_EQ(row(24).substr(4, 12), "->C:\\QVANEx ");
}

// Catches a key line's click acting as the wrong key, or a click elsewhere
// on the colour screen acting at all: each line's left click is its first
// key, its right click its second, the ENTER line keeps the colours.
TEST_F(Mouse, ColourScreenKeyLines) {
    left(COLOURS_ROW, 30);
    left(18, 1);    // F1: entry 0 background 0Eh -> 1Eh
    right(18, 80);  // F2: 1Eh -> 1Fh
    left(19, 40);   // F3: entry 4 0Fh -> 1Fh
    right(20, 5);   // F6: entries 1 and 5 03h -> 04h
    left(21, 10);   // F7: entries 2 and 6 70h -> 80h
    right(21, 10);  // F8: 80h -> 81h
    // Nothing: the blank lines, the explanation, a mock-up, the wheel.
    left(17, 1);
    right(22, 1);
    left(14, 5);
    left(3, 12);
    machine.push_click(MOUSE_WHEEL_DOWN, 18, 1);
    machine.push_click(MOUSE_WHEEL_UP, 23, 1);
    right(23, 3);  // ENTER, by either button
    type({SAVE, YES});
    EXPECT_EQ(run(), 0);
    const std::array<uint8_t, 8> expected = {0x1F, 0x04, 0x81, 0x8E, 0x1F, 0x04, 0x81, 0x8E};
    const ConfigRecord saved = saved_record();
    EXPECT_EQ(std::to_array(saved.colour_attributes), expected);
    EXPECT_EQ(std::to_array(saved.mono_attributes), std::to_array(cfg_default_record.mono_attributes));
}

// Catches the ESC line keeping the colours, or its click not counting as a
// change: the record stays, and Quit asks.
TEST_F(Mouse, ColourScreenEscLineThrowsAway) {
    const Bytes before = file();
    left(COLOURS_ROW, 30);
    left(18, 1);
    left(24, 1);
    type({QUIT});
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    EXPECT_NE(row(20).find(menu_text("QUIT", QUIT_QUESTION)), std::string::npos);
    EXPECT_EQ(file(), before);
}

}  // namespace
