// Display state, output position and cursor.
//
// All screen state sits in the one VideoState record.  The BIOS is asked for
// the mode, page and cursor once at start-up; after that the output position
// is a plain byte offset into the text buffer, and the hardware cursor is
// only touched when it is shown and following the output, because every
// cursor call is a BIOS round trip and the hidden cursor has no place to keep.
#include "screen/video.h"

#include <cstring>

#include "platform/platform.h"
#include "screen/numfmt.h"
#include "screen/retrace.h"

namespace {

constexpr uint8_t COLOUR_PREFERENCE = 0x20;     // flag bit of vid_set_colour_preference
constexpr uint8_t FLAG_ON = 0xFF;
constexpr uint16_t ROW_BYTES = 160;             // 80 cells of 2 bytes

constexpr AttributeTable ATTRIBUTE_TABLE_INITIAL = {{
    // Monochrome set: upper case, lower case and borders, highlight bar, blinking.
    0x0F, 0x07, 0x70, 0x8F,  0x0F, 0x07, 0x70, 0x8F,  0x0F, 0x07, 0x70, 0x8F,  0x0F, 0x07, 0x70, 0x8F,
    0x0F, 0x07, 0x70, 0x8F,  0x0F, 0x07, 0x70, 0x8F,  0x0F, 0x07, 0x70, 0x8F,  0x0F, 0x07, 0x70, 0x8F,
    // Colour set: yellow, cyan, black on grey, blinking yellow; the last group
    // keeps the monochrome values.
    0x0E, 0x03, 0x70, 0x8E,  0x0E, 0x03, 0x70, 0x8E,  0x0E, 0x03, 0x70, 0x8E,  0x0E, 0x03, 0x70, 0x8E,
    0x0E, 0x03, 0x70, 0x8E,  0x0E, 0x03, 0x70, 0x8E,  0x0E, 0x03, 0x70, 0x8E,  0x0F, 0x07, 0x70, 0x8F,
}};

uint8_t offset_row(uint16_t offset) { return static_cast<uint8_t>(offset / ROW_BYTES); }
uint8_t offset_column(uint16_t offset) { return static_cast<uint8_t>((offset / 2) % 80); }

// Sets the hardware cursor to the cell of the output position.
void cursor_to_output() {
    platform().video_set_cursor_position(video_state.page, offset_row(video_state.output_offset),
                                         offset_column(video_state.output_offset));
}

}  // namespace

VideoState video_state = VIDEO_STATE_INITIAL;
AttributeTable attribute_table = ATTRIBUTE_TABLE_INITIAL;

void screen_reset_state() {
    video_state = VIDEO_STATE_INITIAL;
    attribute_table = ATTRIBUTE_TABLE_INITIAL;
    number_format = NUMBER_FORMAT_INITIAL;
    std::memset(number_text, 0, sizeof number_text);
}

void vid_init() {
    vid_detect();
    vid_start();
}

void vid_detect() {
    Platform& machine = platform();
    VideoState& v = video_state;
    machine.video_get_mode(&v.saved_mode, &v.saved_page);
    machine.video_get_cursor(v.saved_page, &v.saved_cursor_shape, &v.saved_cursor_position);
    if (v.saved_mode != VIDEO_MODE_MONO) {
        // Every other mode, text or graphics, means a colour adapter.
        v.normal_cursor_shape = v.colour_cursor_shape;
        v.buffer_segment = COLOUR_SEGMENT;
        v.colour_adapter = FLAG_ON;
        const bool text80 = v.saved_mode == VIDEO_MODE_BW80 || v.saved_mode == VIDEO_MODE_COLOUR80;
        v.mode_to_set = text80 ? v.saved_mode : v.colour_mode;
    } else {
        v.normal_cursor_shape = v.mono_cursor_shape;
        v.buffer_segment = MONO_SEGMENT;
        v.colour_adapter = 0;
        v.mode_to_set = VIDEO_MODE_MONO;
        // Some BIOSes report the colour underline on the monochrome adapter,
        // where lines 6-7 sit too high in its 14-line cell; put back the
        // shape that shows there.
        if (v.saved_cursor_shape == CURSOR_COLOUR_UNDERLINE) {
            v.saved_cursor_shape = v.mono_cursor_shape;
        }
    }
}

void vid_start() {
    VideoState& v = video_state;
    v.attribute_set_offset = v.colour_set_wanted & v.colour_adapter;
    v.retrace_wait = 0;  // the monochrome adapter never snows
    if (v.colour_adapter == FLAG_ON) {
        v.retrace_wait = v.retrace_wait_wanted;
        if (v.mode_to_set != v.saved_mode) {
            platform().video_set_mode(v.mode_to_set);
        }
    }
    platform().video_select_page(0);
}

void vid_goto(uint8_t row, uint8_t column) {
    // No clipping: a column past 80 lands on the next row, which the screen
    // scripts rely on.
    video_state.output_offset = static_cast<uint16_t>(((row - 1) * 80 + (column - 1)) * 2);
    if (video_state.cursor_follows != 0) {
        platform().video_set_cursor_position(video_state.page, static_cast<uint8_t>(row - 1),
                                             static_cast<uint8_t>(column - 1));
    }
}

ScreenPosition vid_where() {
    // Offset 4000, just past the page, reads as row 26, column 1.
    return {static_cast<uint8_t>(offset_row(video_state.output_offset) + 1),
            static_cast<uint8_t>(offset_column(video_state.output_offset) + 1)};
}

void vid_show_cursor() {
    cursor_to_output();
    video_state.cursor_follows = FLAG_ON;
    platform().video_set_cursor_shape(video_state.cursor_shape);
}

void vid_hide_cursor() {
    // The cursor keeps its place; only its shape hides it.
    platform().video_set_cursor_shape(video_state.hidden_cursor_shape);
    video_state.cursor_follows = 0;
}

void vid_place_cursor() { cursor_to_output(); }

void vid_get_retrace_wait(uint8_t* wanted, uint8_t* colour_adapter) {
    *wanted = video_state.retrace_wait_wanted;
    *colour_adapter = video_state.colour_adapter;
}

void vid_set_retrace_wait(uint8_t setting, uint8_t apply) {
    video_state.retrace_wait_wanted = setting;
    if (apply != 0) {
        video_state.retrace_wait = setting;
    }
}

void vid_restore() {
    Platform& machine = platform();
    const VideoState& v = video_state;
    if (v.saved_mode != v.mode_to_set) {
        machine.video_set_mode(v.saved_mode);
    }
    machine.video_select_page(v.saved_page);
    machine.video_set_cursor_shape(v.saved_cursor_shape);
    machine.video_set_cursor_position(v.saved_page, static_cast<uint8_t>(v.saved_cursor_position >> 8),
                                      static_cast<uint8_t>(v.saved_cursor_position & 0xFF));
}

void vid_set_colour_preference(uint8_t flags) {
    video_state.colour_mode = (flags & COLOUR_PREFERENCE) != 0 ? VIDEO_MODE_COLOUR80 : VIDEO_MODE_BW80;
    video_state.colour_set_wanted = flags & COLOUR_PREFERENCE & video_state.colour_adapter;
}

uint16_t vid_get_buffer_segment() { return video_state.buffer_segment; }

void vid_set_buffer_segment(uint16_t segment) { video_state.buffer_segment = segment; }

void vid_use_normal_cursor() {
    video_state.cursor_shape = video_state.normal_cursor_shape;
    vid_show_cursor();
}

void vid_use_block_cursor() {
    video_state.cursor_shape = video_state.block_cursor_shape;
    vid_show_cursor();
}

void vid_goto_show_cursor(uint8_t row, uint8_t column) {
    vid_goto(row, column);
    vid_show_cursor();
}

uint8_t vid_swap_cursor_follows(uint8_t value) {
    const uint8_t old = video_state.cursor_follows;
    video_state.cursor_follows = value;
    return old;
}

CursorState vid_get_cursor_state() {
    const ScreenPosition at = vid_where();
    return {at.row, at.column, video_state.cursor_shape, video_state.cursor_follows};
}

void vid_load_cursor_state(uint8_t row, uint8_t column, uint16_t shape, uint8_t follows) {
    vid_goto(row, column);
    video_state.cursor_shape = shape;
    video_state.cursor_follows = follows;
}

void vid_set_cursor_state(uint8_t row, uint8_t column, uint16_t shape, uint8_t follows) {
    vid_load_cursor_state(row, column, shape, follows);
    if (follows != 0) {
        vid_show_cursor();
    } else {
        vid_hide_cursor();
    }
}

void vid_sync_to_cursor() {
    uint16_t shape = 0;
    uint16_t position = 0;
    platform().video_get_cursor(video_state.page, &shape, &position);
    const unsigned row = position >> 8;
    const unsigned column = position & 0xFF;
    video_state.output_offset = static_cast<uint16_t>((row * 80 + column) * 2);
}

void vid_idle() {}
