// Whole runs of the real program: items changed and saved, changes thrown
// away, and the file errors that end a run with a box left on the screen.
#include "tests/e2e/e2e_support.h"
#include "tests/support/param_name.h"

#include <csignal>
#include <filesystem>

using namespace e2e;

class Run : public Program {
protected:
    // The message box OPENERR: rows 12 to 15 of the page, double line from
    // column 2 to 79; after the end its four rows stand on the user's screen
    // from where the cursor was (row 1 here).
    void expect_openerr(int top = 12) {
        expect_row(top, " \u2554" + repeat("\u2550", 76) + "\u2557 ");
        expect_row(top + 1, " \u2551" + pad("  " + menu_text("OPENERR", OPENERR_MESSAGE), 76) + "\u2551 ");
        expect_row(top + 2, " \u2551" + pad("  " + menu_text("OPENERR", OPENERR_DETAIL), 76) + "\u2551 ");
        expect_row(top + 3, " \u255A" + repeat("\u2550", 76) + "\u255D ");
        // The lines in the menus' fixed-line colour, the frame in their frame colour.
        EXPECT_EQ(look_of(cell(top + 1, 5)), look_of(0x0E));
        EXPECT_EQ(look_of(cell(top + 2, 5)), look_of(0x0E));
        EXPECT_EQ(look_of(cell(top, 2)), look_of(0x03));
    }

    // The changes both the save and the quit scenario make: the path typed
    // with Backspace, a cycled item, a toggled item and a number.
    void change_several_items() {
        press(ENTER);  // Modify Quorvane Configuration Items
        expect_text(menu_text("CONFIG", CONFIG_RETURN));
        expect_row(4, config_row(CONFIG_PATH, "C:\\QVANE"));

        press(ENTER);  // item 1, the path
        expect_text(menu_text("PATH", PATH_PROMPT));
        expect_row(24, " \u2551  ->" + pad("C:\\QVANE", 72) + "\u2551 ");
        EXPECT_EQ(session_.cursor_row(), 23);
        EXPECT_EQ(session_.cursor_column(), 14);
        EXPECT_TRUE(session_.cursor_visible());
        // Backspace as DEL and as ^H, the two bytes terminals send for it; a
        // blank cannot be typed.
        press(BACKSPACE + "\x08" + "X Y" + ENTER);
        expect_row(4, config_row(CONFIG_PATH, "C:\\QVAXY"));
        EXPECT_FALSE(session_.cursor_visible());

        press(repeat(DOWN, 2) + ENTER);  // item 3
        expect_row(6, config_row(CONFIG_DISK_LOGGING, "STANDARD"));
        press(repeat(DOWN, 11) + ENTER);  // item 14
        expect_row(17, config_row(CONFIG_SORT_ORDER, "DESCENDING"));

        press(repeat(DOWN, 2) + ENTER);  // item 16
        expect_text(menu_text("FORMSIZE", FORMSIZE_PROMPT));
        expect_row(24, " \u2551  ->" + pad("55", 72) + "\u2551 ");
        press(repeat(BACKSPACE, 2) + "1,234" + ENTER);
        expect_row(19, config_row(CONFIG_FORM_LENGTH, "1,234"));

        press(ESC);
        expect_text(menu_text("MAIN", MAIN_SAVE));
    }

    // The file as it must be after saving those changes.
    static Bytes changed_image(const Bytes& original) {
        Bytes image = original;
        image[RECORD_AT + REC_PATH + 6] = 'X';  // "C:\QVANE" lost "NE" to Backspace
        image[RECORD_AT + REC_PATH + 7] = 'Y';
        image[RECORD_AT + REC_DISK_LOGGING] = 0x01;
        image[RECORD_AT + REC_SORT_ORDER] = 0x00;
        image[RECORD_AT + REC_FORM_LENGTH] = 0xD2;  // 1234
        image[RECORD_AT + REC_FORM_LENGTH + 1] = 0x04;
        return image;
    }
};

// Catches a lost or misplaced edit, a write outside bytes 3 to 94, a wrong
// exit code, a screen not cleared, or a cursor left hidden or elsewhere.
TEST_F(Run, ChangesSavedWithYesChangeOnlyTheirBytes) {
    make_sample();
    const Bytes original = read_target();
    ASSERT_EQ(original.size(), 3 + RECORD_SIZE + 5);
    ASSERT_EQ(Bytes(original.begin() + RECORD_AT, original.begin() + RECORD_AT + RECORD_SIZE),
              default_record());

    start_at_main_menu();
    change_several_items();
    EXPECT_EQ(highlighted_main_item(), 2);
    press(repeat(DOWN, 3));
    EXPECT_TRUE(wait_until([&] { return highlighted_main_item() == 5; }));
    press(ENTER);  // Save Configuration and Exit
    expect_text(menu_text("SAVE", SAVE_QUESTION));
    press(ENTER);  // the box opens on " Yes"

    expect_clean_end(changed_image(original));
}

// Catches a write on quitting, a quit without the question, or a No that
// quits anyway.
TEST_F(Run, ChangesThrownAwayAfterNoThenYes) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    change_several_items();

    press(repeat(DOWN, 4) + ENTER);  // Quit Without Saving Changes
    expect_text(menu_text("QUIT", QUIT_QUESTION));
    press(ENTER);  // the box opens on " No"
    expect_gone(menu_text("QUIT", QUIT_QUESTION));
    EXPECT_EQ(highlighted_main_item(), 6);
    EXPECT_EQ(read_target(), original);

    press(ESC);
    expect_text(menu_text("QUIT", QUIT_QUESTION));
    press(LEFT + ENTER);  // " Yes"
    expect_clean_end(original);
}

// Catches a question asked with nothing changed, or a write on the way out.
TEST_F(Run, EscAtOnceEndsWithoutAQuestion) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    press(ESC);
    // A question would wait for a key instead of ending.
    expect_clean_end(original);
}

// Catches a box cleared or scrolled away at the end, a wrong code, or the
// cursor left hidden.
TEST_F(Run, MissingFileLeavesTheOpenErrorBox) {
    start();
    EXPECT_EQ(exit_code(), 1);
    expect_openerr(1);
    expect_rows_blank(5, 25);
    expect_given_back(5);
    EXPECT_FALSE(std::filesystem::exists(target()));
}

// Catches a read-only file written anyway (even by root), or the wrong box
// or code for it.
TEST_F(Run, ReadOnlyFileAtSaveLeavesTheOpenErrorBox) {
    const Bytes original = write_default_target();
    std::filesystem::permissions(target(), std::filesystem::perms::owner_read |
                                               std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
    start_at_main_menu();
    press(repeat(DOWN, 3) + ENTER);  // Save Configuration and Exit
    expect_text(menu_text("SAVE", SAVE_QUESTION));
    press(ENTER);
    EXPECT_EQ(exit_code(), 1);
    expect_openerr(1);
    expect_rows_blank(5, 25);
    expect_given_back(5);
    EXPECT_EQ(read_target(), original);
}

// Catches a signal from outside, while a changed record is on the screen,
// leaving the terminal in raw mode or writing the file: a hang-up must never
// save, and neither must a termination or a crash.
class RunSignalled : public Run, public ::testing::WithParamInterface<int> {};

TEST_P(RunSignalled, LeavesTerminalAndFileAlone) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    change_several_items();
    ::kill(session_.pid(), GetParam());
    int status = 0;
    ASSERT_TRUE(session_.wait_exit(&status));
    expect_modes_back();
    EXPECT_TRUE(session_.cursor_visible());
    EXPECT_EQ(read_target(), original);
}

INSTANTIATE_TEST_SUITE_P(Signals, RunSignalled, ::testing::Values(SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGABRT),
                         NameBySignal());

// Catches --file ignored by the screens (the save going to ./QVANE.COM), or
// another file written besides: the screens read and save the file named.
TEST_F(Run, FileNamesTheFileTheScreensWorkOn) {
    const Bytes original = write_default_target();
    std::filesystem::create_directory(target().parent_path() / "other");
    const std::filesystem::path other = target().parent_path() / "other" / "GAME.COM";
    write_file(other, original);

    VtOptions o = options();
    o.arguments = {"--file", "other/GAME.COM"};
    start_at_main_menu(o);
    press("m");
    expect_text(menu_text("CONFIG", CONFIG_RETURN));
    press(repeat(DOWN, 2) + ENTER);  // Disk Logging Method
    expect_row(6, config_row(CONFIG_DISK_LOGGING, "STANDARD"));
    press(ESC);
    expect_text(menu_text("MAIN", MAIN_SAVE));
    press("s");
    expect_text(menu_text("SAVE", SAVE_QUESTION));
    press(ENTER);
    EXPECT_EQ(exit_code(), 0);
    Bytes changed = original;
    changed[RECORD_AT + REC_DISK_LOGGING] = 0x01;
    EXPECT_EQ(read_file(other), changed);
    EXPECT_EQ(read_target(), original);
}

// Catches the OPENERR box rewritten with the path --file named: the boxes
// keep their texts (standard error names the path where there is one).
TEST_F(Run, MissingFileNamedByFileLeavesTheOpenErrorBox) {
    const Bytes original = write_default_target();
    VtOptions o = options();
    o.arguments = {"--file=NONE.COM"};
    start(o);
    EXPECT_EQ(exit_code(), 1);
    expect_openerr(1);
    EXPECT_EQ(read_target(), original);
    EXPECT_FALSE(std::filesystem::exists(target().parent_path() / "NONE.COM"));
}
