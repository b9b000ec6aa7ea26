// The colour selection screen: F1 to F8 step the background or foreground
// of the attributes the file manager uses on its main and showall/global
// screens, shown at once on two small mock-ups of those screens.  ENTER
// keeps the result in the working record, ESC throws it away.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "config/config.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "script/script.h"

namespace {

// Builds a screen script at compile time, so the scripts below read as the
// screen they draw while the program holds only their bytes.
struct ScriptBuilder {
    uint8_t bytes[1024] = {};
    std::size_t size = 0;

    constexpr ScriptBuilder& put(uint8_t b) {
        bytes[size++] = b;
        return *this;
    }
    constexpr ScriptBuilder& move(uint8_t row, uint8_t column) {
        return put(static_cast<uint8_t>(SCR_MOVE | row)).put(column);
    }
    constexpr ScriptBuilder& attr(uint8_t number) { return put(static_cast<uint8_t>(SCR_ATTR | number)); }
    constexpr ScriptBuilder& ch(uint8_t c) { return put(SCR_CHAR).put(c); }
    constexpr ScriptBuilder& pad(uint8_t count, uint8_t c = ' ') { return put(SCR_PAD).put(count).put(c); }
    constexpr ScriptBuilder& text(const char* s) {
        put(SCR_TEXT);
        while (*s != 0) put(static_cast<uint8_t>(*s++));
        return put(0);
    }
    // A text of one character repeated: written, so the position moves past it.
    constexpr ScriptBuilder& run(uint8_t c, uint8_t count) {
        put(SCR_TEXT);
        for (uint8_t i = 0; i < count; ++i) put(c);
        return put(0);
    }
    // A line from column 1: the text, then blanks to column 80, which leaves
    // the position at column 1 of the next row.
    constexpr ScriptBuilder& line(const char* s) {
        uint8_t n = 0;
        for (const char* p = s; *p != 0; ++p) ++n;
        return text(s).pad(static_cast<uint8_t>(80 - n));
    }
    // A key name at column 1 and its meaning from column 10.
    constexpr ScriptBuilder& key_line(const char* key, const char* meaning) {
        uint8_t n = 0;
        for (const char* p = key; *p != 0; ++p) ++n;
        text(key).pad(static_cast<uint8_t>(9 - n));
        n = 0;
        for (const char* p = meaning; *p != 0; ++p) ++n;
        return text(meaning).pad(static_cast<uint8_t>(71 - n));
    }
    // The frame's top, middle or bottom edge of a mock-up: 25 cells with a
    // junction after the 16-cell file area.
    constexpr ScriptBuilder& edge(uint8_t left, uint8_t junction, uint8_t right) {
        put(SCR_TEXT).put(left);
        for (int i = 0; i < 16; ++i) put(0xC4);
        put(junction);
        for (int i = 0; i < 6; ++i) put(0xC4);
        return put(right).put(0);
    }
    constexpr ScriptBuilder& end() { return put(SCR_END); }
};

constexpr uint8_t V = 0xB3;   // vertical line
constexpr uint8_t TL = 0xDA, TR = 0xBF, BL = 0xC0, BR = 0xD9, TD = 0xC2, TU = 0xC1, LT = 0xC3, RT = 0xB4;

constexpr uint8_t LEGEND_TOP = 14;
constexpr uint8_t KEY_LINES_TOP = LEGEND_TOP + 4;

// The legend's lines that name keys, from row KEY_LINES_TOP down ("" is a
// blank line).  A click on one of them acts as its keys: a left click as the
// first, a right click as the second.
struct KeyLine {
    const char* key;
    const char* meaning;
    uint16_t left_click;
    uint16_t right_click;
};
constexpr KeyLine KEY_LINES[] = {
    {"F1-F2", "Upper case text for the MAIN SCREEN", KEY_F1, KEY_F2},
    {"F3-F4", "Upper case text for the SHOWALL/GLOBAL SCREEN", KEY_F3, KEY_F4},
    {"F5-F6", "Lower case text and borders", KEY_F5, KEY_F6},
    {"F7-F8", "Highlight Bar", KEY_F7, KEY_F8},
    {"", "", 0, 0},
    {"ENTER", "Exit and keep changes", KEY_ENTER, KEY_ENTER},
    {"ESC", "Exit and throw away changes", KEY_ESC, KEY_ESC},
};

constexpr ScriptBuilder LEGEND = [] {
    ScriptBuilder s;
    s.move(LEGEND_TOP, 1).attr(1);
    s.line("Use the function keys (F1 through F8) to change the colors/attributes");
    s.line("that Quorvane uses.  The first function key in a pair changes the background");
    s.line("color/attribute and the second function key changes the foreground.");
    s.line("");
    for (const KeyLine& k : KEY_LINES) {
        if (k.key[0] == 0) s.line("");
        else s.key_line(k.key, k.meaning);
    }
    return s.end();
}();

// The key a click stands for, 0 for a click that means nothing (a wheel
// turn, or anywhere but a key line).
uint16_t key_of_click(uint16_t word) {
    const uint8_t action = mouse_action(word);
    const unsigned row = mouse_row(word) + 1u;
    if (row < KEY_LINES_TOP || row >= KEY_LINES_TOP + std::size(KEY_LINES)) return 0;
    const KeyLine& line = KEY_LINES[row - KEY_LINES_TOP];
    if (action == MOUSE_LEFT_CLICK) return line.left_click;
    if (action == MOUSE_RIGHT_CLICK) return line.right_click;
    return 0;
}

// The two mock-ups.  Attribute numbers: 0, 4 upper-case text of the main and
// the showall/global screen; 1 titles, lower-case text and borders; 2, 6
// their highlight bars.
constexpr ScriptBuilder MOCKUPS = [] {
    ScriptBuilder s;
    // MAIN SCREEN, columns 8 to 32.
    s.attr(1).move(1, 8).pad(7).text("MAIN SCREEN").pad(7);
    s.move(2, 8).edge(TL, TD, TR);
    s.move(3, 8).ch(V).attr(0).ch(' ').attr(2).text(" DIR1 ").attr(0).pad(9).attr(1).ch(V);
    s.attr(0).text("DISK  ").attr(1).ch(V);
    s.move(4, 8).ch(V).attr(0).text("  DIR2          ").attr(1).ch(LT).run(0xC4, 6).ch(RT);
    s.move(5, 8).ch(V).attr(0).text("  DIR3          ").attr(1).ch(V).attr(0).text("STATS ").attr(1).ch(V);
    s.move(6, 8).ch(LT).run(0xC4, 16).ch(RT).attr(0).pad(6).attr(1).ch(V);
    s.move(7, 8).ch(V).attr(0).text("  FILE1  FILE3  ").attr(1).ch(V).attr(0).pad(6).attr(1).ch(V);
    s.move(8, 8).ch(V).attr(0).text("  FILE2         ").attr(1).ch(V).attr(0).pad(6).attr(1).ch(V);
    s.move(9, 8).edge(BL, TU, BR);
    s.move(10, 8).ch(' ').attr(0).ch('C').attr(1).text("opy ").attr(0).ch('D').attr(1).text("elete ");
    s.attr(0).ch('T').attr(1).text("ag e").attr(0).ch('X').attr(1).text("ecute ");
    // SHOWALL/GLOBAL SCREEN, columns 47 to 71.
    s.move(1, 47).text("  SHOWALL/GLOBAL SCREEN  ");
    s.move(2, 47).edge(TL, TD, TR);
    s.move(3, 47).ch(V).attr(4).ch(' ').attr(6).text(" FILE1 ").attr(4).text(" FILE7  ").attr(1).ch(V);
    s.attr(4).text("DISK  ").attr(1).ch(V);
    s.move(4, 47).ch(V).attr(4).text("  FILE2  FILE8  ").attr(1).ch(LT).run(0xC4, 6).ch(RT);
    s.move(5, 47).ch(V).attr(4).text("  FILE3         ").attr(1).ch(V).attr(4).text("STATS ").attr(1).ch(V);
    s.move(6, 47).ch(V).attr(4).text("  FILE4         ").attr(1).ch(V).attr(4).pad(6).attr(1).ch(V);
    s.move(7, 47).ch(V).attr(4).text("  FILE5         ").attr(1).ch(V).attr(4).pad(6).attr(1).ch(V);
    s.move(8, 47).ch(V).attr(4).text("  FILE6         ").attr(1).ch(V).attr(4).pad(6).attr(1).ch(V);
    s.move(9, 47).edge(BL, TU, BR);
    s.move(10, 47).ch(' ').attr(4).ch('C').attr(1).text("opy ").attr(4).ch('D').attr(1).text("elete ");
    s.attr(4).ch('T').attr(1).text("ag e").attr(4).ch('X').attr(1).text("ecute ");
    return s.end();
}();

constexpr uint8_t ENTRIES = 8;  // attribute numbers 0 to 7 of the active set

// Background + 1: the high four bits count on and wrap, the low four stay.
uint8_t next_background(uint8_t a) { return static_cast<uint8_t>(a + 0x10); }
// Foreground + 1: the low four bits count on and wrap, the high four stay.
uint8_t next_foreground(uint8_t a) { return static_cast<uint8_t>((a & 0xF0) | ((a + 1) & 0x0F)); }

void step(uint8_t* live, uint8_t scan) {
    bool background = ((scan - key_scan(KEY_F1)) & 1) == 0;  // F1, F3, F5, F7
    auto change = [&](uint8_t entry) {
        live[entry] = background ? next_background(live[entry]) : next_foreground(live[entry]);
    };
    switch ((scan - key_scan(KEY_F1)) / 2) {
        case 0: change(0); break;                 // F1, F2: main screen upper-case text
        case 1: change(4); break;                 // F3, F4: showall/global upper-case text
        case 2: change(1); change(5); break;      // F5, F6: lower-case text and borders
        default: change(2); change(6); break;     // F7, F8: highlight bars
    }
}

}  // namespace

void cfg_color_selection() {
    vid_reset_screen();
    scr_run(LEGEND.bytes, 0);

    uint8_t* chosen = video_state.colour_adapter != 0 ? cfg_record.colour_attributes : cfg_record.mono_attributes;
    uint8_t* live = &attribute_table.entries[video_state.colour_adapter != 0 ? 32 : 0];
    uint8_t kept[ENTRIES];
    std::memcpy(kept, live, ENTRIES);
    std::memcpy(live, chosen, ENTRIES);

    for (;;) {
        scr_run(MOCKUPS.bytes, 0);
        uint8_t scan;
        do {
            const uint16_t word = kbd_get_input();
            scan = key_scan(is_mouse_word(word) ? key_of_click(word) : word);
        } while (!(scan >= key_scan(KEY_F1) && scan <= key_scan(KEY_F8)) && scan != key_scan(KEY_ENTER) &&
                 scan != key_scan(KEY_ESC));
        if (scan == key_scan(KEY_ENTER)) {
            std::memcpy(chosen, live, ENTRIES);
            break;
        }
        if (scan == key_scan(KEY_ESC)) break;
        step(live, scan);
        changes_made = 1;
    }

    std::memcpy(live, kept, ENTRIES);
    vid_select_attribute(1);
    vid_clear_screen();
}
