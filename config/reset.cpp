// The reset of everything the program keeps in statics, so that one process
// can run it again and again as if freshly loaded.  Never called by the
// program itself, so none of this is linked into it.
#include <array>
#include <cstring>

#include "config/config.h"
#include "config/menudata.h"
#include "screen/video.h"

namespace {

// Taken while the process starts, before anything can run a menu: the menus
// keep their current items and the CONFIG items their value texts in the
// library block itself.
alignas(4) const std::array<uint8_t, CFG_MENU_LIBRARY_SIZE> library_as_built = [] {
    std::array<uint8_t, CFG_MENU_LIBRARY_SIZE> copy{};
    std::memcpy(copy.data(), cfg_menu_library_data, copy.size());
    return copy;
}();

}  // namespace

const uint8_t* cfg_menu_library_as_built() { return library_as_built.data(); }

void cfg_reset_program() {
    std::memset(&cfg_record, 0, sizeof cfg_record);
    cfg_set_target_file(CFG_TARGET_FILE);
    std::memset(&cfg_record_as_read, 0, sizeof cfg_record_as_read);
    changes_made = 0;
    cfg_menus = CfgMenus{};
    std::memset(cfg_number_buffer, 0, sizeof cfg_number_buffer);
    std::memcpy(cfg_menu_library_data, library_as_built.data(), library_as_built.size());
    screen_reset_state();
}
