#include "platform/terminal/term_render.h"

#include "platform/cp437.h"

namespace {

// A look: the glyph byte in bits 0-7, the style above it.
constexpr uint32_t STYLE_SHIFT = 8;
constexpr uint16_t STYLE_FG_MASK = 0x001F;     // 0-15, or FG_DEFAULT
constexpr uint16_t STYLE_BG_SHIFT = 5;
constexpr uint16_t STYLE_BG_MASK = 0x01E0;     // 0-7, or BG_DEFAULT
constexpr uint16_t STYLE_BOLD = 0x0200;
constexpr uint16_t STYLE_UNDERLINE = 0x0400;
constexpr uint16_t STYLE_BLINK = 0x0800;
constexpr uint16_t STYLE_REVERSE = 0x1000;
constexpr uint16_t FG_DEFAULT = 16;
constexpr uint16_t BG_DEFAULT = 8;
constexpr uint16_t STYLE_DEFAULT = FG_DEFAULT | (BG_DEFAULT << STYLE_BG_SHIFT);

// PC attribute colours are blue-green-red from bit 0; ANSI colours are
// red-green-blue.  The swap of red and blue is its own inverse.
constexpr uint8_t pc_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// PC attribute bits.
constexpr uint8_t ATTR_FOREGROUND = 0x07;
constexpr uint8_t ATTR_INTENSITY = 0x08;
constexpr uint8_t ATTR_BACKGROUND = 0x70;
constexpr uint8_t ATTR_BLINK = 0x80;

uint16_t fg_of(uint16_t style) { return style & STYLE_FG_MASK; }
uint16_t bg_of(uint16_t style) { return (style & STYLE_BG_MASK) >> STYLE_BG_SHIFT; }

void append_number(std::string& out, int n) {
    char digits[12];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (length > 0) out += digits[--length];
}

// CSI n letter, with n left out when it is 1.
std::string csi_count(int n, char letter) {
    std::string s = "\x1b[";
    if (n != 1) append_number(s, n);
    s += letter;
    return s;
}

std::string cursor_position(int row, int column) {
    std::string s = "\x1b[";
    if (row != 0 || column != 0) append_number(s, row + 1);
    if (column != 0) {
        s += ';';
        append_number(s, column + 1);
    }
    s += 'H';
    return s;
}

}  // namespace

// Nearest by RGB distance among the 6x6x6 cube (levels 0, 95, 135, 175,
// 215, 255) and the grey ramp (8 + 10 n); docs/colours.md has the distances.
const uint8_t term_pc_cube256[16] = {16, 19, 34, 37, 124, 127, 130, 248,
                                     240, 63, 83, 87, 203, 207, 227, 231};

namespace {

// The SGR parameters of one half of the pen: a foreground (ANSI index 0-15
// or FG_DEFAULT) or a background (0-7 or BG_DEFAULT).
void append_colour(std::string& out, Palette palette, bool background, uint16_t index) {
    if (background ? index == BG_DEFAULT : index == FG_DEFAULT) {
        append_number(out, background ? 49 : 39);
        return;
    }
    if (palette == Palette::TERMINAL) {
        append_number(out, background ? 40 + index : index < 8 ? 30 + index : 90 + index - 8);
        return;
    }
    // Back to the PC's numbering: the low three bits swap red and blue.
    uint16_t pc = static_cast<uint16_t>((index & 8) | pc_to_ansi[index & 7]);
    out += background ? "48;" : "38;";
    if (palette == Palette::CUBE256) {
        out += "5;";
        append_number(out, term_pc_cube256[pc]);
        return;
    }
    uint32_t rgb = VIDEO_COLOUR_RGB[pc];
    out += "2;";
    append_number(out, static_cast<int>(rgb >> 16));
    out += ';';
    append_number(out, static_cast<int>((rgb >> 8) & 0xFF));
    out += ';';
    append_number(out, static_cast<int>(rgb & 0xFF));
}

}  // namespace

uint32_t term_cell_look(uint8_t character, uint8_t attribute, bool monochrome, int colours) {
    uint8_t glyph = character == 0 ? 0x20 : character;
    uint8_t foreground = attribute & ATTR_FOREGROUND;
    uint8_t background = (attribute & ATTR_BACKGROUND) >> 4;
    uint16_t style;
    if (monochrome) {
        // The monochrome display knows only these looks: black on black is
        // invisible, black on grey is reverse, blue is underlined.
        if (foreground == 0 && background == 0) return 0x20 | (uint32_t{STYLE_DEFAULT} << STYLE_SHIFT);
        style = STYLE_DEFAULT;
        if (foreground == 0 && background == 7) style |= STYLE_REVERSE;
        else if (foreground == 1) style |= STYLE_UNDERLINE;
    } else {
        uint16_t fg = pc_to_ansi[foreground];
        style = static_cast<uint16_t>(pc_to_ansi[background] << STYLE_BG_SHIFT);
        if ((attribute & ATTR_INTENSITY) && colours >= 16) fg += 8;
        style |= fg;
    }
    if ((attribute & ATTR_INTENSITY) && (monochrome || colours < 16)) style |= STYLE_BOLD;
    if (attribute & ATTR_BLINK) style |= STYLE_BLINK;
    return glyph | (uint32_t{style} << STYLE_SHIFT);
}

void TermRenderer::clear(std::string& out) {
    line_drawing_off(out);
    out += "\x1b[0m\x1b[H\x1b[2J";
    pen_ = STYLE_DEFAULT;
    row_ = 0;
    column_ = 0;
    for (uint32_t& cell : shown_) cell = 0x20 | (uint32_t{STYLE_DEFAULT} << STYLE_SHIFT);
}

void TermRenderer::forget() {
    for (uint32_t& cell : shown_) cell = UNKNOWN;
    pen_ = -1;
    row_ = -1;
    column_ = -1;
    visible_ = -1;
    block_ = -1;
    line_drawing_ = -1;
}

void TermRenderer::inline_row(const uint8_t* cells, bool monochrome, std::string& out) {
    pen_ = -1;
    for (int column = 0; column < TERM_COLUMNS; ++column) {
        uint32_t look = term_cell_look(cells[2 * column], cells[2 * column + 1], monochrome, caps_.colours);
        set_pen(static_cast<uint16_t>(look >> STYLE_SHIFT), out);
        put_glyph(static_cast<uint8_t>(look & 0xFF), out);
    }
    out += "\x1b[0m";
    pen_ = -1;
    row_ = column_ = -1;
}

void TermRenderer::restore_sequence(const TermCaps& caps, std::string& out) {
    out += "\x1b[0m\x1b[?25h";
    if (caps.cursor == CursorShapeControl::DECSCUSR) out += "\x1b[0 q";
    if (caps.cursor == CursorShapeControl::LINUX_CONSOLE) out += "\x1b[?0c";
    if (caps.charset != nullptr) out += caps.charset->off;
}

std::size_t TermRenderer::glyph_length(uint8_t glyph) const {
    if (caps_.charset != nullptr) return caps_.charset->glyphs[glyph].length;
    char scratch[4];
    return cp437_to_utf8(glyph, scratch);
}

void TermRenderer::append_glyph(uint8_t glyph, int* line_drawing, std::string& out) const {
    const TermCharset* charset = caps_.charset;
    if (charset == nullptr) {
        char utf8[4];
        out.append(utf8, cp437_to_utf8(glyph, utf8));
        return;
    }
    const TermGlyph& g = charset->glyphs[glyph];
    if (charset->on[0] != 0 && *line_drawing != static_cast<int>(g.line_drawing)) {
        out += g.line_drawing ? charset->on : charset->off;
        *line_drawing = g.line_drawing;
    }
    out.append(g.bytes, g.length);
}

// Between frames the terminal is left in its own character set, so that
// whatever else reaches it (a notice, the shell after the end) reads right.
void TermRenderer::line_drawing_off(std::string& out) {
    if (caps_.charset == nullptr || caps_.charset->off[0] == 0 || line_drawing_ == 0) return;
    out += caps_.charset->off;
    line_drawing_ = 0;
}

void TermRenderer::move_to(int row, int column, std::string& out) {
    if (row == row_ && column == column_) return;
    std::string best = cursor_position(row, column);
    if (row_ >= 0 && column_ >= 0) {
        std::string vertical;
        if (row == row_ + 1) vertical = "\n";  // raw output: a line feed keeps the column
        else if (row > row_) vertical = csi_count(row - row_, 'B');
        else if (row < row_) vertical = csi_count(row_ - row, 'A');

        std::string horizontal;
        int line_drawing_after = line_drawing_;  // changed by re-sent glyphs
        if (column > column_) {
            horizontal = csi_count(column - column_, 'C');
            // Re-sending the glyphs already there is often shorter than a
            // movement, when they are known and in the current pen.
            if (row == row_ && column - column_ <= 6 && pen_ >= 0) {
                std::string glyphs;
                int line_drawing = line_drawing_;
                bool usable = true;
                for (int c = column_; c < column && usable; ++c) {
                    uint32_t cell = shown_[row * TERM_COLUMNS + c];
                    if (cell == UNKNOWN || (cell >> STYLE_SHIFT) != static_cast<uint32_t>(pen_)) {
                        usable = false;
                        break;
                    }
                    append_glyph(static_cast<uint8_t>(cell & 0xFF), &line_drawing, glyphs);
                }
                if (usable && glyphs.size() < horizontal.size()) {
                    horizontal = glyphs;
                    line_drawing_after = line_drawing;
                }
            }
        } else if (column < column_) {
            horizontal = csi_count(column_ - column, 'D');
            std::string home = "\r";
            if (column > 0) home += csi_count(column, 'C');
            if (home.size() < horizontal.size()) horizontal = home;
            if (column_ - column < static_cast<int>(horizontal.size()))
                horizontal.assign(static_cast<std::size_t>(column_ - column), '\b');
        }
        if (vertical.size() + horizontal.size() < best.size()) {
            best = vertical + horizontal;
            line_drawing_ = line_drawing_after;
        }
    }
    out += best;
    row_ = row;
    column_ = column;
}

void TermRenderer::set_pen(uint16_t style, std::string& out) {
    if (pen_ == style) return;
    const Palette palette = caps_.palette;
    auto colour_codes = [palette](uint16_t s, bool with_defaults, std::string& into) {
        uint16_t fg = fg_of(s);
        uint16_t bg = bg_of(s);
        if (fg != FG_DEFAULT || with_defaults) {
            into += ';';
            append_colour(into, palette, false, fg);
        }
        if (bg != BG_DEFAULT || with_defaults) {
            into += ';';
            append_colour(into, palette, true, bg);
        }
    };
    struct Flag {
        uint16_t bit;
        const char* on;
        const char* off;
    };
    static constexpr Flag flags[] = {{STYLE_BOLD, ";1", ";22"},
                                     {STYLE_UNDERLINE, ";4", ";24"},
                                     {STYLE_BLINK, ";5", ";25"},
                                     {STYLE_REVERSE, ";7", ";27"}};

    std::string full = ";0";
    for (const Flag& f : flags)
        if (style & f.bit) full += f.on;
    colour_codes(style, false, full);

    std::string best = full;
    if (pen_ >= 0) {
        uint16_t old = static_cast<uint16_t>(pen_);
        std::string step;
        for (const Flag& f : flags)
            if ((style & f.bit) != (old & f.bit)) step += (style & f.bit) ? f.on : f.off;
        // Normal intensity (22) also ends bold; order the codes so that a
        // change of colour is never undone.
        uint16_t fg = fg_of(style), bg = bg_of(style);
        if (fg != fg_of(old)) {
            step += ';';
            append_colour(step, palette, false, fg);
        }
        if (bg != bg_of(old)) {
            step += ';';
            append_colour(step, palette, true, bg);
        }
        if (step.size() < full.size()) best = step;
    }
    out += "\x1b[";
    out.append(best, 1, std::string::npos);
    out += 'm';
    pen_ = style;
}

void TermRenderer::put_glyph(uint8_t glyph, std::string& out) { append_glyph(glyph, &line_drawing_, out); }

void TermRenderer::render(const Frame& frame, std::string& out) {
    uint32_t want[TERM_CELLS];
    for (int i = 0; i < TERM_CELLS; ++i) {
        want[i] = term_cell_look(frame.cells[2 * i], frame.cells[2 * i + 1], frame.monochrome,
                                 caps_.colours);
        if ((frame.default_blank_rows >> (i / TERM_COLUMNS) & 1) != 0 && (want[i] & 0xFF) == 0x20 &&
            ((want[i] >> STYLE_SHIFT) & ~uint32_t{STYLE_FG_MASK | STYLE_BOLD}) == 0)
            want[i] = 0x20 | (uint32_t{STYLE_DEFAULT} << STYLE_SHIFT);
    }

    // A terminal of 24 rows shows the page without its last row.
    const int rows = caps_.rows < TERM_ROWS ? caps_.rows : TERM_ROWS;
    for (int row = 0; row < rows; ++row) {
        int column = 0;
        while (column < TERM_COLUMNS) {
            int i = row * TERM_COLUMNS + column;
            if (shown_[i] == want[i]) {
                ++column;
                continue;
            }
            // The run of cells that look the same, and the part of it that
            // has to change.
            int run = 1;
            while (column + run < TERM_COLUMNS && want[i + run] == want[i]) ++run;
            int changed = run;
            while (shown_[i + changed - 1] == want[i]) --changed;

            uint8_t glyph = static_cast<uint8_t>(want[i] & 0xFF);
            uint16_t style = static_cast<uint16_t>(want[i] >> STYLE_SHIFT);
            move_to(row, column, out);
            set_pen(style, out);

            std::size_t print_cost = glyph_length(glyph) * static_cast<std::size_t>(changed);
            bool erasable = glyph == 0x20 && (style & (STYLE_UNDERLINE | STYLE_REVERSE)) == 0 &&
                            (caps_.bce || bg_of(style) == BG_DEFAULT);
            // Erasing to the end of the line also clears the terminal past
            // column 80, which is harmless only in its default colours.
            bool erase_line = erasable && column + run == TERM_COLUMNS &&
                              (caps_.columns == TERM_COLUMNS || bg_of(style) == BG_DEFAULT);
            // After an erase the cursor has not moved: count a movement.
            constexpr std::size_t MOVE_GUESS = 4;
            std::string erase = csi_count(changed, 'X');
            std::string repeat;
            if (caps_.rep && changed >= 2) repeat = csi_count(changed - 1, 'b');

            int covered = changed;
            if (erase_line && 3 < print_cost) {
                out += "\x1b[K";
                covered = run;
            } else if (erasable && erase.size() + MOVE_GUESS < print_cost) {
                out += erase;
            } else if (!repeat.empty() && glyph_length(glyph) + repeat.size() < print_cost) {
                put_glyph(glyph, out);
                // libvterm drops the character after a repeat that stops one
                // short of the margin; end such a repeat a cell early.
                if (column + changed == TERM_COLUMNS - 1) {
                    if (changed > 2) out += csi_count(changed - 2, 'b');
                    put_glyph(glyph, out);
                } else {
                    out += repeat;
                }
                column_ += changed;
            } else {
                for (int k = 0; k < changed; ++k) put_glyph(glyph, out);
                column_ += changed;
            }
            // At the right edge the terminal's cursor waits to wrap: its
            // place is no longer a cell.
            if (column_ >= TERM_COLUMNS) column_ = -1;
            for (int k = 0; k < covered; ++k) shown_[i + k] = want[i];
            column += covered;
        }
    }

    bool visible = frame.cursor_visible && frame.cursor_row >= 0 && frame.cursor_row < rows &&
                   frame.cursor_column >= 0 && frame.cursor_column < TERM_COLUMNS;
    if (visible) move_to(frame.cursor_row, frame.cursor_column, out);
    if (visible_ != static_cast<int>(visible)) {
        out += visible ? "\x1b[?25h" : "\x1b[?25l";
        visible_ = visible;
    }
    if (visible && block_ != static_cast<int>(frame.cursor_block)) {
        if (caps_.cursor == CursorShapeControl::DECSCUSR)
            out += frame.cursor_block ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as on the PC
        else if (caps_.cursor == CursorShapeControl::LINUX_CONSOLE)
            out += frame.cursor_block ? "\x1b[?6c" : "\x1b[?2c";
        block_ = frame.cursor_block;
    }
    line_drawing_off(out);
}
