/*
 * Looks up menu texts by menu name and item number in a private copy of the library as built, and
 * throws std::invalid_argument when the menu or item is not there.
 */
#include "tests/config/menu_texts.h"

#include <array>
#include <cstring>
#include <stdexcept>

#include "config/config.h"
#include "config/menudata.h"
#include "platform/cp437.h"

namespace qvtest {

namespace {

// A menu of a copy of the library as built: runs in this process change the live one.
Menu* built_menu(const char* menu) {
    // Filled on the first call and kept until the process ends, so pointers into it outlive the
    // call.
    static std::array<uint8_t, CFG_MENU_LIBRARY_SIZE> built = [] {
        std::array<uint8_t, CFG_MENU_LIBRARY_SIZE> copy{};
        std::memcpy(copy.data(), cfg_menu_library_as_built(), copy.size());
        return copy;
    }();
    Menu* m = menu_find(reinterpret_cast<MenuLibrary*>(built.data()), menu);
    if (m == nullptr) throw std::invalid_argument(std::string("no menu ") + menu);
    return m;
}

const char* built_item_text(const char* menu, uint8_t item) {
    Menu* m = built_menu(menu);
    // Items count from 1: with five items, 1 to 5 pass, while 0 and 6 throw.
    if (item < 1 || item > m->item_count)
        throw std::invalid_argument(std::string("no item ") + std::to_string(item) + " in menu " + menu);
    return menu_item_text(m, item);
}

}  // namespace

// The string stops at the first zero byte, which leaves out the help text behind it.
std::string menu_text(const char* menu, uint8_t item) { return built_item_text(menu, item); }

std::string help_text(const char* menu, uint8_t item) {
    const char* text = built_item_text(menu, item);
    return text + std::strlen(text) + 1;  // the help text follows the item text's terminator
}

std::string title_text(const char* menu) { return ::menu_title(built_menu(menu)); }

std::string menu_text_utf8(const char* menu, uint8_t item) {
    std::string out;
    for (char c : menu_text(menu, item)) {
        char glyph[4];
        // The returned length bounds the append, so glyph needs no terminator.
        out.append(glyph, cp437_to_utf8(static_cast<uint8_t>(c), glyph));
    }
    return out;
}

}  // namespace qvtest
