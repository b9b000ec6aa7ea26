#include "config/config.h"

#ifdef QV_HAVE_TERMINAL
#include "platform/terminal/terminal.h"
#endif

int main(int argc, char** argv) {
#ifdef QV_HAVE_TERMINAL
    // Installing opens nothing: the terminal is taken at its first use.
    platform_install(terminal_platform());
#endif
    cfg_start(argc, argv);
}
