// The environment variables that change what the program does, gone from
// the environment of every program a test starts: a developer's shell
// (a Big5 locale, NO_COLOR, a trace switched on, a GNU screen session)
// cannot change a result.  A test sets what its case needs over this.
#pragma once

namespace qvtest {

inline constexpr const char* child_environment_cleared[] = {
    // The host locale: how typed text, paths and messages are encoded.
    "LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE", "LOCPATH",
    // The terminal: its kind, its colours and what it may be asked.
    "TERM", "COLORTERM", "NO_COLOR", "STY",
    // The program's own switches.
    "QVCONFIG_PALETTE", "QVCONFIG_MOUSE", "QVCONFIG_TRACE",
};

}  // namespace qvtest
