// Kept apart because <term.h> defines macros named like ordinary words
// (columns, lines).
#include "platform/terminal/term_caps.h"

#include <sys/ioctl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <curses.h>
#include <term.h>
#undef columns
#undef lines

namespace {

// tigetstr returns null for a capability the entry lacks and (char*)-1 for a name that is no
// string capability; an empty string counts as absent too.
bool has_string(const char* name) {
    char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<char*>(-1) && value[0] != 0;
}

// A capability's bytes when they are plain (no parameters, no padding).
std::string plain_string(const char* name) {
    if (!has_string(name)) return {};
    std::string value = tigetstr(name);
    // A % sequence would have to go through tparm and a $<..> delay through tputs, so a string
    // holding either is given up whole, as if absent.
    if (value.find('%') != std::string::npos || value.find("$<") != std::string::npos) return {};
    return value;
}

// Copies a terminfo string that fits; otherwise leaves out empty.
template <std::size_t N>
void copy_string(const char* name, char (&out)[N]) {
    if (!has_string(name)) return;
    const char* value = tigetstr(name);
    // Strictly shorter than N, so the terminating zero fits as well.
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
    // With an error pointer given, setupterm returns its failure; with a null one it would print a
    // message and exit the program.
    if (setupterm(nullptr, fd, &error) == OK) {
        int colours = tigetnum("colors");
        *colours_found = colours > 0 ? colours : 0;
        // The count is narrowed to 8 or 16 here, while the caller gets it whole: 256 gives 16 here
        // and 256 in colours_found, and an absent count (-1) gives 8 and 0.
        caps.colours = colours >= 16 ? 16 : 8;
        // tigetflag answers -1 for a name that is no boolean capability, hence the test above
        // zero.
        caps.bce = tigetflag("bce") > 0;
        caps.rep = has_string("rep");
        if (has_string("Ss")) caps.cursor = CursorShapeControl::DECSCUSR;
        caps.direct_colour = tigetflag("RGB") > 0 || tigetflag("Tc") > 0;
        caps.enter_screen = plain_string("smcup");
        caps.leave_screen = plain_string("rmcup");
        // Entering and leaving go together: one without the other drops both.
        if (caps.enter_screen.empty() || caps.leave_screen.empty()) caps.enter_screen.clear(), caps.leave_screen.clear();
        copy_string("smacs", caps.lines.on);
        copy_string("rmacs", caps.lines.off);
        copy_string("acsc", caps.lines.pairs);
        // Frees the entry that tigetstr's pointers lead into, so every string has to be copied
        // before this.
        del_curterm(cur_term);
    } else {
        // No entry for TERM: nearly every terminal in use speaks ANSI colour.
        *colours_found = 8;
        caps.bce = false;
    }
    // Judged by name, so it holds even when setupterm found no entry.
    if (term_starts_with(term, "rxvt-unicode") || term_starts_with(term, "xterm"))
        caps.cursor = CursorShapeControl::DECSCUSR;
    if (term_starts_with(term, "linux")) caps.cursor = CursorShapeControl::LINUX_CONSOLE;

    winsize size{};
    // A failed call or a zero size keeps the defaults of TermCaps.
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        caps.columns = size.ws_col;
        caps.rows = size.ws_row;
    }
    return caps;
}

PaletteChoice term_choose_palette(const PaletteFacts& facts) {
    auto is = [](const char* value, const char* text) { return value != nullptr && std::strcmp(value, text) == 0; };
    // An empty NO_COLOR counts as unset.
    if ((facts.no_color != nullptr && facts.no_color[0] != 0) || facts.colours < 8)
        return {true, Palette::TERMINAL};
    if (is(facts.qvconfig_palette, "terminal")) return {false, Palette::TERMINAL};
    if (is(facts.qvconfig_palette, "vga")) return {false, Palette::DIRECT};
    if (is(facts.colorterm, "truecolor") || is(facts.colorterm, "24bit") || facts.direct_colour ||
        facts.answered_direct)
        return {false, Palette::DIRECT};
    if (facts.colours >= 256) return {false, Palette::CUBE256};
    return {false, Palette::TERMINAL};
}

// Makes the choice twice, without and with the answer: 256 colours alone go from CUBE256 to
// DIRECT, so true; under "vga" both are DIRECT, so false.
bool term_palette_open_to_answer(const PaletteFacts& facts) {
    PaletteFacts answered = facts;
    answered.answered_direct = true;
    const PaletteChoice without = term_choose_palette(facts);
    const PaletteChoice with = term_choose_palette(answered);
    return without.monochrome != with.monochrome || without.palette != with.palette;
}
