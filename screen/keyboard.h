// Keyboard input as PC key words: scan code in the high byte, character code
// (code page 437) in the low byte, 00h for keys without a character.
#pragma once

#include <cstdint>

// Key words of the keys the program recognises (US layout).
inline constexpr uint16_t KEY_ESC = 0x011B;
inline constexpr uint16_t KEY_ENTER = 0x1C0D;
inline constexpr uint16_t KEY_BACKSPACE = 0x0E08;
inline constexpr uint16_t KEY_TAB = 0x0F09;
inline constexpr uint16_t KEY_SHIFT_TAB = 0x0F00;
inline constexpr uint16_t KEY_SPACE = 0x3920;
inline constexpr uint16_t KEY_F1 = 0x3B00;
inline constexpr uint16_t KEY_F2 = 0x3C00;
inline constexpr uint16_t KEY_F3 = 0x3D00;
inline constexpr uint16_t KEY_F4 = 0x3E00;
inline constexpr uint16_t KEY_F5 = 0x3F00;
inline constexpr uint16_t KEY_F6 = 0x4000;
inline constexpr uint16_t KEY_F7 = 0x4100;
inline constexpr uint16_t KEY_F8 = 0x4200;
inline constexpr uint16_t KEY_F9 = 0x4300;
inline constexpr uint16_t KEY_F10 = 0x4400;
inline constexpr uint16_t KEY_HOME = 0x4700;
inline constexpr uint16_t KEY_UP = 0x4800;
inline constexpr uint16_t KEY_PGUP = 0x4900;
inline constexpr uint16_t KEY_LEFT = 0x4B00;
inline constexpr uint16_t KEY_RIGHT = 0x4D00;
inline constexpr uint16_t KEY_END = 0x4F00;
inline constexpr uint16_t KEY_DOWN = 0x5000;
inline constexpr uint16_t KEY_PGDN = 0x5100;
inline constexpr uint16_t KEY_INSERT = 0x5200;
inline constexpr uint16_t KEY_DELETE = 0x5300;

inline constexpr uint8_t key_scan(uint16_t key) { return static_cast<uint8_t>(key >> 8); }
inline constexpr uint8_t key_char(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }

uint16_t kbd_get_key();             // waits for a key; never returns 0000h
bool kbd_poll_key(uint16_t* key);   // takes a key if one is waiting
bool kbd_key_waiting();
uint8_t kbd_shift_state();
