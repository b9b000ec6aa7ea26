// Running menus: which item a key leaves current, whether it ends the run and
// with what, and exactly which cells the run redraws.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "screen/keyboard.h"
#include "tests/menu/menu_test_support.h"
#include "tests/support/param_name.h"

namespace {

constexpr uint8_t SENTINEL = 0xFE;  // painted over the drawn menu to see what the run redraws

struct KeyCase {
    const char* menu;
    uint8_t start;
    uint16_t key;
    const char* what;
    bool ends;              // the run ends on this key
    uint16_t result;        // what menu_run returns (0 when the Esc after the key ended it)
    uint8_t current;
    std::vector<uint8_t> redrawn;  // items whose cells the run rewrote
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c) {
    return out << c.menu << " from item " << int(c.start) << ", " << c.what;
}

// A left click on a cell, rows and columns from 1.
constexpr uint16_t left_click(uint8_t row, uint8_t column) {
    return mouse_word(MOUSE_LEFT_CLICK, static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
}

const KeyCase KEY_CASES[] = {
    // MAIN: items 2-6 in one column, item 1 a fixed key-hint line.
    {"MAIN", 2, KEY_UP, "Up with nothing above walks down to the end", false, 0, 6, {2, 6}},
    {"MAIN", 6, KEY_DOWN, "Down with nothing below walks up to the top", false, 0, 2, {6, 2}},
    {"MAIN", 2, KEY_DOWN, "Down", false, 0, 3, {2, 3}},
    {"MAIN", 4, KEY_UP, "Up", false, 0, 3, {4, 3}},
    {"MAIN", 2, KEY_LEFT, "Left in a single column redraws the item", false, 0, 2, {2}},
    {"MAIN", 4, KEY_RIGHT, "Right in a single column redraws the item", false, 0, 4, {4}},
    {"MAIN", 6, KEY_TAB, "Tab passes over the key hint", false, 0, 2, {6, 2}},
    {"MAIN", 2, KEY_SHIFT_TAB, "Shift-Tab passes over the key hint", false, 0, 6, {2, 6}},
    {"MAIN", 3, KEY_SPACE, "Space acts as Tab", false, 0, 4, {3, 4}},
    {"MAIN", 5, KEY_PGUP, "Page Up", false, 0, 2, {5, 2}},
    {"MAIN", 5, KEY_HOME, "Home", false, 0, 2, {5, 2}},
    {"MAIN", 3, KEY_PGDN, "Page Down", false, 0, 6, {3, 6}},
    {"MAIN", 3, KEY_END, "End", false, 0, 6, {3, 6}},
    {"MAIN", 2, KEY_HOME, "Home on the first item still redraws it", false, 0, 2, {2}},
    {"MAIN", 6, KEY_PGDN, "Page Down on the last item still redraws it", false, 0, 6, {6}},
    {"MAIN", 2, key_named("q"), "q chooses Quit at once", true, 0xFF04, 6, {2, 6}},
    {"MAIN", 2, key_named("Q"), "Q chooses Quit at once", true, 0xFF04, 6, {2, 6}},
    {"MAIN", 5, key_named("q"), "q from another item", true, 0xFF04, 6, {5, 6}},
    {"MAIN", 6, key_named("r"), "r looks past the end and wraps", true, 0xFF03, 4, {6, 4}},
    {"MAIN", 2, key_named("m"), "the current item's own hot key", true, 0xFF01, 2, {}},
    {"MAIN", 2, key_named("x"), "a letter no item has", false, 0, 2, {}},
    {"MAIN", 3, KEY_ENTER, "Enter", true, 0xFF02, 3, {}},
    {"MAIN", 3, KEY_CTRL_ENTER, "Ctrl-Enter acts as Enter", true, 0xFF02, 3, {}},
    {"MAIN", 3, KEY_PAD_8, "keypad 8 with Num Lock acts as Up", false, 0, 2, {3, 2}},
    {"MAIN", 3, KEY_PAD_2, "keypad 2 with Num Lock acts as Down", false, 0, 4, {3, 4}},
    {"MAIN", 4, KEY_PAD_7, "keypad 7 with Num Lock acts as Home", false, 0, 2, {4, 2}},
    {"MAIN", 4, KEY_PAD_1, "keypad 1 with Num Lock acts as End", false, 0, 6, {4, 6}},
    {"MAIN", 4, KEY_PAD_4, "keypad 4 with Num Lock acts as Left", false, 0, 4, {4}},
    {"MAIN", 3, KEY_F1, "F1 does nothing", false, 0, 3, {}},
    {"MAIN", 3, KEY_F10, "F10 does nothing", false, 0, 3, {}},
    {"MAIN", 3, KEY_INSERT, "Insert does nothing", false, 0, 3, {}},
    {"MAIN", 3, KEY_DELETE, "Delete does nothing", false, 0, 3, {}},
    {"MAIN", 3, KEY_BACKSPACE, "Backspace does nothing", false, 0, 3, {}},
    {"MAIN", 3, key_named("Alt+Q"), "Alt-Q does nothing", false, 0, 3, {}},
    {"MAIN", 4, KEY_ESC, "Esc", true, 0, 4, {}},
    {"MAIN", 4, key_named("Ctrl+["), "Ctrl-[ (character 1Bh, scan code not 01h) acts as Esc", true, 0, 4, {}},
    // CONFIG: items 1-16 on rows 3-18, item 17 on row 20, all in column 2.
    {"CONFIG", 1, key_named("d"), "d: the first D after the current item", true, 0xFF03, 3, {1, 3}},
    {"CONFIG", 4, key_named("d"), "d on a D item chooses it", true, 0xFF04, 4, {}},
    {"CONFIG", 8, key_named("d"), "d wraps past item 17 to item 3", true, 0xFF03, 3, {8, 3}},
    {"CONFIG", 8, key_named("D"), "D as d", true, 0xFF03, 3, {8, 3}},
    {"CONFIG", 3, key_named("f"), "f passes item 2 when it lies behind", true, 0xFF09, 9, {3, 9}},
    {"CONFIG", 1, key_named("p"), "p: the first of two P items", true, 0xFF0E, 15, {1, 15}},
    {"CONFIG", 17, KEY_DOWN, "Down on the last item wraps to item 1", false, 0, 1, {17, 1}},
    {"CONFIG", 1, KEY_UP, "Up on item 1 wraps to item 17", false, 0, 17, {1, 17}},
    {"CONFIG", 16, KEY_DOWN, "Down over the empty row", false, 0, 17, {16, 17}},
    {"CONFIG", 1, KEY_END, "End", false, 0, 17, {1, 17}},
    {"CONFIG", 17, KEY_HOME, "Home", false, 0, 1, {17, 1}},
    {"CONFIG", 9, KEY_PGUP, "Page Up", false, 0, 1, {9, 1}},
    {"CONFIG", 17, KEY_TAB, "Tab passes over the key hint", false, 0, 1, {17, 1}},
    // The yes/no boxes: "Yes" (item 2) and "No" (item 3) on one row.
    {"SAVE", 2, KEY_LEFT, "Left with nothing to the left walks right", false, 0, 3, {2, 3}},
    {"SAVE", 2, KEY_RIGHT, "Right", false, 0, 3, {2, 3}},
    {"SAVE", 3, KEY_RIGHT, "Right with nothing to the right walks left", false, 0, 2, {3, 2}},
    {"SAVE", 3, KEY_LEFT, "Left", false, 0, 2, {3, 2}},
    {"SAVE", 2, KEY_UP, "Up never moves in a row", false, 0, 2, {2}},
    {"SAVE", 2, KEY_DOWN, "Down never moves in a row", false, 0, 2, {2}},
    {"SAVE", 3, KEY_TAB, "Tab passes over the question", false, 0, 2, {3, 2}},
    {"SAVE", 2, KEY_SHIFT_TAB, "Shift-Tab passes over the question", false, 0, 3, {2, 3}},
    {"SAVE", 3, key_named("y"), "y", true, 0xFF01, 2, {3, 2}},
    {"SAVE", 2, key_named("n"), "n", true, 0xFF02, 3, {2, 3}},
    {"SAVE", 3, KEY_ENTER, "Enter on No", true, 0xFF02, 3, {}},
    {"SAVE", 2, key_named("s"), "the question's hot key chooses nothing", false, 0, 2, {}},
    {"QUIT", 3, key_named("Y"), "Y", true, 0xFF01, 2, {3, 2}},
    {"RESTORE", 3, KEY_ENTER, "Enter on No", true, 0xFF02, 3, {}},
    // The mouse: a left click on a candidate is the moves there and Enter,
    // the wheel is Up and Down; anything else does nothing.
    {"MAIN", 2, left_click(13, 40), "a click on Restore chooses it", true, 0xFF03, 4, {2, 4}},
    {"MAIN", 3, left_click(11, 24), "a click on the current item chooses it", true, 0xFF02, 3, {}},
    {"MAIN", 2, left_click(17, 23), "a click on an item's lead cell", true, 0xFF04, 6, {2, 6}},
    {"MAIN", 2, left_click(17, 61), "a click on an item's last cell", true, 0xFF04, 6, {2, 6}},
    {"MAIN", 2, left_click(17, 62), "a click just right of an item does nothing", false, 0, 2, {}},
    {"MAIN", 2, left_click(17, 22), "a click just left of an item does nothing", false, 0, 2, {}},
    {"MAIN", 2, left_click(12, 40), "a click between two items does nothing", false, 0, 2, {}},
    {"MAIN", 2, left_click(25, 10), "a click on the key-hint line does nothing", false, 0, 2, {}},
    {"MAIN", 2, left_click(2, 2), "a click on the frame does nothing", false, 0, 2, {}},
    {"MAIN", 2, mouse_word(MOUSE_RIGHT_CLICK, 12, 39), "a right click on an item does nothing", false, 0, 2, {}},
    {"MAIN", 2, mouse_word(MOUSE_WHEEL_DOWN, 0, 0), "the wheel down is Down", false, 0, 3, {2, 3}},
    {"MAIN", 4, mouse_word(MOUSE_WHEEL_UP, 12, 39), "the wheel up is Up", false, 0, 3, {4, 3}},
    {"MAIN", 2, mouse_word(MOUSE_WHEEL_UP, 8, 30), "the wheel up on the first item wraps", false, 0, 6, {2, 6}},
    {"MAIN", 6, mouse_word(MOUSE_WHEEL_DOWN, 8, 30), "the wheel down on the last item wraps", false, 0, 2, {6, 2}},
    {"MAIN", 2, mouse_word(MOUSE_LEFT_CLICK, 0, 0x1B), "a click is never taken for Esc", false, 0, 2, {}},
    {"CONFIG", 1, left_click(21, 10), "a click on Return to Main Menu", true, 0xFF10, 17, {1, 17}},
    {"CONFIG", 1, left_click(21, 23), "a click past the end of Return to Main Menu", false, 0, 1, {}},
    {"CONFIG", 1, left_click(17, 70), "a click on Sort Order", true, 0xFF0E, 14, {1, 14}},
    {"SAVE", 2, left_click(22, 48), "a click on No", true, 0xFF02, 3, {2, 3}},
    {"SAVE", 3, left_click(22, 34), "a click on Yes", true, 0xFF01, 2, {3, 2}},
    {"SAVE", 2, left_click(20, 30), "a click on the question does nothing", false, 0, 2, {}},
    {"SAVE", 2, mouse_word(MOUSE_WHEEL_DOWN, 21, 33), "the wheel in a row of buttons redraws only", false, 0, 2, {2}},
};

class MenuKeys : public MenuScreenTest, public ::testing::WithParamInterface<KeyCase> {};

// The cells of an item, its lead cell included.
void add_item_cells(Menu* m, uint8_t i, std::set<std::pair<int, int>>* cells) {
    const MenuItem* e = menu_item(m, i);
    for (int column = m->left + e->col - 1; column <= m->left + e->col + e->width; ++column) {
        cells->insert({m->top + e->row, column});
    }
}

// Catches a wrong move, a missed or extra redraw, a run that ends (or not)
// on the wrong key, and a wrong result or current item.
TEST_P(MenuKeys, Key) {
    const KeyCase& c = GetParam();
    Menu* m = library_menu(c.menu);
    ASSERT_NE(m, nullptr);
    m->current = c.start;
    menu_show(m);
    HeadlessPlatform::fill(screen(), SENTINEL, 0x00);
    machine.push_keys({c.key, KEY_ESC});

    const uint16_t result = menu_run(m);

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(machine.keys_left(), c.ends ? 1u : 0u) << "whether the key ended the run";
    EXPECT_EQ(m->current, c.current);
    if (key_char(c.key) != 0x1B) {
        EXPECT_EQ(uint16_t{m->result}, uint16_t{menu_item(m, c.current)->value}) << "the record's result";
    }

    std::set<std::pair<int, int>> expected;
    for (uint8_t i : c.redrawn) {
        add_item_cells(m, i, &expected);
    }
    const char* current_text = menu_item_text(m, c.current);
    const char* help = current_text + std::strlen(current_text) + 1;
    if (!c.redrawn.empty() && help[0] != '\0') {
        for (int column = m->left + 2; column <= m->left + m->dx - 2; ++column) {
            expected.insert({m->top + m->dy - 1, column});
        }
    }
    std::set<std::pair<int, int>> changed;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            if (char_at(row, column) != SENTINEL) {
                changed.insert({row, column});
            }
        }
    }
    EXPECT_EQ(changed, expected);
    // The item left is drawn as not current, the item reached as current
    // (seen in the field's last cell, which no hot-key mark covers).
    for (uint8_t i : c.redrawn) {
        const MenuItem* e = menu_item(m, i);
        EXPECT_EQ(attr_at(m->top + e->row, m->left + e->col + e->width),
                  i == c.current ? MENU_ATTR_2 : MENU_ATTR_1)
            << "item " << int(i);
    }
}

INSTANTIATE_TEST_SUITE_P(Library, MenuKeys, ::testing::ValuesIn(KEY_CASES),
                         [](const ::testing::TestParamInfo<KeyCase>& case_info) {
                             return param_name(std::string(case_info.param.menu) + " " + case_info.param.what);
                         });

// Catches a current item or result that is not kept in the record between
// runs: RESTORE ended on "Yes" opens on "Yes" next time.
TEST_F(MenuScreenTest, RunStartsWhereTheLastOneEnded) {
    Menu* m = library_menu("RESTORE");
    menu_show(m);
    machine.push_keys({KEY_LEFT, KEY_ENTER});
    EXPECT_EQ(menu_run(m), 0xFF01);
    machine.push_keys({KEY_ENTER});
    menu_show(m);
    EXPECT_EQ(attr_at(22, 33), MENU_ATTR_2);  // "Yes" highlighted
    EXPECT_EQ(menu_run(m), 0xFF01);
    EXPECT_EQ(m->current, 2);
}

// Catches an Esc that moves the highlight or forgets the keys before it.
TEST_F(MenuScreenTest, EscKeepsWhereTheKeysLeftTheHighlight) {
    Menu* m = library_menu("MAIN");
    menu_show(m);
    machine.push_keys({KEY_DOWN, KEY_DOWN, KEY_ESC});
    EXPECT_EQ(menu_run(m), 0);
    EXPECT_EQ(m->current, 4);
    EXPECT_EQ(uint16_t{m->result}, 0xFF03);
}

// Catches arrows that still wrap when the menu does not ask for it: without
// the wrap bit an arrow at the edge is a plain step that finds nothing, and
// nothing is redrawn.
TEST_F(MenuScreenTest, ArrowsDoNotWrapWithoutTheWrapBit) {
    Menu* m = library_menu("MAIN");
    m->options2 = 0;
    menu_show(m);
    HeadlessPlatform::fill(screen(), SENTINEL, 0x00);
    machine.push_keys({KEY_UP, KEY_LEFT, KEY_ESC});
    EXPECT_EQ(menu_run(m), 0);
    EXPECT_EQ(m->current, 2);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(screen()[2 * i], SENTINEL) << "cell " << i << " was redrawn";
    }
}

// --- Steps on small menus: scan order and tie rules ----------------------

// Items 1-4 at the corners of a block, 5 to the right between its rows,
// 7 and 8 further right on the rows of 1 and 3, and a fixed line (6) just
// below item 1.
//
//   row 2:   1 (col 10)    2 (col 20)                7 (col 40)
//   row 4:   6 fixed (10)                5 (col 30)
//   row 6:   3 (col 10)    4 (col 20)                8 (col 40)
class MenuSteps : public MenuScreenTest {
protected:
    TestMenu grid{1, 1, 60, 10, "",
                  {{ITEM_SELECTABLE, 10, 2, 3, 1, "One"},
                   {ITEM_SELECTABLE, 20, 2, 3, 2, "Two"},
                   {ITEM_SELECTABLE, 10, 6, 3, 3, "Three"},
                   {ITEM_SELECTABLE, 20, 6, 3, 4, "Four"},
                   {ITEM_SELECTABLE, 30, 4, 3, 5, "Five"},
                   {0, 10, 4, 3, 0, "Fixed"},
                   {ITEM_SELECTABLE, 40, 2, 3, 7, "Seven"},
                   {ITEM_SELECTABLE, 40, 6, 3, 8, "Eight"}}};
    Menu* m = grid.menu();

    uint8_t after(uint8_t start, void (*step)(Menu*)) {
        m->current = start;
        step(m);
        return m->current;
    }
    uint8_t after_key(uint8_t start, uint16_t key) {
        m->current = start;
        menu_dispatch_key(m, key);
        return m->current;
    }
};

// Catches a step that compares the two distances in the wrong order, takes a
// fixed line, or settles a tie by the wrong scan order.
TEST_F(MenuSteps, NearestAcrossFirstThenAlongWithTiesByScanOrder) {
    EXPECT_EQ(after(1, menu_step_right), 2);  // same row, nearest column (not 7)
    EXPECT_EQ(after(8, menu_step_left), 4);   // same row beats 5, nearer in column
    EXPECT_EQ(after(5, menu_step_left), 4);   // 2 and 4 tie (one row off, 10 columns): highest number
    EXPECT_EQ(after(5, menu_step_right), 8);  // 7 and 8 tie: highest number again
    EXPECT_EQ(after(5, menu_step_up), 2);     // 2 and 7 tie (10 columns off, 2 rows): lowest number
    EXPECT_EQ(after(5, menu_step_down), 4);   // 4 and 8 tie: lowest number
    EXPECT_EQ(after(1, menu_step_down), 3);   // the fixed line below is never a candidate
    EXPECT_EQ(after(5, menu_step_left), 4);   // ... nor to the left, though in the same row
    EXPECT_EQ(after(1, menu_step_up), 1);     // nothing above: no change
    EXPECT_EQ(after(7, menu_step_right), 7);
}

// Catches Home/End that walk only one axis, or a walk that stops after one
// step: Home walks up then left, End down then right, each to the end.
TEST_F(MenuSteps, HomeAndEndWalkBothAxes) {
    EXPECT_EQ(after_key(8, KEY_HOME), 1);  // up to 7, then left through 2 to 1
    EXPECT_EQ(m->state, STATE_MOVED);
    EXPECT_EQ(after_key(1, KEY_END), 8);   // down to 3, then right through 4 to 8
    EXPECT_EQ(after_key(5, KEY_PGUP), 2);
    EXPECT_EQ(after_key(5, KEY_PGDN), 4);
    EXPECT_EQ(uint16_t{m->result}, 4);
}

// Catches a best-so-far that does not start at 127: a candidate 127 columns
// off is still taken (when nearer along), one 128 off never is.
TEST_F(MenuScreenTest, StepIgnoresCandidatesTooFarAcross) {
    TestMenu far{1, 1, 200, 10, "",
                 {{ITEM_SELECTABLE, 1, 1, 1, 1, "A"}, {ITEM_SELECTABLE, 129, 3, 1, 2, "B"}}};
    Menu* m = far.menu();
    menu_step_down(m);
    EXPECT_EQ(m->current, 1);
    menu_item(m, 2)->col = 128;
    menu_step_down(m);
    EXPECT_EQ(m->current, 2);
}

// Catches next/previous that skip reachable items, stop at the ends instead
// of wrapping, or move when the current item is the only candidate.
TEST_F(MenuScreenTest, NextAndPreviousByNumber) {
    TestMenu list{1, 1, 40, 8, "",
                  {{0, 2, 1, 10, 0, "Fixed"},
                   {ITEM_SELECTABLE, 2, 2, 10, 2, "Two"},
                   {ITEM_REACHABLE, 2, 3, 10, 3, "Three"},
                   {0, 2, 4, 10, 0, "Fixed"},
                   {ITEM_SELECTABLE, 2, 5, 10, 5, "Five"}}};
    Menu* m = list.menu();
    m->current = 2;
    menu_next_item(m);
    EXPECT_EQ(m->current, 3);  // reachable, though drawn as a fixed line
    menu_next_item(m);
    EXPECT_EQ(m->current, 5);
    menu_next_item(m);
    EXPECT_EQ(m->current, 2);  // past the end, over item 1
    menu_previous_item(m);
    EXPECT_EQ(m->current, 5);

    menu_item(m, 3)->flags = 0;
    menu_item(m, 5)->flags = 0;
    m->current = 2;
    menu_handle_key(m, KEY_TAB);
    EXPECT_EQ(m->current, 2);
    EXPECT_EQ(m->state, 0);
    menu_handle_key(m, KEY_SHIFT_TAB);
    EXPECT_EQ(m->current, 2);
    EXPECT_EQ(uint16_t{m->result}, 2);
}

// Catches function-key hot keys matched by their letter, letters matched by
// a function key, or a text beginning with "%" given a hot key.
TEST_F(MenuScreenTest, FunctionKeyHotKeys) {
    TestMenu keys{1, 1, 40, 10, "",
                  {{ITEM_SELECTABLE, 2, 1, 10, 11, "F1 Help"},
                   {ITEM_SELECTABLE, 2, 2, 10, 12, "F10 Exit"},
                   {ITEM_SELECTABLE, 2, 3, 10, 13, "Fine"},
                   {ITEM_SELECTABLE, 2, 4, 10, 14, "[Popup] go"},
                   {ITEM_SELECTABLE, 2, 5, 10, 15, "%Hidden"},
                   {ITEM_SELECTABLE, 2, 6, 10, 16, "F9 Nine"}}};
    Menu* m = keys.menu();
    const struct {
        uint16_t key;
        uint8_t chosen;  // 0: nothing chosen
    } cases[] = {
        {KEY_F1, 1}, {KEY_F10, 2}, {key_named("f"), 3}, {key_named("F"), 3},
        {key_named("p"), 4}, {KEY_F9, 6}, {KEY_F2, 0}, {key_named("h"), 0},
        {key_named("%"), 0}, {key_named("1"), 0}, {KEY_F1 | '1', 0} /* F1's scan, a character */,
    };
    for (const auto& c : cases) {
        m->current = 1;
        menu_handle_key(m, c.key);
        EXPECT_EQ(m->state & STATE_DONE, c.chosen != 0 ? STATE_DONE : 0) << std::hex << c.key;
        EXPECT_EQ(m->current, c.chosen != 0 ? c.chosen : 1) << std::hex << c.key;
    }
}

}  // namespace
