/*
 * Feeds bytes to an in-process libvterm terminal and reads back its screen as cells, cursor place,
 * cursor visibility and shape. Input goes through feed into libvterm, which keeps the grid; cell,
 * character and cursor ask it afresh at each call. Visibility and shape arrive through a callback
 * instead, so the constructor installs that before the first reset.
 */
#include "tests/terminal/vterm_screen.h"

#include "platform/cp437.h"

VtScreen::VtScreen(int rows, int columns, bool latin1)
    : columns_(columns), latin1_(latin1), vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    // Answers to queries (the Linux console's cursor shape looks like one to
    // libvterm) go nowhere.
    vterm_output_set_callback(vt_, [](const char*, std::size_t, void*) {}, nullptr);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<VtScreen*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = value->number;
        return 1;
    };
    // libvterm keeps both pointers, not copies, so the object must stay at one address for as long
    // as the terminal lives.
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    reset();
}

VtScreen::~VtScreen() { vterm_free(vt_); }

void VtScreen::reset() {
    vterm_screen_reset(screen_, 1);
    cursor_visible_ = true;
    cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
}

void VtScreen::feed(const std::string& bytes) {
    if (!latin1_) {
        vterm_input_write(vt_, bytes.data(), bytes.size());
    } else {
        std::string converted;
        for (char b : bytes) {
            char utf8[4];
            // The cast comes first because E9h is negative where char is signed; it goes in as C3h
            // A9h.
            converted.append(utf8, utf8_encode(static_cast<uint8_t>(b), utf8));
        }
        vterm_input_write(vt_, converted.data(), converted.size());
    }
    vterm_screen_flush_damage(screen_);
}

VTermScreenCell VtScreen::cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    return c;
}

char32_t VtScreen::character(int row, int column) const { return vt_character(cell(row, column)); }

VTermPos VtScreen::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
}

bool vt_same_look(const VTermScreenCell& a, const VTermScreenCell& b) {
    // Compared through vt_character, so a cell without a character equals one holding a space.
    return vt_character(a) == vt_character(b) && a.attrs.bold == b.attrs.bold &&
           a.attrs.underline == b.attrs.underline && a.attrs.blink == b.attrs.blink &&
           a.attrs.reverse == b.attrs.reverse && vterm_color_is_equal(&a.fg, &b.fg) &&
           vterm_color_is_equal(&a.bg, &b.bg);
}
