// Framed screen areas: boxes in four styles, and dividers across them.
#pragma once

#include <cstdint>

struct BoxStyle {
    uint8_t top_left;
    uint8_t top_right;
    uint8_t bottom_left;
    uint8_t bottom_right;
    uint8_t top_edge;     // also a divider's line when its edge choice is non-zero
    uint8_t bottom_edge;  // also a divider's line when its edge choice is 0
    uint8_t left_edge;
    uint8_t right_edge;
    uint8_t left_joint;
    uint8_t right_joint;
};
static_assert(sizeof(BoxStyle) == 10);

inline constexpr uint8_t BOX_SINGLE = 1;
inline constexpr uint8_t BOX_DOUBLE = 2;
inline constexpr uint8_t BOX_SOLID = 3;
inline constexpr uint8_t BOX_BLANK = 4;

extern const BoxStyle box_styles[4];  // style n is box_styles[n - 1]

// All arguments are bytes; 1 <= left < right <= 80, 1 <= top < bottom <= 25.
// A fill character of 0 leaves the interior alone.
void box_draw(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t frame_attr,
              uint8_t fill_attr, uint8_t fill_char, uint8_t style);
void box_divider(uint8_t left, uint8_t row, uint8_t right, uint8_t edge_choice, uint8_t style);
