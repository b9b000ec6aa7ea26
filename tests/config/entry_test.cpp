// Typing values: the line editor, the number parser and prompt, and the
// grouped number text.
#include "tests/config/scenario.h"

using namespace qvtest;

// Catches separators handled wrongly, values over the limit accepted, or a
// failed parse that changes the value.
TEST(ParseNumber, AcceptedLanguage) {
    const struct {
        const char* text;
        int ok;
        uint16_t value;
    } cases[] = {
        {"65,535", 1, 65535}, {"100", 1, 100}, {"1,0,0", 1, 100}, {"", 1, 0}, {",, ,", 1, 0},
        {"0", 1, 0}, {" 7 ", 1, 7}, {"065535", 1, 65535}, {"0000000000000000000012", 1, 12},
        {"12x45", 0, 0}, {"x12345", 0, 0}, {"1.5", 0, 0}, {"-1", 0, 0},
        {"65,536", 0, 0}, {"123456", 0, 0}, {"70000", 0, 0}, {"99,999", 0, 0},
        // Long texts must not wrap round to a small value.
        {"4294967296", 0, 0}, {"42949672960000000000", 0, 0}, {"10000000000000000000000000000100", 0, 0},
    };
    for (const auto& c : cases) {
        uint16_t value = 4242;
        EXPECT_EQ(cfg_parse_number(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 4242) << c.text;
    }
}

// Catches grouping or width errors in the shown numbers.
TEST(NumberText, GroupedWithoutWidth) {
    const struct {
        uint32_t value;
        const char* text;
    } cases[] = {{0, "0"}, {55, "55"}, {999, "999"}, {1000, "1,000"}, {18000, "18,000"},
                 {65535, "65,535"}, {4294967295u, "4,294,967,295"}};
    for (const auto& c : cases) EXPECT_STREQ(cfg_number_text(c.value), c.text);
}

// Catches the program's own width setting left behind in the shared number
// format, where it would change the next caller's fixed-width field.
TEST(NumberText, LeavesTheSharedFormatAsItWas) {
    cfg_reset_program();
    number_format.width = 7;
    number_format.fill = '0';
    EXPECT_STREQ(cfg_number_text(18000), "18,000");
    EXPECT_EQ(number_format.width, 7);
    EXPECT_EQ(number_format.fill, '0');
    EXPECT_EQ(number_format.grouping, 0);
    EXPECT_STREQ(num_format(42), "0000042");
}

class EditLine : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        vid_init();
        vid_hide_cursor();
        vid_reset_screen();
    }
    std::string field(int r, int from, int n) { return row(r).substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(n)); }
};

// Catches a full field taking more, Backspace leaving its character on the
// screen, or the terminator not following the text.
TEST_F(EditLine, FullFieldAndBackspace) {
    char text[51];
    std::memset(text, 'w', 50);
    text[50] = 0;
    type("xy");
    type({KEY_BACKSPACE, KEY_ENTER});
    cfg_edit_line(10, 7, text, 50);
    EXPECT_EQ(std::string(text), std::string(49, 'w'));
    EXPECT_EQ(field(10, 7, 51), std::string(49, 'w') + "  ");
    EXPECT_NE(machine.cursor_shape() & CURSOR_HIDDEN_BIT, 0) << "the cursor is hidden again";
}

// Catches the first character written anywhere but the field's first cell,
// Backspace on an empty text doing harm, or keys without a character taken.
TEST_F(EditLine, EmptyTextAndIgnoredKeys) {
    char text[8] = "";
    type({KEY_BACKSPACE, KEY_SPACE, KEY_F1, KEY_ESC, KEY_TAB, KEY_LEFT});
    type("a");
    type({KEY_BREAK /* swallowed by the keyboard */, key_named("Ctrl+M") /* character 0Dh: ends too */});
    cfg_edit_line(24, 7, text, 6);
    EXPECT_STREQ(text, "a");
    EXPECT_EQ(field(24, 6, 3), " a ");
}

// Catches the cursor not shown while typing, or not following the text.
TEST_F(EditLine, CursorFollowsTheText) {
    char text[8] = "12";
    type("3");
    try {
        cfg_edit_line(5, 20, text, 6);
    } catch (const HeadlessKeysExhausted&) {
    }
    EXPECT_EQ(machine.cursor_shape() & CURSOR_HIDDEN_BIT, 0);
    EXPECT_EQ(machine.cursor_position(0), (4 << 8) | 22);  // after "123" at column 20
}

// Catches the prompt leaving on an invalid text, or changing the value early.
TEST_F(EditLine, PromptOffersAnInvalidTextAgain) {
    uint16_t value = 18000;
    type({KEY_ENTER});
    cfg_prompt_number(24, 7, &value);
    EXPECT_EQ(value, 18000);
    EXPECT_EQ(field(24, 7, 7), "18,000 ");

    type("1");  // a seventh character does not fit
    type({KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE});
    type("1.5");
    type({KEY_ENTER});
    try {
        cfg_prompt_number(24, 7, &value);
    } catch (const HeadlessKeysExhausted&) {
    }
    EXPECT_EQ(value, 18000) << "nothing valid was entered";
    EXPECT_EQ(field(24, 7, 4), "1.5 ");
}
