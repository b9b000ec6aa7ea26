// Line-drawing sets as terminfo describes them (smacs, rmacs, acsc), for
// the charset and renderer tests.
#pragma once

#include <string>

#include "platform/terminal/term_charset.h"

inline TermLineSet line_set(const std::string& on, const std::string& off, const std::string& pairs) {
    TermLineSet lines;
    on.copy(lines.on, on.size());
    off.copy(lines.off, off.size());
    pairs.copy(lines.pairs, pairs.size());
    return lines;
}

// xterm's letters: DEC special graphics, every letter as itself.
inline const std::string XTERM_PAIRS = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

// xterm's terminfo: the set in G0.
inline TermLineSet xterm_lines() { return line_set("\x1b(0", "\x1b(B", XTERM_PAIRS); }

// The Linux console's form: shift out and in, the letters mapped to its own
// font's bytes.  Its ° maps to a control byte, which must never go out.
inline TermLineSet console_lines() {
    return line_set("\x0E", "\x0F",
                    "q\xC4x\xB3l\xDAk\xBFm\xC0j\xD9t\xC3u\xB4v\xC1w\xC2n\xC5"
                    "f\x10");
}
