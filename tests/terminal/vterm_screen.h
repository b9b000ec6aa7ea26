// A terminal emulator in the same process, for checking what bytes draw:
// the renderer's output is fed in and the screen read back cell by cell.
// The terminal tests and the render fuzz target share it; programs in a
// pseudo-terminal go through VtSession (vterm_harness.h) instead.
#pragma once

#include <string>

extern "C" {
#include <vterm.h>
}

class VtScreen {
public:
    // rows x columns, as switched on.  latin1: a terminal in a Latin-1
    // locale, whose every byte from A0h is a character of its own (libvterm
    // has no such set: it is given the UTF-8 of each).
    VtScreen(int rows, int columns, bool latin1 = false);
    ~VtScreen();
    VtScreen(const VtScreen&) = delete;
    VtScreen& operator=(const VtScreen&) = delete;

    // As switched on: blank, default pen, cursor shown at the top left.
    void reset();
    void feed(const std::string& bytes);

    VTermScreenCell cell(int row, int column) const;
    // The cell's character; a blank cell reads as a space.
    char32_t character(int row, int column) const;
    VTermPos cursor() const;
    bool cursor_visible() const { return cursor_visible_; }
    int cursor_shape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
    int columns() const { return columns_; }

private:
    int columns_;
    bool latin1_;
    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
    bool cursor_visible_ = true;
    int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
};

// The character a cell shows (a blank reads as a space).
inline char32_t vt_character(const VTermScreenCell& cell) {
    return cell.chars[0] == 0 ? U' ' : cell.chars[0];
}

// Whether two cells look the same: character, colours, bold, underline,
// blink and reverse.
bool vt_same_look(const VTermScreenCell& a, const VTermScreenCell& b);
