// Menu interaction: keys move the highlight between the items a run may
// reach and end the run on one of them.
//
// Movement by arrow follows where items stand on the screen (their col and
// row), not their numbers, so one set of rules serves a column of choices, a
// row of buttons or a grid.  Every step keeps the best candidate so far and
// takes a new one only when it is strictly nearer; the order in which the
// items are looked at therefore settles ties, and that order is part of the
// behaviour.  All movement goes through menu_handle_key, which leaves in
// `state` whether the highlight moved or the run is done.
#include "menu/menu.h"

#include "screen/keyboard.h"

namespace {

constexpr uint8_t NO_DISTANCE = 127;  // worse than any distance a step will take

bool is_candidate(Menu* m, unsigned i) {
    return (menu_item(m, static_cast<uint8_t>(i))->flags & (ITEM_SELECTABLE | ITEM_REACHABLE)) != 0;
}

uint8_t distance(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a > b ? a - b : b - a); }

enum class Axis { horizontal, vertical };

// One step in a direction: candidates strictly on that side of the current
// item, nearest first along the other axis and then along this one.
// Horizontal steps scan from the last item down, vertical ones from the
// first up, which decides which of two equally near items wins.
void menu_step(Menu* m, Axis axis, bool forward) {
    const MenuItem* from = menu_item(m, m->current);
    const uint8_t cc = from->col;
    const uint8_t cr = from->row;
    uint8_t best_across = NO_DISTANCE;
    uint8_t best_along = NO_DISTANCE;
    uint8_t best = 0;
    const unsigned count = m->item_count;
    for (unsigned n = 0; n < count; ++n) {
        const unsigned j = axis == Axis::horizontal ? count - n : n + 1;
        if (j == m->current || !is_candidate(m, j)) {
            continue;
        }
        const MenuItem* e = menu_item(m, static_cast<uint8_t>(j));
        const uint8_t here = axis == Axis::horizontal ? e->col : e->row;
        const uint8_t origin = axis == Axis::horizontal ? cc : cr;
        if (forward ? here <= origin : here >= origin) {
            continue;
        }
        const uint8_t across = axis == Axis::horizontal ? distance(e->row, cr) : distance(e->col, cc);
        const uint8_t along = distance(here, origin);
        if (across < best_across || (across == best_across && along < best_along)) {
            best_across = across;
            best_along = along;
            best = static_cast<uint8_t>(j);
        }
    }
    if (best != 0) {
        m->current = best;
    }
}

// The next candidate by number, cyclically, looking past the current item.
void menu_cycle(Menu* m, bool forward) {
    const unsigned count = m->item_count;
    unsigned i = m->current;
    for (;;) {
        i = forward ? (i >= count ? 1 : i + 1) : (i <= 1 ? count : i - 1);
        if (i == m->current) {
            return;
        }
        if (is_candidate(m, i)) {
            m->current = static_cast<uint8_t>(i);
            return;
        }
    }
}

bool hot_key_matches(const char* text, const HotKey& hot, uint8_t c, uint8_t scan) {
    const char* key = text + hot.position - 1;
    if (hot.length == 1) {
        return static_cast<uint8_t>(key[0]) == c;
    }
    if (c != 0) {
        return false;  // a function key has no character
    }
    if (hot.length == 3) {
        return scan == key_scan(KEY_F10);
    }
    return scan == key_scan(KEY_F1) + (key[1] - '1');
}

bool moved(const Menu* m) { return (m->state & STATE_MOVED) != 0; }

}  // namespace

void menu_step_left(Menu* menu) { menu_step(menu, Axis::horizontal, false); }
void menu_step_right(Menu* menu) { menu_step(menu, Axis::horizontal, true); }
void menu_step_up(Menu* menu) { menu_step(menu, Axis::vertical, false); }
void menu_step_down(Menu* menu) { menu_step(menu, Axis::vertical, true); }
void menu_next_item(Menu* menu) { menu_cycle(menu, true); }
void menu_previous_item(Menu* menu) { menu_cycle(menu, false); }

void menu_match_hot_key(Menu* menu, uint16_t key) {
    uint8_t c = key_char(key);
    if (c >= 'a' && c <= 'z') {
        c = static_cast<uint8_t>(c - 0x20);
    }
    const unsigned count = menu->item_count;
    unsigned i = menu->current;
    // The current item first, so that its own hot key chooses it.
    for (unsigned n = 0; n < count; ++n, i = i >= count ? 1 : i + 1) {
        if (!is_candidate(menu, i)) {
            continue;
        }
        const char* text = menu_item_text(menu, static_cast<uint8_t>(i));
        HotKey hot;
        if (menu_hot_key(text, &hot) && hot_key_matches(text, hot, c, key_scan(key))) {
            menu->current = static_cast<uint8_t>(i);
            menu->state |= STATE_DONE;
            return;
        }
    }
}

void menu_handle_key(Menu* menu, uint16_t key) {
    menu->state = 0;
    const uint8_t old = menu->current;
    const uint8_t scan = key_scan(key);
    if (scan == key_scan(KEY_ENTER)) {
        menu->state |= STATE_DONE;
    } else if (scan == key_scan(KEY_LEFT)) {
        menu_step_left(menu);
    } else if (scan == key_scan(KEY_RIGHT)) {
        menu_step_right(menu);
    } else if (scan == key_scan(KEY_UP)) {
        menu_step_up(menu);
    } else if (scan == key_scan(KEY_DOWN)) {
        menu_step_down(menu);
    } else if (key == KEY_TAB) {
        menu_next_item(menu);
    } else if (key == KEY_SHIFT_TAB) {
        menu_previous_item(menu);
    } else if (key_char(key) == key_char(KEY_SPACE)) {
        menu_next_item(menu);
    } else {
        menu_match_hot_key(menu, key);
    }
    if (menu->current != old) {
        menu->state |= STATE_MOVED;
    }
    menu->result = menu_item(menu, menu->current)->value;
}

void menu_walk(Menu* menu, uint16_t key) {
    // Each step moves strictly one way, so the walk ends.
    do {
        menu_handle_key(menu, key);
    } while (moved(menu));
}

void menu_dispatch_key(Menu* menu, uint16_t key) {
    const uint8_t scan = key_scan(key);
    const bool wrap = (menu->options2 & OPT2_WRAP) != 0;
    // An arrow that finds nothing its way sends the highlight as far as it
    // goes the other way.  These keys always ask for a redraw, even when
    // the highlight stays: the same item is then drawn twice.
    if (wrap && scan == key_scan(KEY_LEFT)) {
        menu_handle_key(menu, KEY_LEFT);
        if (!moved(menu)) {
            menu_walk(menu, KEY_RIGHT);
        }
    } else if (wrap && scan == key_scan(KEY_RIGHT)) {
        menu_handle_key(menu, KEY_RIGHT);
        if (!moved(menu)) {
            menu_walk(menu, KEY_LEFT);
        }
    } else if (wrap && scan == key_scan(KEY_UP)) {
        menu_handle_key(menu, KEY_UP);
        if (!moved(menu)) {
            menu_walk(menu, KEY_DOWN);
        }
    } else if (wrap && scan == key_scan(KEY_DOWN)) {
        menu_handle_key(menu, KEY_DOWN);
        if (!moved(menu)) {
            menu_walk(menu, KEY_UP);
        }
    } else if (scan == key_scan(KEY_HOME)) {
        menu_walk(menu, KEY_UP);
        menu_walk(menu, KEY_LEFT);
    } else if (scan == key_scan(KEY_END)) {
        menu_walk(menu, KEY_DOWN);
        menu_walk(menu, KEY_RIGHT);
    } else if (scan == key_scan(KEY_PGUP)) {
        menu_walk(menu, KEY_UP);
    } else if (scan == key_scan(KEY_PGDN)) {
        menu_walk(menu, KEY_DOWN);
    } else {
        menu_handle_key(menu, key);
        return;
    }
    menu->state |= STATE_MOVED;
}

// The mouse adds nothing a key cannot do: a left click on a candidate is
// the keys that move there followed by Enter, the wheel is Up and Down.
// Anything else (a right click, a click on a fixed line, the frame or beside
// the menu) leaves `state` at 0, as a key without a meaning does.
void menu_dispatch_mouse(Menu* menu, uint16_t word) {
    const uint8_t action = mouse_action(word);
    if (action == MOUSE_WHEEL_UP || action == MOUSE_WHEEL_DOWN) {
        menu_dispatch_key(menu, action == MOUSE_WHEEL_UP ? KEY_UP : KEY_DOWN);
        return;
    }
    menu->state = 0;
    const uint8_t item = menu_item_at(menu, static_cast<uint8_t>(mouse_row(word) + 1),
                                      static_cast<uint8_t>(mouse_column(word) + 1));
    if (action != MOUSE_LEFT_CLICK || item == 0 || !is_candidate(menu, item)) {
        return;
    }
    if (item != menu->current) {
        menu->current = item;
        menu->state |= STATE_MOVED;
    }
    menu->state |= STATE_DONE;
    menu->result = menu_item(menu, item)->value;
}

uint16_t menu_run(Menu* menu) {
    for (;;) {
        const uint16_t key = kbd_get_input();
        const bool mouse = is_mouse_word(key);
        if (!mouse && key_char(key) == key_char(KEY_ESC)) {
            return 0;  // Ctrl-[ too: only the character is looked at
        }
        const uint8_t old = menu->current;
        if (mouse) {
            menu_dispatch_mouse(menu, key);
        } else {
            menu_dispatch_key(menu, key);
        }
        if ((menu->state & STATE_MOVED) != 0) {
            menu_draw_item(menu, old);
            menu_draw_item(menu, menu->current);
        }
        if ((menu->state & STATE_DONE) != 0) {
            return menu->result;
        }
    }
}
