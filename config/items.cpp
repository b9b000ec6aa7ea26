// The configuration items editor: the CONFIG menu lists the sixteen items
// with their values written into the items' own texts, and choosing an item
// changes its field of the working record at once.  What each item is, and
// how it changes, comes from the table of items below.
#include "config/items.h"

#include <cstring>

#include "config/config.h"
#include "qv_menudata_items.h"
#include "screen/video.h"

namespace {

constexpr uint8_t PATH_LABEL_END = 14;  // "Quorvane Path " fills characters 0 to 13
constexpr uint8_t ITEM_TEXT_LENGTH = 76;
constexpr uint8_t PATH_SHOWN_FROM_VALUE_COLUMN = 20;  // longer paths end at the last character

// The texts each stored value is shown as.  A value not listed has no text
// and leaves the item's text as it was.
constexpr CfgValueText NO_YES[] = {{0x00, "NO"}, {0xFF, "YES"}};
constexpr CfgValueText DISK_LOGGING[] = {{0, "QUICK"}, {1, "STANDARD"}};
constexpr CfgValueText DISPLAY_TYPE[] = {{0x00, "COMPOSITE"}, {0x20, "RGB/MONOCHROME"}};
constexpr CfgValueText AUDIBLE[] = {{0x00, "OFF"}, {0xFF, "ON"}};
constexpr CfgValueText HIGHLIGHT[] = {{0x00, "SCROLLING"}, {0xFF, "FIXED"}};
constexpr CfgValueText FORMAT[] = {{0, "THREE COLUMNS"}, {1, "TWO COLUMNS"}, {2, "ONE COLUMN"}};
constexpr CfgValueText SEPARATOR[] = {{0x20, "\" \""}, {0x2E, "\".\""}};
constexpr CfgValueText WINDOW[] = {{0x00, "SELECTABLE"}, {0xFF, "BYPASSED"}};
constexpr CfgValueText CRITERIA[] = {{0, "NAME"}, {1, "EXTENSION"}, {2, "DATE"}, {3, "SIZE"}, {4, "UNSORTED"}};
constexpr CfgValueText ORDER[] = {{0x00, "DESCENDING"}, {0xFF, "ASCENDING"}};
constexpr CfgValueText REDIRECTION[] = {{1, "STANDARD OUTPUT"}, {4, "PRINTER"}};

#define FIELD(f) #f, static_cast<uint8_t>(offsetof(ConfigRecord, f)), static_cast<uint8_t>(sizeof(ConfigRecord::f))

// Two-state items write 00h and FFh only.
#define TOGGLE(texts) CfgItemKind::CHOICE, texts, CfgStep::SWAP, 0x00, 0xFF, nullptr, 0
#define SWAP(texts, a, b) CfgItemKind::CHOICE, texts, CfgStep::SWAP, a, b, nullptr, 0
#define CYCLE(texts, highest) CfgItemKind::CHOICE, texts, CfgStep::CYCLE, 0, highest, nullptr, 0

constexpr CfgItem ITEMS[] = {
    {FIELD(support_path), CONFIG_PATH, CfgItemKind::PATH, {}, CfgStep::ENTRY, 0, CFG_PATH_MAX,
     &CfgMenus::path, 0, 0, "the folder where the file manager finds its support files (at most 50 characters)"},
    {FIELD(file_limit), CONFIG_FILE_LIMIT, CfgItemKind::NUMBER, {}, CfgStep::ENTRY, 0, 65535,
     &CfgMenus::files, 100, 0, "the most files and directories held in memory (100 to 65,535)"},
    {FIELD(disk_logging), CONFIG_DISK_LOGGING, CYCLE(DISK_LOGGING, 1), 0, "how a disk is logged"},
    {FIELD(display_type), CONFIG_DISPLAY_TYPE, SWAP(DISPLAY_TYPE, 0x00, 0x20), 0, "the display the file manager runs on"},
    {FIELD(flicker_free), CONFIG_FLICKER_FREE, TOGGLE(NO_YES), ITEM_SETS_RETRACE_WAIT,
     "NO slows screen writes down to the display's retrace, so that it shows no snow"},
    {FIELD(audible_error), CONFIG_AUDIBLE_ERROR, TOGGLE(AUDIBLE), 0, "whether the file manager beeps on exception conditions"},
    {FIELD(highlight_bar), CONFIG_HIGHLIGHT_BAR, TOGGLE(HIGHLIGHT), 0,
     "whether the highlight bar of the directory display scrolls or stays fixed"},
    {FIELD(keep_filespec), CONFIG_KEEP_FILESPEC, TOGGLE(NO_YES), 0, "whether the filespec is kept when another disk is logged"},
    {FIELD(display_format), CONFIG_DISPLAY_FORMAT, CYCLE(FORMAT, 2), 0, "how many columns the file display has"},
    {FIELD(name_separator), CONFIG_NAME_SEPARATOR, SWAP(SEPARATOR, 0x20, 0x2E), 0,
     "the character shown between a file's name and its extension"},
    {FIELD(small_window_access), CONFIG_SMALL_WINDOW_ACCESS, TOGGLE(WINDOW), 0,
     "whether the highlight bar enters the small file window"},
    {FIELD(system_hidden_access), CONFIG_SYSTEM_HIDDEN_ACCESS, TOGGLE(NO_YES), 0,
     "whether the file manager operates on system and hidden files"},
    {FIELD(sort_criteria), CONFIG_SORT_CRITERIA, CYCLE(CRITERIA, 4), 0, "what files are sorted by"},
    {FIELD(sort_order), CONFIG_SORT_ORDER, TOGGLE(ORDER), 0, "the order files are sorted in"},
    {FIELD(print_redirection), CONFIG_PRINT_REDIRECTION, SWAP(REDIRECTION, 1, 4), 0, "where the print command sends its output"},
    {FIELD(form_length), CONFIG_FORM_LENGTH, CfgItemKind::NUMBER, {}, CfgStep::ENTRY, 0, 65535, &CfgMenus::formsize, 0, 0,
     "lines per printed page (0 to 65,535); 0 inserts no form feeds"},
};

#undef CYCLE
#undef SWAP
#undef TOGGLE
#undef FIELD

static_assert(std::size(ITEMS) == CFG_ITEM_COUNT);

// The editor walks the sixteen as CONFIG's items 1 to CFG_ITEM_COUNT, in the
// menu's order, and leaves on any item after them.
constexpr bool are_items_1_to_count() {
    unsigned seen = 0;
    for (const CfgItem& item : ITEMS)
        if (item.menu_item >= 1 && item.menu_item <= CFG_ITEM_COUNT) seen |= 1u << item.menu_item;
    return seen == ((1u << (CFG_ITEM_COUNT + 1)) - 2);
}
static_assert(are_items_1_to_count(), "config/cfgmenus: the sixteen items of CONFIG must be items 1 to 16");
static_assert(CONFIG_RETURN > CFG_ITEM_COUNT, "config/cfgmenus: CONFIG's RETURN must come after its sixteen items");

// Where an entry box takes its value: just after the "->" of its item ENTRY,
// the same item in the three boxes.
static_assert(FILES_ENTRY == PATH_ENTRY && FORMSIZE_ENTRY == PATH_ENTRY,
              "config/cfgmenus: PATH, FILES and FORMSIZE must have their ENTRY at the same item");
void entry_position(Menu* box, uint8_t* row, uint8_t* column) {
    MenuItem* marker = menu_item(box, PATH_ENTRY);
    *row = static_cast<uint8_t>(box->top + marker->row);
    *column = static_cast<uint8_t>(box->left + marker->col + 2);
}

void enter_value(const CfgItem& item) {
    Menu* box = cfg_menus.*item.box;
    menu_show(box);
    uint8_t row, column;
    entry_position(box, &row, &column);
    if (item.kind == CfgItemKind::PATH) {
        cfg_edit_line(row, column, cfg_record.support_path, CFG_PATH_MAX);
        return;
    }
    // The record's 16-bit fields are unaligned; edit a copy.
    uint16_t value = cfg_item_value(&cfg_record, item);
    cfg_prompt_number(row, column, &value);
    while (value < item.lowest) {
        menu_show(box);
        cfg_prompt_number(row, column, &value);
    }
    cfg_set_item_value(&cfg_record, item, value);
}

void change_item(const CfgItem& item) {
    uint16_t value = cfg_item_value(&cfg_record, item);
    switch (item.step) {
        case CfgStep::ENTRY: enter_value(item); return;
        case CfgStep::SWAP: value = value == item.from ? item.to : item.from; break;
        case CfgStep::CYCLE: {
            uint8_t byte = static_cast<uint8_t>(value);
            cfg_cycle_value(&byte, static_cast<uint8_t>(item.from), static_cast<uint8_t>(item.to));
            value = byte;
            break;
        }
    }
    cfg_set_item_value(&cfg_record, item, value);
    if (item.flags & ITEM_SETS_RETRACE_WAIT) cfg_set_retrace_wait(value == 0x00);
}

}  // namespace

const std::span<const CfgItem> cfg_items{ITEMS};

const CfgItem* cfg_item_of_menu_item(uint16_t menu_item) {
    for (const CfgItem& item : ITEMS)
        if (item.menu_item == menu_item) return &item;
    return nullptr;
}

uint16_t cfg_item_value(const ConfigRecord* record, const CfgItem& item) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(record) + item.offset;
    return item.width == 1 ? bytes[0] : static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

void cfg_set_item_value(ConfigRecord* record, const CfgItem& item, uint16_t value) {
    auto* bytes = reinterpret_cast<uint8_t*>(record) + item.offset;
    bytes[0] = static_cast<uint8_t>(value);
    if (item.width == 2) bytes[1] = static_cast<uint8_t>(value >> 8);
}

const char* cfg_item_value_text(const CfgItem& item, uint16_t value) {
    for (const CfgValueText& v : item.values)
        if (v.value == value) return v.text;
    return nullptr;
}

void cfg_set_item_text(Menu* menu, uint8_t item, uint8_t position, const char* text) {
    char* t = menu_item_text(menu, item);
    std::size_t length = std::strlen(t);
    // The help text follows the terminator directly: nothing may pass it.
    std::size_t i = position;
    for (; *text != 0 && i < length; ++text, ++i) t[i] = *text;
    for (; i < length; ++i) t[i] = ' ';
}

void cfg_cycle_value(uint8_t* byte, uint8_t reset, uint8_t highest) {
    uint8_t next = static_cast<uint8_t>(*byte + 1);
    *byte = next > highest ? reset : next;
}

void cfg_format_item(uint8_t number) {
    Menu* config = cfg_menus.config;
    const CfgItem& item = *cfg_item_of_menu_item(number);
    switch (item.kind) {
        case CfgItemKind::PATH: {
            cfg_set_item_text(config, number, PATH_LABEL_END, " ");
            // A record from a file may hold a path of all 51 bytes without a
            // terminator; show what is there and nothing beyond it.
            std::size_t n = cfg_path_length(&cfg_record);
            char path[sizeof cfg_record.support_path + 1];
            std::memcpy(path, cfg_record.support_path, n);
            path[n] = 0;
            uint8_t at = n <= PATH_SHOWN_FROM_VALUE_COLUMN ? CFG_VALUE_COLUMN
                                                          : static_cast<uint8_t>(ITEM_TEXT_LENGTH - n);
            cfg_set_item_text(config, number, at, path);
            return;
        }
        case CfgItemKind::NUMBER:
            cfg_set_item_text(config, number, CFG_VALUE_COLUMN, cfg_number_text(cfg_item_value(&cfg_record, item)));
            return;
        case CfgItemKind::CHOICE:
            if (const char* text = cfg_item_value_text(item, cfg_item_value(&cfg_record, item)))
                cfg_set_item_text(config, number, CFG_VALUE_COLUMN, text);
            return;
    }
}

void cfg_redraw_item(Menu* menu, uint8_t item) {
    MenuItem* it = menu_item(menu, item);
    vid_goto(static_cast<uint8_t>(menu->top + it->row), static_cast<uint8_t>(menu->left + it->col));
    vid_select_attribute(2);
    vid_write_string(menu_item_text(menu, item));
}

void cfg_edit_items() {
    for (uint8_t item = 1; item <= CFG_ITEM_COUNT; ++item) cfg_format_item(item);
    Menu* config = cfg_menus.config;
    bool redraw_menu = true;
    for (;;) {
        if (redraw_menu) menu_show(config);
        uint16_t r = cfg_run_menu(config);
        const CfgItem* chosen = cfg_item_of_menu_item(r);
        if (chosen == nullptr) return;  // Esc, RETURN
        const CfgItem& item = *chosen;
        const uint8_t number = item.menu_item;
        changes_made = 1;
        change_item(item);
        cfg_format_item(number);
        // An entry box covered the bottom of the menu; other items change in place.
        redraw_menu = item.step == CfgStep::ENTRY;
        if (!redraw_menu) cfg_redraw_item(config, number);
    }
}
