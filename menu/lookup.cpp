// Lookup of menus in a compiled library: by number, walking the records by
// their lengths, and by name, from the last menu to the first so that a later
// menu of the same name hides an earlier one.
#include "menu/menu.h"

Menu* menu_by_number(MenuLibrary* library, uint16_t number) {
    uint8_t n = static_cast<uint8_t>(number);  // menu numbers are 8-bit
    uint8_t* record = reinterpret_cast<uint8_t*>(library) + MENU_LIBRARY_HEADER;
    // Numbers 0 and 1 both stay on the first record.
    for (uint8_t i = 1; i < n; ++i) record += reinterpret_cast<Menu*>(record)->length;
    return reinterpret_cast<Menu*>(record);
}

Menu* menu_find(MenuLibrary* library, const char* name) {
    for (uint16_t k = library->menu_count; k != 0; --k) {
        Menu* menu = menu_by_number(library, k);
        if (menu_name_equal(name, menu->name)) return menu;
    }
    return nullptr;
}

bool menu_name_equal(const char* a, const char* b) {
    auto fold = [](char c) {
        auto u = static_cast<uint8_t>(c);
        return u >= 0x61 && u <= 0x7A ? static_cast<uint8_t>(u - 0x20) : u;
    };
    for (;; ++a, ++b) {
        if (fold(*a) != fold(*b)) return false;
        if (*a == 0) return true;
    }
}
