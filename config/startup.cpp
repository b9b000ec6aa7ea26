// Program entry: one look at the first argument decides between option mode,
// which stores a new support directory and ends without touching the
// screen, and the interactive screens.
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "platform/cp437.h"
#include "platform/process.h"

namespace {

[[noreturn]] void option_mode(const char* argument) {
    uint16_t result = cfg_read_record(&cfg_record);
    if (result != CFG_OK) process_exit(result);

    char letter = argument[1];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter != 'H') {
        // The argument itself may be longer than any buffer: print it whole.
        process().write_stdout("Invalid option: ", 16);
        process().write_stdout(argument, std::strlen(argument));
        process().write_stdout("\n", 1);
        process_exit(CFG_INVALID_OPTION);
    }

    // The record holds code page 437; the argument arrives in the user's
    // locale.  A character the record cannot hold is refused rather than
    // stored as something else.
    char path[CFG_PATH_MAX + 1];
    if (!cp437_from_host_text(argument + 2, path, sizeof path)) {
        static const char message[] =
            "qvconfig: the path has a character that QVANE.COM cannot store (code page 437)\n";
        process().write_stderr(message, sizeof message - 1);
        process_exit(CFG_INVALID_OPTION);
    }
    // Bounded copy: the rest of the 50-byte area is zeroed, and byte 54 too,
    // so that a path of exactly 50 characters is terminated.
    std::strncpy(cfg_record.support_path, path, CFG_PATH_MAX);
    cfg_record.support_path[CFG_PATH_MAX] = 0;

    process_exit(cfg_write_record(&cfg_record));
}

}  // namespace

void cfg_start(int argc, char** argv) {
    if (argc <= 1 || argv[1][0] != '/') cfg_interactive();
    option_mode(argv[1]);
}
