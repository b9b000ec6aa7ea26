// Draws every screen of the program into SVG pictures for the README.
//
// Each picture is the program's own screen: interactive mode runs on the
// headless machine with a few scripted keys, against a QVANE.COM holding the
// default record in a scratch folder, and the colour adapter's text buffer
// is taken as it stands when the program waits for its next key (or has
// ended).  Every cell becomes its code page 437 glyph in the foreground
// colour of its attribute on its background colour, in the 16 colours of
// the PC's colour text modes; blinking cells blink; a shown cursor is drawn
// as the underline a PC shows.
//
//   screenshot <folder>           writes <folder>/<screen>.svg (tools/regen runs it)
//   screenshot --check <folder>   writes nothing; names each picture that is stale
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/menudata.h"
#include "platform/cp437.h"
#include "platform/file.h"
#include "platform/headless.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "tools/derived_file.h"
#include "tools/target_image.h"

namespace {

namespace fs = std::filesystem;

constexpr int ROWS = 25;
constexpr int COLUMNS = 80;
constexpr int CELL_WIDTH = 9;    // pixels
constexpr int CELL_HEIGHT = 18;
// A little more than the cell's height, so that box-drawing lines meet.
constexpr const char* FONT_SIZE = "15.5px";
constexpr int BASELINE = 14;     // from the top of a cell
constexpr uint8_t ATTR_BLINK = 0x80;

// The colour adapter's own colours, as "#RRGGBB".
std::string colour(unsigned number) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(VIDEO_COLOUR_RGB[number]));
    return text;
}

// Bit 7 blinks, so only eight backgrounds exist.
std::string foreground(uint8_t attribute) { return colour(attribute & 0x0Fu); }
std::string background(uint8_t attribute) { return colour((attribute >> 4) & 0x07u); }

struct Screen {
    uint8_t cells[TEXT_BUFFER_BYTES];
    bool cursor_shown;
    int cursor_row;     // 0-based
    int cursor_column;
};

void append_glyph(std::string& out, uint8_t byte) {
    switch (byte) {
        case '&': out += "&amp;"; return;
        case '<': out += "&lt;"; return;
        case '>': out += "&gt;"; return;
        default: break;
    }
    char utf8[4];
    std::size_t n = cp437_to_utf8(byte, utf8);
    out.append(utf8, n);
}

std::string svg(const Screen& s, const char* title) {
    const int width = COLUMNS * CELL_WIDTH;
    const int height = ROWS * CELL_HEIGHT;
    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\" role=\"img\">\n"
        << "<title>" << title << "</title>\n"
        << "<style>text{font-family:'DejaVu Sans Mono','Cascadia Mono',Consolas,'Liberation Mono',monospace;"
        << "font-size:" << FONT_SIZE << "}"
        << ".b{animation:b 1.07s steps(1) infinite}@keyframes b{50%{opacity:0}}</style>\n";
    auto cell = [&](int row, int column) { return &s.cells[(row * COLUMNS + column) * 2]; };

    // Backgrounds: one rectangle per run of equal colour in a row.
    for (int row = 0; row < ROWS; ++row) {
        for (int column = 0; column < COLUMNS;) {
            const std::string fill = background(cell(row, column)[1]);
            int end = column + 1;
            while (end < COLUMNS && background(cell(row, end)[1]) == fill) ++end;
            out << "<rect x=\"" << column * CELL_WIDTH << "\" y=\"" << row * CELL_HEIGHT << "\" width=\""
                << (end - column) * CELL_WIDTH << "\" height=\"" << CELL_HEIGHT << "\" fill=\"" << fill
                << "\"/>\n";
            column = end;
        }
    }
    // Text: one element per cell, centred on it.  A list of x positions on
    // one element would be shorter, but renderers that take only its first
    // value (librsvg among them) then lay the rest out at the font's own
    // advance, which is wider than a cell in the common monospace fonts, and
    // long runs drift off their cells.  Cells of one run share a group for
    // their colour.
    out << "<g text-anchor=\"middle\">\n";
    for (int row = 0; row < ROWS; ++row) {
        auto blank = [&](int c) {
            uint8_t ch = cell(row, c)[0];
            return ch == ' ' || ch == 0 || ch == 0xFF;
        };
        auto same = [&](int a, int b) {
            return foreground(cell(row, a)[1]) == foreground(cell(row, b)[1]) &&
                   (cell(row, a)[1] & ATTR_BLINK) == (cell(row, b)[1] & ATTR_BLINK);
        };
        const int y = row * CELL_HEIGHT + BASELINE;
        for (int column = 0; column < COLUMNS;) {
            if (blank(column)) {
                ++column;
                continue;
            }
            int end = column + 1;
            while (end < COLUMNS && !blank(end) && same(column, end)) ++end;
            const uint8_t attribute = cell(row, column)[1];
            out << "<g fill=\"" << foreground(attribute) << '"'
                << ((attribute & ATTR_BLINK) != 0 ? " class=\"b\"" : "") << '>';
            for (int c = column; c < end; ++c) {
                std::string glyph;
                append_glyph(glyph, cell(row, c)[0]);
                out << "<text x=\"" << c * CELL_WIDTH + CELL_WIDTH / 2.0 << "\" y=\"" << y << "\">" << glyph
                    << "</text>";
            }
            out << "</g>\n";
            column = end;
        }
    }
    out << "</g>\n";
    if (s.cursor_shown && s.cursor_row < ROWS && s.cursor_column < COLUMNS) {
        // The colour adapter's underline cursor: its scan lines of the 8 in a cell.
        const int first_line = CURSOR_COLOUR_UNDERLINE >> 8, last_line = CURSOR_COLOUR_UNDERLINE & 0xFF;
        out << "<rect class=\"b\" x=\"" << s.cursor_column * CELL_WIDTH << "\" y=\""
            << s.cursor_row * CELL_HEIGHT + CELL_HEIGHT * first_line / 8 << "\" width=\"" << CELL_WIDTH
            << "\" height=\"" << CELL_HEIGHT * (last_line - first_line + 1) / 8 << "\" fill=\""
            << foreground(cell(s.cursor_row, s.cursor_column)[1]) << "\"/>\n";
    }
    out << "</svg>\n";
    return out.str();
}

void write_target(const ConfigRecord& record) {
    write_bytes(CFG_TARGET_FILE, target_image(record, TARGET_EXIT_PROGRAM));
}

struct Scene {
    const char* name;
    const char* title;
    bool with_file;
    std::vector<uint16_t> keys;
};

Screen run(const Scene& scene) {
    cfg_reset_program();
    if (scene.with_file) write_target(cfg_default_record);
    else fs::remove(CFG_TARGET_FILE);

    HeadlessPlatform machine;  // a colour adapter in mode 3
    HeadlessProcess proc;
    machine.push_keys(scene.keys);
    HeadlessRun(machine, proc).run(cfg_interactive);

    Screen s;
    std::memcpy(s.cells, machine.text_buffer(video_state.buffer_segment), sizeof s.cells);
    uint16_t position = machine.cursor_position(machine.active_page());
    s.cursor_shown = (machine.cursor_shape() & CURSOR_HIDDEN_BIT) == 0;
    s.cursor_row = position >> 8;
    s.cursor_column = position & 0xFF;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: screenshot [--check] <folder>\n");
        return 64;
    }
    const fs::path folder = fs::absolute(argv[argc - 1]);
    fs::create_directories(folder);
    char scratch[] = "/tmp/qvscreens.XXXXXX";
    if (::mkdtemp(scratch) == nullptr || ::chdir(scratch) != 0) {
        std::perror("screenshot: scratch folder");
        return 1;
    }

    // The colour screen as it opens: in the colours of the default record,
    // which a sample file holds, so the picture is what tools/try shows.
    const Scene scenes[] = {
        {"main-menu", "qvconfig: the main menu", true, {}},
        {"items-editor", "qvconfig: the configuration items", true, {KEY_ENTER, KEY_DOWN, KEY_DOWN}},
        {"path-entry", "qvconfig: typing a new support directory", true, {KEY_ENTER, KEY_ENTER}},
        {"save-box", "qvconfig: the question before saving", true, {key_named("s")}},
        {"quit-box", "qvconfig: the question before throwing changes away", true,
         {KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ESC, KEY_ESC}},
        {"colour-screen", "qvconfig: choosing the file manager's colours", true, {key_named("d")}},
        {"error-box", "qvconfig: QVANE.COM is not in the current directory", false, {}},
    };
    int failures = 0;
    for (const Scene& scene : scenes) {
        const Screen s = run(scene);
        const fs::path file = folder / (std::string(scene.name) + ".svg");
        const std::string picture = svg(s, scene.title);
        if (!derived_file_put("screenshot", file, picture, check, "what the program shows")) ++failures;
    }
    if (check && failures > 0) std::fprintf(stderr, "screenshot: run tools/regen and review the diff\n");
    fs::remove(CFG_TARGET_FILE);
    // Out of the scratch folder before removing it; if that fails it stays.
    if (::chdir("/") == 0) ::rmdir(scratch);
    return failures == 0 ? 0 : 1;
}
