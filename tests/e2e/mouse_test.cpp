// The mouse in a real terminal: reports asked for in the SGR form while the
// screens are up, a click that saves, and the tracking switched off on
// every way out.  The emulator itself turns button presses into reports,
// in whatever form the program asked for.
#include "tests/e2e/e2e_support.h"
#include "tests/support/param_name.h"

#include <signal.h>
#include <sys/wait.h>

using namespace e2e;

namespace {

constexpr int BUTTON_LEFT = 1;

// Whether the last word the program said about SGR reports (1006) was "off";
// true when it never spoke of them.
bool sgr_reports_off(const std::string& output) {
    const std::size_t last = output.rfind("\x1b[?1006");
    return last == std::string::npos || output.compare(last, 8, "\x1b[?1006l") == 0;
}

class Mouse : public Program {
protected:
    // A left click on a cell, rows and columns from 1.
    void click(int row, int column) {
        session_.mouse_button(row - 1, column - 1, BUTTON_LEFT, true);
        session_.mouse_button(row - 1, column - 1, BUTTON_LEFT, false);
    }
    void expect_mouse_off() {
        EXPECT_EQ(session_.mouse_mode(), 0) << "button tracking still on";
        EXPECT_TRUE(sgr_reports_off(session_.output())) << "SGR reports still on";
    }
};

// Catches reports not asked for, asked for in a form the decoder does not
// read, or a click that does not carry out its item: Save and its Yes by
// mouse write the record and end as the keys would.
TEST_F(Mouse, AClickSaves) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    ASSERT_TRUE(session_.wait_idle());
    EXPECT_NE(session_.mouse_mode(), 0);
    EXPECT_FALSE(sgr_reports_off(session_.output()));
    click(15, 30);  // Save Configuration and Exit
    expect_text(menu_text("SAVE", SAVE_QUESTION));
    click(22, 34);  // " Yes"
    expect_clean_end(original);
    expect_mouse_off();
}

// Catches the opt-out ignored: with QVCONFIG_MOUSE=off nothing is asked of
// the mouse, and a click means nothing.
TEST_F(Mouse, OptOutLeavesTheMouseAlone) {
    const Bytes original = write_default_target();
    VtOptions o = options();
    o.environment["QVCONFIG_MOUSE"] = "off";
    start_at_main_menu(o);
    ASSERT_TRUE(session_.wait_idle());
    EXPECT_EQ(session_.mouse_mode(), 0);
    EXPECT_EQ(session_.output().find("\x1b[?100"), std::string::npos);
    press(ESC);
    expect_clean_end(original);
}

// Catches tracking left on while the shell has the terminal: off while
// stopped, on again after the continue.
TEST_F(Mouse, OffWhileSuspended) {
    start_at_main_menu();
    ASSERT_TRUE(session_.wait_idle());
    ASSERT_NE(session_.mouse_mode(), 0);
    press("\x1a");  // Ctrl-Z
    ASSERT_TRUE(session_.wait_stopped());
    expect_mouse_off();
    ::kill(session_.pid(), SIGCONT);
    press(DOWN);
    ASSERT_TRUE(session_.wait_idle());
    EXPECT_NE(session_.mouse_mode(), 0);
    EXPECT_FALSE(sgr_reports_off(session_.output()));
    click(17, 30);  // Quit Without Saving Changes
    EXPECT_EQ(exit_code(), 0);
    expect_mouse_off();
}

struct WayOut {
    const char* what;
    void (*end)(Mouse& test, VtSession& session);
};

void PrintTo(const WayOut& c, std::ostream* out) { *out << c.what; }

// Every way out turns the tracking off: the ends the program chooses, Ctrl-C,
// and signals from outside, a crash among them.
class MouseWaysOut : public Mouse, public ::testing::WithParamInterface<WayOut> {};

TEST_P(MouseWaysOut, TrackingIsOffAfterwards) {
    start_at_main_menu();
    ASSERT_TRUE(session_.wait_idle());
    ASSERT_NE(session_.mouse_mode(), 0);
    GetParam().end(*this, session_);
    int status = 0;
    ASSERT_TRUE(session_.wait_exit(&status));
    expect_mouse_off();
    expect_modes_back();
}

const WayOut ways_out[] = {
    {"Quit", [](Mouse&, VtSession& s) { s.send("\x1b"); }},
    {"CtrlC", [](Mouse&, VtSession& s) { s.send("\x03"); }},
    {"SIGTERM", [](Mouse&, VtSession& s) { ::kill(s.pid(), SIGTERM); }},
    {"SIGHUP", [](Mouse&, VtSession& s) { ::kill(s.pid(), SIGHUP); }},
    {"Crash", [](Mouse&, VtSession& s) { ::kill(s.pid(), SIGSEGV); }},
};

INSTANTIATE_TEST_SUITE_P(Ends, MouseWaysOut, ::testing::ValuesIn(ways_out), NameByWhat());

// Catches an error end that leaves tracking on: the file vanished before
// the save, the box stays, the mouse is the terminal's again.
TEST_F(Mouse, OffAfterAnErrorEnd) {
    start_at_main_menu();
    ASSERT_TRUE(session_.wait_idle());
    std::filesystem::remove(target());
    click(15, 30);
    expect_text(menu_text("SAVE", SAVE_QUESTION));
    click(22, 34);
    EXPECT_EQ(exit_code(), 1);
    expect_mouse_off();
}

}  // namespace
