// Keys as terminals really send them, reaching the real program through a
// pseudo-terminal: both cursor-key modes, the Home/End and function-key
// families, Tab and Shift-Tab, a lone Esc with nothing after it, Esc with
// the next key in one read, reports among the keys, and the trace.
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_locale.h"
#include "tests/support/param_name.h"

using namespace e2e;

class Keys : public Program {};

struct MoveCase {
    const char* key;
    const char* bytes;
    int item;  // the main menu item highlighted afterwards
};

// Catches a cursor-key form, a Home/End variant or Shift-Tab that the
// program does not understand, or one taken for another key.  Each row
// starts where the row before left the highlight.
TEST_F(Keys, MainMenuMovesWithEveryForm) {
    const MoveCase cases[] = {
        {"Down, normal cursor mode", "\x1b[B", 3},
        {"Down, application cursor mode", "\x1bOB", 4},
        {"Up, application cursor mode", "\x1bOA", 3},
        {"Up, normal cursor mode", "\x1b[A", 2},
        {"Up with nothing above goes to the last", "\x1bOA", 6},
        {"Down with nothing below goes to the first", "\x1b[B", 2},
        {"End, CSI F", "\x1b[F", 6},
        {"Home, CSI H", "\x1b[H", 2},
        {"End, SS3 F", "\x1bOF", 6},
        {"Home, SS3 H", "\x1bOH", 2},
        {"End, CSI 4 ~", "\x1b[4~", 6},
        {"Home, CSI 1 ~", "\x1b[1~", 2},
        {"End, CSI 8 ~", "\x1b[8~", 6},
        {"Home, CSI 7 ~", "\x1b[7~", 2},
        {"Page Down, CSI 6 ~", "\x1b[6~", 6},
        {"Page Up, CSI 5 ~", "\x1b[5~", 2},
        {"Tab", "\t", 3},
        {"Shift-Tab, CSI Z", "\x1b[Z", 2},
        {"Shift-Tab wraps to the last", "\x1b[Z", 6},
        {"Tab wraps past the key-hint line", "\t", 2},
    };
    const Bytes original = write_default_target();
    start_at_main_menu();
    ASSERT_EQ(highlighted_main_item(), 2);
    for (const MoveCase& c : cases) {
        press(c.bytes);
        EXPECT_TRUE(wait_until([&] { return highlighted_main_item() == c.item; }))
            << c.key << ": wants item " << c.item << ", highlight on " << highlighted_main_item();
    }
    press(ESC);
    expect_clean_end(original);
}

struct FunctionKeyCase {
    const char* key;
    const char* bytes;
    uint8_t main_upper;     // entry 0
    uint8_t showall_upper;  // entry 4
    uint8_t lower;          // entries 1 and 5
    uint8_t bar;            // entries 2 and 6
};

// Catches an F-key form not decoded, or decoded as its neighbour (F1 in
// the CSI 11 ~ form against Home in CSI 1 ~, F5 at 15 ~ against F6 at
// 17 ~).  Every key is pressed once in each form a terminal may send it,
// and the live mock-ups must follow each press.
TEST_F(Keys, FunctionKeysInBothForms) {
    const FunctionKeyCase cases[] = {
        {"F1, SS3 P", "\x1bOP", 0x1E, 0x0F, 0x03, 0x70},
        {"F2, CSI 12 ~", "\x1b[12~", 0x1F, 0x0F, 0x03, 0x70},
        {"F3, SS3 R", "\x1bOR", 0x1F, 0x1F, 0x03, 0x70},
        {"F4, CSI 14 ~", "\x1b[14~", 0x1F, 0x10, 0x03, 0x70},
        {"F5, CSI 15 ~", "\x1b[15~", 0x1F, 0x10, 0x13, 0x70},
        {"F6, CSI 17 ~", "\x1b[17~", 0x1F, 0x10, 0x14, 0x70},
        {"F7, CSI 18 ~", "\x1b[18~", 0x1F, 0x10, 0x14, 0x80},
        {"F8, CSI 19 ~", "\x1b[19~", 0x1F, 0x10, 0x14, 0x81},
        {"F1, CSI 11 ~", "\x1b[11~", 0x2F, 0x10, 0x14, 0x81},
        {"F2, SS3 Q", "\x1bOQ", 0x20, 0x10, 0x14, 0x81},
        {"F3, CSI 13 ~", "\x1b[13~", 0x20, 0x20, 0x14, 0x81},
        {"F4, SS3 S", "\x1bOS", 0x20, 0x21, 0x14, 0x81},
    };
    const Bytes original = write_default_target();
    start_at_main_menu();
    press(DOWN + ENTER);  // Display Color Selection
    expect_text("Exit and throw away changes");
    for (const FunctionKeyCase& c : cases) {
        press(c.bytes);
        // 'D' of DIR2, 'F' of FILE2, the top left corner, 'D' of DIR1, 'F' of FILE1.
        EXPECT_TRUE(wait_until([&] {
            return look_of(cell(4, 11)) == look_of(c.main_upper) &&
                   look_of(cell(4, 50)) == look_of(c.showall_upper) &&
                   look_of(cell(2, 8)) == look_of(c.lower) && look_of(cell(3, 11)) == look_of(c.bar) &&
                   look_of(cell(3, 50)) == look_of(c.bar);
        })) << c.key << ": MAIN upper " << look_of(cell(4, 11)) << " wants " << look_of(c.main_upper)
            << ", SHOWALL upper " << look_of(cell(4, 50)) << " wants " << look_of(c.showall_upper)
            << ", borders " << look_of(cell(2, 8)) << " wants " << look_of(c.lower) << ", bars "
            << look_of(cell(3, 11)) << " and " << look_of(cell(3, 50)) << " want " << look_of(c.bar);
    }

    press(ENTER);  // keep
    expect_text(menu_text("MAIN", MAIN_SAVE));
    press(repeat(DOWN, 2) + ENTER);
    expect_text(menu_text("SAVE", SAVE_QUESTION));
    press(ENTER);
    Bytes expected = original;
    const uint8_t colours[] = {0x20, 0x14, 0x81, 0x8E, 0x21, 0x14, 0x81, 0x8E};
    for (std::size_t i = 0; i < 8; ++i) expected[RECORD_AT + REC_COLOUR + i] = colours[i];
    expect_clean_end(expected);
}

// Catches a lone Esc held back until another key arrives: every screen that
// Esc leaves must react to the one byte.
TEST_F(Keys, LoneEscIsAnsweredWithoutAnotherKey) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    press(ENTER);
    expect_text(menu_text("CONFIG", CONFIG_RETURN));
    press(ESC);  // the items editor
    expect_text(menu_text("MAIN", MAIN_QUIT));
    press(DOWN + ENTER);
    expect_text("Exit and throw away changes");
    press(ESC);  // the colour screen
    expect_text(menu_text("MAIN", MAIN_QUIT));
    press(ESC);  // the main menu, nothing changed
    expect_clean_end(original);
}

// Catches the second byte of a double-byte character typed as a key of its
// own (Big5 主, A5 44, would open the colour screen as D, and append D to
// the path), or a character code page 437 has not stored as its byte.
TEST_F(Keys, DoubleByteCharactersAreOneKey) {
    const qvtest::TestLocale& big5 = qvtest::big5_locale();
    if (!big5.missing.empty()) GTEST_SKIP() << big5.missing;
    Bytes expected = write_default_target();
    VtOptions o = options();
    o.environment["LC_ALL"] = big5.name;
    if (!big5.locpath.empty()) o.environment["LOCPATH"] = big5.locpath;
    start_at_main_menu(o);

    press("\xA5\x44");  // 主: nothing in the main menu
    ASSERT_TRUE(session_.wait_idle());
    EXPECT_EQ(highlighted_main_item(), 2);
    EXPECT_TRUE(session_.screen_contains(menu_text("MAIN", MAIN_QUIT)));

    press(ENTER);  // Modify Quorvane Configuration Items
    expect_text(menu_text("CONFIG", CONFIG_RETURN));
    press(ENTER);  // the path
    expect_text(menu_text("PATH", PATH_PROMPT));
    press("\xA5\x44" "\xA2\x58" + ENTER);  // 主, refused whole, then °
    press(ESC);
    expect_text(menu_text("MAIN", MAIN_SAVE));
    press(repeat(DOWN, 3) + ENTER);
    expect_text(menu_text("SAVE", SAVE_QUESTION));
    press(ENTER);
    expected[RECORD_AT + REC_PATH + 8] = 0xF8;  // after "C:\QVANE": ° in code page 437
    expected[RECORD_AT + REC_PATH + 9] = 0x00;  // and the text's end
    expect_clean_end(expected);
}

// Keys and reports arriving in one read, as GNU screen, a slow link or a
// terminal answering a question deliver them.  Every case ends with the
// file as it was.
struct ArrivalCase {
    const char* what;
    std::string reach;  // keys that reach the screen the bytes arrive on
    std::string there;  // a text of that screen
    std::string sent;   // arriving at once
    int exit_code;      // the end they cause, or -1: the program goes on...
    std::string shows;  // ...showing this,
    std::string hides;  // ...not this,
    int item;           // ...with this main menu item highlighted (0: not looked at)
};

const std::string REACH_QUIT_BOX = "d\x1bOP\rq";  // a colour changed and kept, then Quit

// Built when the tests are listed, not at load: the texts come from the
// menu library, which is ready only then.
const std::vector<ArrivalCase>& arrivals() {
    static const std::vector<ArrivalCase> cases = {
        {"Esc then Ctrl-C ends at once", "", menu_text("MAIN", MAIN_QUIT), "\x1b\x03", 130, "", "", 0},
        {"Esc then q leaves the items editor, then quits", ENTER, menu_text("CONFIG", CONFIG_RETURN), "\x1bq", 0, "", "", 0},
        {"Esc then Down leaves the items editor, then moves", ENTER, menu_text("CONFIG", CONFIG_RETURN), "\x1b\x1b[B", -1,
         menu_text("MAIN", MAIN_QUIT), menu_text("CONFIG", CONFIG_RETURN), 3},
        {"A mode report leaves the Quit box open", REACH_QUIT_BOX, menu_text("QUIT", QUIT_QUESTION), "\x1b[?2026;2$y",
         -1, menu_text("QUIT", QUIT_QUESTION), "", 0},
        {"An 8-bit mode report leaves it open too", REACH_QUIT_BOX, menu_text("QUIT", QUIT_QUESTION),
         "\x9b?2026;2$y", -1, menu_text("QUIT", QUIT_QUESTION), "", 0},
        // A colour step would be saved.
        {"Cursor reports step no colour", "d", "Exit and throw away changes", "\x1b[5;1R\x1b[12;1P\rsy", 0, "", "", 0},
        {"A malformed mouse report opens nothing", "", menu_text("MAIN", MAIN_QUIT), "\x1b[<0;30;9$m", -1,
         menu_text("MAIN", MAIN_QUIT), menu_text("CONFIG", CONFIG_RETURN), 2},
    };
    return cases;
}

void PrintTo(const ArrivalCase& c, std::ostream* out) { *out << c.what; }

class KeysArriving : public Keys, public ::testing::WithParamInterface<ArrivalCase> {};

// Catches Esc and the key after it lost together (Ctrl-C needing a second
// press), and a report's bytes acting as keys in the real program.
TEST_P(KeysArriving, MeanWhatTheyMean) {
    const ArrivalCase& c = GetParam();
    const Bytes original = write_default_target();
    start_at_main_menu();
    press(c.reach);
    expect_text(c.there);
    press(c.sent);
    if (c.exit_code < 0) {
        ASSERT_TRUE(session_.wait_idle());
        EXPECT_TRUE(session_.screen_contains(c.shows)) << c.shows;
        if (!c.hides.empty()) {
            EXPECT_FALSE(session_.screen_contains(c.hides)) << c.hides;
        }
        if (c.item != 0) {
            EXPECT_EQ(highlighted_main_item(), c.item);
        }
        press("\x03");
        EXPECT_EQ(exit_code(), 130);
    } else {
        EXPECT_EQ(exit_code(), c.exit_code);
    }
    EXPECT_EQ(read_target(), original);
}

INSTANTIATE_TEST_SUITE_P(OneRead, KeysArriving, ::testing::ValuesIn(arrivals()), NameByWhat());

// Catches a trace that leaves out the bytes read, the key they became or
// what was thrown away.
TEST_F(Keys, TraceRecordsBytesAndWhatTheyBecame) {
    const Bytes original = write_default_target();
    const std::filesystem::path trace = target().parent_path() / "keys.trace";
    VtOptions o = options();
    o.environment["QVCONFIG_TRACE"] = trace.string();
    start_at_main_menu(o);
    press(DOWN);
    ASSERT_TRUE(session_.wait_idle());
    press("\x1b[5;1R");
    ASSERT_TRUE(session_.wait_idle());
    press(ESC);
    expect_clean_end(original);
    const Bytes bytes = read_file(trace);
    const std::string text(bytes.begin(), bytes.end());
    for (const char* line : {"# qvconfig trace, ", " read 3 \"\\e[B\"\n", " key \"\\e[B\" Down\n",
                             " read 6 \"\\e[5;1R\"\n", " dropped \"\\e[5;1R\" (no key)\n", " key \"\\e\" Esc\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

// Catches a trace file that cannot be opened stopping the program, or the
// user not told.
TEST_F(Keys, TraceThatCannotBeOpenedIsReportedAndSkipped) {
    const Bytes original = write_default_target();
    VtOptions o = options();
    o.environment["QVCONFIG_TRACE"] = target().parent_path().string();  // a folder
    start_at_main_menu(o);
    press(ESC);
    EXPECT_EQ(exit_code(), 0);
    EXPECT_TRUE(session_.screen_contains("QVCONFIG_TRACE: cannot open"));
    EXPECT_EQ(read_target(), original);
}
