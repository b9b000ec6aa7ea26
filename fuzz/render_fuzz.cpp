// Frames through TermRenderer, its output replayed on libvterm.
//
// The input is a terminal's capabilities, a first text buffer and then
// frames, each an edit of the one before (layout below).  The first frame
// is drawn after clear(); a frame may also begin with forget() or clear(),
// as a repaint does.  After every frame each cell of the emulated screen
// must show the frame's cell: the code page 437 glyph of its character, in
// the colours and attributes the renderer gives its attribute byte; and the
// cursor must be where the frame puts it, shown only when the frame shows
// it, in its shape where the terminal can change that.
//
// What a given attribute looks like is learned once, from the renderer's
// plainest output: a screen filled with that attribute alone, drawn from an
// unknown state, so every SGR is a full one.  Those references must tell
// apart exactly the cells that term_cell_look tells apart.  The fuzzing is
// then about everything else: the diff, the pen shortcuts, the movements,
// erase and repeat.
//
// Checked beyond that: the output holds only CSI sequences, the renderer's
// own movements (CR, LF, BS) and the UTF-8 of code page 437 glyphs, never
// another control byte (C0, DEL, C1); a frame drawn again sends nothing; on
// a wider terminal the columns past 80 stay blank.
//
// Layout of an input (bytes past its end read as 0):
//   caps          bit 0: 16 colours; bit 1: no bce; bit 2: rep; bits 3-4:
//                 cursor shape control (none, DECSCUSR, Linux console,
//                 DECSCUSR); bit 5: a 132-column terminal
//   length (2)    little-endian, modulo 4001: how many of the next bytes
//                 start the buffer, which is otherwise blank (20h, 07h)
//   buffer bytes
//   frames (at most MAX_FRAMES), each:
//     flags       bit 0: monochrome; bit 1: cursor visible; bit 2: block
//                 cursor; bits 3-4: 1 forget() first, 2 clear() first;
//                 bit 5: runs count their character up
//     row, column signed bytes: the cursor, which may lie off the screen
//     edits       a count, then per edit: cell (2, little-endian, modulo
//                 2000), run length - 1, character, attribute
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "fuzz/invariant.h"
#include "platform/cp437.h"
#include "platform/terminal/term_render.h"
#include "tests/terminal/vterm_screen.h"

using qvfuzz::failf;

namespace {

constexpr int MAX_FRAMES = 48;
constexpr int WIDE_COLUMNS = 132;

constexpr uint8_t CAPS_COLOURS_16 = 0x01;
constexpr uint8_t CAPS_NO_BCE = 0x02;
constexpr uint8_t CAPS_REP = 0x04;
constexpr int CAPS_CURSOR_SHIFT = 3;
constexpr uint8_t CAPS_WIDE = 0x20;

constexpr uint8_t FRAME_MONOCHROME = 0x01;
constexpr uint8_t FRAME_CURSOR_VISIBLE = 0x02;
constexpr uint8_t FRAME_CURSOR_BLOCK = 0x04;
constexpr int FRAME_RESET_SHIFT = 3;
constexpr uint8_t FRAME_RESET_FORGET = 1;
constexpr uint8_t FRAME_RESET_CLEAR = 2;
constexpr uint8_t FRAME_COUNTING_RUNS = 0x20;

constexpr std::size_t EDIT_BYTES = 5;

class Input {
public:
    Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::size_t left() const { return size_ - at_; }
    const uint8_t* take(std::size_t n) {
        const uint8_t* p = data_ + at_;
        at_ += n;
        return p;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// What a cell shows on the emulator, glyph aside.
struct Pen {
    VTermColor fg, bg;
    bool bold, underline, blink, reverse;
};

bool same_pen(const Pen& a, const Pen& b) {
    return vterm_color_is_equal(&a.fg, &b.fg) && vterm_color_is_equal(&a.bg, &b.bg) &&
           a.bold == b.bold && a.underline == b.underline && a.blink == b.blink &&
           a.reverse == b.reverse;
}

void print_colour(const char* name, const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c))
        std::fprintf(stderr, " %s default", name);
    else if (VTERM_COLOR_IS_INDEXED(&c)) std::fprintf(stderr, " %s %d", name, c.indexed.idx);
    else std::fprintf(stderr, " %s #%02X%02X%02X", name, c.rgb.red, c.rgb.green, c.rgb.blue);
}

void print_pen(const char* label, char32_t glyph, const Pen& p) {
    std::fprintf(stderr, "  %s: U+%04X", label, static_cast<unsigned>(glyph));
    print_colour("fg", p.fg);
    print_colour("bg", p.bg);
    std::fprintf(stderr, "%s%s%s%s\n", p.bold ? " bold" : "", p.underline ? " underline" : "",
                 p.blink ? " blink" : "", p.reverse ? " reverse" : "");
}

// The glyph a cell of the emulator shows (a blank reads as a space), and
// its pen.
char32_t glyph_at(const VtScreen& emulator, int row, int column, Pen* pen) {
    const VTermScreenCell c = emulator.cell(row, column);
    *pen = {c.fg, c.bg, c.attrs.bold != 0, c.attrs.underline != 0, c.attrs.blink != 0,
            c.attrs.reverse != 0};
    return vt_character(c);
}

// How each attribute byte shows, per monochrome and colour count: its pen,
// and whether it hides the character.
struct Look {
    Pen pen;
    bool hidden;
};

struct Reference {
    Look look[2][2][256];  // [monochrome][16 colours][attribute]
};

constexpr uint8_t PROBE = 'A';

// A screen of PROBE in one attribute, drawn from an unknown state.
Look look_on_terminal(VtScreen& emulator, uint8_t attribute, bool monochrome, const TermCaps& caps) {
    static uint8_t cells[TERM_CELLS * 2];
    for (int i = 0; i < TERM_CELLS; ++i) {
        cells[2 * i] = PROBE;
        cells[2 * i + 1] = attribute;
    }
    Frame frame;
    frame.cells = cells;
    frame.monochrome = monochrome;
    TermRenderer renderer;
    renderer.set_caps(caps);
    renderer.forget();
    std::string out;
    renderer.render(frame, out);
    emulator.reset();
    emulator.feed(out);
    Look look;
    char32_t glyph = glyph_at(emulator, TERM_ROWS / 2, TERM_COLUMNS / 2, &look.pen);
    if (glyph != PROBE && glyph != U' ')
        failf("a screen of 'A' in attribute %02X shows U+%04X", static_cast<unsigned>(attribute),
              static_cast<unsigned>(glyph));
    look.hidden = glyph == U' ';
    return look;
}

const Reference& reference() {
    static const Reference* const table = [] {
        auto* r = new Reference;
        VtScreen emulator(TERM_ROWS, TERM_COLUMNS);
        for (int mono = 0; mono < 2; ++mono)
            for (int sixteen = 0; sixteen < 2; ++sixteen) {
                TermCaps caps;
                caps.colours = sixteen ? 16 : 8;
                Look* looks = r->look[mono][sixteen];
                for (int a = 0; a < 256; ++a)
                    looks[a] = look_on_terminal(emulator, static_cast<uint8_t>(a), mono != 0, caps);
                // The references tell cells apart exactly where the
                // renderer's own looks do.
                for (int a = 0; a < 256; ++a)
                    for (int b = a + 1; b < 256; ++b) {
                        bool same_look =
                            term_cell_look(PROBE, static_cast<uint8_t>(a), mono != 0, caps.colours) ==
                            term_cell_look(PROBE, static_cast<uint8_t>(b), mono != 0, caps.colours);
                        bool same_reference =
                            same_pen(looks[a].pen, looks[b].pen) && looks[a].hidden == looks[b].hidden;
                        if (same_look != same_reference)
                            failf("attributes %02X and %02X (%s, %d colours) look %s on the terminal but %s "
                                  "to term_cell_look",
                                  static_cast<unsigned>(a), static_cast<unsigned>(b),
                                  mono ? "monochrome" : "colour", caps.colours,
                                  same_reference ? "the same" : "different",
                                  same_look ? "the same" : "different");
                    }
            }
        return r;
    }();
    return *table;
}

// Whether a character is the glyph of some code page 437 byte, the PC's
// screen glyphs of the control places included.
bool is_glyph(char32_t c) {
    static const std::array<char32_t, 256> glyphs = [] {
        std::array<char32_t, 256> sorted;
        std::copy(std::begin(cp437_to_unicode), std::end(cp437_to_unicode), sorted.begin());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }();
    return std::binary_search(glyphs.begin(), glyphs.end(), c);
}

// Every byte of the output outside a CSI sequence is a movement of the
// renderer's own or part of a glyph's UTF-8: a control byte from a cell
// would act instead of showing.
void check_output_bytes(const std::string& out, int frame_number) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(out.data());
    std::size_t size = out.size();
    auto fail = [&](std::size_t at, const char* what) {
        std::size_t from = at < 16 ? 0 : at - 16;
        qvfuzz::broken("frame %d, output byte %zu (%02X): %s", frame_number, at,
                       static_cast<unsigned>(bytes[at]), what);
        qvfuzz::dump_hex("output from 16 bytes before", bytes + from, size - from < 48 ? size - from : 48);
        qvfuzz::stop();
    };
    for (std::size_t i = 0; i < size;) {
        uint8_t b = bytes[i];
        if (b == 0x1B) {
            std::size_t start = i;
            if (i + 1 >= size || bytes[i + 1] != '[') fail(start, "an ESC that starts no CSI");
            i += 2;
            while (i < size && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;  // parameters
            while (i < size && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;  // intermediates
            if (i >= size || bytes[i] < 0x40 || bytes[i] > 0x7E) fail(start, "a CSI without its final byte");
            ++i;
            continue;
        }
        if (b == '\r' || b == '\n' || b == '\b') {
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7F) fail(i, "a raw control byte");
        if (b < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        std::size_t used = utf8_decode(bytes + i, size - i, &c);
        if (used == 0 || c == UTF8_INVALID) fail(i, "no valid UTF-8");
        if (c < 0xA0) fail(i, "a C1 control");
        if (!is_glyph(c)) fail(i, "a character that is no code page 437 glyph");
        i += used;
    }
}

void check_screen(const VtScreen& emulator, const uint8_t* cells, const Frame& frame, const TermCaps& caps,
                  int frame_number, const std::string& out) {
    const Look* looks = reference().look[frame.monochrome ? 1 : 0][caps.colours >= 16 ? 1 : 0];
    for (int row = 0; row < TERM_ROWS; ++row)
        for (int column = 0; column < TERM_COLUMNS; ++column) {
            int i = row * TERM_COLUMNS + column;
            uint8_t character = cells[2 * i];
            uint8_t attribute = cells[2 * i + 1];
            const Pen& want_pen = looks[attribute].pen;
            char32_t want = looks[attribute].hidden ? U' ' : cp437_to_unicode[character];
            Pen got_pen;
            char32_t got = glyph_at(emulator, row, column, &got_pen);
            if (got == want && same_pen(got_pen, want_pen)) continue;
            qvfuzz::broken("frame %d (%s): row %d, column %d, character %02X attribute %02X shows wrongly",
                           frame_number, frame.monochrome ? "monochrome" : "colour", row, column,
                           static_cast<unsigned>(character), static_cast<unsigned>(attribute));
            print_pen("want", want, want_pen);
            print_pen("got ", got, got_pen);
            qvfuzz::dump_hex("this frame's output", reinterpret_cast<const uint8_t*>(out.data()),
                             out.size() < 600 ? out.size() : 600);
            qvfuzz::stop();
        }
    for (int row = 0; row < TERM_ROWS; ++row)
        for (int column = TERM_COLUMNS; column < emulator.columns(); ++column) {
            Pen pen;
            char32_t got = glyph_at(emulator, row, column, &pen);
            if (got != U' ' || !VTERM_COLOR_IS_DEFAULT_BG(&pen.bg))
                failf("frame %d: row %d, column %d, past the 80 columns, shows U+%04X", frame_number, row,
                      column, static_cast<unsigned>(got));
        }

    bool visible = frame.cursor_visible && frame.cursor_row >= 0 && frame.cursor_row < TERM_ROWS &&
                   frame.cursor_column >= 0 && frame.cursor_column < TERM_COLUMNS;
    if (emulator.cursor_visible() != visible)
        failf("frame %d: the cursor is %s, the frame wants it %s (at %d,%d)", frame_number,
              emulator.cursor_visible() ? "shown" : "hidden", visible ? "shown" : "hidden", frame.cursor_row,
              frame.cursor_column);
    if (!visible) return;
    VTermPos at = emulator.cursor();
    if (at.row != frame.cursor_row || at.col != frame.cursor_column)
        failf("frame %d: the cursor is at %d,%d, the frame puts it at %d,%d", frame_number, at.row, at.col,
              frame.cursor_row, frame.cursor_column);
    if (caps.cursor == CursorShapeControl::DECSCUSR) {
        int shape = frame.cursor_block ? VTERM_PROP_CURSORSHAPE_BLOCK : VTERM_PROP_CURSORSHAPE_UNDERLINE;
        if (emulator.cursor_shape() != shape)
            failf("frame %d: the cursor's shape is %d, the frame wants %d", frame_number,
                  emulator.cursor_shape(), shape);
    }
}

TermCaps caps_of(uint8_t bits) {
    TermCaps caps;
    caps.colours = (bits & CAPS_COLOURS_16) ? 16 : 8;
    caps.bce = (bits & CAPS_NO_BCE) == 0;
    caps.rep = (bits & CAPS_REP) != 0;
    switch ((bits >> CAPS_CURSOR_SHIFT) & 3) {
    case 1:
    case 3: caps.cursor = CursorShapeControl::DECSCUSR; break;
    case 2: caps.cursor = CursorShapeControl::LINUX_CONSOLE; break;
    default: caps.cursor = CursorShapeControl::NONE; break;
    }
    caps.columns = (bits & CAPS_WIDE) ? WIDE_COLUMNS : TERM_COLUMNS;
    return caps;
}

void apply_edits(Input& input, uint8_t* cells, bool counting) {
    std::size_t edits = input.byte();
    for (std::size_t e = 0; e < edits && input.left() >= EDIT_BYTES; ++e) {
        const uint8_t* edit = input.take(EDIT_BYTES);
        int start = (edit[0] | edit[1] << 8) % TERM_CELLS;
        int length = edit[2] + 1;
        for (int k = 0; k < length && start + k < TERM_CELLS; ++k) {
            cells[2 * (start + k)] = static_cast<uint8_t>(counting ? edit[3] + k : edit[3]);
            cells[2 * (start + k) + 1] = edit[4];
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    reference();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input input(data, size);
    TermCaps caps = caps_of(input.byte());
    uint8_t cells[TERM_CELLS * 2];
    for (int i = 0; i < TERM_CELLS; ++i) {
        cells[2 * i] = ' ';
        cells[2 * i + 1] = 0x07;
    }
    std::size_t length = input.byte();
    length = (length | std::size_t{input.byte()} << 8) % (sizeof cells + 1);
    if (length > input.left()) length = input.left();
    std::memcpy(cells, input.take(length), length);

    // A terminal for each width, reset for every input: making one costs
    // more than most inputs.
    static VtScreen narrow(TERM_ROWS, TERM_COLUMNS);
    static VtScreen wide(TERM_ROWS, WIDE_COLUMNS);
    VtScreen& emulator = caps.columns == TERM_COLUMNS ? narrow : wide;
    emulator.reset();
    TermRenderer renderer;
    renderer.set_caps(caps);
    std::string out;
    for (int frame_number = 0; frame_number < MAX_FRAMES; ++frame_number) {
        if (frame_number > 0 && input.empty()) break;
        uint8_t flags = input.byte();
        Frame frame;
        frame.cells = cells;
        frame.monochrome = (flags & FRAME_MONOCHROME) != 0;
        frame.cursor_visible = (flags & FRAME_CURSOR_VISIBLE) != 0;
        frame.cursor_block = (flags & FRAME_CURSOR_BLOCK) != 0;
        frame.cursor_row = static_cast<int8_t>(input.byte());
        frame.cursor_column = static_cast<int8_t>(input.byte());
        apply_edits(input, cells, (flags & FRAME_COUNTING_RUNS) != 0);

        out.clear();
        int reset = (flags >> FRAME_RESET_SHIFT) & 3;
        if (frame_number == 0 || reset == FRAME_RESET_CLEAR) renderer.clear(out);
        else if (reset == FRAME_RESET_FORGET) renderer.forget();
        renderer.render(frame, out);
        check_output_bytes(out, frame_number);
        emulator.feed(out);
        check_screen(emulator, cells, frame, caps, frame_number, out);

        std::string again;
        renderer.render(frame, again);
        if (!again.empty()) {
            qvfuzz::broken("frame %d drawn a second time sent %zu bytes", frame_number, again.size());
            qvfuzz::dump_hex("sent again", reinterpret_cast<const uint8_t*>(again.data()),
                             again.size() < 200 ? again.size() : 200);
            qvfuzz::stop();
        }
    }
    return 0;
}
