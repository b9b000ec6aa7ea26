// The demo program on the terminal platform, watched through libvterm in an
// 80 x 25 pty: what it draws, how keys reach it, and the terminal it leaves.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <string>

extern "C" {
#include <vterm.h>
}

#include "platform/cp437.h"
#include "tests/terminal/term_demo_screen.h"
#include "tests/terminal/vterm_harness.h"

namespace {

// ANSI colour of each PC colour (PC: blue-green-red from bit 0).
constexpr int ansi_of_pc[8] = {0 /*black*/, 4 /*blue*/,    2 /*green*/, 6 /*cyan*/,
                               1 /*red*/,   5 /*magenta*/, 3 /*brown*/, 7 /*grey*/};

VtOptions demo(const std::string& term, bool no_colour = false) {
    VtOptions options;
    options.program = QV_TERM_DEMO;
    options.environment["TERM"] = term;
    options.environment["LANG"] = "C.UTF-8";
    options.environment["QVCONFIG_PALETTE"] = "terminal";
    if (no_colour) options.environment["NO_COLOR"] = "1";
    return options;
}

void start_demo(VtSession& session, const VtOptions& options) {
    ASSERT_TRUE(session.start(options));
    ASSERT_TRUE(session.wait_for_text("READY"));
    ASSERT_TRUE(session.wait_idle());
}

// Catches swapped red and blue, lost bright colours, wrong backgrounds, a
// lost blink, a run drawn short by erase or repeat.
TEST(TerminalScreen, SixteenColourTerminalShowsTheBuffer) {
    VtSession s;
    start_demo(s, demo("xterm-256color"));
    for (int i = 0; i < 5; ++i) {
        VtCell c = s.cell(0, i);
        EXPECT_EQ(c.character, static_cast<char32_t>("READY"[i]));
        EXPECT_EQ(c.foreground, 3 + 8);  // 1Eh: yellow (bright brown) on blue
        EXPECT_EQ(c.background, 4);
    }
    for (int n = 0; n < 16; ++n) {
        VtCell c = s.cell(1, n);
        EXPECT_EQ(c.character, static_cast<char32_t>('A' + n)) << n;
        EXPECT_EQ(c.foreground, ansi_of_pc[n & 7] + (n & 8 ? 8 : 0)) << n;
        EXPECT_EQ(c.background, 0) << n;
        EXPECT_FALSE(c.bold) << n;
    }
    for (int n = 0; n < 8; ++n) {
        VtCell c = s.cell(2, n);
        EXPECT_EQ(c.character, U'#');
        EXPECT_EQ(c.foreground, 7);
        EXPECT_EQ(c.background, ansi_of_pc[n]) << n;
        EXPECT_FALSE(c.blink);
    }
    VtCell blink = s.cell(2, 10);
    EXPECT_TRUE(blink.blink);
    EXPECT_EQ(blink.foreground, 11);
    for (int column = 0; column < 80; ++column) {
        VtCell c = s.cell(10, column);
        bool in_run = column >= 10 && column < 70;
        EXPECT_EQ(c.cp437, in_run ? 0xCD : 0x20) << column;
        EXPECT_EQ(c.background, in_run ? 4 : 0) << column;
        EXPECT_EQ(c.foreground, in_run ? 15 : 7) << column;
        VtCell blank = s.cell(12, column);
        EXPECT_EQ(blank.cp437, 0x20);
        EXPECT_EQ(blank.background, 4) << column;
    }
    EXPECT_EQ(s.cursor_row(), DEMO_CURSOR_ROW);
    EXPECT_EQ(s.cursor_column(), DEMO_CURSOR_COLUMN);
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.cursor_shape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
}

// Catches bright colours sent as 90-97 to a terminal that only has eight.
TEST(TerminalScreen, EightColourTerminalShowsBrightAsBold) {
    VtSession s;
    start_demo(s, demo("xterm"));
    for (int n = 0; n < 16; ++n) {
        VtCell c = s.cell(1, n);
        EXPECT_EQ(c.foreground, ansi_of_pc[n & 7]) << n;
        EXPECT_EQ(c.bold, (n & 8) != 0) << n;
    }
    EXPECT_EQ(s.cell(0, 0).foreground, 3);
    EXPECT_TRUE(s.cell(0, 0).bold);
}

// Catches colours sent with NO_COLOR, or a monochrome look shown wrongly.
TEST(TerminalScreen, NoColorShowsTheMonochromeDisplay) {
    VtSession s;
    start_demo(s, demo("xterm-256color", true));
    struct Look {
        int column;
        char32_t character;
        bool bold, reverse, underline, blink;
    };
    const Look looks[] = {
        {0, U'n', false, false, false, false},  // 07h normal
        {1, U'b', true, false, false, false},   // 0Fh intense
        {2, U'r', false, true, false, false},   // 70h reverse
        {3, U'u', false, false, true, false},   // 01h underline
        {4, U' ', false, false, false, false},  // 00h invisible
        {5, U'k', false, false, false, true},   // 87h blinking
    };
    for (const Look& l : looks) {
        VtCell c = s.cell(4, l.column);
        EXPECT_EQ(c.character, l.character) << l.column;
        EXPECT_EQ(c.bold, l.bold) << l.column;
        EXPECT_EQ(c.reverse, l.reverse) << l.column;
        EXPECT_EQ(c.underline, l.underline) << l.column;
        EXPECT_EQ(c.blink, l.blink) << l.column;
    }
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            VtCell c = s.cell(row, column);
            ASSERT_EQ(c.foreground, -1) << row << "," << column;
            ASSERT_EQ(c.background, -1) << row << "," << column;
        }
}

// Catches data bytes that act on the terminal: a scroll, a clear, a bell, a
// cursor move, an 8-bit CSI.
TEST(TerminalScreen, ControlBytesInTheBufferAreOnlyGlyphs) {
    VtSession s;
    start_demo(s, demo("xterm-256color"));
    for (unsigned i = 0; i < sizeof demo_control_bytes; ++i) {
        uint8_t b = demo_control_bytes[i];
        EXPECT_EQ(s.cell(DEMO_CONTROL_ROW, static_cast<int>(i)).character,
                  b == 0 ? U' ' : cp437_to_unicode[b])
            << "byte " << int(b);
    }
    for (int column = static_cast<int>(sizeof demo_control_bytes); column < 80; ++column)
        EXPECT_EQ(s.cell(DEMO_CONTROL_ROW, column).character, U' ') << column;
    EXPECT_EQ(s.row_text(0).substr(0, 5), "READY");
    EXPECT_EQ(s.cell(4, 0).character, U'n');
    EXPECT_EQ(s.cursor_row(), DEMO_CURSOR_ROW);
    EXPECT_EQ(s.cursor_column(), DEMO_CURSOR_COLUMN);
    EXPECT_EQ(s.output().find('\a'), std::string::npos);
}

// Catches keys decoded wrongly on the way in, Ctrl-\\ raising SIGQUIT,
// a lone Esc that never arrives, and a key that repaints the whole screen.
TEST(TerminalKeys, KeysReachTheProgramAsKeyWords) {
    VtSession s;
    start_demo(s, demo("xterm-256color"));
    struct Typed {
        std::string bytes;
        const char* shown;
    };
    // Ctrl-C and Ctrl-Z are the terminal's (TerminalLifecycle); Ctrl-\\ is a key.
    const Typed typed[] = {{"\x1b[A", "KEY 4800"}, {"\x1bOP", "KEY 3B00"},
                           {"\xc3\xa9", "KEY 0082"}, {"\x1c", "KEY 2B1C"},
                           {"\x1b", "KEY 011B"},    {"\r", "KEY 1C0D"},
                           {"\x1b[Z", "KEY 0F00"}};
    for (const Typed& t : typed) {
        std::size_t before = s.bytes_written();
        s.send(t.bytes);
        EXPECT_TRUE(s.wait_for_text(t.shown)) << t.shown;
        EXPECT_TRUE(s.wait_idle());
        EXPECT_LT(s.bytes_written() - before, 60u) << "only row 25 changed";
    }
}

// Catches a cursor shown when hidden, or a shape never sent.
TEST(TerminalKeys, CursorHidesAndTurnsToABlock) {
    VtSession s;
    start_demo(s, demo("xterm-256color"));
    s.send("h");
    ASSERT_TRUE(s.wait_for_text("KEY 2368"));
    ASSERT_TRUE(s.wait_idle());
    EXPECT_FALSE(s.cursor_visible());
    s.send("b");
    ASSERT_TRUE(s.wait_for_text("KEY 3062"));
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.cursor_shape(), VTERM_PROP_CURSORSHAPE_BLOCK);
}

struct WayOut {
    const char* name;
    const char* key;   // typed, or nullptr
    int signal_number; // sent from outside, or 0
    int expect_signal; // the signal that ends it, or 0 for an exit
    int expect_code;   // the exit code when it exits
};

// Catches a terminal left raw, without echo, with a hidden cursor, in the
// program's colours or on the alternate screen after any way the program
// can end; on a terminal without an alternate screen the last screen stays.
TEST(TerminalLifecycle, EveryWayOutGivesTheTerminalBack) {
    const WayOut ways[] = {{"quit through the process", "q", 0, 0, 0},
                           {"return from main", "x", 0, 0, 0},
                           {"Ctrl-C", "\x03", 0, 0, 130},
                           {"SIGTERM", nullptr, SIGTERM, SIGTERM, 0},
                           {"SIGHUP", nullptr, SIGHUP, SIGHUP, 0},
                           {"SIGINT", nullptr, SIGINT, SIGINT, 0},
                           {"SIGQUIT", nullptr, SIGQUIT, SIGQUIT, 0},
                           {"abort", "a", 0, SIGABRT, 0}};
    for (const char* term : {"xterm-256color", "linux"}) {
        const bool alternate = std::string(term) != "linux";
        for (const WayOut& w : ways) {
            SCOPED_TRACE(std::string(term) + ", " + w.name);
            VtSession s;
            start_demo(s, demo(term));
            s.send("h");  // hidden cursor, as the program keeps it most of the time
            ASSERT_TRUE(s.wait_for_text("KEY 2368"));
            ASSERT_FALSE(vt_same_modes(s.modes(), s.initial_modes())) << "not raw";
            if (w.key != nullptr) s.send(w.key);
            if (w.signal_number != 0) kill(s.pid(), w.signal_number);
            int status = 0;
            ASSERT_TRUE(s.wait_exit(&status));
            if (w.expect_signal != 0) {
                ASSERT_TRUE(WIFSIGNALED(status));
                EXPECT_EQ(WTERMSIG(status), w.expect_signal);
            } else {
                ASSERT_TRUE(WIFEXITED(status));
                EXPECT_EQ(WEXITSTATUS(status), w.expect_code);
            }
            EXPECT_TRUE(vt_same_modes(s.modes(), s.initial_modes()));
            EXPECT_TRUE(s.cursor_visible());
            EXPECT_EQ(s.screen_contains("READY"), !alternate);
            std::string tail = s.output().substr(s.output().size() - 48);
            EXPECT_NE(tail.find("\x1b[0m"), std::string::npos) << "pen not reset";
            EXPECT_EQ(tail.find("\x1b[?1049l") != std::string::npos, alternate);
        }
    }
}

// Catches the program's last frame lost at exit or the cursor not where it
// was put, on a terminal without an alternate screen.
TEST(TerminalLifecycle, QuitLeavesTheLastScreenAndTheCursor) {
    VtSession s;
    start_demo(s, demo("linux"));
    s.send("q");
    int status = 0;
    ASSERT_TRUE(s.wait_exit(&status));
    EXPECT_TRUE(s.screen_contains("KEY 1071"));  // drawn after the last key wait
    EXPECT_EQ(s.cursor_row(), 23);
    EXPECT_EQ(s.cursor_column(), 0);
}

// Catches a stop (Ctrl-Z, or SIGTSTP from outside) that leaves the terminal
// raw or the page on the screen, or a continue that does not take the
// terminal back and redraw it exactly, hidden cursor included.
TEST(TerminalLifecycle, StopAndContinue) {
    for (const char* stop : {"Ctrl-Z", "SIGTSTP"}) {
        SCOPED_TRACE(stop);
        VtSession s;
        start_demo(s, demo("xterm-256color"));
        s.send("h");
        ASSERT_TRUE(s.wait_for_text("KEY 2368"));
        ASSERT_TRUE(s.wait_idle());
        ASSERT_FALSE(s.cursor_visible());
        if (std::string(stop) == "Ctrl-Z") s.send("\x1a");
        else kill(s.pid(), SIGTSTP);
        ASSERT_TRUE(s.wait_stopped());
        EXPECT_TRUE(vt_same_modes(s.modes(), s.initial_modes()));
        EXPECT_TRUE(s.cursor_visible());
        EXPECT_FALSE(s.screen_contains("READY"));  // the user's own screen
        kill(s.pid(), SIGCONT);
        s.send("z");
        ASSERT_TRUE(s.wait_for_text("KEY 2C7A"));
        ASSERT_TRUE(s.wait_idle());
        EXPECT_TRUE(s.screen_contains("READY"));
        EXPECT_FALSE(s.cursor_visible());
        EXPECT_EQ(s.modes().c_lflag & ECHO, 0u);
    }
}

// Catches a key wait that lets in the ending signals a save has held: the
// program must go on, and end with its own status, not the signal's.
TEST(TerminalLifecycle, KeyWaitKeepsHeldSignalsHeld) {
    VtSession s;
    start_demo(s, demo("xterm-256color"));
    s.send("s");
    ASSERT_TRUE(s.wait_for_text("KEY 1F73"));
    ASSERT_TRUE(s.wait_idle());
    kill(s.pid(), SIGTERM);
    s.send("z");
    EXPECT_TRUE(s.wait_for_text("KEY 2C7A"));
    s.send("q");
    int status = 0;
    ASSERT_TRUE(s.wait_exit(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
    EXPECT_TRUE(vt_same_modes(s.modes(), s.initial_modes()));
}

// Catches a screen drawn into a terminal too small for it, keys acting on
// the hidden page, a 24-row terminal refused, or a page not redrawn when the
// terminal grows again.
TEST(TerminalLifecycle, SmallTerminalShowsWhatSizeIsNeeded) {
    VtSession s;
    start_demo(s, demo("xterm-256color"));
    s.resize(24, 80);
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(s.screen_contains("READY"));
    EXPECT_EQ(s.cell(10, 10).cp437, 0xCD);
    s.resize(20, 70);
    ASSERT_TRUE(s.wait_for_text("80 x 24"));
    EXPECT_FALSE(s.screen_contains("READY"));
    s.send("b");  // thrown away: no key reaches the program
    ASSERT_TRUE(s.wait_idle());
    s.resize(25, 80);
    ASSERT_TRUE(s.wait_for_text("READY"));
    ASSERT_TRUE(s.wait_idle());
    EXPECT_FALSE(s.screen_contains("KEY 3062"));
    ASSERT_TRUE(s.wait_for_text("READY"));
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.cell(10, 10).cp437, 0xCD);
}

// Catches interactive mode started without a terminal writing escape
// sequences, or ending with an undocumented code.
TEST(TerminalLifecycle, NoTerminalEndsWithCodeFive) {
    VtSession s;
    VtOptions options = demo("xterm-256color");
    options.stdin_null = true;
    ASSERT_TRUE(s.start(options));
    int status = 0;
    ASSERT_TRUE(s.wait_exit(&status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_TRUE(s.screen_contains("qvconfig: interactive mode needs a terminal"));
    EXPECT_EQ(s.output().find('\x1b'), std::string::npos);
    EXPECT_TRUE(vt_same_modes(s.modes(), s.initial_modes()));
}

}  // namespace
