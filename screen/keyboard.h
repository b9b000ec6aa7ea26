// Keyboard input as PC key words: scan code in the high byte, character code
// (code page 437) in the low byte, 00h for keys without a character.  The
// words and their names are in platform/keys.h.
#pragma once

#include <cstdint>

#include "platform/keys.h"

// Used by the program.
uint16_t kbd_get_key();             // waits for a key; never returns 0000h or a mouse word
// Waits for a key or a mouse word (is_mouse_word), for the screens where the
// mouse means something; the mouse and the keys keep their order.
uint16_t kbd_get_input();
// Reached by the program only through kbd_get_key and kbd_get_input.
bool kbd_poll_key(uint16_t* key);   // takes a key if one is waiting; a mouse word is taken and dropped
bool kbd_poll_input(uint16_t* word);  // takes a key or a mouse word if one is waiting
bool kbd_key_waiting();

// A further service the program never calls: the BIOS shift-state byte.
uint8_t kbd_shift_state();
