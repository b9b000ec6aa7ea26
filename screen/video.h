// Screen services: the display adapter's state, the output position and the
// cursor, the retrace wait, attribute selection and text output into the
// adapter's text buffer.
//
// All of them are services of the system, kept whether or not this program
// calls them.  Each group below says which: those the program calls (or
// reaches through another service), and the further ones it never calls.
// Every access to the text buffer goes through the retrace wait
// (screen/retrace.h), on whenever the display is not flicker free.
//
// Coordinates are 1-based: rows 1 to 25, columns 1 to 80.  The output
// position is a byte offset into the 4000-byte text buffer, so a column past
// 80 continues on the next row.  Attribute numbers name roles (0 upper-case
// text, 1 lower-case text and borders, 2 highlight bar, 3 blinking text) and
// are looked up in the AttributeTable by number + bank within the active set.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct VideoState {
    uint8_t retrace_wait;            // 0 or FFh: the wait in force now
    uint8_t retrace_wait_wanted;     // 0 or FFh: the setting; takes effect on a colour adapter only
    uint16_t output_offset;          // byte offset of the output position; always even
    uint16_t buffer_segment;         // B000h or B800h
    uint8_t saved_mode;
    uint8_t saved_page;
    uint16_t saved_cursor_shape;
    uint16_t saved_cursor_position;
    uint16_t block_cursor_shape;
    uint16_t normal_cursor_shape;
    uint16_t colour_cursor_shape;
    uint16_t mono_cursor_shape;
    uint16_t cursor_shape;           // shape given to the cursor whenever it is shown
    uint16_t hidden_cursor_shape;
    uint8_t cursor_follows;          // FFh: the cursor is shown and moves with the output position
    uint8_t colour_mode;             // mode set on a colour adapter found in a mode other than 2 or 3
    uint8_t mode_to_set;
    uint8_t page;
    uint8_t attribute;               // attribute byte used by all output
    uint8_t colour_adapter;          // FFh colour, 0 monochrome
    uint8_t colour_set_wanted;       // 20h: colour set of the AttributeTable on a colour adapter
    uint8_t attribute_set_offset;    // 0 or 20h: first entry of the active attribute set
    uint8_t attribute_number;        // selected last
    uint8_t attribute_bank;          // added to every attribute number
};

// Values at program load.
inline constexpr VideoState VIDEO_STATE_INITIAL = {
    0xFF, 0xFF, 0, MONO_SEGMENT, 0xFF, 0, 0, 0,
    CURSOR_BLOCK, 0, CURSOR_COLOUR_UNDERLINE, CURSOR_MONO_UNDERLINE, CURSOR_BLOCK, CURSOR_HIDDEN_BIT | CURSOR_BLOCK,
    0xFF, VIDEO_MODE_COLOUR80, VIDEO_MODE_COLOUR80, 0, 0x0E, 0, 0x20, 0, 0, 0,
};

struct AttributeTable {
    uint8_t entries[64];  // monochrome set (0-31), then colour set (32-63)
};

extern VideoState video_state;
extern AttributeTable attribute_table;

// Not a service: puts VideoState, the AttributeTable and the number
// formatter with its result buffer back to their load-time values, for
// cfg_reset_program (a test runs many programs in one process).
void screen_reset_state();

struct ScreenPosition {
    uint8_t row;
    uint8_t column;
};

struct CursorState {
    uint8_t row;
    uint8_t column;
    uint16_t shape;
    uint8_t follows;
};

// --- Display state and cursor, used by the program ---------------------------
void vid_init();
void vid_goto(uint8_t row, uint8_t column);
ScreenPosition vid_where();
void vid_show_cursor();
void vid_hide_cursor();
void vid_get_retrace_wait(uint8_t* wanted, uint8_t* colour_adapter);
void vid_set_retrace_wait(uint8_t setting, uint8_t apply);
// Reached by the program only through the services above: the two halves
// of vid_init, and the cursor move after every write.
void vid_detect();
void vid_start();
void vid_place_cursor();

// --- Display state and cursor, further services the program never calls -----
void vid_restore();
void vid_set_colour_preference(uint8_t flags);
uint16_t vid_get_buffer_segment();
void vid_set_buffer_segment(uint16_t segment);
void vid_use_normal_cursor();
void vid_use_block_cursor();
void vid_goto_show_cursor(uint8_t row, uint8_t column);
uint8_t vid_swap_cursor_follows(uint8_t value);
CursorState vid_get_cursor_state();
void vid_load_cursor_state(uint8_t row, uint8_t column, uint16_t shape, uint8_t follows);
void vid_set_cursor_state(uint8_t row, uint8_t column, uint16_t shape, uint8_t follows);
void vid_sync_to_cursor();
void vid_idle();  // does nothing

// --- Text output and attributes, used by the program ------------------------
uint8_t vid_select_attribute(uint8_t number);
uint8_t vid_swap_attribute_bank(uint8_t bank);
void vid_write_char(uint8_t character);
const char* vid_write_string(const char* text);  // returns the position just past the NUL
void vid_repeat_char(uint8_t character, uint16_t count);
void vid_clear_screen();
void vid_reset_screen();
// Reached by the program only through vid_clear_screen.
void vid_blank(uint16_t count);

// --- Text output and attributes, further services the program never calls ---
void vid_clear_to_eol();
void vid_select_attribute_0();
void vid_select_attribute_1();
void vid_select_attribute_2();
void vid_select_attribute_3();
uint8_t vid_get_attribute();
void vid_set_attribute(uint8_t attribute);
void vid_newline();
void vid_clear_to_eos();
uint16_t vid_read_cell();  // character in the low byte, attribute in the high byte
void vid_write_cell(uint16_t cell);
void vid_paint_attribute(uint8_t count);
void vid_beep();
void vid_save_cells(uint16_t buffer_offset, uint16_t* destination, uint16_t count);
void vid_restore_cells(const uint16_t* source, uint16_t buffer_offset, uint16_t count);
void vid_scroll(uint8_t top, uint8_t left, uint8_t height, uint8_t width, uint8_t lines,
                uint8_t direction);
const char* vid_paint_text_line(const char* text, const char* first_end, const char* second_end,
                                uint8_t row, uint8_t first_column, uint8_t last_column,
                                uint16_t skip_columns);
void vid_nothing();  // does nothing
