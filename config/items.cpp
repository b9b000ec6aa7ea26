// The configuration items editor: the CONFIG menu lists the sixteen items
// with their values written into the items' own texts, and choosing an item
// changes its field of the working record at once.
#include <cstring>

#include "config/config.h"
#include "qv_menudata_items.h"
#include "screen/video.h"

namespace {

// The sixteen configuration items are CONFIG_PATH to CONFIG_FORM_LENGTH, by
// the names config/cfgmenus gives them, in any order; the editor walks them as
// items 1 to CFG_ITEM_COUNT and leaves on any item after them.
constexpr uint8_t CONFIG_ITEMS[] = {
    CONFIG_PATH, CONFIG_FILE_LIMIT, CONFIG_DISK_LOGGING, CONFIG_DISPLAY_TYPE,
    CONFIG_FLICKER_FREE, CONFIG_AUDIBLE_ERROR, CONFIG_HIGHLIGHT_BAR, CONFIG_KEEP_FILESPEC,
    CONFIG_DISPLAY_FORMAT, CONFIG_NAME_SEPARATOR, CONFIG_SMALL_WINDOW_ACCESS, CONFIG_SYSTEM_HIDDEN_ACCESS,
    CONFIG_SORT_CRITERIA, CONFIG_SORT_ORDER, CONFIG_PRINT_REDIRECTION, CONFIG_FORM_LENGTH,
};
constexpr bool are_items_1_to_count(const uint8_t (&items)[CFG_ITEM_COUNT]) {
    unsigned seen = 0;
    for (uint8_t item : items)
        if (item >= 1 && item <= CFG_ITEM_COUNT) seen |= 1u << item;
    return seen == ((1u << (CFG_ITEM_COUNT + 1)) - 2);
}
static_assert(are_items_1_to_count(CONFIG_ITEMS), "config/cfgmenus: the sixteen items of CONFIG must be items 1 to 16");
static_assert(CONFIG_RETURN > CFG_ITEM_COUNT, "config/cfgmenus: CONFIG's RETURN must come after its sixteen items");
constexpr uint8_t PATH_LABEL_END = 14;  // "Quorvane Path " fills characters 0 to 13
constexpr uint8_t ITEM_TEXT_LENGTH = 76;
constexpr uint16_t FILE_LIMIT_LOWEST = 100;

struct ValueText {
    uint16_t value;
    const char* text;
};

// The texts each stored value is shown as.  A value not listed has no text
// and leaves the item's text as it was.
constexpr ValueText NO_YES[] = {{0x00, "NO"}, {0xFF, "YES"}, {0, nullptr}};
constexpr ValueText DISK_LOGGING[] = {{0, "QUICK"}, {1, "STANDARD"}, {0, nullptr}};
constexpr ValueText DISPLAY_TYPE[] = {{0x00, "COMPOSITE"}, {0x20, "RGB/MONOCHROME"}, {0, nullptr}};
constexpr ValueText AUDIBLE[] = {{0x00, "OFF"}, {0xFF, "ON"}, {0, nullptr}};
constexpr ValueText HIGHLIGHT[] = {{0x00, "SCROLLING"}, {0xFF, "FIXED"}, {0, nullptr}};
constexpr ValueText FORMAT[] = {{0, "THREE COLUMNS"}, {1, "TWO COLUMNS"}, {2, "ONE COLUMN"}, {0, nullptr}};
constexpr ValueText SEPARATOR[] = {{0x20, "\" \""}, {0x2E, "\".\""}, {0, nullptr}};
constexpr ValueText WINDOW[] = {{0x00, "SELECTABLE"}, {0xFF, "BYPASSED"}, {0, nullptr}};
constexpr ValueText CRITERIA[] = {{0, "NAME"}, {1, "EXTENSION"}, {2, "DATE"}, {3, "SIZE"}, {4, "UNSORTED"}, {0, nullptr}};
constexpr ValueText ORDER[] = {{0x00, "DESCENDING"}, {0xFF, "ASCENDING"}, {0, nullptr}};
constexpr ValueText REDIRECTION[] = {{1, "STANDARD OUTPUT"}, {4, "PRINTER"}, {0, nullptr}};

// The texts of the items that show a stored value by name.
const ValueText* value_texts(uint8_t item) {
    switch (item) {
        case CONFIG_DISK_LOGGING: return DISK_LOGGING;
        case CONFIG_DISPLAY_TYPE: return DISPLAY_TYPE;
        case CONFIG_FLICKER_FREE: return NO_YES;
        case CONFIG_AUDIBLE_ERROR: return AUDIBLE;
        case CONFIG_HIGHLIGHT_BAR: return HIGHLIGHT;
        case CONFIG_KEEP_FILESPEC: return NO_YES;
        case CONFIG_DISPLAY_FORMAT: return FORMAT;
        case CONFIG_NAME_SEPARATOR: return SEPARATOR;
        case CONFIG_SMALL_WINDOW_ACCESS: return WINDOW;
        case CONFIG_SYSTEM_HIDDEN_ACCESS: return NO_YES;
        case CONFIG_SORT_CRITERIA: return CRITERIA;
        case CONFIG_SORT_ORDER: return ORDER;
        case CONFIG_PRINT_REDIRECTION: return REDIRECTION;
        default: return nullptr;
    }
}

// The stored value of the items that show it by name.
uint16_t stored_value(uint8_t item) {
    const ConfigRecord& r = cfg_record;
    switch (item) {
        case CONFIG_DISK_LOGGING: return r.disk_logging;
        case CONFIG_DISPLAY_TYPE: return r.display_type;
        case CONFIG_FLICKER_FREE: return r.flicker_free;
        case CONFIG_AUDIBLE_ERROR: return r.audible_error;
        case CONFIG_HIGHLIGHT_BAR: return r.highlight_bar;
        case CONFIG_KEEP_FILESPEC: return r.keep_filespec;
        case CONFIG_DISPLAY_FORMAT: return r.display_format;
        case CONFIG_NAME_SEPARATOR: return r.name_separator;
        case CONFIG_SMALL_WINDOW_ACCESS: return r.small_window_access;
        case CONFIG_SYSTEM_HIDDEN_ACCESS: return r.system_hidden_access;
        case CONFIG_SORT_CRITERIA: return r.sort_criteria;
        case CONFIG_SORT_ORDER: return r.sort_order;
        case CONFIG_PRINT_REDIRECTION: return r.print_redirection;
        default: return 0;
    }
}

// 00h becomes FFh, anything else 00h.
void toggle(uint8_t* byte) { *byte = *byte == 0x00 ? 0xFF : 0x00; }

// Where an entry box takes its value: just after the "->" of its item ENTRY,
// the same item in the three boxes.
static_assert(FILES_ENTRY == PATH_ENTRY && FORMSIZE_ENTRY == PATH_ENTRY,
              "config/cfgmenus: PATH, FILES and FORMSIZE must have their ENTRY at the same item");
void entry_position(Menu* box, uint8_t* row, uint8_t* column) {
    MenuItem* marker = menu_item(box, PATH_ENTRY);
    *row = static_cast<uint8_t>(box->top + marker->row);
    *column = static_cast<uint8_t>(box->left + marker->col + 2);
}

void prompt_in_box(Menu* box, uint16_t* field_value) {
    menu_show(box);
    uint8_t row, column;
    entry_position(box, &row, &column);
    cfg_prompt_number(row, column, field_value);
}

void change_item(uint8_t item) {
    ConfigRecord& r = cfg_record;
    uint8_t row, column;
    switch (item) {
        case CONFIG_PATH:
            menu_show(cfg_menus.path);
            entry_position(cfg_menus.path, &row, &column);
            cfg_edit_line(row, column, r.support_path, CFG_PATH_MAX);
            break;
        case CONFIG_FILE_LIMIT: {
            // The record's 16-bit fields are unaligned; edit a copy.
            uint16_t limit = r.file_limit;
            do {
                prompt_in_box(cfg_menus.files, &limit);
            } while (limit < FILE_LIMIT_LOWEST);
            r.file_limit = limit;
            break;
        }
        case CONFIG_FORM_LENGTH: {
            uint16_t length = r.form_length;
            prompt_in_box(cfg_menus.formsize, &length);
            r.form_length = length;
            break;
        }
        case CONFIG_DISK_LOGGING: cfg_cycle_value(&r.disk_logging, 0, 1); break;
        case CONFIG_DISPLAY_TYPE: r.display_type = r.display_type == 0x00 ? 0x20 : 0x00; break;
        case CONFIG_FLICKER_FREE:
            toggle(&r.flicker_free);
            cfg_set_retrace_wait(r.flicker_free == 0x00);
            break;
        case CONFIG_AUDIBLE_ERROR: toggle(&r.audible_error); break;
        case CONFIG_HIGHLIGHT_BAR: toggle(&r.highlight_bar); break;
        case CONFIG_KEEP_FILESPEC: toggle(&r.keep_filespec); break;
        case CONFIG_DISPLAY_FORMAT: cfg_cycle_value(&r.display_format, 0, 2); break;
        case CONFIG_NAME_SEPARATOR: r.name_separator = r.name_separator == 0x20 ? 0x2E : 0x20; break;
        case CONFIG_SMALL_WINDOW_ACCESS: toggle(&r.small_window_access); break;
        case CONFIG_SYSTEM_HIDDEN_ACCESS: toggle(&r.system_hidden_access); break;
        case CONFIG_SORT_CRITERIA: cfg_cycle_value(&r.sort_criteria, 0, 4); break;
        case CONFIG_SORT_ORDER: toggle(&r.sort_order); break;
        case CONFIG_PRINT_REDIRECTION: r.print_redirection = r.print_redirection == 1 ? 4 : 1; break;
        default: break;
    }
}

}  // namespace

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

void cfg_format_item(uint8_t item) {
    Menu* config = cfg_menus.config;
    if (item == CONFIG_PATH) {
        cfg_set_item_text(config, CONFIG_PATH, PATH_LABEL_END, " ");
        // A record from a file may hold a path of all 51 bytes without a
        // terminator; show what is there and nothing beyond it.
        std::size_t n = cfg_path_length(&cfg_record);
        char path[sizeof cfg_record.support_path + 1];
        std::memcpy(path, cfg_record.support_path, n);
        path[n] = 0;
        uint8_t at = n <= 20 ? CFG_VALUE_COLUMN : static_cast<uint8_t>(ITEM_TEXT_LENGTH - n);
        cfg_set_item_text(config, CONFIG_PATH, at, path);
        return;
    }
    if (item == CONFIG_FILE_LIMIT || item == CONFIG_FORM_LENGTH) {
        uint16_t value = item == CONFIG_FILE_LIMIT ? cfg_record.file_limit : cfg_record.form_length;
        cfg_set_item_text(config, item, CFG_VALUE_COLUMN, cfg_number_text(value));
        return;
    }
    const ValueText* texts = value_texts(item);
    if (texts == nullptr) return;
    uint16_t value = stored_value(item);
    for (; texts->text != nullptr; ++texts) {
        if (texts->value == value) {
            cfg_set_item_text(config, item, CFG_VALUE_COLUMN, texts->text);
            return;
        }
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
        if (r < 1 || r > CFG_ITEM_COUNT) return;
        uint8_t item = static_cast<uint8_t>(r);
        changes_made = 1;
        change_item(item);
        cfg_format_item(item);
        // An entry box covered the bottom of the menu; other items change in place.
        redraw_menu = item == CONFIG_PATH || item == CONFIG_FILE_LIMIT || item == CONFIG_FORM_LENGTH;
        if (!redraw_menu) cfg_redraw_item(config, item);
    }
}
