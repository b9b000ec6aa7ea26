// A known screen on the terminal platform, for the tests that watch it
// through an emulator.  It writes the text buffer directly, like the screen
// services do, then shows the key word of every key typed on row 25.
// Keys: q ends through the process (cursor at row 24, column 1), x returns
// from main, a aborts, h hides the cursor, b makes it a block, s holds the
// ending signals as a save does.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/process.h"
#include "platform/terminal/terminal.h"
#include "tests/terminal/term_demo_screen.h"

namespace {

void put_text(uint8_t* buffer, int row, int column, const char* text, uint8_t attribute) {
    for (int i = 0; text[i] != 0; ++i) {
        uint8_t* cell = buffer + ((row * 80) + column + i) * 2;
        cell[0] = static_cast<uint8_t>(text[i]);
        cell[1] = attribute;
    }
}

}  // namespace

int main() {
    platform_install(terminal_platform());
    Platform& machine = platform();
    uint8_t mode = 0, page = 0;
    machine.video_get_mode(&mode, &page);
    uint8_t* buffer = machine.text_buffer(mode == VIDEO_MODE_MONO ? MONO_SEGMENT : COLOUR_SEGMENT);
    demo_fill(buffer);
    machine.video_set_cursor_position(0, DEMO_CURSOR_ROW, DEMO_CURSOR_COLUMN);
    machine.video_set_cursor_shape(CURSOR_COLOUR_UNDERLINE);

    for (;;) {
        uint16_t key = machine.keyboard_read();
        char text[16];
        std::snprintf(text, sizeof text, "KEY %04X", key);
        put_text(buffer, 24, 0, text, 0x07);
        switch (key & 0xFF) {
        case 'q':
            machine.video_set_cursor_shape(CURSOR_BLOCK);
            machine.video_set_cursor_position(0, 23, 0);
            process_exit(0);
        case 'x': return 0;
        case 'a': std::abort();
        case 'h': machine.video_set_cursor_shape(CURSOR_HIDDEN_BIT | CURSOR_COLOUR_UNDERLINE); break;
        case 'b': machine.video_set_cursor_shape(CURSOR_BLOCK); break;
        case 's': process().hold_ending_signals(); break;
        default: break;
        }
    }
}
