// Kept apart because <term.h> defines macros named like ordinary words
// (columns, lines).
#include "platform/terminal/term_caps.h"

#include <sys/ioctl.h>

#include <cstdlib>
#include <cstring>

#include <curses.h>
#include <term.h>
#undef columns
#undef lines

namespace {

bool has_string(const char* name) {
    char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<char*>(-1) && value[0] != 0;
}

// Copies a terminfo string that fits; otherwise leaves out empty.
template <std::size_t N>
void copy_string(const char* name, char (&out)[N]) {
    if (!has_string(name)) return;
    const char* value = tigetstr(name);
    if (std::strlen(value) < N) std::strcpy(out, value);
}

bool term_starts_with(const char* term, const char* prefix) {
    return term != nullptr && std::strncmp(term, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

TermCaps term_caps_query(int fd, int* colours_found) {
    TermCaps caps;
    const char* term = std::getenv("TERM");
    int error = 0;
    *colours_found = 0;
    if (setupterm(nullptr, fd, &error) == OK) {
        int colours = tigetnum("colors");
        *colours_found = colours > 0 ? colours : 0;
        caps.colours = colours >= 16 ? 16 : 8;
        caps.bce = tigetflag("bce") > 0;
        caps.rep = has_string("rep");
        if (has_string("Ss")) caps.cursor = CursorShapeControl::DECSCUSR;
        copy_string("smacs", caps.lines.on);
        copy_string("rmacs", caps.lines.off);
        copy_string("acsc", caps.lines.pairs);
        del_curterm(cur_term);
    } else {
        // No entry for TERM: nearly every terminal in use speaks ANSI colour.
        *colours_found = 8;
        caps.bce = false;
    }
    if (term_starts_with(term, "rxvt-unicode") || term_starts_with(term, "xterm"))
        caps.cursor = CursorShapeControl::DECSCUSR;
    if (term_starts_with(term, "linux")) caps.cursor = CursorShapeControl::LINUX_CONSOLE;

    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        caps.columns = size.ws_col;
        caps.rows = size.ws_row;
    }
    return caps;
}
