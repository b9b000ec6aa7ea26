// Interactive mode from its first screen to its end: the menus are found,
// the display started, the record read, and the main menu run until the
// user saves or quits.  Every end goes through cfg_exit.
#include <cstring>

#include "config/config.h"
#include "config/menudata.h"
#include "qv_menudata_items.h"
#include "platform/process.h"
#include "screen/video.h"

CfgMenus cfg_menus;
uint16_t changes_made;

namespace {

// The main menu's items are MAIN_MODIFY to MAIN_QUIT, by the names
// config/cfgmenus gives them.  The three yes/no boxes share one layout, so
// one constant answers them all; No and Esc both mean no.
constexpr uint16_t ANSWER_YES = SAVE_YES;
static_assert(QUIT_YES == ANSWER_YES && RESTORE_YES == ANSWER_YES,
              "config/cfgmenus: SAVE, QUIT and RESTORE must have their YES at the same item");

Menu* find_menu(const char* name) {
    Menu* menu = menu_find(cfg_menu_library(), name);
    if (menu == nullptr) {
        // The library is built into the program, so this is a broken build;
        // stop before anything is drawn rather than run on a missing menu.
        static const char message[] = "qvconfig: internal error: a menu is missing from the menu library\n";
        process().write_stderr(message, sizeof message - 1);
        process_exit(CFG_TRANSFER_FAILED);
    }
    return menu;
}

void find_menus() {
    cfg_menus.main = find_menu("MAIN");
    cfg_menus.config = find_menu("CONFIG");
    cfg_menus.path = find_menu("PATH");
    cfg_menus.files = find_menu("FILES");
    cfg_menus.formsize = find_menu("FORMSIZE");
    cfg_menus.readerr = find_menu("READERR");
    cfg_menus.save = find_menu("SAVE");
    cfg_menus.writeerr = find_menu("WRITEERR");
    cfg_menus.quit = find_menu("QUIT");
    cfg_menus.openerr = find_menu("OPENERR");
    cfg_menus.badver = find_menu("BADVER");
    cfg_menus.restore = find_menu("RESTORE");
}

void restore_defaults() {
    if (changes_made != 0 && cfg_show_and_run_menu(cfg_menus.restore) != ANSWER_YES) return;
    std::memcpy(&cfg_record, &cfg_default_record, sizeof cfg_record);
    changes_made = 1;
}

void save_and_exit() {
    if (cfg_show_and_run_menu(cfg_menus.save) != ANSWER_YES) return;
    uint16_t result = cfg_save_record();
    if (result == CFG_OK) {
        vid_reset_screen();
        cfg_exit(0);
    }
    menu_show(result == CFG_CANNOT_OPEN ? cfg_menus.openerr : cfg_menus.writeerr);
    cfg_exit(result);
}

void quit() {
    if (changes_made != 0 && cfg_show_and_run_menu(cfg_menus.quit) != ANSWER_YES) return;
    vid_reset_screen();
    vid_show_cursor();
    cfg_exit(0);
}

}  // namespace

void cfg_exit(uint16_t code) {
    vid_show_cursor();
    vid_goto(24, 1);
    process_exit(code);
}

uint16_t cfg_run_menu(Menu* menu) {
    if (menu_run(menu) == 0) return 0;
    return menu->current;
}

uint16_t cfg_show_and_run_menu(Menu* menu) {
    menu_show(menu);
    return cfg_run_menu(menu);
}

void cfg_set_retrace_wait(uint16_t on) {
    uint8_t setting = (on & 0xFF) != 0 ? 0xFF : 0;
    uint8_t wanted = 0;
    uint8_t colour_adapter = 0;
    vid_get_retrace_wait(&wanted, &colour_adapter);
    vid_set_retrace_wait(setting, colour_adapter);
}

void cfg_interactive() {
    find_menus();
    vid_init();
    vid_goto(25, 80);
    vid_hide_cursor();
    vid_reset_screen();

    uint16_t result = cfg_load_record();
    if (result != CFG_OK) {
        menu_show(result == CFG_CANNOT_OPEN     ? cfg_menus.openerr
                  : result == CFG_WRONG_VERSION ? cfg_menus.badver
                                                : cfg_menus.readerr);
        cfg_exit(result);
    }
    cfg_set_retrace_wait(cfg_record.flicker_free == 0x00);

    for (;;) {
        switch (cfg_show_and_run_menu(cfg_menus.main)) {
            case MAIN_MODIFY: cfg_edit_items(); break;
            case MAIN_COLOURS: cfg_color_selection(); break;
            case MAIN_RESTORE: restore_defaults(); break;
            case MAIN_SAVE: save_and_exit(); break;
            case 0:
            case MAIN_QUIT: quit(); break;
            default: break;
        }
    }
}
