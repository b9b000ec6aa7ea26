// The machine the screen and keyboard services run on.
//
// The services were written for a PC: a video BIOS that reports and sets the
// mode, page and cursor, a 4000-byte text buffer per adapter written directly,
// a status register that tells when the display is in retrace, and a keyboard
// BIOS that hands out 16-bit key words (scan code high, character low).  This
// interface is exactly that and nothing more, so that the services above it
// run unchanged on the real terminal (platform/terminal) and on the headless
// machine the tests drive (platform/headless).
//
// Rows and columns here are 0-based, as the BIOS takes them; the services
// above convert from their own 1-based coordinates.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint16_t MONO_SEGMENT = 0xB000;    // monochrome adapter's text buffer
inline constexpr uint16_t COLOUR_SEGMENT = 0xB800;  // colour adapter's text buffer
inline constexpr std::size_t TEXT_BUFFER_BYTES = 4000;  // 80 x 25 cells, character then attribute

// The video modes the services tell apart: the monochrome adapter's text
// mode, and the two 80 x 25 text modes of a colour adapter.
inline constexpr uint8_t VIDEO_MODE_BW80 = 2;
inline constexpr uint8_t VIDEO_MODE_COLOUR80 = 3;
inline constexpr uint8_t VIDEO_MODE_MONO = 7;
// A mode set clears the text buffer to blanks in light grey on black.
inline constexpr uint8_t VIDEO_BLANK_ATTRIBUTE = 0x07;

// Cursor shape words: first scan line in the high byte, last in the low;
// this bit of the high byte hides the cursor.
inline constexpr uint16_t CURSOR_HIDDEN_BIT = 0x2000;
// The underline a mode set gives: lines 6-7 of a colour adapter's 8-line
// cell, lines 11-12 of the monochrome adapter's 14-line cell.
inline constexpr uint16_t CURSOR_COLOUR_UNDERLINE = 0x0607;
inline constexpr uint16_t CURSOR_MONO_UNDERLINE = 0x0B0C;
inline constexpr uint16_t CURSOR_BLOCK = 0x000D;  // lines 0-13: a full block on either adapter
// The cursor a mode set gives: the underline of the mode's adapter.
constexpr uint16_t video_mode_underline(uint8_t mode) {
    return mode == VIDEO_MODE_MONO ? CURSOR_MONO_UNDERLINE : CURSOR_COLOUR_UNDERLINE;
}

// The colour adapter's sixteen colours as its colour monitors show them,
// 0xRRGGBB by colour number (intensity in bit 3, then red, green, blue
// from bit 2 down): levels 00h, AAh without intensity and 55h, FFh with
// it, and the brown those monitors make of dark yellow.
inline constexpr uint32_t VIDEO_COLOUR_RGB[16] = {
    0x000000,  // 0 black
    0x0000AA,  // 1 blue
    0x00AA00,  // 2 green
    0x00AAAA,  // 3 cyan
    0xAA0000,  // 4 red
    0xAA00AA,  // 5 magenta
    0xAA5500,  // 6 brown
    0xAAAAAA,  // 7 light grey
    0x555555,  // 8 dark grey
    0x5555FF,  // 9 light blue
    0x55FF55,  // 10 light green
    0x55FFFF,  // 11 light cyan
    0xFF5555,  // 12 light red
    0xFF55FF,  // 13 light magenta
    0xFFFF55,  // 14 yellow
    0xFFFFFF,  // 15 white
};

// The scroll functions of the video BIOS, by direction.
inline constexpr uint8_t VIDEO_SCROLL_UP = 0x06;
inline constexpr uint8_t VIDEO_SCROLL_DOWN = 0x07;

class Platform {
public:
    virtual ~Platform() = default;

    // Video BIOS (int 10h).
    virtual void video_get_mode(uint8_t* mode, uint8_t* page) = 0;                          // 0Fh
    virtual void video_get_cursor(uint8_t page, uint16_t* shape, uint16_t* position) = 0;   // 03h
    virtual void video_set_mode(uint8_t mode) = 0;                                          // 00h, clears the screen
    virtual void video_select_page(uint8_t page) = 0;                                       // 05h
    virtual void video_set_cursor_position(uint8_t page, uint8_t row, uint8_t column) = 0;  // 02h
    virtual void video_set_cursor_shape(uint16_t shape) = 0;                                // 01h
    virtual void video_teletype(uint8_t character, uint8_t page) = 0;                       // 0Eh
    // 06h (VIDEO_SCROLL_UP) or 07h (VIDEO_SCROLL_DOWN): the window's corners,
    // 0-based and inclusive; lines 0 blanks the whole window.
    virtual void video_scroll(uint8_t function, uint8_t lines, uint8_t attribute, uint8_t top,
                              uint8_t left, uint8_t bottom, uint8_t right) = 0;

    // The 4000-byte text buffer at MONO_SEGMENT or COLOUR_SEGMENT; any other
    // segment gives the colour buffer.
    virtual uint8_t* text_buffer(uint16_t segment) = 0;
    // The colour adapter's status register (port 3DAh): bit 0 set during retrace.
    virtual uint8_t read_status_register() = 0;
    virtual void disable_interrupts() = 0;
    virtual void enable_interrupts() = 0;

    // Keyboard BIOS (int 16h).
    virtual bool keyboard_peek(uint16_t* key) = 0;  // 01h: is a key waiting (left in place)
    virtual uint16_t keyboard_read() = 0;           // 00h: take the next key, waiting if need be
    virtual uint8_t keyboard_shift_state() = 0;     // 02h
    // Parks the caller until a key is waiting.  A PC spins on 01h; here the
    // wait must cost nothing, and it is also where the terminal shows the
    // frame built since the last wait.
    virtual void keyboard_idle() = 0;
};

// The machine in use.  Exactly one is installed before any service runs.
Platform& platform();
void platform_install(Platform* machine);
