// Nothing lost: the real program under what a terminal and a busy system do
// to it - keys in bursts and foreign reports, a file swapped behind its
// back, every ending signal, a terminal that stops reading (and reads again,
// or never does) or was left non-blocking, a stop in the middle of a frame,
// a signal after the end is decided, an error box on a screen too small to
// show it.
#include "tests/e2e/e2e_support.h"
#include "tests/support/param_name.h"

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>

using namespace e2e;

class Safety : public Program {
protected:
    // Resizes between 80 and 81 columns (each a full repaint) without
    // reading, until the program is held writing to the terminal.
    bool flood_until_stalled() {
        // Bounds only a failure: a program that never stalls.
        const int64_t end = vt_now_ns() + 10'000'000'000;
        for (int i = 0;; ++i) {
            long long before = session_.program_written();
            int left_ms = static_cast<int>((end - vt_now_ns()) / 1'000'000);
            if (before < 0 || left_ms <= 0) return false;
            session_.resize_quietly(25, i % 2 == 0 ? 81 : 80);
            // Until the repaint has begun (more written) or the terminal is full.
            VtWriting seen = session_.wait_writing(before, left_ms);
            if (seen != VtWriting::wrote_past) return seen == VtWriting::stalled;
        }
    }

    // The colour screen (mouse reporting on, as everywhere), then a terminal
    // that has stopped reading in the middle of a frame.
    void stall_on_the_colour_screen() {
        start_at_main_menu();
        press(DOWN + ENTER);  // Display Color Selection
        expect_text("Exit and throw away changes");
        ASSERT_NE(session_.mouse_mode(), 0);
        ASSERT_TRUE(flood_until_stalled());
    }

    // The terminal the user had before: the alternate screen left, mouse
    // reporting off, the cursor shown where it was, the tty's own modes.
    void expect_terminal_whole_again() {
        EXPECT_FALSE(session_.alternate_screen());
        EXPECT_EQ(session_.mouse_mode(), 0);
        expect_rows_blank(1, 25);
        expect_given_back();
    }
};

// Catches a burst split inside a sequence turning into Esc and letters that
// act: 22 Down arrows at once must move the highlight 22 times and never end
// the program; 11 Shift+Up at once in the items list must change nothing.
TEST_F(Safety, KeyBurstsMeanWhatTheirKeysMean) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    press(repeat(DOWN, 22));  // 2 + 22 over the five items: item 4
    EXPECT_TRUE(wait_until([&] { return highlighted_main_item() == 4; })) << highlighted_main_item();
    press(repeat(UP, 2) + ENTER);  // Modify Quorvane Configuration Items
    expect_text(menu_text("CONFIG", CONFIG_RETURN));
    press(repeat("\x1b[1;2A", 11));
    EXPECT_TRUE(session_.wait_idle());
    EXPECT_EQ(row_text(9), config_row(CONFIG_AUDIBLE_ERROR, "ON"));
    press(ESC);
    expect_text(menu_text("MAIN", MAIN_SAVE));
    press(repeat(DOWN, 3) + ENTER);
    expect_text(menu_text("SAVE", SAVE_QUESTION));
    press(ENTER);
    expect_clean_end(original);
}

// Catches a terminal's answers and mouse reports typed as keys: an `r` in a
// colour answer, a `Q` in a mouse report at column 49.
TEST_F(Safety, TerminalReportsAreNoKeys) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    press("\x1b]11;rgb:ffff/rrrr/0000\x1b\\");
    press("\x1bP1$r0;1m\x1b\\");
    press("\x1b[M Q!");
    press("\x1b[" + std::string(80, '1') + "q");
    ASSERT_TRUE(session_.wait_idle());
    EXPECT_EQ(highlighted_main_item(), 2);
    EXPECT_TRUE(session_.screen_contains(menu_text("MAIN", MAIN_QUIT)));
    press(ESC);
    expect_clean_end(original);
}

struct SwapCase {
    const char* what;
    void (*swap)(const std::filesystem::path& target);
};

const SwapCase swaps[] = {
    {"Emptied", [](const std::filesystem::path& t) { std::filesystem::resize_file(t, 0); }},
    {"LinkToAnUnrelatedFile",
     [](const std::filesystem::path& t) {
         std::filesystem::remove(t);
         std::filesystem::create_symlink("victim.txt", t);
     }},
    {"AnotherVersion",
     [](const std::filesystem::path& t) {
         Bytes newer = target_image(default_record());
         newer[RECORD_AT + 2] = 0x03;
         std::filesystem::remove(t);
         write_file(t, newer);
     }},
};

void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.what; }

class SafetySwapped : public Safety, public ::testing::WithParamInterface<SwapCase> {};

// Catches a save that writes into whatever QVANE.COM has become since it was
// read: the box WRITEERR, code 2, and every file exactly as it was.
TEST_P(SafetySwapped, SaveRefusesAFileSwappedBehindItsBack) {
    const Bytes victim = {'k', 'e', 'e', 'p', '\n'};
    const std::filesystem::path victim_path = target().parent_path() / "victim.txt";
    write_file(victim_path, victim);
    start_at_main_menu();
    GetParam().swap(target());
    const Bytes swapped = read_target();
    press(repeat(DOWN, 3) + ENTER);
    expect_text(menu_text("SAVE", SAVE_QUESTION));
    press(ENTER);
    EXPECT_EQ(exit_code(), 2);
    EXPECT_TRUE(session_.screen_contains("QVANE.COM"));
    EXPECT_EQ(read_target(), swapped);
    EXPECT_EQ(read_file(victim_path), victim);
}

INSTANTIATE_TEST_SUITE_P(Swaps, SafetySwapped, ::testing::ValuesIn(swaps), NameByWhat());

// Catches a signal from outside that ends the program without giving the
// terminal back (raw, cursor hidden): every signal whose default ends it.
class SafetySignalled : public Safety, public ::testing::WithParamInterface<int> {};

TEST_P(SafetySignalled, EveryEndingSignalGivesTheTerminalBack) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    ::kill(session_.pid(), GetParam());
    int status = 0;
    ASSERT_TRUE(session_.wait_exit(&status));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << std::hex << status;
    expect_modes_back();
    EXPECT_TRUE(session_.cursor_visible());
    EXPECT_EQ(read_target(), original);
}

INSTANTIATE_TEST_SUITE_P(Signals, SafetySignalled,
                         ::testing::Values(SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                           SIGPROF, SIGTRAP, SIGSYS, SIGPWR, SIGSTKFLT, SIGIO, SIGRTMIN + 2),
                         NameBySignal());

// Catches an end held off by a terminal that reads nothing: with the
// program stuck writing a frame, a termination still ends it while nobody
// reads (the deadline only bounds a failure), with the terminal's modes back.
TEST_F(Safety, StalledTerminalCannotHoldOffTheEnd) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    ASSERT_TRUE(flood_until_stalled());
    ::kill(session_.pid(), SIGTERM);
    int status = 0;
    ASSERT_TRUE(session_.wait_exit_unread(&status, 30000));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << std::hex << status;
    expect_modes_back();
    EXPECT_EQ(read_target(), original);
}

// Catches a terminal that stopped reading left broken by a signal: the
// bytes that give it back were dropped for want of room, so once read again
// it stayed on the alternate screen with the mouse reported and no cursor.
// Read again soon after the signal, it must get all of them, after a CAN
// that ends the sequence the cut frame stopped in.
class SafetyStalledEnd : public Safety, public ::testing::WithParamInterface<int> {};

TEST_P(SafetyStalledEnd, TerminalReadAgainIsGivenBackWhole) {
    const Bytes original = write_default_target();
    stall_on_the_colour_screen();
    ::kill(session_.pid(), GetParam());
    // Nothing read until the signal is taken and its end waits for room: an
    // end that dropped the bytes is gone instead of held in its write.  The
    // cut frame may have left room enough for them, and then the end does
    // not wait at all: either way the terminal must get every byte.
    ASSERT_TRUE(session_.wait_modes_given_back());
    static_cast<void>(session_.wait_output_stalled());
    int status = 0;
    ASSERT_TRUE(session_.wait_exit(&status));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << std::hex << status;
    expect_terminal_whole_again();
    EXPECT_EQ(read_target(), original);
}

INSTANTIATE_TEST_SUITE_P(Signals, SafetyStalledEnd, ::testing::Values(SIGTERM, SIGHUP), NameBySignal());

// Catches a planned end cut short by a signal: Ctrl-C's end waits for a
// paused terminal to take the bytes that give it back, and a termination
// that comes meanwhile must wait for them too, then end with the end's own
// status.  Relies on the terminal being read again within the end's 2 s.
TEST_F(Safety, SignalWaitsForAPlannedEndToGiveTheTerminalBack) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    session_.pause_output(true);
    press("\x03");
    ASSERT_TRUE(session_.wait_modes_given_back());
    ASSERT_TRUE(session_.wait_output_stalled());
    ::kill(session_.pid(), SIGTERM);
    session_.pause_output(false);
    int status = 0;
    ASSERT_TRUE(session_.wait_exit(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << std::hex << status;
    expect_terminal_whole_again();
    EXPECT_EQ(read_target(), original);
}

// Catches a second signal cutting short the end a first one began: while
// the first gives a stalled terminal back, a hang-up must wait for it.
// Relies on the terminal being read again within the end's 2 s.
TEST_F(Safety, SecondSignalWaitsForTheFirstToGiveTheTerminalBack) {
    const Bytes original = write_default_target();
    stall_on_the_colour_screen();
    session_.pause_output(true);  // no room at all, however little the flood left
    ::kill(session_.pid(), SIGTERM);
    ASSERT_TRUE(session_.wait_modes_given_back());
    ASSERT_TRUE(session_.wait_output_stalled());
    ::kill(session_.pid(), SIGHUP);
    session_.pause_output(false);
    int status = 0;
    ASSERT_TRUE(session_.wait_exit(&status));
    EXPECT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGHUP))
        << std::hex << status;
    expect_terminal_whole_again();
    EXPECT_EQ(read_target(), original);
}

// Catches a Quit held for ever by a paused terminal: the last frame may wait
// for it, but not without bound, even though nothing ever reads.
TEST_F(Safety, PausedTerminalCannotHoldOffAQuit) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    session_.pause_output(true);
    press(ESC);  // nothing changed: quits at once
    int status = 0;
    ASSERT_TRUE(session_.wait_exit_unread(&status, 30000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
    expect_modes_back();
    EXPECT_EQ(read_target(), original);
}

// Catches the rest of a frame cut by Ctrl-Z written onto the user's screen
// after `fg` (colour screen rows, a pen sequence as text): the stop leaves
// the page at once, `fg` draws it again whole, and after the end the
// user's screen holds nothing of it.
TEST_F(Safety, StopInTheMiddleOfAFrameDropsItsRest) {
    const Bytes original = write_default_target();
    stall_on_the_colour_screen();
    ::kill(session_.pid(), SIGTSTP);
    ASSERT_TRUE(session_.wait_stopped());
    expect_terminal_whole_again();
    ::kill(session_.pid(), SIGCONT);
    ASSERT_TRUE(session_.wait_idle());
    EXPECT_TRUE(session_.alternate_screen());
    expect_row(18, pad("F1-F2    Upper case text for the MAIN SCREEN", 80));
    expect_row(24, pad("ESC      Exit and throw away changes", 80));
    press(ESC);
    expect_text(menu_text("MAIN", MAIN_QUIT));
    press(ESC);  // nothing changed: quits at once
    EXPECT_EQ(exit_code(), 0);
    expect_terminal_whole_again();
    EXPECT_EQ(read_target(), original);
}

// Catches frames dropped on a tty another program left non-blocking: once
// the terminal reads again, the screen is whole.
TEST_F(Safety, NonBlockingTerminalLosesNoFrame) {
    VtOptions o = options();
    o.nonblocking = true;
    start_at_main_menu(o);
    ASSERT_TRUE(flood_until_stalled());
    session_.resize(25, 80);
    ASSERT_TRUE(session_.wait_idle());
    press(DOWN);
    EXPECT_TRUE(wait_until([&] { return highlighted_main_item() == 3; }));
    for (uint8_t item : {MAIN_MODIFY, MAIN_COLOURS, MAIN_RESTORE, MAIN_SAVE, MAIN_QUIT})
        EXPECT_TRUE(session_.screen_contains(menu_text("MAIN", item))) << menu_text("MAIN", item);
    EXPECT_EQ(row_text(1), " \u250C" + repeat("\u2500", 76) + "\u2510 ");  // drawn again whole
}

// Catches a signal after a successful save turning the end into a kill:
// whatever the timing, a saved record means exit code 0, and an unsaved one
// means the signal's end.
TEST_F(Safety, SignalAfterTheSaveKeepsTheSavedEnd) {
    start_at_main_menu();
    press(repeat(DOWN, 3) + ENTER);
    expect_text(menu_text("SAVE", SAVE_QUESTION));
    press(ENTER);
    int status = 0;
    for (int i = 0; i < 100000 && !session_.wait_exit(&status, 0); ++i) ::kill(session_.pid(), SIGINT);
    ASSERT_TRUE(session_.wait_exit(&status));
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
        EXPECT_EQ(WTERMSIG(status), SIGINT);
    }
    expect_modes_back();
}

// Catches an error end on a screen too small for the box: the box's lines
// are written out as text after the terminal is given back, with its code.
TEST_F(Safety, ErrorOnASmallScreenIsStillSeen) {
    VtOptions o = options();
    o.rows = 20;
    o.columns = 70;
    start(o);
    EXPECT_EQ(exit_code(), 1);
    EXPECT_TRUE(session_.screen_contains(menu_text("OPENERR", OPENERR_MESSAGE)));
    EXPECT_TRUE(session_.screen_contains(menu_text("OPENERR", OPENERR_DETAIL)));
    expect_modes_back();
}
