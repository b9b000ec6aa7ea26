// Display detection, the output position and the cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/numfmt.h"
#include "screen/video.h"
#include "tests/support/headless_screen.h"
#include "tests/support/param_name.h"

namespace {

using Calls = std::vector<std::string>;

struct DetectCase {
    const char* what;
    uint8_t mode;
    uint8_t page;
    uint16_t shape;
    uint8_t retrace_wanted;
    uint16_t segment;
    uint16_t normal_shape;
    uint8_t colour_adapter;
    uint8_t mode_to_set;
    uint16_t saved_shape;
    uint8_t retrace_wait;
    uint8_t set_offset;
    Calls calls;
};

void PrintTo(const DetectCase& c, std::ostream* out) { *out << c.what; }

class DetectTest : public HeadlessScreenTest, public ::testing::WithParamInterface<DetectCase> {};

// Catches a wrong adapter decision, a mode set that clears a screen it should
// keep (or one left out), page 0 not selected, and the mono cursor correction.
TEST_P(DetectTest, DecidesAdapterAndStarts) {
    const DetectCase& c = GetParam();
    machine.set_reported_mode(c.mode, c.page);
    machine.set_reported_cursor(c.page, c.shape, 0x0510);
    video_state.retrace_wait_wanted = c.retrace_wanted;

    vid_init();

    const VideoState& v = video_state;
    EXPECT_EQ(v.saved_mode, c.mode);
    EXPECT_EQ(v.saved_page, c.page);
    EXPECT_EQ(v.saved_cursor_position, 0x0510);
    EXPECT_EQ(v.buffer_segment, c.segment);
    EXPECT_EQ(v.normal_cursor_shape, c.normal_shape);
    EXPECT_EQ(v.colour_adapter, c.colour_adapter);
    EXPECT_EQ(v.mode_to_set, c.mode_to_set);
    EXPECT_EQ(v.saved_cursor_shape, c.saved_shape);
    EXPECT_EQ(v.retrace_wait, c.retrace_wait);
    EXPECT_EQ(v.attribute_set_offset, c.set_offset);
    EXPECT_EQ(machine.calls, c.calls);
    EXPECT_EQ(machine.active_page(), 0);
}

const std::string cursor_p0 = "get_cursor page 0";

INSTANTIATE_TEST_SUITE_P(
    Modes, DetectTest,
    ::testing::Values(
        DetectCase{"mono, colour shape reported", 7, 0, 0x0607, 0xFF, 0xB000, 0x0B0C, 0, 7, 0x0B0C, 0, 0,
                   {"get_mode", cursor_p0, "select_page 0"}},
        DetectCase{"mono, own shape", 7, 0, 0x0B0C, 0xFF, 0xB000, 0x0B0C, 0, 7, 0x0B0C, 0, 0,
                   {"get_mode", cursor_p0, "select_page 0"}},
        DetectCase{"mono, other shape kept", 7, 0, 0x0D0E, 0xFF, 0xB000, 0x0B0C, 0, 7, 0x0D0E, 0, 0,
                   {"get_mode", cursor_p0, "select_page 0"}},
        DetectCase{"colour 80", 3, 0, 0x0607, 0xFF, 0xB800, 0x0607, 0xFF, 3, 0x0607, 0xFF, 0x20,
                   {"get_mode", cursor_p0, "select_page 0"}},
        DetectCase{"colour 80, wait off", 3, 0, 0x0607, 0x00, 0xB800, 0x0607, 0xFF, 3, 0x0607, 0, 0x20,
                   {"get_mode", cursor_p0, "select_page 0"}},
        DetectCase{"black and white 80", 2, 0, 0x0607, 0xFF, 0xB800, 0x0607, 0xFF, 2, 0x0607, 0xFF, 0x20,
                   {"get_mode", cursor_p0, "select_page 0"}},
        DetectCase{"colour 80 on page 2", 3, 2, 0x0607, 0xFF, 0xB800, 0x0607, 0xFF, 3, 0x0607, 0xFF, 0x20,
                   {"get_mode", "get_cursor page 2", "select_page 0"}},
        DetectCase{"40 columns", 1, 0, 0x0607, 0xFF, 0xB800, 0x0607, 0xFF, 3, 0x0607, 0xFF, 0x20,
                   {"get_mode", cursor_p0, "set_mode 03", "select_page 0"}},
        DetectCase{"graphics", 0x13, 0, 0x0607, 0xFF, 0xB800, 0x0607, 0xFF, 3, 0x0607, 0xFF, 0x20,
                   {"get_mode", cursor_p0, "set_mode 03", "select_page 0"}},
        DetectCase{"graphics on page 1", 4, 1, 0x0607, 0x00, 0xB800, 0x0607, 0xFF, 3, 0x0607, 0, 0x20,
                   {"get_mode", "get_cursor page 1", "set_mode 03", "select_page 0"}}),
    NameByWhat());

using VideoTest = HeadlessScreenTest;

// Catches the colour preference ignored by the attribute set.  The mode was
// already decided by detection.
TEST_F(VideoTest, ColourPreferenceBetweenDetectAndStart) {
    machine.set_reported_mode(1, 0);
    vid_detect();
    vid_set_colour_preference(0x00);
    EXPECT_EQ(video_state.colour_mode, 2);
    EXPECT_EQ(video_state.colour_set_wanted, 0);
    vid_start();
    EXPECT_EQ(machine.mode(), 3);
    EXPECT_EQ(video_state.attribute_set_offset, 0);
    vid_set_colour_preference(0xDF);
    EXPECT_EQ(video_state.colour_mode, 2);
    vid_set_colour_preference(0x20);
    EXPECT_EQ(video_state.colour_mode, 3);
    EXPECT_EQ(video_state.colour_set_wanted, 0x20);
}

// Catches the colour preference allowed to pick the colour set on the
// monochrome adapter.
TEST_F(VideoTest, ColourPreferenceNeverPicksTheColourSetOnMono) {
    machine.set_reported_mode(7, 0);
    vid_detect();
    vid_set_colour_preference(0xFF);
    EXPECT_EQ(video_state.colour_mode, 3);
    EXPECT_EQ(video_state.colour_set_wanted, 0);
}

struct ModeSetCase {
    const char* what;
    uint8_t mode;
    uint8_t character;  // of the first cell after vid_init
    uint8_t attribute;
};

void PrintTo(const ModeSetCase& c, std::ostream* out) { *out << c.what; }

class ModeSetTest : public HeadlessScreenTest, public ::testing::WithParamInterface<ModeSetCase> {};

// Catches a mode set that would clear the screen of a machine already in the
// mode it should run in, or one left out when the mode changes.
TEST_P(ModeSetTest, ClearsOnlyWhenTheModeChanges) {
    HeadlessPlatform::fill(machine.colour_buffer(), 'x', 0x1E);
    machine.set_reported_mode(GetParam().mode, 0);
    vid_init();
    EXPECT_EQ(machine.colour_buffer()[0], GetParam().character);
    EXPECT_EQ(machine.colour_buffer()[1], GetParam().attribute);
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeSetTest,
                         ::testing::Values(ModeSetCase{"already in mode 3", 3, 'x', 0x1E},
                                           ModeSetCase{"40 columns", 1, ' ', 0x07}),
                         NameByWhat());

struct GotoCase {
    uint8_t row;
    uint8_t column;
    uint16_t offset;
    uint8_t where_row;
    uint8_t where_column;
};

void PrintTo(const GotoCase& c, std::ostream* out) {
    *out << "row " << int(c.row) << ", column " << int(c.column);
}

class GotoTest : public HeadlessScreenTest, public ::testing::WithParamInterface<GotoCase> {};

// Catches off-by-one in the 1-based conversion, clipping of column 81 (the
// screen scripts rely on it running on to the next row), and a wrong reading
// of the position just past the page.
TEST_P(GotoTest, OffsetAndWhere) {
    const GotoCase& c = GetParam();
    vid_hide_cursor();
    vid_goto(c.row, c.column);
    EXPECT_EQ(video_state.output_offset, c.offset);
    const ScreenPosition at = vid_where();
    EXPECT_EQ(at.row, c.where_row);
    EXPECT_EQ(at.column, c.where_column);
}

INSTANTIATE_TEST_SUITE_P(Positions, GotoTest,
                         ::testing::Values(GotoCase{1, 1, 0, 1, 1}, GotoCase{1, 80, 158, 1, 80},
                                           GotoCase{1, 81, 160, 2, 1}, GotoCase{2, 1, 160, 2, 1},
                                           GotoCase{3, 161, 640, 5, 1}, GotoCase{12, 40, 1838, 12, 40},
                                           GotoCase{25, 1, 3840, 25, 1}, GotoCase{25, 80, 3998, 25, 80},
                                           GotoCase{25, 81, 4000, 26, 1}, GotoCase{26, 1, 4000, 26, 1}),
                         NameByWhat());

// Catches cursor calls made while the cursor is hidden, or left out while it
// follows; the call goes to the raw row - 1, column - 1 on the current page.
TEST_F(VideoTest, CursorCallsOnlyWhileTheCursorFollows) {
    start_display();
    video_state.page = 1;
    vid_goto(3, 81);
    EXPECT_EQ(machine.calls, Calls{"set_cursor page 1 row 2 column 80"});

    machine.clear_calls();
    vid_hide_cursor();
    EXPECT_EQ(machine.calls, Calls{"set_shape 200D"});
    EXPECT_EQ(video_state.cursor_follows, 0);

    machine.clear_calls();
    vid_goto(5, 5);
    vid_write_char('a');
    vid_write_string("bcd");
    vid_clear_screen();
    EXPECT_EQ(machine.calls, Calls{});

    vid_goto(10, 20);
    vid_show_cursor();
    EXPECT_EQ(machine.calls, (Calls{"set_cursor page 1 row 9 column 19", "set_shape 000D"}));
    EXPECT_EQ(video_state.cursor_follows, 0xFF);

    machine.clear_calls();
    vid_goto(2, 2);
    video_state.output_offset = 162 + 4;
    vid_place_cursor();
    EXPECT_EQ(machine.calls,
              (Calls{"set_cursor page 1 row 1 column 1", "set_cursor page 1 row 1 column 3"}));
}

// Catches the shape chosen for the normal cursor not following the adapter.
TEST_F(VideoTest, NormalAndBlockCursorShapes) {
    start_display(7);
    vid_goto(4, 6);
    machine.clear_calls();
    vid_use_normal_cursor();
    EXPECT_EQ(machine.calls, (Calls{"set_cursor page 0 row 3 column 5", "set_shape 0B0C"}));
    machine.clear_calls();
    vid_use_block_cursor();
    EXPECT_EQ(machine.calls, (Calls{"set_cursor page 0 row 3 column 5", "set_shape 000D"}));

    machine.clear_calls();
    vid_hide_cursor();
    vid_goto_show_cursor(25, 80);
    EXPECT_EQ(machine.calls,
              (Calls{"set_shape 200D", "set_cursor page 0 row 24 column 79", "set_shape 000D"}));
}

// Catches a cursor state that does not come back as it was saved: hidden
// stays hidden with no position call, shown comes back at its place.
TEST_F(VideoTest, CursorStateSavesAndRestores) {
    start_display();
    vid_goto(7, 9);
    const CursorState shown = vid_get_cursor_state();
    EXPECT_EQ(shown.row, 7);
    EXPECT_EQ(shown.column, 9);
    EXPECT_EQ(shown.shape, 0x000D);
    EXPECT_EQ(shown.follows, 0xFF);

    vid_hide_cursor();
    vid_goto(20, 1);
    const CursorState hidden = vid_get_cursor_state();
    machine.clear_calls();
    vid_set_cursor_state(shown.row, shown.column, 0x0607, shown.follows);
    // The goto runs while still hidden, so only the show moves the cursor.
    EXPECT_EQ(machine.calls, (Calls{"set_cursor page 0 row 6 column 8", "set_shape 0607"}));
    EXPECT_EQ(video_state.cursor_shape, 0x0607);

    machine.clear_calls();
    vid_set_cursor_state(hidden.row, hidden.column, hidden.shape, hidden.follows);
    EXPECT_EQ(machine.calls, (Calls{"set_cursor page 0 row 19 column 0", "set_shape 200D"}));
    EXPECT_EQ(video_state.cursor_follows, 0);
    EXPECT_EQ(video_state.output_offset, 19 * 160);
}

// Catches a swap that makes a cursor call or loses the old value.
TEST_F(VideoTest, SwapCursorFollowsMakesNoCall) {
    start_display();
    EXPECT_EQ(vid_swap_cursor_follows(0), 0xFF);
    EXPECT_EQ(vid_swap_cursor_follows(0xFF), 0);
    EXPECT_EQ(machine.calls, Calls{});
}

// Catches row and column swapped when the output position is taken from the
// hardware cursor.
TEST_F(VideoTest, SyncToCursorTakesTheHardwarePosition) {
    start_display();
    video_state.page = 2;
    machine.set_reported_cursor(2, 0x0607, 0x0409);  // row 4, column 9, 0-based
    vid_sync_to_cursor();
    EXPECT_EQ(machine.calls, Calls{"get_cursor page 2"});
    EXPECT_EQ(vid_where().row, 5);
    EXPECT_EQ(vid_where().column, 10);
}

struct RestoreCase {
    const char* what;
    uint8_t mode;
    uint8_t page;
    uint16_t cursor_position;
    Calls calls;
};

void PrintTo(const RestoreCase& c, std::ostream* out) { *out << c.what; }

class RestoreTest : public HeadlessScreenTest, public ::testing::WithParamInterface<RestoreCase> {};

// Catches a restore that sets a mode needlessly (clearing the screen), or
// puts the cursor back on the wrong page.
TEST_P(RestoreTest, PutsBackWhatWasFound) {
    const RestoreCase& c = GetParam();
    machine.set_reported_mode(c.mode, c.page);
    machine.set_reported_cursor(c.page, 0x0607, c.cursor_position);
    vid_init();
    machine.clear_calls();
    vid_restore();
    EXPECT_EQ(machine.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Found, RestoreTest,
    ::testing::Values(
        RestoreCase{"text mode on page 1", 3, 1, 0x1702,
                    {"select_page 1", "set_shape 0607", "set_cursor page 1 row 23 column 2"}},
        RestoreCase{"graphics mode", 0x13, 0, 0x0000,
                    {"set_mode 13", "select_page 0", "set_shape 0607", "set_cursor page 0 row 0 column 0"}}),
    NameByWhat());

// Catches the setting leaking into the wait in force when it should not.
TEST_F(VideoTest, RetraceWaitSettingAndApply) {
    start_display(3, true);
    vid_set_retrace_wait(0, 0);
    EXPECT_EQ(video_state.retrace_wait_wanted, 0);
    EXPECT_EQ(video_state.retrace_wait, 0xFF);
    vid_set_retrace_wait(0, 0xFF);
    EXPECT_EQ(video_state.retrace_wait, 0);
    vid_set_retrace_wait(0xFF, 0);
    EXPECT_EQ(video_state.retrace_wait_wanted, 0xFF);
    EXPECT_EQ(video_state.retrace_wait, 0);
    uint8_t wanted = 0;
    uint8_t colour = 0;
    vid_get_retrace_wait(&wanted, &colour);
    EXPECT_EQ(wanted, 0xFF);
    EXPECT_EQ(colour, 0xFF);
}

// Catches state left over between runs in one process: every field, the
// attribute table and the number format back to their load-time values.
TEST_F(VideoTest, ResetStateRestoresLoadTimeValues) {
    start_display(7);
    const AttributeTable table_at_load = attribute_table;
    attribute_table.entries[5] = 0x42;
    vid_set_buffer_segment(0x1234);
    EXPECT_EQ(vid_get_buffer_segment(), 0x1234);
    number_format.width = 9;
    screen_reset_state();
    EXPECT_EQ(std::memcmp(&video_state, &VIDEO_STATE_INITIAL, sizeof(VideoState)), 0);
    EXPECT_EQ(std::memcmp(&attribute_table, &table_at_load, sizeof(AttributeTable)), 0);
    EXPECT_EQ(number_format.width, 5);
}

}  // namespace
