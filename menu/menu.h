// The menu system: the compiled menu library, its lookup by name, drawing a
// menu and running it.
//
// The library is one block of bytes with a fixed layout (numbers low byte
// first): a 104-byte header, then the Menu records one after another.  A
// record is a 38-byte head, an item table of 8-byte MenuItems, and a string
// area.  The records are read and changed in place through the packed views
// below; nothing is copied or allocated.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the library's 16-bit fields are overlaid as host integers");

#pragma pack(push, 1)

struct MenuLibrary {
    char source_name[63];
    uint8_t marker;         // 1Ah
    uint8_t format1;        // 2
    uint8_t reserved1[3];
    uint8_t format2;        // 2
    uint16_t menu_count;
    uint16_t first_menu;
    uint16_t reserved2;     // 2
    uint16_t reserved3;     // 0
    uint16_t total_length;
    uint16_t reserved4;     // 1
    uint16_t reserved5;     // 4
    uint8_t reserved6[21];
};

struct MenuItem {
    uint8_t flags;
    uint8_t col;            // text begins in column left + col; the cell before it is the lead cell
    uint8_t row;            // on screen row top + row
    uint8_t width;          // the text field is width + 1 cells
    uint16_t value;         // returned by a run that ends on this item
    uint16_t text_offset;   // from the first byte of the Menu record
};

struct Menu {
    char name[9];
    uint16_t result;
    uint8_t left;
    uint8_t top;
    uint8_t dx;
    uint8_t dy;
    uint8_t frame_style;
    uint8_t frame_kind;
    uint8_t fill_char;
    uint8_t options;
    uint8_t frame_attr;
    uint8_t fill_attr;
    uint8_t title_attr;
    uint8_t item_attr;
    uint8_t current_attr;
    uint8_t inactive_attr;
    uint8_t pointer_attr;
    uint8_t hot_attr;
    uint8_t item_count;
    uint8_t current;
    uint8_t state;
    uint8_t marker;         // 1Ah
    uint16_t length;        // bytes of the whole record
    uint8_t attr_bank;
    uint8_t options2;
    uint8_t reserved[3];
};

#pragma pack(pop)

static_assert(sizeof(MenuLibrary) == 104);
static_assert(offsetof(MenuLibrary, marker) == 63);
static_assert(offsetof(MenuLibrary, format1) == 64);
static_assert(offsetof(MenuLibrary, format2) == 68);
static_assert(offsetof(MenuLibrary, menu_count) == 69);
static_assert(offsetof(MenuLibrary, first_menu) == 71);
static_assert(offsetof(MenuLibrary, total_length) == 77);
static_assert(offsetof(MenuLibrary, reserved6) == 83);
static_assert(sizeof(MenuItem) == 8);
static_assert(offsetof(MenuItem, value) == 4);
static_assert(offsetof(MenuItem, text_offset) == 6);
static_assert(sizeof(Menu) == 38);
static_assert(offsetof(Menu, result) == 9);
static_assert(offsetof(Menu, left) == 11);
static_assert(offsetof(Menu, frame_style) == 15);
static_assert(offsetof(Menu, options) == 18);
static_assert(offsetof(Menu, frame_attr) == 19);
static_assert(offsetof(Menu, hot_attr) == 26);
static_assert(offsetof(Menu, item_count) == 27);
static_assert(offsetof(Menu, current) == 28);
static_assert(offsetof(Menu, state) == 29);
static_assert(offsetof(Menu, marker) == 30);
static_assert(offsetof(Menu, length) == 31);
static_assert(offsetof(Menu, attr_bank) == 33);
static_assert(offsetof(Menu, options2) == 34);

inline constexpr std::size_t MENU_LIBRARY_HEADER = 104;
inline constexpr std::size_t MENU_HEAD = 38;
inline constexpr uint8_t MENU_MARKER = 0x1A;

// Menu options.
inline constexpr uint8_t OPT_ALWAYS = 0x01;  // set in every menu; no effect
inline constexpr uint8_t OPT_POINTERS = 0x02;
inline constexpr uint8_t OPT_HOT_MARK = 0x04;
inline constexpr uint8_t OPT_TITLE = 0x08;
inline constexpr uint8_t OPT_BOTTOM_DIVIDER = 0x10;
inline constexpr uint8_t OPT_NO_HELP = 0x20;
inline constexpr uint8_t OPT_LITERAL = 0x40;
inline constexpr uint8_t OPT_LOGO = 0x80;
inline constexpr uint8_t OPT2_SIDE_MARKS = 0x01;
inline constexpr uint8_t OPT2_KEY_HELP = 0x02;
inline constexpr uint8_t OPT2_WRAP = 0x04;
// Item flags.
inline constexpr uint8_t ITEM_SELECTABLE = 0x01;
inline constexpr uint8_t ITEM_REACHABLE = 0x02;
inline constexpr uint8_t ITEM_DEFAULT = 0x40;
// Run state.
inline constexpr uint8_t STATE_DONE = 0x01;
inline constexpr uint8_t STATE_MOVED = 0x02;

// Item i (1-based) of a menu, and the texts stored for it.
inline MenuItem* menu_item(Menu* menu, uint8_t i) {
    return reinterpret_cast<MenuItem*>(reinterpret_cast<uint8_t*>(menu) + MENU_HEAD +
                                       sizeof(MenuItem) * (i - 1u));
}
inline char* menu_item_text(Menu* menu, uint8_t i) {
    return reinterpret_cast<char*>(menu) + menu_item(menu, i)->text_offset;
}
inline char* menu_title(Menu* menu) {
    return reinterpret_cast<char*>(menu) + MENU_HEAD + sizeof(MenuItem) * menu->item_count;
}

// Lookup.
Menu* menu_by_number(MenuLibrary* library, uint16_t number);  // only the low 8 bits count
Menu* menu_find(MenuLibrary* library, const char* name);      // nullptr when no menu has the name
bool menu_name_equal(const char* a, const char* b);           // a-z read as A-Z

// Display.
struct HotKey {
    uint8_t position;  // 1-based position in the text
    uint8_t length;    // 1, or 2 and 3 for the function key names F1-F9 and F10
};
void menu_show(Menu* menu);
void menu_draw_frame(Menu* menu);
void menu_draw_item(Menu* menu, uint8_t item);  // item 0 draws nothing
bool menu_hot_key(const char* text, HotKey* hot_key);
void menu_write_field(const char* text, uint16_t cells);
// The item drawn on this cell (1-based row and column), fixed lines
// included; 0 when the cell holds none.
uint8_t menu_item_at(Menu* menu, uint8_t row, uint8_t column);

// Interaction.
uint16_t menu_run(Menu* menu);  // 0 for Esc, else the value of the chosen item
void menu_dispatch_key(Menu* menu, uint16_t key);
void menu_dispatch_mouse(Menu* menu, uint16_t word);  // a mouse word (platform/keys.h)
void menu_handle_key(Menu* menu, uint16_t key);
void menu_step_left(Menu* menu);
void menu_step_right(Menu* menu);
void menu_step_up(Menu* menu);
void menu_step_down(Menu* menu);
void menu_next_item(Menu* menu);
void menu_previous_item(Menu* menu);
void menu_match_hot_key(Menu* menu, uint16_t key);
void menu_walk(Menu* menu, uint16_t key);
