// What a Linux terminal adds around the page: a terminal of 24 rows, keys
// while the page cannot be shown, Ctrl-C, and the screen every end leaves
// on a terminal without an alternate screen, with one, and with one it
// ignores.
#include "tests/e2e/e2e_support.h"
#include "tests/support/param_name.h"

#include <signal.h>
#include <sys/wait.h>

using namespace e2e;

class AtHome : public Program {};

// Catches a 24-row terminal refused or the page drawn past its last row:
// rows 1 to 24 show, the entry field on row 24 included, and a save works.
TEST_F(AtHome, TwentyFourRowsAreEnough) {
    const Bytes original = write_default_target();
    VtOptions o = options();
    o.rows = 24;
    start_at_main_menu(o);
    EXPECT_FALSE(session_.screen_contains("needs 80 x 24"));
    press(ENTER);  // Modify Quorvane Configuration Items
    expect_text(menu_text("CONFIG", CONFIG_RETURN));
    press(ENTER);  // the path
    expect_row(24, " \u2551  ->" + pad("C:\\QVANE", 72) + "\u2551 ");
    press(ENTER + ESC);
    expect_text(menu_text("MAIN", MAIN_SAVE));
    press(repeat(DOWN, 3) + ENTER);
    expect_text(menu_text("SAVE", SAVE_QUESTION));
    press(ENTER);
    EXPECT_EQ(exit_code(), 0);
    EXPECT_EQ(read_target(), original);  // the path kept as it was
    expect_given_back();
}

// Catches keys acting on a page nobody can see: everything typed while the
// size notice is up is thrown away, and the page comes back as it stood.
TEST_F(AtHome, KeysWhileTheNoticeIsUpAreThrownAway) {
    const Bytes original = write_default_target();
    VtOptions o = options();
    o.columns = 70;
    start(o);
    expect_text("needs 80 x 24");
    press("m" + DOWN + ENTER + ESC);
    ASSERT_TRUE(session_.wait_idle());
    press("sy");
    ASSERT_TRUE(session_.wait_idle());
    session_.resize(25, 80);
    expect_text(menu_text("MAIN", MAIN_QUIT));
    EXPECT_EQ(highlighted_main_item(), 2);
    EXPECT_EQ(read_target(), original);
    press(ESC);
    expect_clean_end(original);
}

// Catches Ctrl-C taken as a key, or an end by it that writes the file or
// leaves the terminal changed: it ends at once with 130.
TEST_F(AtHome, CtrlCEndsAtOnceWritingNothing) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    press(ENTER);
    expect_text(menu_text("CONFIG", CONFIG_RETURN));
    press(repeat(DOWN, 13) + ENTER);  // Sort Order, changed in memory only
    expect_row(17, config_row(CONFIG_SORT_ORDER, "DESCENDING"));
    press("\x03");
    EXPECT_EQ(exit_code(), 130);
    EXPECT_EQ(read_target(), original);
    expect_rows_blank(1, 25);
    expect_given_back();
}

// Catches the ends on a terminal without an alternate screen (the Linux
// console): the page stays, the cursor is on row 24, and the cleared screen
// is left in the terminal's own colours, not the program's black.
TEST_F(AtHome, WithoutAnAlternateScreenTheClearedPageIsTheTerminals) {
    VtOptions o = options();
    o.environment["TERM"] = "linux";
    start_at_main_menu(o);
    press(ESC);
    EXPECT_EQ(exit_code(), 0);
    expect_rows_blank(1, 25);
    expect_given_back(24);
    for (int row : {1, 12, 25})
        for (int column : {1, 40, 80}) EXPECT_EQ(cell(row, column).background, -1) << row << "," << column;
}

enum class Way { save, quit, ctrl_c, signal, error_box };

struct EndCase {
    const char* what;
    Way way;
    bool ignores_alternate_screen;  // as GNU screen without `altscreen on`
};

const EndCase ends[] = {
    {"Save, alternate screen", Way::save, false},
    {"Quit, alternate screen", Way::quit, false},
    {"Ctrl-C, alternate screen", Way::ctrl_c, false},
    {"SIGTERM, alternate screen", Way::signal, false},
    {"error box, alternate screen", Way::error_box, false},
    {"Save, alternate screen ignored", Way::save, true},
    {"Quit, alternate screen ignored", Way::quit, true},
    {"Ctrl-C, alternate screen ignored", Way::ctrl_c, true},
    {"SIGTERM, alternate screen ignored", Way::signal, true},
    {"error box, alternate screen ignored", Way::error_box, true},
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.what; }

class AtHomeEnd : public AtHome, public ::testing::WithParamInterface<EndCase> {
protected:
    // Ends the run the case's way, with the code or signal that way ends it with.
    void end_run() {
        int status = 0;
        switch (GetParam().way) {
        case Way::save:
            press(repeat(DOWN, 3) + ENTER);
            expect_text(menu_text("SAVE", SAVE_QUESTION));
            press(ENTER);
            EXPECT_EQ(exit_code(), 0);
            return;
        case Way::quit:
            press(ESC);
            EXPECT_EQ(exit_code(), 0);
            return;
        case Way::ctrl_c:
            press("\x03");
            EXPECT_EQ(exit_code(), 130);
            return;
        case Way::signal:
            ::kill(session_.pid(), SIGTERM);
            ASSERT_TRUE(session_.wait_exit(&status));
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << std::hex << status;
            return;
        case Way::error_box:
            EXPECT_EQ(exit_code(), 1);  // no QVANE.COM
            return;
        }
    }

    // Blank, in the terminal's own colours.
    void expect_cleared(int row) {
        for (int column = 1; column <= 80; ++column) {
            VtCell c = cell(row, column);
            if (c.character == U' ' && c.foreground == -1 && c.background == -1 && !c.reverse) continue;
            ADD_FAILURE() << "row " << row << ", column " << column << ": " << look_of(c);
            return;
        }
    }

    // The box OPENERR, once, on rows `top` to `top` + 3, in its colours.
    void expect_box_once(int top) {
        const std::string message = menu_text_utf8(qvtest::OPENERR_BOX.menu, qvtest::OPENERR_BOX.message);
        int shown = 0;
        for (int row = 1; row <= 25; ++row) shown += row_text(row).find(message) != std::string::npos;
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(row_text(top + 1), " \u2551" + pad("  " + message, 76) + "\u2551 ");
        EXPECT_EQ(look_of(cell(top + 1, 5)), look_of(0x0E));
        EXPECT_EQ(look_of(cell(top, 2)), look_of(0x03));
    }
};

// Catches an end that leaves a wrong screen behind.  Where the alternate
// screen is honoured: the user's earlier output back, the cursor where it
// was, an error box copied there.  Where it is ignored: a screen cleared in
// black, the shell starting at column 80 of the last row after Ctrl-C or a
// signal, an error box shown twice.  Each end leaves the cursor shown at
// column 1 and the terminal's own pen for the shell's output.
TEST_P(AtHomeEnd, EveryEndLeavesARightScreen) {
    const EndCase& end = GetParam();
    VtOptions o = options();
    o.ignores_alternate_screen = end.ignores_alternate_screen;
    o.shown_before = "$ qvconfig\r\n";
    if (end.way == Way::error_box) start(o);
    else start_at_main_menu(o);
    end_run();

    EXPECT_FALSE(session_.alternate_screen());
    EXPECT_TRUE(session_.cursor_visible());
    EXPECT_EQ(session_.cursor_column(), 0);
    VtCell pen = session_.pen();
    EXPECT_TRUE(pen.foreground == -1 && pen.background == -1 && !pen.bold && !pen.reverse && !pen.blink) << look_of(pen);
    expect_modes_back();

    int cursor_row = 0;
    if (!end.ignores_alternate_screen) {
        EXPECT_EQ(row_text(1), pad("$ qvconfig", 80));
        const int first_blank = end.way == Way::error_box ? 6 : 2;
        if (end.way == Way::error_box) expect_box_once(2);
        expect_rows_blank(first_blank, 25);
        cursor_row = first_blank;
    } else if (end.way == Way::save || end.way == Way::quit) {
        for (int row = 1; row <= 25; ++row) expect_cleared(row);
        cursor_row = 24;
    } else if (end.way == Way::error_box) {
        expect_box_once(12);
        for (int row = 1; row <= 25; ++row)
            if (row < 12 || row > 15) expect_cleared(row);
        cursor_row = 16;  // below the box
    } else {
        // The page stays, less its key hints: the shell starts on that row.
        EXPECT_EQ(row_text(17), " \u2502" + pad(std::string(21, ' ') + menu_text("MAIN", MAIN_QUIT), 76) + "\u2502 ");
        expect_cleared(25);
        cursor_row = 25;
    }
    EXPECT_EQ(session_.cursor_row(), cursor_row - 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, AtHomeEnd, ::testing::ValuesIn(ends), NameByWhat());
