#include "config/config.h"
#include "config/settings/settings.h"
#include "platform/terminal/terminal.h"

int main(int argc, char** argv) {
    // Installing opens nothing: the terminal is taken at its first use.
    platform_install(terminal_platform());
    cfg_settings_command_line(argc, argv);
    cfg_start(argc, argv);
}
