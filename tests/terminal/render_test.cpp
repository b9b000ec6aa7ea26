// The renderer's output replayed on libvterm: after any sequence of frames
// the emulated screen must equal a full redraw of the last one.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/terminal/term_render.h"
#include "tests/terminal/line_sets.h"
#include "tests/terminal/vterm_screen.h"

namespace {

// Every cell the same character in the same attribute.
void fill(uint8_t* cells, uint8_t character, uint8_t attribute) {
    for (int i = 0; i < TERM_CELLS; ++i) {
        cells[2 * i] = character;
        cells[2 * i + 1] = attribute;
    }
}

// Sets the caps, clears, and renders the cells as a first frame: its bytes.
std::string first_frame(TermRenderer& renderer, const TermCaps& caps, const uint8_t* cells) {
    renderer.set_caps(caps);
    std::string out;
    renderer.clear(out);
    Frame frame;
    frame.cells = cells;
    renderer.render(frame, out);
    return out;
}

// Frames that change a little and a lot: runs of one look (for erase and
// repeat), scattered single cells, every byte value, every attribute.
void mutate(uint8_t* cells, std::mt19937& random) {
    std::uniform_int_distribution<int> kind(0, 3), cell(0, TERM_CELLS - 1), byte(0, 255),
        length(1, 120);
    int steps = std::uniform_int_distribution<int>(1, 12)(random);
    for (int s = 0; s < steps; ++s) {
        int start = cell(random);
        int n = kind(random) == 0 ? 1 : length(random);
        uint8_t character = static_cast<uint8_t>(kind(random) == 0 ? ' ' : byte(random));
        uint8_t attribute = static_cast<uint8_t>(kind(random) == 0 ? 0x07 : byte(random));
        bool scatter = kind(random) == 1;
        for (int i = start; i < start + n && i < TERM_CELLS; ++i) {
            cells[2 * i] = scatter ? static_cast<uint8_t>(byte(random)) : character;
            cells[2 * i + 1] = attribute;
        }
    }
}

struct CapsCase {
    const char* name;
    TermCaps caps;
    bool monochrome;
    bool latin1 = false;     // the terminal is in a Latin-1 locale
    const char* setup = "";  // sent to the terminal before the test
};

// Catches a diff that leaves a stale cell, a wrong pen after an SGR shortcut,
// a lost cursor after an erase or repeat, or a control byte sent raw.
TEST(TermRenderer, DiffFramesEndLikeAFullRedraw) {
    TermCaps plain;
    TermCaps rich;
    rich.colours = 16;
    rich.rep = true;
    TermCaps no_bce;
    no_bce.bce = false;
    TermCaps wide = rich;
    wide.columns = 132;
    // Outside UTF-8, the line-drawing set switched on and off between
    // glyphs must be in the right state after every shortcut.
    // Shift out and in, one byte each, make re-sending glyphs across a
    // switch shorter than a movement.
    const TermLineSet shift_lines = line_set("\x0E", "\x0F", XTERM_PAIRS);
    static TermCharset latin1, ascii, shifted;
    ASSERT_TRUE(term_charset_build("ISO-8859-1", shift_lines, &shifted));
    TermCaps shifted_rich = rich;
    shifted_rich.charset = &shifted;
    ASSERT_TRUE(term_charset_build("ISO-8859-1", xterm_lines(), &latin1));
    ASSERT_TRUE(term_charset_build("ANSI_X3.4-1968", TermLineSet{}, &ascii));
    TermCaps latin1_rich = rich;
    latin1_rich.charset = &latin1;
    TermCaps latin1_plain = plain;
    latin1_plain.charset = &latin1;
    TermCaps ascii_rich = rich;
    ascii_rich.charset = &ascii;
    const CapsCase cases[] = {{"8 colours", plain, false},
                              {"Latin-1 line drawing with REP", latin1_rich, false, true},
                              {"Latin-1 line drawing", latin1_plain, false, true},
                              {"ASCII with REP", ascii_rich, false},
                              {"line drawing in G1", shifted_rich, false, true, "\x1b)0"},
                              {"16 colours with REP", rich, false},
                              {"no background colour erase", no_bce, false},
                              {"wider terminal", wide, false},
                              {"monochrome", rich, true}};
    for (const CapsCase& c : cases) {
        std::mt19937 random(12345);
        uint8_t cells[TERM_CELLS * 2];
        fill(cells, ' ', 0x07);
        VtScreen incremental(TERM_ROWS, TERM_COLUMNS, c.latin1);
        incremental.feed(c.setup);
        TermRenderer renderer;
        renderer.set_caps(c.caps);
        std::string out;
        renderer.clear(out);
        for (int frame_number = 0; frame_number < 60; ++frame_number) {
            mutate(cells, random);
            Frame frame;
            frame.cells = cells;
            frame.monochrome = c.monochrome;
            frame.cursor_row = frame_number % 25;
            frame.cursor_column = (frame_number * 7) % 80;
            frame.cursor_visible = frame_number % 3 != 0;
            renderer.render(frame, out);
            incremental.feed(out);
            out.clear();

            VtScreen full(TERM_ROWS, TERM_COLUMNS, c.latin1);
            full.feed(c.setup);
            TermRenderer fresh;
            fresh.set_caps(c.caps);
            std::string all;
            fresh.clear(all);
            fresh.render(frame, all);
            full.feed(all);
            for (int row = 0; row < TERM_ROWS; ++row)
                for (int column = 0; column < TERM_COLUMNS; ++column)
                    ASSERT_TRUE(vt_same_look(incremental.cell(row, column), full.cell(row, column)))
                        << std::hex << incremental.cell(row, column).chars[0] << " vs "
                        << full.cell(row, column).chars[0] << " fg "
                        << int(incremental.cell(row, column).fg.indexed.idx) << " vs "
                        << int(full.cell(row, column).fg.indexed.idx) << " bg "
                        << int(incremental.cell(row, column).bg.indexed.idx) << " vs "
                        << int(full.cell(row, column).bg.indexed.idx) << std::dec << " "
                        << c.name << ", frame " << frame_number << ", row " << row << ", column "
                        << column;
            if (frame.cursor_visible) {
                EXPECT_EQ(incremental.cursor().row, frame.cursor_row) << c.name;
                EXPECT_EQ(incremental.cursor().col, frame.cursor_column) << c.name;
            }
        }
    }
}

// Catches a frame that resends what the terminal already shows.
TEST(TermRenderer, AnUnchangedFrameSendsNothing) {
    uint8_t cells[TERM_CELLS * 2];
    for (int i = 0; i < TERM_CELLS; ++i) {
        cells[2 * i] = static_cast<uint8_t>(i);
        cells[2 * i + 1] = static_cast<uint8_t>(i * 7);
    }
    TermRenderer renderer;
    std::string out;
    renderer.clear(out);
    Frame frame;
    frame.cells = cells;
    frame.cursor_visible = true;
    frame.cursor_row = 3;
    frame.cursor_column = 4;
    renderer.render(frame, out);
    out.clear();
    renderer.render(frame, out);
    EXPECT_EQ(out, "");
    // One cell changed: a movement, perhaps a pen, the glyph and the way back.
    cells[2 * 1000] = 'Z';
    renderer.render(frame, out);
    EXPECT_LT(out.size(), 40u);
    EXPECT_NE(out.find('Z'), std::string::npos);
}

// Catches a control character reaching the terminal: every byte the output
// carries outside escape sequences must be a glyph's UTF-8.
TEST(TermRenderer, DataBytesNeverBecomeControls) {
    uint8_t cells[TERM_CELLS * 2];
    for (int i = 0; i < TERM_CELLS; ++i) {
        cells[2 * i] = static_cast<uint8_t>(i % 256);
        cells[2 * i + 1] = 0x07;
    }
    TermRenderer renderer;
    std::string out;
    Frame frame;
    frame.cells = cells;
    renderer.render(frame, out);
    // Scan: ESC starts a CSI (ESC [ params final); \r, \n and \b are the
    // renderer's own movements, which draw nothing.
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(out[i]);
        if (b >= 0xC0) {  // a glyph's UTF-8: its continuation bytes are not controls
            while (i + 1 < out.size() && (static_cast<unsigned char>(out[i + 1]) & 0xC0) == 0x80) ++i;
            continue;
        }
        if (b == 0x1B) {
            ASSERT_EQ(out[i + 1], '[');
            i += 2;
            while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
            continue;
        }
        ASSERT_FALSE(b == 0x07 || b == 0x9B || b == 0x00 || b == 0x7F || b == 0x0E || b == 0x0F)
            << "control byte " << int(b) << " at " << i;
    }
    // The PC glyphs of ESC and BEL went out as such.
    EXPECT_NE(out.find("\u2190"), std::string::npos);
    EXPECT_NE(out.find("\u2022"), std::string::npos);
}

// A box of single and double lines around a word with an é.
void box_frame(uint8_t* cells) {
    fill(cells, ' ', 0x07);
    auto put = [&](int row, int column, uint8_t glyph) { cells[2 * (row * TERM_COLUMNS + column)] = glyph; };
    put(0, 0, 0xC9);
    for (int c = 1; c < 8; ++c) put(0, c, 0xCD);
    put(0, 8, 0xBB);
    put(1, 0, 0xB3);
    const uint8_t word[] = {'c', 'a', 'f', 0x82, 0x1A};  // café→
    for (int k = 0; k < 5; ++k) put(1, 2 + k, word[k]);
    put(1, 8, 0xB3);
    put(2, 0, 0xC0);
    for (int c = 1; c < 8; ++c) put(2, c, 0xC4);
    put(2, 8, 0xD9);
    put(24, 79, 0xD9);  // the frame ends on a line-drawing glyph
}

// Catches frames sent as UTF-8 (or any byte beyond the locale's é), the
// line-drawing set left on after the frame (the next text would come out
// as lines) or left out of what gives the terminal back.
TEST(TermRenderer, Latin1FramesComeThroughTheLineDrawingSet) {
    TermCharset charset{};
    ASSERT_TRUE(term_charset_build("ISO-8859-1", xterm_lines(), &charset));
    TermCaps caps;
    caps.charset = &charset;
    uint8_t cells[TERM_CELLS * 2];
    box_frame(cells);
    TermRenderer renderer;
    const std::string out = first_frame(renderer, caps, cells);

    for (char b : out)
        if (static_cast<uint8_t>(b) >= 0x80) {
            EXPECT_EQ(static_cast<uint8_t>(b), 0xE9);
        }
    EXPECT_NE(out.find('\xE9'), std::string::npos);

    VtScreen terminal(TERM_ROWS, TERM_COLUMNS, true);
    terminal.feed(out);
    const char32_t top[] = U"\u250C\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2510";
    const char32_t bottom[] = U"\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2518";
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(terminal.character(0, c), top[c]) << "column " << c;
        EXPECT_EQ(terminal.character(2, c), bottom[c]) << "column " << c;
    }
    EXPECT_EQ(terminal.character(1, 0), U'\u2502');
    EXPECT_EQ(terminal.character(1, 5), U'\u00E9');
    EXPECT_EQ(terminal.character(1, 6), U'>');
    EXPECT_EQ(terminal.character(24, 79), U'\u2518');
    // Text after the frame is text.
    terminal.feed("\x1b[25;1Hqx");
    EXPECT_EQ(terminal.character(24, 0), U'q');
    EXPECT_EQ(terminal.character(24, 1), U'x');

    std::string restore;
    TermRenderer::restore_sequence(caps, restore);
    EXPECT_NE(restore.find("\x1b(B"), std::string::npos);
}

// Catches any byte beyond ASCII in the C locale, a control byte, or an
// escape other than CSI and the two line-drawing switches.
TEST(TermRenderer, TheCLocaleGetsOnlyAscii) {
    TermCharset charset{};
    ASSERT_TRUE(term_charset_build("ANSI_X3.4-1968", xterm_lines(), &charset));
    TermCaps caps;
    caps.charset = &charset;
    caps.rep = true;
    uint8_t cells[TERM_CELLS * 2];
    for (int i = 0; i < TERM_CELLS; ++i) {
        cells[2 * i] = static_cast<uint8_t>(i % 256);
        cells[2 * i + 1] = 0x07;
    }
    TermRenderer renderer;
    renderer.set_caps(caps);
    Frame frame;
    frame.cells = cells;
    std::string out;
    renderer.render(frame, out);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto b = static_cast<uint8_t>(out[i]);
        ASSERT_LT(b, 0x80) << "at " << i;
        if (b == 0x1B) {
            if (out[i + 1] == '(') {
                ASSERT_TRUE(out[i + 2] == '0' || out[i + 2] == 'B') << "at " << i;
                i += 2;
                continue;
            }
            ASSERT_EQ(out[i + 1], '[');
            i += 2;
            while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
            continue;
        }
        ASSERT_FALSE(b < 0x20 && b != '\r' && b != '\n' && b != '\b') << "control " << int(b) << " at " << i;
        ASSERT_NE(b, 0x7F);
    }
}


// Every PC colour once as a foreground (on black) and once as a background
// (under a white glyph), row 0 and row 1.
std::string frame_of_every_colour(Palette palette) {
    TermCaps caps;
    caps.palette = palette;
    caps.colours = 16;
    uint8_t cells[TERM_CELLS * 2];
    fill(cells, ' ', 0x07);
    for (int colour = 0; colour < 16; ++colour) {
        cells[2 * colour] = 'A';
        cells[2 * colour + 1] = static_cast<uint8_t>(colour);  // on black
        cells[2 * (TERM_COLUMNS + colour)] = 'B';
        cells[2 * (TERM_COLUMNS + colour) + 1] = static_cast<uint8_t>((colour & 7) << 4 | 0x0F);
    }
    TermRenderer renderer;
    return first_frame(renderer, caps, cells);
}

uint32_t rgb_of(const VTermColor& colour) {
    return uint32_t{colour.rgb.red} << 16 | uint32_t{colour.rgb.green} << 8 | colour.rgb.blue;
}

}  // namespace

// Catches a PC colour sent as anything but its exact value in direct
// colour (brown as olive, black as the theme's default), or intensity sent
// as bold there.
TEST(TermPalette, DirectColourSendsThePcValues) {
    VtScreen vt(TERM_ROWS, TERM_COLUMNS);
    vt.feed(frame_of_every_colour(Palette::DIRECT));
    for (int colour = 0; colour < 16; ++colour) {
        VTermScreenCell fg = vt.cell(0, colour);
        ASSERT_TRUE(VTERM_COLOR_IS_RGB(&fg.fg)) << colour;
        EXPECT_EQ(rgb_of(fg.fg), VIDEO_COLOUR_RGB[colour]) << colour;
        ASSERT_TRUE(VTERM_COLOR_IS_RGB(&fg.bg)) << colour;
        EXPECT_EQ(rgb_of(fg.bg), 0x000000u) << colour;
        EXPECT_FALSE(fg.attrs.bold) << colour;
        VTermScreenCell bg = vt.cell(1, colour);
        ASSERT_TRUE(VTERM_COLOR_IS_RGB(&bg.bg)) << colour;
        EXPECT_EQ(rgb_of(bg.bg), VIDEO_COLOUR_RGB[colour & 7]) << colour;
    }
    EXPECT_EQ(VIDEO_COLOUR_RGB[6], 0xAA5500u);  // brown, not the olive of most themes
}

// Catches a 256-colour entry below 16 (the theme's), or not the nearest
// entry of the cube and the grey ramp to the PC colour.
TEST(TermPalette, TwoHundredFiftySixColoursSendTheNearestEntries) {
    auto entry_rgb = [](int n) -> uint32_t {
        const int levels[6] = {0, 95, 135, 175, 215, 255};
        if (n >= 232) {
            uint32_t v = static_cast<uint32_t>(8 + 10 * (n - 232));
            return v << 16 | v << 8 | v;
        }
        n -= 16;
        return static_cast<uint32_t>(levels[n / 36] << 16 | levels[n / 6 % 6] << 8 | levels[n % 6]);
    };
    auto distance = [](uint32_t a, uint32_t b) {
        long d = 0;
        for (int shift : {16, 8, 0}) {
            long x = static_cast<long>((a >> shift) & 0xFF) - static_cast<long>((b >> shift) & 0xFF);
            d += x * x;
        }
        return d;
    };
    for (int colour = 0; colour < 16; ++colour) {
        int chosen = term_pc_cube256[colour];
        ASSERT_GE(chosen, 16) << colour;
        for (int n = 16; n < 256; ++n)
            EXPECT_LE(distance(entry_rgb(chosen), VIDEO_COLOUR_RGB[colour]), distance(entry_rgb(n), VIDEO_COLOUR_RGB[colour]))
                << "colour " << colour << ": entry " << n << " is nearer than " << chosen;
    }

    VtScreen vt(TERM_ROWS, TERM_COLUMNS);
    vt.feed(frame_of_every_colour(Palette::CUBE256));
    for (int colour = 0; colour < 16; ++colour) {
        VTermScreenCell fg = vt.cell(0, colour);
        ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&fg.fg)) << colour;
        EXPECT_EQ(fg.fg.indexed.idx, term_pc_cube256[colour]) << colour;
        EXPECT_EQ(fg.bg.indexed.idx, term_pc_cube256[0]) << colour;
        VTermScreenCell bg = vt.cell(1, colour);
        EXPECT_EQ(bg.bg.indexed.idx, term_pc_cube256[colour & 7]) << colour;
    }
}

// Catches a highlight move that re-sends both halves of the pen: only the
// half that changes goes out, in every palette.
TEST(TermPalette, OnlyTheHalfThatChangesIsSent) {
    for (Palette palette : {Palette::TERMINAL, Palette::CUBE256, Palette::DIRECT}) {
        TermCaps caps;
        caps.palette = palette;
        caps.colours = 16;
        uint8_t cells[TERM_CELLS * 2];
        fill(cells, 'x', 0x1E);  // yellow on blue
        cells[1] = 0x1F;  // white on blue: the foreground alone differs
        TermRenderer renderer;
        first_frame(renderer, caps, cells);
        cells[1] = 0x1E;
        cells[3] = 0x1F;
        Frame frame;
        frame.cells = cells;
        std::string step;
        renderer.render(frame, step);
        // Neither blue background form may be in the step.
        EXPECT_EQ(step.find("44"), std::string::npos) << static_cast<int>(palette) << ": " << step;
        EXPECT_EQ(step.find("48;"), std::string::npos) << static_cast<int>(palette) << ": " << step;
    }
}
