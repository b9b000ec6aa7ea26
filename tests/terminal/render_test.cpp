// The renderer's output replayed on libvterm: after any sequence of frames
// the emulated screen must equal a full redraw of the last one.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

extern "C" {
#include <vterm.h>
}

#include "platform/cp437.h"
#include "platform/terminal/term_render.h"

namespace {

class Emulator {
public:
    Emulator() : vt_(vterm_new(TERM_ROWS, TERM_COLUMNS)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    void feed(const std::string& bytes) {
        vterm_input_write(vt_, bytes.data(), bytes.size());
        vterm_screen_flush_damage(screen_);
    }
    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
        return c;
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }

private:
    VTerm* vt_;
    VTermScreen* screen_;
};

bool same_cell(const VTermScreenCell& a, const VTermScreenCell& b) {
    uint32_t ca = a.chars[0] == 0 ? ' ' : a.chars[0];
    uint32_t cb = b.chars[0] == 0 ? ' ' : b.chars[0];
    return ca == cb && a.attrs.bold == b.attrs.bold && a.attrs.underline == b.attrs.underline &&
           a.attrs.blink == b.attrs.blink && a.attrs.reverse == b.attrs.reverse &&
           vterm_color_is_equal(&a.fg, &b.fg) && vterm_color_is_equal(&a.bg, &b.bg);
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
    const CapsCase cases[] = {{"8 colours", plain, false},
                              {"16 colours with REP", rich, false},
                              {"no background colour erase", no_bce, false},
                              {"wider terminal", wide, false},
                              {"monochrome", rich, true}};
    for (const CapsCase& c : cases) {
        std::mt19937 random(12345);
        uint8_t cells[TERM_CELLS * 2];
        for (int i = 0; i < TERM_CELLS; ++i) {
            cells[2 * i] = ' ';
            cells[2 * i + 1] = 0x07;
        }
        Emulator incremental;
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

            Emulator full;
            TermRenderer fresh;
            fresh.set_caps(c.caps);
            std::string all;
            fresh.clear(all);
            fresh.render(frame, all);
            full.feed(all);
            for (int row = 0; row < TERM_ROWS; ++row)
                for (int column = 0; column < TERM_COLUMNS; ++column)
                    ASSERT_TRUE(same_cell(incremental.cell(row, column), full.cell(row, column)))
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

}  // namespace

namespace {

// Every PC colour once as a foreground (on black) and once as a background
// (under a white glyph), row 0 and row 1.
std::string frame_of_every_colour(const TermCaps& caps) {
    uint8_t cells[TERM_CELLS * 2];
    for (int i = 0; i < TERM_CELLS; ++i) {
        cells[2 * i] = ' ';
        cells[2 * i + 1] = 0x07;
    }
    for (int colour = 0; colour < 16; ++colour) {
        cells[2 * colour] = 'A';
        cells[2 * colour + 1] = static_cast<uint8_t>(colour);  // on black
        cells[2 * (TERM_COLUMNS + colour)] = 'B';
        cells[2 * (TERM_COLUMNS + colour) + 1] = static_cast<uint8_t>((colour & 7) << 4 | 0x0F);
    }
    TermRenderer renderer;
    renderer.set_caps(caps);
    std::string out;
    renderer.clear(out);
    Frame frame;
    frame.cells = cells;
    renderer.render(frame, out);
    return out;
}

uint32_t rgb_of(const VTermColor& colour) {
    return uint32_t{colour.rgb.red} << 16 | uint32_t{colour.rgb.green} << 8 | colour.rgb.blue;
}

}  // namespace

// Catches a PC colour sent as anything but its exact value in direct
// colour (brown as olive, black as the theme's default), or intensity sent
// as bold there.
TEST(TermPalette, DirectColourSendsThePcValues) {
    TermCaps caps;
    caps.palette = Palette::DIRECT;
    caps.colours = 16;
    Emulator vt;
    vt.feed(frame_of_every_colour(caps));
    for (int colour = 0; colour < 16; ++colour) {
        VTermScreenCell fg = vt.cell(0, colour);
        ASSERT_TRUE(VTERM_COLOR_IS_RGB(&fg.fg)) << colour;
        EXPECT_EQ(rgb_of(fg.fg), term_pc_rgb[colour]) << colour;
        ASSERT_TRUE(VTERM_COLOR_IS_RGB(&fg.bg)) << colour;
        EXPECT_EQ(rgb_of(fg.bg), 0x000000u) << colour;
        EXPECT_FALSE(fg.attrs.bold) << colour;
        VTermScreenCell bg = vt.cell(1, colour);
        ASSERT_TRUE(VTERM_COLOR_IS_RGB(&bg.bg)) << colour;
        EXPECT_EQ(rgb_of(bg.bg), term_pc_rgb[colour & 7]) << colour;
    }
    EXPECT_EQ(term_pc_rgb[6], 0xAA5500u);  // brown, not the olive of most themes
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
            EXPECT_LE(distance(entry_rgb(chosen), term_pc_rgb[colour]), distance(entry_rgb(n), term_pc_rgb[colour]))
                << "colour " << colour << ": entry " << n << " is nearer than " << chosen;
    }

    TermCaps caps;
    caps.palette = Palette::CUBE256;
    caps.colours = 16;
    Emulator vt;
    vt.feed(frame_of_every_colour(caps));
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
        for (int i = 0; i < TERM_CELLS; ++i) {
            cells[2 * i] = 'x';
            cells[2 * i + 1] = 0x1E;  // yellow on blue
        }
        cells[1] = 0x1F;  // white on blue: the foreground alone differs
        TermRenderer renderer;
        renderer.set_caps(caps);
        std::string out;
        renderer.clear(out);
        Frame frame;
        frame.cells = cells;
        renderer.render(frame, out);
        std::string step;
        cells[1] = 0x1E;
        cells[3] = 0x1F;
        renderer.render(frame, step);
        // Neither blue background form may be in the step.
        EXPECT_EQ(step.find("44"), std::string::npos) << static_cast<int>(palette) << ": " << step;
        EXPECT_EQ(step.find("48;"), std::string::npos) << static_cast<int>(palette) << ": " << step;
    }
}
