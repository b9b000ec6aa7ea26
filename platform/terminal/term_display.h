// Frames on the terminal, the notice shown while it is too small, and what
// an end leaves on it.
//
// The display knows what the terminal can do (terminfo, its size, the
// locale's characters, the palette) and what it shows; it is given frames
// of the PC's page and turns each into the one write the terminal layer
// makes of it.  At the end it leaves the terminal as the user should find
// it: an error box copied onto the normal screen, or, where the page could
// not be seen, written out as text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/term_caps.h"
#include "platform/terminal/term_render.h"

class TermDisplay {
public:
    // Reads what the terminal can do and decides how colours are shown;
    // tells the ways out which bytes give the terminal back.  True when the
    // terminal is to be shown as a monochrome display.
    bool open();
    // The next frame clears the terminal first (the mode was set).
    void clear_next() { clear_pending_ = true; }

    // Whether the terminal should be asked whether it shows direct colour:
    // nothing else settled it, and it is not of a family that shows what
    // it does not know as text.
    bool open_to_answer() const { return open_to_answer_; }
    // Writes a question to the terminal, on the screen the frames go to,
    // before the first frame, which clears whatever it left there.
    void ask(const char* question);
    // The terminal said it shows direct colour: the palette decided again
    // with that answer (the PC's exact colours, unless the environment
    // settled it), from the next frame on, every cell drawn again.
    void answered_direct_colour();

    // Takes a resize or a return from a stop into account.
    void update_size();
    bool too_small() const { return caps_.columns < TERM_COLUMNS || caps_.rows < TERM_ROWS - 1; }

    // Shows the frame, or the size notice while the terminal is too small,
    // then rings the bell when asked.  The `last` frame waits for the
    // terminal only as the ways out do.
    void show(const Frame& frame, bool bell, bool last = false);
    // The end of a run with this status, the terminal given back: after an
    // error (a status other than 0) the rows drawn since the last frame,
    // which are the error box's, stay on the user's screen.
    void finish(int code, Frame frame, bool bell);

private:
    void enter_screen(std::string& out);
    // Writes what tty_frame_begin() began.
    void write(const std::string& out, bool last);
    void write_page_text(const uint8_t* cells);
    void use_palette(Palette palette);

    TermCaps caps_;
    PaletteFacts facts_;  // what decided the palette, kept for a late answer
    TermRenderer renderer_;
    std::string mouse_on_;  // empty when QVCONFIG_MOUSE=off
    bool clear_pending_ = false;
    bool notice_shown_ = false;
    bool screen_entered_ = false;
    bool leave_restores_cursor_ = false;  // leaving the alternate screen puts the cursor back
    bool open_to_answer_ = false;
    uint8_t last_frame_[TERM_CELLS * 2] = {};  // the page as last shown
};
