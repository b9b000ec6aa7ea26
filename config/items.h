// The sixteen configuration items as one table: the record field each one
// edits, the CONFIG item that shows it (whose text holds its label), the
// texts of its values, how choosing it changes the value, its entry box and
// limits, and the name it goes by outside the screens.  The items editor, the settings document, the completion script
// and the documentation all read this table; an item is one row here plus
// its field in ConfigRecord.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "config/record.h"

inline constexpr uint8_t CFG_ITEM_COUNT = 16;

struct CfgMenus;
struct Menu;

// A stored value and the text the screens show for it.
struct CfgValueText {
    uint16_t value;
    const char* text;
};

enum class CfgItemKind : uint8_t {
    PATH,    // the support path, typed into an entry box
    NUMBER,  // a 16-bit number, typed into an entry box
    CHOICE,  // one of a few stored values, stepped by choosing the item
};

enum class CfgStep : uint8_t {
    ENTRY,  // an entry box takes the new value
    SWAP,   // `from` becomes `to`, any other value `from`
    CYCLE,  // one on, from the highest value (`to`) or above back to `from`
};

// What else changes with the item.
inline constexpr uint8_t ITEM_SETS_RETRACE_WAIT = 0x01;  // the program's own retrace wait follows it

struct CfgItem {
    const char* name;   // the record field's name, used by the settings document
    uint8_t offset;     // of the field in ConfigRecord
    uint8_t width;      // of the field, bytes
    uint8_t menu_item;  // its item in CONFIG, by the name config/cfgmenus gives it
    CfgItemKind kind;
    std::span<const CfgValueText> values;  // CHOICE: every value the screens write
    CfgStep step;
    uint16_t from;
    uint16_t to;            // ENTRY: the highest number, or the most characters of a path
    Menu* CfgMenus::* box;  // ENTRY: the entry box
    uint16_t lowest;        // NUMBER: the box is asked again below this
    uint8_t flags;
    const char* description;  // one line for people: what the setting does
};

extern const std::span<const CfgItem> cfg_items;  // in the order of their fields in the record
// The row of CONFIG's item `menu_item`, or null for an item that is none
// of the sixteen.
const CfgItem* cfg_item_of_menu_item(uint16_t menu_item);

// The stored value of a NUMBER or CHOICE item (fields are little-endian).
uint16_t cfg_item_value(const ConfigRecord* record, const CfgItem& item);
void cfg_set_item_value(ConfigRecord* record, const CfgItem& item, uint16_t value);
// The screen text of a CHOICE item's stored value, or null when the
// screens never write that value.
const char* cfg_item_value_text(const CfgItem& item, uint16_t value);
