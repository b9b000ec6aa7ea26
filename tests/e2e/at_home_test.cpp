// What a Linux terminal adds around the page: a terminal of 24 rows, keys
// while the page cannot be shown, Ctrl-C, and the ends on a terminal
// without an alternate screen.
#include "tests/e2e/e2e_support.h"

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
