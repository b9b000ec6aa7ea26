// Menu display: a menu's frame, dividers, title and items.
//
// A menu is drawn straight over whatever the screen holds and nothing it
// covers is saved.  Every attribute number in the record is chosen under the
// menu's own attribute bank, put in force for the drawing and taken back
// afterwards; the byte of the last selection stays in use, so output that
// follows a menu (the entry fields of an entry box) inherits its colour.
//
// The same item drawing serves the whole menu and the two redraws of a
// highlight move, so an item always looks the same however it got there.
#include "menu/menu.h"

#include <cstring>

#include "screen/video.h"
#include "script/box.h"

namespace {

constexpr uint8_t BLANK = 0x20;
constexpr uint8_t LITERAL_PREFIX = '%';  // a text beginning with it is written without it
constexpr uint8_t SIDE_MARK_LEFT = 0xAE;   // «
constexpr uint8_t SIDE_MARK_RIGHT = 0xAF;  // »
constexpr uint8_t POINTER_LEFT = 0x10;     // ►
constexpr uint8_t POINTER_RIGHT = 0x11;    // ◄
constexpr uint8_t KEY_HELP_LINE = 0xC4;

constexpr uint8_t FRAME_PLAIN = 1;
constexpr uint8_t FRAME_MARGIN = 2;        // blank column outside each side of the box
constexpr uint8_t FRAME_INNER_MARGIN = 3;  // blank column inside each side of the box
constexpr uint8_t FRAME_NONE = 4;          // no box: the rectangle is only filled

constexpr const char* KEY_HELP_TEXT =
    " ARROWS point to an item     ENTER selects an item       F1 help     ESC cancel";

// The product name in block letters, columns 50 to 80 of rows 2 to 6.  Each
// letter is 3 cells wide with a blank between; a cell is two pixels high
// (upper half DFh, lower half DCh, both DBh).
constexpr uint8_t LOGO_ROW = 2;
constexpr uint8_t LOGO_COLUMN = 50;
constexpr uint16_t LOGO_WIDTH = 31;
constexpr const char* LOGO[5] = {
    //Q              U              O              R              V              A              N              E
    "\xDB\xDF\xDB \xDB \xDB \xDB\xDF\xDB \xDB\xDF\xDB \xDB \xDB \xDC\xDF\xDC \xDB\xDF\xDC \xDB\xDF\xDF",
    "\xDB \xDB \xDB \xDB \xDB \xDB \xDB\xDC\xDF \xDB \xDB \xDB\xDC\xDB \xDB \xDB \xDB\xDC ",
    "\xDB \xDB \xDB \xDB \xDB \xDB \xDB \xDB \xDB \xDB \xDB \xDB \xDB \xDB \xDB  ",
    "\xDB\xDC\xDB \xDB\xDC\xDB \xDB\xDC\xDB \xDB \xDB \xDF\xDC\xDF \xDB \xDB \xDB \xDB \xDB\xDC\xDC",
    "  \xDF                      (tm)  ",  // the tail of the Q, and the mark
};

struct Frame {
    uint8_t left, top, right, bottom;
    uint8_t divider_left, divider_right;
};

Frame menu_geometry(const Menu* m) {
    Frame f;
    f.left = m->left;
    f.top = m->top;
    f.right = static_cast<uint8_t>(m->left + m->dx);
    f.bottom = static_cast<uint8_t>(m->top + m->dy);
    // Dividers join the box where it is drawn: one column in when the margin
    // is outside it.
    const bool inset = m->frame_kind == FRAME_MARGIN;
    f.divider_left = inset ? static_cast<uint8_t>(f.left + 1) : f.left;
    f.divider_right = inset ? static_cast<uint8_t>(f.right - 1) : f.right;
    return f;
}

// The text as written: without a leading "%" unless the menu takes texts
// literally.
const char* shown_text(const Menu* m, const char* text) {
    if ((m->options & OPT_LITERAL) == 0 && static_cast<uint8_t>(text[0]) == LITERAL_PREFIX) {
        return text + 1;
    }
    return text;
}

void menu_draw_key_help() {
    vid_select_attribute(1);
    vid_goto(24, 1);
    vid_repeat_char(KEY_HELP_LINE, 80);
    vid_goto(25, 1);
    menu_write_field(KEY_HELP_TEXT, 80);
}

void menu_draw_logo(const Menu* m) {
    const uint8_t bank = vid_swap_attribute_bank(m->attr_bank);
    vid_select_attribute(m->inactive_attr);
    vid_goto(LOGO_ROW - 1, LOGO_COLUMN);
    vid_repeat_char(BLANK, LOGO_WIDTH);
    for (uint8_t i = 0; i < 5; ++i) {
        vid_goto(static_cast<uint8_t>(LOGO_ROW + i), LOGO_COLUMN);
        vid_write_string(LOGO[i]);
    }
    vid_swap_attribute_bank(bank);
}

}  // namespace

void menu_show(Menu* menu) {
    // The key help and the logo lie outside the frame and go first, so the
    // frame wins where they would overlap.
    if ((menu->options2 & OPT2_KEY_HELP) != 0) {
        menu_draw_key_help();  // under the caller's bank, not the menu's
    }
    if ((menu->options & OPT_LOGO) != 0) {
        menu_draw_logo(menu);
    }
    menu_draw_frame(menu);
    if (menu->item_count == 0) {
        return;
    }
    for (unsigned i = 1; i <= menu->item_count; ++i) {
        if (i != menu->current) {
            menu_draw_item(menu, static_cast<uint8_t>(i));
        }
    }
    // Last, so that its help text is the one left on the help line.
    menu_draw_item(menu, menu->current);
}

void menu_draw_frame(Menu* menu) {
    const Frame f = menu_geometry(menu);
    const uint8_t bank = vid_swap_attribute_bank(menu->attr_bank);

    bool dividers = true;
    switch (menu->frame_kind) {
    case FRAME_PLAIN:
        box_draw(f.left, f.top, f.right, f.bottom, menu->frame_attr, menu->fill_attr,
                 menu->fill_char, menu->frame_style);
        break;
    case FRAME_MARGIN:
        box_draw(f.left, f.top, f.right, f.bottom, menu->frame_attr, menu->fill_attr, 0, BOX_BLANK);
        box_draw(static_cast<uint8_t>(f.left + 1), f.top, static_cast<uint8_t>(f.right - 1),
                 f.bottom, menu->frame_attr, menu->fill_attr, menu->fill_char, menu->frame_style);
        break;
    case FRAME_INNER_MARGIN:
        box_draw(static_cast<uint8_t>(f.left + 1), f.top, static_cast<uint8_t>(f.right - 1),
                 f.bottom, menu->frame_attr, menu->fill_attr, menu->fill_char, BOX_BLANK);
        box_draw(f.left, f.top, f.right, f.bottom, menu->frame_attr, menu->fill_attr, 0,
                 menu->frame_style);
        break;
    case FRAME_NONE:
        dividers = false;
        if (menu->fill_char != 0) {
            vid_select_attribute(menu->fill_attr);
            for (unsigned row = f.top; row <= f.bottom; ++row) {
                vid_goto(static_cast<uint8_t>(row), f.left);
                vid_repeat_char(menu->fill_char, static_cast<uint16_t>(menu->dx + 1));
            }
        }
        break;
    default:
        break;  // no frame; dividers and title as for a plain box
    }

    const int span = f.divider_right - f.divider_left;
    if ((menu->options & OPT_TITLE) != 0) {
        if (dividers) {
            box_divider(f.divider_left, static_cast<uint8_t>(f.top + 2), f.divider_right, 0,
                        menu->frame_style);
        }
        if (menu->fill_char != 0) {
            // The title row is cleared in the attribute in force (the frame's)
            // so that a shorter title leaves nothing of an earlier one.
            vid_goto(static_cast<uint8_t>(f.top + 1), static_cast<uint8_t>(f.divider_left + 1));
            if (span > 1) {
                vid_repeat_char(BLANK, static_cast<uint16_t>(span - 1));
            }
        }
    }
    if ((menu->options & OPT_BOTTOM_DIVIDER) != 0 && dividers) {
        box_divider(f.divider_left, static_cast<uint8_t>(f.bottom - 2), f.divider_right, 1,
                    menu->frame_style);
    }
    if ((menu->options & OPT_TITLE) != 0) {
        vid_select_attribute(menu->title_attr);
        const char* title = menu_title(menu);
        const int n = static_cast<int>(std::strlen(title));
        if (n <= span) {  // a title that does not fit is left out whole
            vid_goto(static_cast<uint8_t>(f.top + 1),
                     static_cast<uint8_t>(f.divider_left + 1 + (span - n) / 2));
            vid_write_string(title);
        }
    }

    vid_swap_attribute_bank(bank);
}

void menu_draw_item(Menu* menu, uint8_t item) {
    if (item == 0) {
        return;
    }
    const uint8_t bank = vid_swap_attribute_bank(menu->attr_bank);
    const MenuItem* e = menu_item(menu, item);
    const char* text = menu_item_text(menu, item);
    const bool selectable = (e->flags & ITEM_SELECTABLE) != 0;
    const bool is_current = item == menu->current;
    const uint8_t row = static_cast<uint8_t>(menu->top + e->row);
    const uint8_t lead = static_cast<uint8_t>(menu->left + e->col - 1);
    const uint8_t last = static_cast<uint8_t>(menu->left + e->col + e->width);
    const bool side_marks = (menu->options2 & OPT2_SIDE_MARKS) != 0;

    // A fixed line stays a fixed line even when it is stored as current.
    vid_select_attribute(!selectable ? menu->inactive_attr
                         : is_current ? menu->current_attr
                                      : menu->item_attr);
    vid_goto(row, lead);
    vid_write_char(side_marks ? SIDE_MARK_LEFT : BLANK);
    menu_write_field(shown_text(menu, text), static_cast<uint16_t>(e->width + 1));

    if (side_marks) {
        vid_goto(row, last);
        vid_write_char(SIDE_MARK_RIGHT);
    }
    if (is_current && (side_marks || (menu->options & OPT_POINTERS) != 0)) {
        vid_select_attribute(menu->pointer_attr);
        vid_goto(row, lead);
        vid_write_char(POINTER_LEFT);
        vid_goto(row, last);
        vid_write_char(POINTER_RIGHT);
    }

    if (is_current) {
        const char* help = text + std::strlen(text) + 1;
        // An item without help leaves the help line as it was: the help of
        // the item before it stays readable.
        if (help[0] != '\0') {
            vid_select_attribute(menu->title_attr);
            if ((menu->options & OPT_NO_HELP) == 0) {
                vid_goto(static_cast<uint8_t>(menu->top + menu->dy - 1),
                         static_cast<uint8_t>(menu->left + 2));
                if (menu->dx > 3) {
                    menu_write_field(shown_text(menu, help), static_cast<uint16_t>(menu->dx - 3));
                }
            }
        }
    } else if ((menu->options & OPT_HOT_MARK) != 0 && selectable) {
        HotKey hot;
        if (menu_hot_key(text, &hot)) {
            vid_select_attribute(menu->hot_attr);
            vid_goto(row, static_cast<uint8_t>(menu->left + e->col + hot.position - 1));
            for (uint8_t k = 0; k < hot.length; ++k) {
                vid_write_char(static_cast<uint8_t>(text[hot.position - 1 + k]));
            }
        }
    }

    vid_swap_attribute_bank(bank);
}

bool menu_hot_key(const char* text, HotKey* hot_key) {
    for (unsigned p = 1;; ++p) {
        const uint8_t c = static_cast<uint8_t>(text[p - 1]);
        if (c == 0 || c == LITERAL_PREFIX) {
            return false;
        }
        if (c == BLANK || c == '[' || (c >= 'a' && c <= 'z')) {
            continue;
        }
        uint8_t length = 1;
        const uint8_t next = static_cast<uint8_t>(text[p]);
        if (c == 'F' && next >= '1' && next <= '9') {
            // A function key name, F1 to F10.
            length = (next == '1' && text[p + 1] == '0') ? 3 : 2;
        }
        hot_key->position = static_cast<uint8_t>(p);
        hot_key->length = length;
        return true;
    }
}

void menu_write_field(const char* text, uint16_t cells) {
    uint16_t written = 0;
    while (written < cells && text[written] != '\0') {
        vid_write_char(static_cast<uint8_t>(text[written]));
        ++written;
    }
    // The rest is blanked without moving, so a highlight bar always covers
    // the whole field.
    if (written < cells) {
        vid_repeat_char(BLANK, static_cast<uint16_t>(cells - written));
    }
}

uint8_t menu_item_at(Menu* menu, uint8_t row, uint8_t column) {
    // The cells menu_draw_item writes: the lead cell and the text field.
    for (unsigned i = 1; i <= menu->item_count; ++i) {
        const MenuItem* e = menu_item(menu, static_cast<uint8_t>(i));
        const unsigned lead = unsigned{menu->left} + e->col - 1u;
        const unsigned last = unsigned{menu->left} + e->col + e->width;
        if (unsigned{menu->top} + e->row == row && column >= lead && column <= last) {
            return static_cast<uint8_t>(i);
        }
    }
    return 0;
}
