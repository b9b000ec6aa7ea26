// Number-to-text formatting: an unsigned 32-bit value right-aligned in a
// field of fixed width, in radix 2 to 36, or in decimal with commas between
// groups of three digits.  A number wider than its field shows as a field
// full of overflow characters.
#pragma once

#include <cstdint>

struct NumberFormat {
    uint8_t width;          // characters, commas included; 0: as wide as needed, no fill, no overflow
    uint16_t radix;         // 2 to 36; ignored in grouped form
    uint8_t fill;
    uint8_t overflow;
    uint8_t group_counter;  // digits until the next comma
    uint8_t grouping;       // FFh during a grouped call
};

inline constexpr NumberFormat NUMBER_FORMAT_INITIAL = {5, 10, 0x20, 0x23, 3, 0};
inline constexpr int NUMBER_TEXT_SIZE = 34;  // 33 character positions and a NUL that never moves

extern NumberFormat number_format;
extern char number_text[NUMBER_TEXT_SIZE];

struct NumberFormatSettings {
    uint16_t radix;
    uint8_t width;
    uint8_t fill;
    uint8_t overflow;
};

// Each returns the text inside number_text, from its first character to the NUL.

// Used by the program (cfg_number_text), and num_format through it.
const char* num_format_grouped(uint32_t value);
const char* num_format(uint32_t value);

// Further services the program never calls.
const char* num_format_word(uint16_t value);
NumberFormatSettings num_swap_format(NumberFormatSettings settings);  // returns the old settings
