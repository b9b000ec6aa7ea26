// Key words: the 16-bit codes of the PC BIOS keyboard service (int 16h) with
// a US layout, scan code in the high byte and character code (code page 437)
// in the low byte, 00h for a key that types no character.  Source: IBM PC/AT
// Technical Reference, keyboard scan codes and the BIOS extended codes.
//
// The one place that says which word a key gives and what the key is
// called.  The program tests the words it acts on (KEY_ESC, KEY_F1, ...), the
// terminal decoder turns what a terminal sends into them (key_layout has the
// decoder's columns), and tests, tools and the fuzz corpus name keys the way
// a person does ("q", "Ctrl+Enter", "Alt+Q", "Keypad 8") through
// key_from_name and key_named.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// --- Keys that type no character, or a control, with their modified forms --

inline constexpr uint16_t KEY_BREAK = 0x0000;  // Ctrl+Break; the BIOS hands out this word for it

inline constexpr uint16_t KEY_ESC = 0x011B;
inline constexpr uint16_t KEY_ALT_ESC = 0x0100;
inline constexpr uint16_t KEY_BACKSPACE = 0x0E08;
inline constexpr uint16_t KEY_CTRL_BACKSPACE = 0x0E7F;
inline constexpr uint16_t KEY_ALT_BACKSPACE = 0x0E00;
inline constexpr uint16_t KEY_TAB = 0x0F09;
inline constexpr uint16_t KEY_SHIFT_TAB = 0x0F00;
inline constexpr uint16_t KEY_CTRL_TAB = 0x9400;
inline constexpr uint16_t KEY_ALT_TAB = 0xA500;
inline constexpr uint16_t KEY_ENTER = 0x1C0D;
inline constexpr uint16_t KEY_CTRL_ENTER = 0x1C0A;
inline constexpr uint16_t KEY_ALT_ENTER = 0x1C00;
inline constexpr uint16_t KEY_SPACE = 0x3920;

inline constexpr uint16_t KEY_F1 = 0x3B00;
inline constexpr uint16_t KEY_F2 = 0x3C00;
inline constexpr uint16_t KEY_F3 = 0x3D00;
inline constexpr uint16_t KEY_F4 = 0x3E00;
inline constexpr uint16_t KEY_F5 = 0x3F00;
inline constexpr uint16_t KEY_F6 = 0x4000;
inline constexpr uint16_t KEY_F7 = 0x4100;
inline constexpr uint16_t KEY_F8 = 0x4200;
inline constexpr uint16_t KEY_F9 = 0x4300;
inline constexpr uint16_t KEY_F10 = 0x4400;
inline constexpr uint16_t KEY_F11 = 0x8500;
inline constexpr uint16_t KEY_F12 = 0x8600;
inline constexpr uint16_t KEY_SHIFT_F1 = 0x5400;
inline constexpr uint16_t KEY_SHIFT_F2 = 0x5500;
inline constexpr uint16_t KEY_SHIFT_F3 = 0x5600;
inline constexpr uint16_t KEY_SHIFT_F4 = 0x5700;
inline constexpr uint16_t KEY_SHIFT_F5 = 0x5800;
inline constexpr uint16_t KEY_SHIFT_F6 = 0x5900;
inline constexpr uint16_t KEY_SHIFT_F7 = 0x5A00;
inline constexpr uint16_t KEY_SHIFT_F8 = 0x5B00;
inline constexpr uint16_t KEY_SHIFT_F9 = 0x5C00;
inline constexpr uint16_t KEY_SHIFT_F10 = 0x5D00;
inline constexpr uint16_t KEY_SHIFT_F11 = 0x8700;
inline constexpr uint16_t KEY_SHIFT_F12 = 0x8800;
inline constexpr uint16_t KEY_CTRL_F1 = 0x5E00;
inline constexpr uint16_t KEY_CTRL_F2 = 0x5F00;
inline constexpr uint16_t KEY_CTRL_F3 = 0x6000;
inline constexpr uint16_t KEY_CTRL_F4 = 0x6100;
inline constexpr uint16_t KEY_CTRL_F5 = 0x6200;
inline constexpr uint16_t KEY_CTRL_F6 = 0x6300;
inline constexpr uint16_t KEY_CTRL_F7 = 0x6400;
inline constexpr uint16_t KEY_CTRL_F8 = 0x6500;
inline constexpr uint16_t KEY_CTRL_F9 = 0x6600;
inline constexpr uint16_t KEY_CTRL_F10 = 0x6700;
inline constexpr uint16_t KEY_CTRL_F11 = 0x8900;
inline constexpr uint16_t KEY_CTRL_F12 = 0x8A00;
inline constexpr uint16_t KEY_ALT_F1 = 0x6800;
inline constexpr uint16_t KEY_ALT_F2 = 0x6900;
inline constexpr uint16_t KEY_ALT_F3 = 0x6A00;
inline constexpr uint16_t KEY_ALT_F4 = 0x6B00;
inline constexpr uint16_t KEY_ALT_F5 = 0x6C00;
inline constexpr uint16_t KEY_ALT_F6 = 0x6D00;
inline constexpr uint16_t KEY_ALT_F7 = 0x6E00;
inline constexpr uint16_t KEY_ALT_F8 = 0x6F00;
inline constexpr uint16_t KEY_ALT_F9 = 0x7000;
inline constexpr uint16_t KEY_ALT_F10 = 0x7100;
inline constexpr uint16_t KEY_ALT_F11 = 0x8B00;
inline constexpr uint16_t KEY_ALT_F12 = 0x8C00;

// The cursor and editing keys; Shift leaves them as they are.
inline constexpr uint16_t KEY_HOME = 0x4700;
inline constexpr uint16_t KEY_UP = 0x4800;
inline constexpr uint16_t KEY_PGUP = 0x4900;
inline constexpr uint16_t KEY_LEFT = 0x4B00;
inline constexpr uint16_t KEY_CENTRE = 0x4C00;  // keypad 5 without Num Lock
inline constexpr uint16_t KEY_RIGHT = 0x4D00;
inline constexpr uint16_t KEY_END = 0x4F00;
inline constexpr uint16_t KEY_DOWN = 0x5000;
inline constexpr uint16_t KEY_PGDN = 0x5100;
inline constexpr uint16_t KEY_INSERT = 0x5200;
inline constexpr uint16_t KEY_DELETE = 0x5300;
inline constexpr uint16_t KEY_CTRL_HOME = 0x7700;
inline constexpr uint16_t KEY_CTRL_UP = 0x8D00;
inline constexpr uint16_t KEY_CTRL_PGUP = 0x8400;
inline constexpr uint16_t KEY_CTRL_LEFT = 0x7300;
inline constexpr uint16_t KEY_CTRL_CENTRE = 0x8F00;
inline constexpr uint16_t KEY_CTRL_RIGHT = 0x7400;
inline constexpr uint16_t KEY_CTRL_END = 0x7500;
inline constexpr uint16_t KEY_CTRL_DOWN = 0x9100;
inline constexpr uint16_t KEY_CTRL_PGDN = 0x7600;
inline constexpr uint16_t KEY_CTRL_INSERT = 0x9200;
inline constexpr uint16_t KEY_CTRL_DELETE = 0x9300;
inline constexpr uint16_t KEY_ALT_HOME = 0x9700;
inline constexpr uint16_t KEY_ALT_UP = 0x9800;
inline constexpr uint16_t KEY_ALT_PGUP = 0x9900;
inline constexpr uint16_t KEY_ALT_LEFT = 0x9B00;
inline constexpr uint16_t KEY_ALT_RIGHT = 0x9D00;
inline constexpr uint16_t KEY_ALT_END = 0x9F00;
inline constexpr uint16_t KEY_ALT_DOWN = 0xA000;
inline constexpr uint16_t KEY_ALT_PGDN = 0xA100;
inline constexpr uint16_t KEY_ALT_INSERT = 0xA200;
inline constexpr uint16_t KEY_ALT_DELETE = 0xA300;

// The numeric keypad with Num Lock on: the digit with the key's own scan code.
inline constexpr uint16_t KEY_PAD_0 = 0x5230;
inline constexpr uint16_t KEY_PAD_1 = 0x4F31;
inline constexpr uint16_t KEY_PAD_2 = 0x5032;
inline constexpr uint16_t KEY_PAD_3 = 0x5133;
inline constexpr uint16_t KEY_PAD_4 = 0x4B34;
inline constexpr uint16_t KEY_PAD_5 = 0x4C35;
inline constexpr uint16_t KEY_PAD_6 = 0x4D36;
inline constexpr uint16_t KEY_PAD_7 = 0x4737;
inline constexpr uint16_t KEY_PAD_8 = 0x4838;
inline constexpr uint16_t KEY_PAD_9 = 0x4939;
inline constexpr uint16_t KEY_PAD_DOT = 0x532E;

inline constexpr uint8_t key_scan(uint16_t key) { return static_cast<uint8_t>(key >> 8); }
inline constexpr uint8_t key_char(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }

// --- Mouse words -------------------------------------------------------------

// A click or a wheel turn travels in the key queue as a word no PC key gives
// (scan bytes C0h to DFh), so that it keeps its place among the keys typed
// around it.  Only input that asks for the mouse (kbd_get_input) ever sees
// one; waits for a key pass them over.  Bits: 110a ancc cccc cccc, a the
// action, c the cell (row * 80 + column, both 0-based, as the BIOS counts).
inline constexpr uint16_t MOUSE_WORD_BASE = 0xC000;
inline constexpr uint16_t MOUSE_WORD_MASK = 0xE000;
inline constexpr uint8_t MOUSE_COLUMNS = 80;
inline constexpr uint8_t MOUSE_ROWS = 25;

// What the mouse did.  A click is a press and release of the button, told
// at the release.
inline constexpr uint8_t MOUSE_LEFT_CLICK = 0;
inline constexpr uint8_t MOUSE_RIGHT_CLICK = 1;
inline constexpr uint8_t MOUSE_WHEEL_UP = 2;
inline constexpr uint8_t MOUSE_WHEEL_DOWN = 3;

constexpr bool is_mouse_word(uint16_t word) { return (word & MOUSE_WORD_MASK) == MOUSE_WORD_BASE; }
// row 0 to 24, column 0 to 79, action one of MOUSE_*.
constexpr uint16_t mouse_word(uint8_t action, uint8_t row, uint8_t column) {
    return static_cast<uint16_t>(MOUSE_WORD_BASE | (action & 3u) << 11 | (row * unsigned{MOUSE_COLUMNS} + column));
}
constexpr uint8_t mouse_action(uint16_t word) { return static_cast<uint8_t>(word >> 11 & 3u); }
constexpr uint8_t mouse_row(uint16_t word) { return static_cast<uint8_t>((word & 0x7FFu) / MOUSE_COLUMNS); }
constexpr uint8_t mouse_column(uint16_t word) { return static_cast<uint8_t>((word & 0x7FFu) % MOUSE_COLUMNS); }
static_assert(mouse_word(MOUSE_WHEEL_DOWN, MOUSE_ROWS - 1, MOUSE_COLUMNS - 1) <= 0xDFFF);
static_assert(mouse_row(mouse_word(MOUSE_RIGHT_CLICK, 24, 79)) == 24);
static_assert(mouse_column(mouse_word(MOUSE_RIGHT_CLICK, 24, 79)) == 79);

// --- The layout --------------------------------------------------------------

// One row per key: the word alone, with Shift, with Ctrl, with Alt; 0 where
// the PC has no such key.  A row named by one character is a key of the
// typewriter block; its unmodified and shifted words are called by the
// character they type ("q", "Q", "1", "!"), its other forms by the row's name
// ("Ctrl+Q", "Alt+1").
struct KeyLayoutRow {
    const char* name;
    uint16_t normal;
    uint16_t shift;
    uint16_t ctrl;
    uint16_t alt;
};

inline constexpr KeyLayoutRow key_layout[] = {
    {"Esc", KEY_ESC, KEY_ESC, KEY_ESC, KEY_ALT_ESC},
    {"1", 0x0231, 0x0221, 0x0000, 0x7800},  // 1 !
    {"2", 0x0332, 0x0340, 0x0300, 0x7900},  // 2 @
    {"3", 0x0433, 0x0423, 0x0000, 0x7A00},  // 3 #
    {"4", 0x0534, 0x0524, 0x0000, 0x7B00},  // 4 $
    {"5", 0x0635, 0x0625, 0x0000, 0x7C00},  // 5 %
    {"6", 0x0736, 0x075E, 0x071E, 0x7D00},  // 6 ^
    {"7", 0x0837, 0x0826, 0x0000, 0x7E00},  // 7 &
    {"8", 0x0938, 0x092A, 0x0000, 0x7F00},  // 8 *
    {"9", 0x0A39, 0x0A28, 0x0000, 0x8000},  // 9 (
    {"0", 0x0B30, 0x0B29, 0x0000, 0x8100},  // 0 )
    {"-", 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // - _
    {"=", 0x0D3D, 0x0D2B, 0x0000, 0x8300},  // = +
    {"Backspace", KEY_BACKSPACE, KEY_BACKSPACE, KEY_CTRL_BACKSPACE, KEY_ALT_BACKSPACE},
    {"Tab", KEY_TAB, KEY_SHIFT_TAB, KEY_CTRL_TAB, KEY_ALT_TAB},
    {"Q", 0x1071, 0x1051, 0x1011, 0x1000},
    {"W", 0x1177, 0x1157, 0x1117, 0x1100},
    {"E", 0x1265, 0x1245, 0x1205, 0x1200},
    {"R", 0x1372, 0x1352, 0x1312, 0x1300},
    {"T", 0x1474, 0x1454, 0x1414, 0x1400},
    {"Y", 0x1579, 0x1559, 0x1519, 0x1500},
    {"U", 0x1675, 0x1655, 0x1615, 0x1600},
    {"I", 0x1769, 0x1749, 0x1709, 0x1700},
    {"O", 0x186F, 0x184F, 0x180F, 0x1800},
    {"P", 0x1970, 0x1950, 0x1910, 0x1900},
    {"[", 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},  // [ {
    {"]", 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},  // ] }
    {"Enter", KEY_ENTER, KEY_ENTER, KEY_CTRL_ENTER, KEY_ALT_ENTER},
    {"A", 0x1E61, 0x1E41, 0x1E01, 0x1E00},
    {"S", 0x1F73, 0x1F53, 0x1F13, 0x1F00},
    {"D", 0x2064, 0x2044, 0x2004, 0x2000},
    {"F", 0x2166, 0x2146, 0x2106, 0x2100},
    {"G", 0x2267, 0x2247, 0x2207, 0x2200},
    {"H", 0x2368, 0x2348, 0x2308, 0x2300},
    {"J", 0x246A, 0x244A, 0x240A, 0x2400},
    {"K", 0x256B, 0x254B, 0x250B, 0x2500},
    {"L", 0x266C, 0x264C, 0x260C, 0x2600},
    {";", 0x273B, 0x273A, 0x0000, 0x2700},  // ; :
    {"'", 0x2827, 0x2822, 0x0000, 0x2800},  // ' "
    {"`", 0x2960, 0x297E, 0x0000, 0x2900},  // ` ~
    {"\\", 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},  // \ |
    {"Z", 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    {"X", 0x2D78, 0x2D58, 0x2D18, 0x2D00},
    {"C", 0x2E63, 0x2E43, 0x2E03, 0x2E00},
    {"V", 0x2F76, 0x2F56, 0x2F16, 0x2F00},
    {"B", 0x3062, 0x3042, 0x3002, 0x3000},
    {"N", 0x316E, 0x314E, 0x310E, 0x3100},
    {"M", 0x326D, 0x324D, 0x320D, 0x3200},
    {",", 0x332C, 0x333C, 0x0000, 0x3300},  // , <
    {".", 0x342E, 0x343E, 0x0000, 0x3400},  // . >
    {"/", 0x352F, 0x353F, 0x0000, 0x3500},  // / ?
    {"Space", KEY_SPACE, KEY_SPACE, KEY_SPACE, KEY_SPACE},
    {"F1", KEY_F1, KEY_SHIFT_F1, KEY_CTRL_F1, KEY_ALT_F1},
    {"F2", KEY_F2, KEY_SHIFT_F2, KEY_CTRL_F2, KEY_ALT_F2},
    {"F3", KEY_F3, KEY_SHIFT_F3, KEY_CTRL_F3, KEY_ALT_F3},
    {"F4", KEY_F4, KEY_SHIFT_F4, KEY_CTRL_F4, KEY_ALT_F4},
    {"F5", KEY_F5, KEY_SHIFT_F5, KEY_CTRL_F5, KEY_ALT_F5},
    {"F6", KEY_F6, KEY_SHIFT_F6, KEY_CTRL_F6, KEY_ALT_F6},
    {"F7", KEY_F7, KEY_SHIFT_F7, KEY_CTRL_F7, KEY_ALT_F7},
    {"F8", KEY_F8, KEY_SHIFT_F8, KEY_CTRL_F8, KEY_ALT_F8},
    {"F9", KEY_F9, KEY_SHIFT_F9, KEY_CTRL_F9, KEY_ALT_F9},
    {"F10", KEY_F10, KEY_SHIFT_F10, KEY_CTRL_F10, KEY_ALT_F10},
    {"F11", KEY_F11, KEY_SHIFT_F11, KEY_CTRL_F11, KEY_ALT_F11},
    {"F12", KEY_F12, KEY_SHIFT_F12, KEY_CTRL_F12, KEY_ALT_F12},
    {"Home", KEY_HOME, KEY_HOME, KEY_CTRL_HOME, KEY_ALT_HOME},
    {"Up", KEY_UP, KEY_UP, KEY_CTRL_UP, KEY_ALT_UP},
    {"PgUp", KEY_PGUP, KEY_PGUP, KEY_CTRL_PGUP, KEY_ALT_PGUP},
    {"Left", KEY_LEFT, KEY_LEFT, KEY_CTRL_LEFT, KEY_ALT_LEFT},
    {"Centre", KEY_CENTRE, KEY_CENTRE, KEY_CTRL_CENTRE, 0x0000},
    {"Right", KEY_RIGHT, KEY_RIGHT, KEY_CTRL_RIGHT, KEY_ALT_RIGHT},
    {"End", KEY_END, KEY_END, KEY_CTRL_END, KEY_ALT_END},
    {"Down", KEY_DOWN, KEY_DOWN, KEY_CTRL_DOWN, KEY_ALT_DOWN},
    {"PgDn", KEY_PGDN, KEY_PGDN, KEY_CTRL_PGDN, KEY_ALT_PGDN},
    {"Insert", KEY_INSERT, KEY_INSERT, KEY_CTRL_INSERT, KEY_ALT_INSERT},
    {"Delete", KEY_DELETE, KEY_DELETE, KEY_CTRL_DELETE, KEY_ALT_DELETE},
    {"Keypad *", 0x372A, 0x372A, 0x9600, 0x3700},
    {"Keypad -", 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {"Keypad +", 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
};

// Words no row of the layout gives, by their full names.
struct KeyName {
    uint16_t word;
    const char* name;
};

inline constexpr KeyName key_other_names[] = {
    {KEY_BREAK, "Ctrl+Break"},
    {KEY_PAD_0, "Keypad 0"}, {KEY_PAD_1, "Keypad 1"}, {KEY_PAD_2, "Keypad 2"}, {KEY_PAD_3, "Keypad 3"},
    {KEY_PAD_4, "Keypad 4"}, {KEY_PAD_5, "Keypad 5"}, {KEY_PAD_6, "Keypad 6"}, {KEY_PAD_7, "Keypad 7"},
    {KEY_PAD_8, "Keypad 8"}, {KEY_PAD_9, "Keypad 9"}, {KEY_PAD_DOT, "Keypad ."},
};

// The mouse words stay apart from every key.
constexpr bool keys_clear_of_mouse_words() {
    for (const KeyLayoutRow& row : key_layout)
        for (uint16_t word : {row.normal, row.shift, row.ctrl, row.alt})
            if (is_mouse_word(word)) return false;
    for (const KeyName& other : key_other_names)
        if (is_mouse_word(other.word)) return false;
    return true;
}
static_assert(keys_clear_of_mouse_words());

// --- Names -------------------------------------------------------------------

// The word that types an ASCII character (20h to 7Eh): its key, shifted if
// need be.  Any other character comes as the word of the character alone,
// scan code 0, as the PC gives a character entered by its code.
constexpr uint16_t key_of_char(uint8_t character) {
    if (character >= 0x20 && character < 0x7F) {
        // Row by row, so that a character of the typewriter block wins over
        // the keypad key that types it too.
        for (const KeyLayoutRow& row : key_layout) {
            if (key_char(row.normal) == character) return row.normal;
            if (key_char(row.shift) == character) return row.shift;
        }
    }
    return character;
}

// The word of a key name, or -1 when no key has that name.  Names:
//  - one ASCII character, the key that types it: "q", "Q", "!", " ";
//  - a row of key_layout alone ("Enter", "F1", "Keypad *") or with one of
//    "Shift+", "Ctrl+", "Alt+" ("Ctrl+Enter", "Alt+Q", "Shift+Tab");
//  - a name of key_other_names ("Keypad 8", "Ctrl+Break");
//  - "Char XXh", a character without a key (scan code 0), XX in capitals.
constexpr int key_from_name(std::string_view name) {
    for (const KeyName& other : key_other_names)
        if (name == other.name) return other.word;
    if (name.size() == 1) return key_of_char(static_cast<uint8_t>(name[0]));
    if (name.size() == 8 && name.starts_with("Char ") && name.ends_with("h")) {
        int code = 0;
        for (char digit : name.substr(5, 2)) {
            if (digit >= '0' && digit <= '9') code = code * 16 + (digit - '0');
            else if (digit >= 'A' && digit <= 'F') code = code * 16 + (digit - 'A' + 10);
            else return -1;
        }
        return code == 0 ? -1 : code;
    }
    int column = 0;  // normal, shift, ctrl, alt
    constexpr std::string_view modifiers[] = {"", "Shift+", "Ctrl+", "Alt+"};
    for (int m = 1; m < 4; ++m) {
        if (name.starts_with(modifiers[m])) {
            column = m;
            name.remove_prefix(modifiers[m].size());
            break;
        }
    }
    for (const KeyLayoutRow& row : key_layout) {
        if (name != row.name) continue;
        const uint16_t words[] = {row.normal, row.shift, row.ctrl, row.alt};
        return words[column] == 0 ? -1 : words[column];
    }
    return -1;
}

// For tests and tools: the word of a name known when compiling, which makes
// a misspelt name a compile error.
consteval uint16_t key_named(std::string_view name) {
    const int word = key_from_name(name);
    if (word < 0) throw "no key has this name";
    return static_cast<uint16_t>(word);
}

// The name of a word, as key_from_name reads it; a word no key gives is
// shown as "XXXXh", a mouse word as "Left click 1,1" (row, column from 1).
std::string key_name(uint16_t word);
