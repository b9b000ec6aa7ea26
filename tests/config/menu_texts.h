// The menus' texts as the program carries them, for tests that look for a
// text on a screen: taken from the built menu library, never written out
// again, so a text changed in config/cfgmenus needs no test changed.  Items
// are named as the description names them (MAIN_SAVE, SAVE_QUESTION, ...,
// from the items header menuc writes).
#pragma once

#include <cstdint>
#include <string>

#include "qv_menudata_items.h"

namespace qvtest {

// The text of an item of a menu, as built (before any run rewrote it), in
// code page 437.
std::string menu_text(const char* menu, uint8_t item);
// The same as a UTF-8 terminal shows it: each byte as its code page 437 glyph.
std::string menu_text_utf8(const char* menu, uint8_t item);
// The help text of an item, and the title of a menu, as built.
std::string help_text(const char* menu, uint8_t item);
std::string title_text(const char* menu);

// An error box of the library: its menu and its two lines.
struct ErrorBox {
    const char* menu;
    uint8_t message;
    uint8_t detail;
};
inline constexpr ErrorBox OPENERR_BOX{"OPENERR", OPENERR_MESSAGE, OPENERR_DETAIL};
inline constexpr ErrorBox READERR_BOX{"READERR", READERR_MESSAGE, READERR_DETAIL};
inline constexpr ErrorBox BADVER_BOX{"BADVER", BADVER_MESSAGE, BADVER_DETAIL};
inline constexpr ErrorBox WRITEERR_BOX{"WRITEERR", WRITEERR_MESSAGE, WRITEERR_DETAIL};

}  // namespace qvtest
