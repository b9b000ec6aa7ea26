// The screen-script interpreter.
//
// One pass over the caller's bytes, with no copy and no state of its own:
// every instruction acts on the output position and the attribute kept by the
// screen services, and both are left as the last instruction set them so that
// a caller can go on writing where the script ended.
#include "script/script.h"

#include "screen/video.h"
#include "script/box.h"

namespace {

// SCR_PAD moves on by count cells.  vid_goto turns a column past 80 into a
// place on a following row; a column past 255 would not fit its byte, so only
// then is it folded into the row (same offset, same cell).
void scr_move_on(ScreenPosition from, uint8_t count) {
    const unsigned column = from.column + count;
    if (column <= 0xFF) {
        vid_goto(from.row, static_cast<uint8_t>(column));
        return;
    }
    const unsigned cells = column - 1;
    vid_goto(static_cast<uint8_t>(from.row + cells / 80), static_cast<uint8_t>(cells % 80 + 1));
}

}  // namespace

void scr_run(const ScreenScript* script, uint8_t divider_edge) {
    const uint8_t* p = script;
    for (;;) {
        const uint8_t op = *p++;
        if (op == SCR_END) {
            return;
        }
        if ((op & 0xE0) == 0) {
            switch (op) {
            case SCR_TEXT:
                p = reinterpret_cast<const uint8_t*>(
                    vid_write_string(reinterpret_cast<const char*>(p)));
                break;
            case SCR_CHAR:
                vid_write_char(p[0]);
                p += 1;
                break;
            case SCR_BOX:
                box_draw(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
                p += 8;
                break;
            case SCR_DIVIDER:
                // p[3] is reserved: the divider draws in the attribute in force.
                box_divider(p[0], p[1], p[2], divider_edge, p[4]);
                p += 5;
                break;
            case SCR_PAD: {
                const ScreenPosition here = vid_where();
                vid_repeat_char(p[1], p[0]);
                scr_move_on(here, p[0]);
                p += 2;
                break;
            }
            default:
                return;  // 06h-1Fh: an invalid opcode ends the run
            }
        } else if ((op & SCR_REPEAT) != 0) {
            vid_repeat_char(p[0], op & 0x7F);  // the position does not move
            p += 1;
        } else if ((op & SCR_MOVE) != 0) {
            vid_goto(op & 0x3F, p[0]);
            p += 1;
        } else {
            vid_select_attribute(op & 0x1F);
        }
    }
}
