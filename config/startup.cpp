// Program entry: one look at the first argument decides between option mode,
// which stores a new support directory and ends without touching the
// screen, the two informational options, and the interactive screens.
#include <cstring>
#include <string>

#include "config/config.h"
#include "config/version.h"
#include "platform/host_text.h"
#include "platform/process.h"

namespace {

// Neither the file nor the terminal is touched, so these answer anywhere.
const char usage[] =
    "Usage: qvconfig             change the settings on full-screen menus\n"
    "       qvconfig /H<path>    store <path> as the support directory and end\n"
    "       qvconfig --help      show this text\n"
    "       qvconfig --version   show the version\n"
    "\n"
    "Settings as text (options in any order; each may follow --file PATH):\n"
    "       qvconfig --show [--json] [--defaults]      every setting, TOML or JSON\n"
    "       qvconfig --get NAME [--json] [--defaults]  one setting's value\n"
    "       qvconfig --set NAME=VALUE ...   change settings (checked as on screen)\n"
    "       qvconfig --apply FILE           take a document back (-: standard input)\n"
    "       qvconfig --file PATH [/H<path>] the screens, or /H, on PATH\n"
    "  --defaults: the built-in defaults instead of the file.  The names and their\n"
    "  values: qvconfig --show --defaults.\n"
    "\n"
    "Works on the configuration record in QVANE.COM in the current directory.\n"
    "Otherwise only the first argument counts; /H and its path are one argument\n"
    "('/Hd:\\tools'), at most 50 characters, each stored as the code page 437\n"
    "character the locale's character means.\n"
    "\n"
    "Keys:\n"
    "  arrows, Tab, Home, End, PgUp, PgDn   move the highlight\n"
    "  Enter                                choose the highlighted item\n"
    "  first letter of an item              choose that item at once\n"
    "  Esc                                  back; in the main menu, quit\n"
    "  F1-F8                                colour screen: step the colours\n"
    "  Ctrl-C                               end at once, writing nothing (exit 130)\n"
    "  Ctrl-Z                               suspend; fg redraws the screens\n"
    "\n"
    "Exit codes:\n"
    "  0    the record was written (/H, Save, --set, --apply), the settings were\n"
    "       shown (--show, --get), or the screens were quit\n"
    "  1    QVANE.COM cannot be opened: absent, not a regular file, read-only\n"
    "  2    reading or writing failed, or the file holds no configuration record\n"
    "  3    the record's version is not 0102h\n"
    "  5    the screens need a terminal on standard input and output\n"
    "  100  invalid option; the line \"Invalid option: <argument>\" is printed;\n"
    "       or a /H path character, a text option, setting, value or document\n"
    "       was refused\n"
    "With /H and the text options, a failure's reason is told on standard error.\n"
    "\n"
    "Environment:\n"
    "  TERM                    the terminal type (colours, cursor shape)\n"
    "  NO_COLOR                set and not empty: monochrome screens\n"
    "  QVCONFIG_PALETTE        terminal: the terminal's own colours;\n"
    "                          vga: the PC's exact colours\n"
    "  QVCONFIG_MOUSE          off: leave the mouse to the terminal\n"
    "  QVCONFIG_TRACE          a file: append the bytes read, the keys they became\n"
    "  COLORTERM               'truecolor' or '24bit': the PC's exact colours\n"
    "  LC_ALL, LC_CTYPE, LANG  the character set of the /H path and of typed keys\n";

}  // namespace

void cfg_write_out(std::string_view text) { process().write_stdout(text.data(), text.size()); }

// The fault may carry the system's words and the file's name as given.
void cfg_end_with(uint16_t result) {
    if (result != CFG_OK) process_tell(cfg_file_fault());
    process_exit(result);
}

void cfg_option_mode(const char* argument) {
    uint16_t result = cfg_load_record();
    if (result != CFG_OK) cfg_end_with(result);

    char letter = argument[1];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter != 'H') {
        // The argument itself may be longer than any buffer: print it whole,
        // and on a terminal with its controls made visible.
        cfg_write_out("Invalid option: ");
        process_show(ProcessStream::STDOUT, argument);
        cfg_write_out("\n");
        process_exit(CFG_INVALID_OPTION);
    }

    // The record holds code page 437; the argument arrives in the user's
    // locale.  A character the record cannot hold is refused rather than
    // stored as something else.
    char path[CFG_PATH_MAX + 1];
    const char* rest = nullptr;
    if (!cp437_from_host_text(argument + 2, path, sizeof path, &rest)) {
        process_tell((std::string("the path ") + CFG_PATH_NOT_CP437).c_str());
        process_exit(CFG_INVALID_OPTION);
    }
    // Bounded copy: the rest of the 50-byte area is zeroed, and byte 54 too,
    // so that a path of exactly 50 characters is terminated.
    std::strncpy(cfg_record.support_path, path, CFG_PATH_MAX);
    cfg_record.support_path[CFG_PATH_MAX] = 0;

    result = cfg_save_record();
    // Dropping characters is the stored behaviour, not a failure: the code
    // stays 0, but whoever typed the path learns what was kept.
    if (result == CFG_OK && *rest != 0) process_tell("the path is longer than 50 characters: its first 50 were stored");
    cfg_end_with(result);
}

void cfg_start(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        cfg_write_out(usage);
        process_exit(0);
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        cfg_write_out("qvconfig ");
        cfg_write_out(CFG_PROGRAM_VERSION);
        cfg_write_out("\n");
        process_exit(0);
    }
    if (argc <= 1 || argv[1][0] != '/') cfg_interactive();
    cfg_option_mode(argv[1]);
}
