// The retrace wait: one wait per cell access while it is on, no status read
// at all while it is off.
#include <gtest/gtest.h>

#include <functional>

#include "screen/video.h"
#include "tests/support/headless_screen.h"
#include "tests/support/param_name.h"

namespace {

struct AccessCase {
    const char* what;
    std::function<void()> run;  // starts at row 1, column 1
    unsigned accesses;
};

uint16_t saved[8];

const AccessCase access_cases[] = {
    {"write_char", [] { vid_write_char('a'); }, 1},
    {"write_string", [] { vid_write_string("abc"); }, 3},
    {"string past the page", [] { vid_goto(25, 79); vid_write_string("abcd"); }, 2},
    {"char at the page end", [] { vid_goto(25, 81); vid_write_char('a'); }, 0},
    {"repeat_char", [] { vid_repeat_char('-', 10); }, 10},
    {"refused run", [] { vid_goto(25, 80); vid_repeat_char('-', 2); }, 0},
    {"clear_to_eol", [] { vid_goto(3, 71); vid_clear_to_eol(); }, 10},
    {"read_cell", [] { vid_read_cell(); }, 1},
    {"write_cell", [] { vid_write_cell(0x0741); }, 1},
    {"paint_attribute", [] { vid_paint_attribute(4); }, 4},
    {"save_cells", [] { vid_save_cells(0, saved, 5); }, 5},
    {"restore_cells", [] { vid_restore_cells(saved, 0, 6); }, 6},
    {"paint_text_line", [] { vid_paint_text_line("ab\tc", nullptr, nullptr, 2, 1, 12, 0); }, 12},
    {"goto and cursor", [] { vid_goto(5, 5); vid_show_cursor(); vid_hide_cursor(); }, 0},
};

void PrintTo(const AccessCase& c, std::ostream* out) { *out << c.what; }

class RetraceTest : public HeadlessScreenTest, public ::testing::WithParamInterface<AccessCase> {};

// Catches an access outside the wait, a wait per run instead of per cell,
// status reads made with interrupts still on, and interrupts left off.
TEST_P(RetraceTest, OneWaitPerCellWhileOn) {
    start_display(3, true);
    vid_goto(1, 1);
    GetParam().run();
    const unsigned n = GetParam().accesses;
    // The headless register toggles: one read sees the retrace end, the next
    // sees the next one begin.
    EXPECT_EQ(machine.status_reads, 2 * n);
    EXPECT_EQ(machine.interrupts_disabled, n);
    EXPECT_EQ(machine.interrupts_enabled, n);
    EXPECT_EQ(machine.status_reads_with_interrupts_on, 0u);
    EXPECT_FALSE(machine.interrupts_off());
}

// Catches the status register read while the wait is off.
TEST_P(RetraceTest, NoStatusReadWhileOff) {
    start_display(3, false);
    vid_goto(1, 1);
    GetParam().run();
    EXPECT_EQ(machine.status_reads, 0u);
    EXPECT_EQ(machine.interrupts_disabled, 0u);
}

// Catches a wait on the monochrome adapter, which never snows.
TEST_P(RetraceTest, NoStatusReadOnMono) {
    start_display(7, true);
    vid_goto(1, 1);
    GetParam().run();
    EXPECT_EQ(machine.status_reads, 0u);
}

INSTANTIATE_TEST_SUITE_P(Accesses, RetraceTest, ::testing::ValuesIn(access_cases), NameByWhat());

struct StatusCase {
    const char* what;
    std::vector<uint8_t> status;  // what the status register reads, in turn
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.what; }

class RetraceWaitTest : public HeadlessScreenTest, public ::testing::WithParamInterface<StatusCase> {};

// Catches a wait that only looks for bit 0 set, so that it would write in
// the tail of a retrace already under way, or that stops too soon: the
// access comes after the last read of the script, and not before.
TEST_P(RetraceWaitTest, WaitsOutARetraceInProgress) {
    start_display(3, true);
    const std::vector<uint8_t>& status = GetParam().status;
    machine.status_script.assign(status.begin(), status.end());
    vid_write_char('a');
    EXPECT_EQ(machine.status_reads, status.size());
    EXPECT_TRUE(machine.status_script.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Status, RetraceWaitTest,
    ::testing::Values(StatusCase{"retrace under way", {0x01, 0x01, 0x00, 0x01}},
                      StatusCase{"display time until a start with bit 3", {0x00, 0x00, 0x00, 0x09}},
                      StatusCase{"bit 3 alone is no retrace", {0x08, 0x01}},
                      StatusCase{"retrace under way with bit 3", {0x09, 0x08, 0x09}}),
    NameByWhat());

}  // namespace
