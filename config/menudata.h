// The program's menu library, compiled from config/cfgmenus when the program
// is built.  The block is writable: menus keep their current item and the
// configuration items their value texts in it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "menu/menu.h"
// CFG_MENU_LIBRARY_SIZE, written by the menu compiler into the build tree
// beside the library's bytes (tools/menuc.cmake).
#include "qv_menudata_size.h"

extern "C" {
alignas(4) extern uint8_t cfg_menu_library_data[CFG_MENU_LIBRARY_SIZE];
}

inline MenuLibrary* cfg_menu_library() {
    return reinterpret_cast<MenuLibrary*>(cfg_menu_library_data);
}
