// The real terminal as the machine the screen and keyboard services run on.
//
// The terminal is opened at the first call through the Platform interface,
// so a run that never touches the screen (option mode) never touches the
// terminal either.  If standard input or output is not a terminal at that
// point, the program ends with TERMINAL_EXIT_NO_TTY and a message on
// standard error, before anything is written.
#pragma once

#include "platform/platform.h"

inline constexpr int TERMINAL_EXIT_NO_TTY = 5;

Platform* terminal_platform();
