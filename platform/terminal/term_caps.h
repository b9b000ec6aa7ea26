// What the terminal named by TERM can do, from its terminfo entry.
#pragma once

#include "platform/terminal/term_render.h"

// colours_found: the entry's number of colours (0 when it has none or the
// entry is unknown), for deciding between the colour and monochrome adapter.
TermCaps term_caps_query(int fd, int* colours_found);
