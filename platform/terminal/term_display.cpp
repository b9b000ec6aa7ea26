#include "platform/terminal/term_display.h"

#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/terminal/term_ask.h"
#include "platform/terminal/term_caps.h"
#include "platform/terminal/term_tty.h"

namespace {

// Mouse reports: button presses and releases (1000, no motion), in the SGR
// form (1006), which has no limit on the column and tells which button was
// released.  On with the screens, off wherever the terminal is given back.
constexpr const char* MOUSE_ON = "\x1b[?1000h\x1b[?1006h";
constexpr const char* MOUSE_OFF = "\x1b[?1006l\x1b[?1000l";

}  // namespace

bool TermDisplay::open() {
    int colours = 0;
    caps_ = term_caps_query(TERMINAL_OUT, &colours);
    caps_.charset = term_charset_for_locale(caps_.lines);
    facts_.no_color = std::getenv("NO_COLOR");
    facts_.qvconfig_palette = std::getenv("QVCONFIG_PALETTE");
    facts_.colorterm = std::getenv("COLORTERM");
    facts_.colours = colours;
    facts_.direct_colour = caps_.direct_colour;
    PaletteChoice choice = term_choose_palette(facts_);
    use_palette(choice.palette);
    open_to_answer_ = term_palette_open_to_answer(facts_) && term_may_ask(std::getenv("TERM"), std::getenv("STY"));

    const char* mouse_setting = std::getenv("QVCONFIG_MOUSE");
    const bool mouse = mouse_setting == nullptr || std::strcmp(mouse_setting, "off") != 0;
    mouse_on_ = mouse ? MOUSE_ON : "";
    const std::string mouse_off = mouse ? MOUSE_OFF : "";
    std::string restore = mouse_off;
    TermRenderer::restore_sequence(caps_, restore);
    // Where leaving the alternate screen puts the cursor back (1049, or
    // DECRC after 47), bytes written on the alternate screen just before
    // leaving it change nothing the user sees, except on a terminal that
    // ignores the alternate screen (GNU screen without `altscreen on`):
    // there they fix what the page leaves behind.
    const std::string& leave_screen = caps_.leave_screen;
    leave_restores_cursor_ = leave_screen.find("1049") != std::string::npos ||
                             leave_screen.find("\x1b" "8") != std::string::npos;
    // With an alternate screen the user's own screen comes back as it
    // was; where it was ignored, the page stays, less its row of key
    // hints, on which the shell then starts.  Without one the shell that
    // follows prompts on the last row, so the page stays whole on a
    // terminal of exactly 25 rows.
    std::string leave = caps_.enter_screen.empty() ? "\x1b[25;1H" + restore
                        : leave_restores_cursor_ ? restore + "\x1b[25;1H\x1b[K" + leave_screen
                                                 : restore + leave_screen;
    restore += leave_screen;
    if (!tty_set_ways_out(restore, leave)) {
        caps_.enter_screen.clear();
        caps_.leave_screen.clear();
        leave_restores_cursor_ = false;
        restore = mouse_off;
        TermRenderer::restore_sequence(caps_, restore);
        leave = "\x1b[25;1H" + restore;
        tty_set_ways_out(restore, leave);
    }
    renderer_.set_caps(caps_);
    clear_pending_ = true;
    return choice.monochrome;
}

void TermDisplay::update_size() {
    if (!tty_take_repaint()) return;
    int colours = 0;
    TermCaps fresh = term_caps_query(TERMINAL_OUT, &colours);
    caps_.columns = fresh.columns;
    caps_.rows = fresh.rows;
    renderer_.set_caps(caps_);
    // After a stop the terminal's cursor and pen are its own again.
    renderer_.forget();
    clear_pending_ = true;
    // Back from a stop: the normal screen is showing.
    if (tty_take_screen_left()) screen_entered_ = false;
}

void TermDisplay::enter_screen(std::string& out) {
    if (screen_entered_) return;
    out += caps_.enter_screen;
    out += mouse_on_;  // again after a stop, which turned it off
    screen_entered_ = true;
    clear_pending_ = true;
}

void TermDisplay::ask(const char* question) {
    tty_frame_begin();
    std::string out;
    update_size();
    enter_screen(out);
    out += question;
    write(out, false);
}

void TermDisplay::use_palette(Palette palette) {
    caps_.palette = palette;
    // Intensity is a colour of its own in these palettes, never bold.
    if (palette != Palette::TERMINAL) caps_.colours = 16;
}

void TermDisplay::answered_direct_colour() {
    facts_.answered_direct = true;
    const Palette palette = term_choose_palette(facts_).palette;
    if (palette == caps_.palette) return;
    use_palette(palette);
    renderer_.set_caps(caps_);
    renderer_.forget();
}

void TermDisplay::show(const Frame& frame, bool bell, bool last) {
    tty_frame_begin();
    std::string out;
    update_size();
    enter_screen(out);
    if (too_small()) {
        if (!notice_shown_) {
            renderer_.clear(out);
            // Cut to the width, but always saying the size it needs.
            std::string size = std::to_string(caps_.columns) + " x " + std::to_string(caps_.rows);
            std::size_t room = caps_.columns > 1 ? static_cast<std::size_t>(caps_.columns - 1) : 0;
            std::string notice = "qvconfig needs 80 x 24 or more; this terminal is " + size;
            if (notice.size() > room) notice = "qvconfig needs 80 x 24 (" + size + ")";
            if (notice.size() > room) notice = "needs 80 x 24";
            if (notice.size() > room) notice = "80x24";
            if (notice.size() > room) notice.resize(room);
            out += notice;
            renderer_.forget();
            notice_shown_ = true;
            clear_pending_ = true;
        }
    } else {
        notice_shown_ = false;
        if (clear_pending_) {
            renderer_.clear(out);
            clear_pending_ = false;
        }
        renderer_.render(frame, out);
        std::memcpy(last_frame_, frame.cells, sizeof last_frame_);
    }
    if (bell) out += '\a';
    write(out, last);
}

void TermDisplay::write(const std::string& out, bool last) {
    // Refused: what the terminal shows is unknown.
    if (!tty_frame_write(out.data(), out.size(), last)) {
        renderer_.forget();
        clear_pending_ = true;
    }
}

void TermDisplay::finish(int code, Frame frame, bool bell) {
    // An end on an error box: the rows drawn since the last wait for a
    // key, which are the box's, go onto the normal screen too, from the
    // first such row to the last.
    int first_copied = TERM_ROWS, last_copied = -1;
    if (code != 0 && !caps_.enter_screen.empty()) {
        const uint8_t* cells = frame.cells;
        for (int row = 0; row < TERM_ROWS; ++row) {
            std::size_t at = static_cast<std::size_t>(row * TERM_COLUMNS * 2);
            bool changed = std::memcmp(cells + at, last_frame_ + at, TERM_COLUMNS * 2) != 0;
            bool blank = true;
            for (int column = 0; column < TERM_COLUMNS && blank; ++column) {
                uint8_t c = cells[at + static_cast<std::size_t>(column * 2)];
                blank = c == ' ' || c == 0;
            }
            if (!changed || blank) continue;
            if (row < first_copied) first_copied = row;
            last_copied = row;
        }
    }
    // The last frame is what a terminal that ignored the alternate
    // screen keeps: cleared cells in its own colours, the copied rows as
    // they are.  Its cursor stands where the copy will go there, on the
    // first row copied, so that the copy lands on the box itself; a
    // terminal on its alternate screen puts the cursor back on leaving.
    uint32_t copied_rows = 0;
    for (int row = first_copied; row <= last_copied; ++row) copied_rows |= uint32_t{1} << row;
    frame.default_blank_rows = TERM_ALL_ROWS & ~copied_rows;
    if (last_copied >= 0 && leave_restores_cursor_) {
        frame.cursor_row = first_copied;
        frame.cursor_column = 0;
    }
    show(frame, bell, true);
    bool page_unseen = notice_shown_;
    TtyPlannedEnd end;
    tty_give_back(false, true);
    if (page_unseen) {
        write_page_text(frame.cells);
    } else {
        std::string copy;
        for (int row = first_copied; row <= last_copied; ++row) {
            renderer_.inline_row(frame.cells + row * TERM_COLUMNS * 2, frame.monochrome, copy);
            copy += "\r\n";
        }
        if (!copy.empty()) tty_write_on_the_way_out(TERMINAL_OUT, copy.data(), copy.size());
    }
    // A stop during the last frame may have left it non-blocking.
    tty_put_flags_back();
}

// The page's text, for a run that ends while the terminal is too small
// to show it: an error box would otherwise go unseen.  Frames are left
// out; every other cell becomes its glyph.
void TermDisplay::write_page_text(const uint8_t* cells) {
    // Below the size notice, which leaves the cursor on its own line.
    std::string text = "\n";
    for (int row = 0; row < TERM_ROWS; ++row) {
        std::string line;
        std::size_t used = 0;
        for (int column = 0; column < TERM_COLUMNS; ++column) {
            uint8_t c = cells[(row * TERM_COLUMNS + column) * 2];
            if (c == 0 || c == ' ' || term_frame_glyph(c)) {
                line += ' ';
                continue;
            }
            char glyph[4];
            if (caps_.charset == nullptr) {
                line.append(glyph, cp437_to_utf8(c, glyph));
            } else {
                // Plain text: in the locale's own characters, never
                // through the line-drawing set.
                const TermGlyph& g = caps_.charset->glyphs[c];
                if (g.line_drawing) line += '?';
                else line.append(g.bytes, g.length);
            }
            used = line.size();
        }
        line.resize(used);
        std::size_t lead = line.find_first_not_of(' ');
        if (lead != std::string::npos) {
            text.append(line, lead);
            text += '\n';
        }
    }
    if (text.size() == 1) return;
    tty_write_on_the_way_out(2, text.data(), text.size());
}
