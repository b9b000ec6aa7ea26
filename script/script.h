// Screen scripts: a byte code that draws fixed screens in one pass.
//
// Each instruction is an opcode byte and its operands.  The opcode is
// classified in this order: 00h ends the script; 01h-05h are commands with
// operands (06h-1Fh are invalid and end the run); bit 7 set repeats a
// character; bit 6 set moves to a row (low six bits) and a column (operand);
// anything else (20h-3Fh) selects attribute number (opcode & 1Fh).
#pragma once

#include <cstdint>

using ScreenScript = uint8_t;  // a script is a sequence of these bytes

inline constexpr uint8_t SCR_END = 0x00;
inline constexpr uint8_t SCR_TEXT = 0x01;     // string ended by 00h
inline constexpr uint8_t SCR_CHAR = 0x02;     // character
inline constexpr uint8_t SCR_BOX = 0x03;      // left, top, right, bottom, frame attr, fill attr, fill char, style
inline constexpr uint8_t SCR_DIVIDER = 0x04;  // left, row, right, reserved, style
inline constexpr uint8_t SCR_PAD = 0x05;      // count, character; the position moves count cells on
inline constexpr uint8_t SCR_ATTR = 0x20;     // | attribute number (0-31)
inline constexpr uint8_t SCR_MOVE = 0x40;     // | row (1-25), then the column
inline constexpr uint8_t SCR_REPEAT = 0x80;   // | count (0-127), then the character; the position stays

// divider_edge is handed unchanged to every divider the script draws.
void scr_run(const ScreenScript* script, uint8_t divider_edge);
