// Boxes and dividers.
//
// Both operations draw only through the output position and the attribute
// selection of the screen services, in a fixed order of writes: the corners
// and sides are single characters (so the cursor follows them when it is
// shown), the edges and the fill are runs that leave the position alone.
// Nothing is clipped here; the only bound is the end of the page, which the
// text output enforces.
#include "script/box.h"

#include "screen/video.h"

// Code page 437 line-drawing and block characters.
const BoxStyle box_styles[4] = {
    // TL    TR    BL    BR    top   bottom left  right ljoin rjoin
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3, 0xC3, 0xB4},  // 1 single line
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA, 0xCC, 0xB9},  // 2 double line
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDF, 0xDC, 0xDB, 0xDB, 0xDB, 0xDB},  // 3 solid block: half blocks on top and bottom
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // 4 blank: clears a margin beside a frame
};

void box_draw(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t frame_attr,
              uint8_t fill_attr, uint8_t fill_char, uint8_t style) {
    const BoxStyle& s = box_styles[style - 1];
    const uint16_t inner = static_cast<uint16_t>(right - left - 1);

    vid_select_attribute(frame_attr);

    vid_goto(top, left);
    vid_write_char(s.top_left);
    vid_repeat_char(s.top_edge, inner);  // from left + 1: the corner moved the position there
    vid_goto(top, right);
    vid_write_char(s.top_right);

    for (unsigned row = top + 1u; row < bottom; ++row) {
        vid_goto(static_cast<uint8_t>(row), left);
        vid_write_char(s.left_edge);
        if (fill_char != 0) {
            vid_select_attribute(fill_attr);
            vid_repeat_char(fill_char, inner);
            vid_select_attribute(frame_attr);
        }
        vid_goto(static_cast<uint8_t>(row), right);
        vid_write_char(s.right_edge);
    }

    vid_goto(bottom, left);
    vid_write_char(s.bottom_left);
    vid_repeat_char(s.bottom_edge, inner);
    vid_goto(bottom, right);
    vid_write_char(s.bottom_right);
    // The frame attribute stays selected and the position stays just past
    // the bottom-right corner: callers that write on rely on both.
}

void box_divider(uint8_t left, uint8_t row, uint8_t right, uint8_t edge_choice, uint8_t style) {
    const BoxStyle& s = box_styles[style - 1];
    const uint8_t line = edge_choice != 0 ? s.top_edge : s.bottom_edge;

    // No attribute of its own: a divider takes the one in force, which after
    // box_draw is the frame's.
    vid_goto(row, left);
    vid_write_char(s.left_joint);
    vid_repeat_char(line, static_cast<uint16_t>(right - left - 1));
    vid_goto(row, right);
    vid_write_char(s.right_joint);
}
