// The screen the demo program draws; the tests compare the emulator with it.
#pragma once

#include <cstdint>

inline constexpr int DEMO_CURSOR_ROW = 5;
inline constexpr int DEMO_CURSOR_COLUMN = 7;
inline constexpr int DEMO_CONTROL_ROW = 3;

// Bytes that are controls on a terminal but glyphs on the PC: ESC, BEL, BS,
// LF, CR, TAB, SI, the 8-bit CSI (9Bh), DEL, NUL.
inline constexpr uint8_t demo_control_bytes[] = {0x1B, 0x07, 0x08, 0x0A, 0x0D, 0x09, 0x0E,
                                                 0x9B, 0x7F, 0x00, 0x1B, 0x5B, 0x32, 0x4A};

// Row 1: the sixteen foregrounds, 'A' + n in attribute n (black background).
// Row 2: the eight backgrounds, '#' in attribute n * 16 + 7, then a
//        blinking 'B' (8Eh) at column 10.
// Row 3: demo_control_bytes from column 0 in attribute 07h.
// Row 4: monochrome looks: columns 0-5 hold n b r u i k in 07h, 0Fh, 70h,
//        01h, 00h, 87h.
// Row 10: a double-line run (CDh) in 1Fh from column 10 to 69.
// Rows 12-23: blanks in 17h.  Row 0: "READY" in 1Eh.  All else: blanks in 07h.
inline void demo_fill(uint8_t* buffer) {
    auto put = [buffer](int row, int column, uint8_t character, uint8_t attribute) {
        buffer[(row * 80 + column) * 2] = character;
        buffer[(row * 80 + column) * 2 + 1] = attribute;
    };
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            put(row, column, ' ', row >= 12 && row <= 23 ? 0x17 : 0x07);
    const char ready[] = "READY";
    for (int i = 0; ready[i] != 0; ++i) put(0, i, static_cast<uint8_t>(ready[i]), 0x1E);
    for (int n = 0; n < 16; ++n) put(1, n, static_cast<uint8_t>('A' + n), static_cast<uint8_t>(n));
    for (int n = 0; n < 8; ++n) put(2, n, '#', static_cast<uint8_t>(n * 16 + 7));
    put(2, 10, 'B', 0x8E);
    for (unsigned i = 0; i < sizeof demo_control_bytes; ++i)
        put(DEMO_CONTROL_ROW, static_cast<int>(i), demo_control_bytes[i], 0x07);
    const char mono[] = "nbruik";
    const uint8_t mono_attributes[] = {0x07, 0x0F, 0x70, 0x01, 0x00, 0x87};
    for (int i = 0; i < 6; ++i) put(4, i, static_cast<uint8_t>(mono[i]), mono_attributes[i]);
    for (int column = 10; column < 70; ++column) put(10, column, 0xCD, 0x1F);
}
