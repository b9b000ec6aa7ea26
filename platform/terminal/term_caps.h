// What the terminal named by TERM can do, from its terminfo entry.
#pragma once

#include "platform/terminal/term_render.h"

// colours_found: the entry's number of colours (0 when it has none or the
// entry is unknown), for deciding between the colour and monochrome adapter.
TermCaps term_caps_query(int fd, int* colours_found);

// What decides how colours are shown, read once at start.
struct PaletteFacts {
    const char* no_color = nullptr;          // $NO_COLOR
    const char* qvconfig_palette = nullptr;  // $QVCONFIG_PALETTE: "terminal" or "vga"
    const char* colorterm = nullptr;         // $COLORTERM
    int colours = 0;                         // terminfo's number of colours
    bool direct_colour = false;              // terminfo's RGB or Tc flag
    bool answered_direct = false;            // the terminal, asked, said it shows direct colour
};
struct PaletteChoice {
    bool monochrome;
    Palette palette;
};
// The first rule that matches: NO_COLOR or fewer than 8 colours,
// monochrome; QVCONFIG_PALETTE=terminal or =vga (any other value is
// ignored); direct colour when COLORTERM, terminfo or the terminal itself
// says so; 256 colours; else the terminal's own colours.
PaletteChoice term_choose_palette(const PaletteFacts& facts);
// Whether the terminal's own answer would change the choice: nothing else
// has settled it.
bool term_palette_open_to_answer(const PaletteFacts& facts);
