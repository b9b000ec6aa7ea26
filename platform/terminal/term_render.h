// Turns the PC text buffer into terminal output.
//
// The renderer remembers what the terminal shows, cell by cell, and for each
// frame emits only the cells that differ, choosing per step the shortest of
// the movements, SGR transitions, erase (ECH/EL) and repeat (REP) forms the
// terminal understands.  It does no I/O: the caller writes the bytes it
// appends, so the output can be replayed through an emulator in tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/term_charset.h"

inline constexpr int TERM_ROWS = 25;
inline constexpr int TERM_COLUMNS = 80;
inline constexpr int TERM_CELLS = TERM_ROWS * TERM_COLUMNS;
inline constexpr uint32_t TERM_ALL_ROWS = (uint32_t{1} << TERM_ROWS) - 1;

enum class CursorShapeControl {
    NONE,           // the terminal cannot change its cursor's shape
    DECSCUSR,       // CSI n SP q (xterm, tmux, VTE, rxvt-unicode)
    LINUX_CONSOLE,  // CSI ? n c
};

// How the PC's sixteen colours reach the terminal.
enum class Palette {
    TERMINAL,  // its own 8 or 16 colours (SGR 30-37, 90-97, 40-47): its theme decides the look
    CUBE256,   // the nearest entries 16-255 of the 256-colour palette (SGR 38;5 / 48;5)
    DIRECT,    // the PC's exact colours (SGR 38;2 / 48;2)
};

struct TermCaps {
    int colours = 8;          // 8 or 16 used: bright foregrounds as bold with 8
    Palette palette = Palette::TERMINAL;  // with CUBE256 or DIRECT, colours is 16
    bool direct_colour = false;  // terminfo says so (the RGB or Tc flag)
    bool bce = true;          // erasing fills with the current background colour
    bool rep = false;         // CSI n b repeats the previous character
    CursorShapeControl cursor = CursorShapeControl::NONE;
    int columns = TERM_COLUMNS;  // the terminal's own size
    int rows = TERM_ROWS;
    // The alternate screen (terminfo smcup/rmcup), empty where it has none.
    std::string enter_screen;
    std::string leave_screen;
    TermLineSet lines;        // the line-drawing set, from terminfo
    // How glyphs reach a terminal outside UTF-8; nullptr: as UTF-8.
    const TermCharset* charset = nullptr;
};

struct Frame {
    const uint8_t* cells = nullptr;  // 4000 bytes: character, attribute
    bool monochrome = false;         // show attributes as a monochrome display does
    int cursor_row = 0;              // 0-based
    int cursor_column = 0;
    bool cursor_visible = false;
    bool cursor_block = true;        // else an underline
    // Rows (bit 0 for row 1) whose blanks on black are drawn in the
    // terminal's own colours: for the screen left behind at the end, so that
    // a light terminal keeps no black block.
    uint32_t default_blank_rows = 0;
};

class TermRenderer {
public:
    void set_caps(const TermCaps& caps) { caps_ = caps; }
    const TermCaps& caps() const { return caps_; }

    // Clears the terminal; afterwards every cell is known to be blank.
    void clear(std::string& out);
    // Forgets what the terminal shows: the next frame draws every cell.
    void forget();
    // Appends what turns the terminal's contents into the frame.
    void render(const Frame& frame, std::string& out);
    // Appends the bytes that give the terminal back its own pen, cursor
    // visibility and cursor shape.
    static void restore_sequence(const TermCaps& caps, std::string& out);
    // Appends one row of cells where the cursor stands, in their colours,
    // then the terminal's own pen: for copying a row to the normal screen.
    void inline_row(const uint8_t* cells, bool monochrome, std::string& out);

private:
    void move_to(int row, int column, std::string& out);
    void set_pen(uint16_t style, std::string& out);
    void put_glyph(uint8_t glyph, std::string& out);
    // Appends a glyph, switching the line-drawing set on or off as it needs;
    // *line_drawing is the set's state before and after (-1 unknown).
    void append_glyph(uint8_t glyph, int* line_drawing, std::string& out) const;
    std::size_t glyph_length(uint8_t glyph) const;
    void line_drawing_off(std::string& out);

    static constexpr uint32_t UNKNOWN = 0xFFFFFFFF;
    TermCaps caps_;
    uint32_t shown_[TERM_CELLS] = {};
    int pen_ = -1;          // the terminal's SGR state as a style, -1 unknown
    int row_ = -1;          // the terminal's cursor, -1 unknown
    int column_ = -1;
    int visible_ = -1;      // cursor visibility shown, -1 unknown
    int block_ = -1;        // cursor shape shown, -1 unknown
    int line_drawing_ = -1;  // the line-drawing set in force, -1 unknown
};

// The 256-colour entry nearest to each of the PC's sixteen colours
// (VIDEO_COLOUR_RGB, in the PC's own numbering), never 0 to 15, which
// follow the terminal's theme.
extern const uint8_t term_pc_cube256[16];

// The style a cell is drawn in and the glyph it shows; exposed for tests.
uint32_t term_cell_look(uint8_t character, uint8_t attribute, bool monochrome, int colours);
