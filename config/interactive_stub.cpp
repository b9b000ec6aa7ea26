/*
 * Ends an interactive start with a notice on standard error and a failure code, and defines the
 * state shared with the editors.
 */
#include "config/config.h"
#include "platform/process.h"

CfgMenus cfg_menus;
uint16_t changes_made;

void cfg_interactive() {
    static const char message[] =
        "qvconfig: the interactive screens are not built yet; use /H<path>\n";
    process().write_stderr(message, sizeof message - 1);
    process_exit(CFG_TRANSFER_FAILED);
}

void cfg_reset_state() {
    cfg_record = ConfigRecord{};
    changes_made = 0;
    // Every menu pointer becomes null here, so they must be set again before any menu is used.
    cfg_menus = CfgMenus{};
}
