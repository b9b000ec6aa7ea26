// Keyboard input: key words straight from the keyboard BIOS, with no
// translation, echo or buffer of our own.  Keys typed ahead wait in the
// platform's buffer and come out in the order typed.
#include "screen/keyboard.h"

#include "platform/platform.h"

bool kbd_key_waiting() {
    uint16_t key = 0;
    return platform().keyboard_peek(&key);
}

bool kbd_poll_input(uint16_t* word) {
    if (!kbd_key_waiting()) {
        return false;
    }
    const uint16_t taken = platform().keyboard_read();
    if (taken == KEY_BREAK) {
        return false;  // taken all the same, so Ctrl+Break is swallowed
    }
    *word = taken;
    return true;
}

bool kbd_poll_key(uint16_t* key) {
    uint16_t word = 0;
    if (!kbd_poll_input(&word) || is_mouse_word(word)) {
        return false;  // a click where only keys count is swallowed too
    }
    *key = word;
    return true;
}

namespace {

uint16_t kbd_wait(bool (*poll)(uint16_t*)) {
    uint16_t word = 0;
    for (;;) {
        // The PC spun on the poll; here that would burn a core while the user
        // thinks.  keyboard_idle parks us until a key is waiting (returning at
        // once for a key typed ahead), and is also where the terminal shows
        // what was drawn since the last wait.
        platform().keyboard_idle();
        if (poll(&word)) {
            return word;
        }
    }
}

}  // namespace

uint16_t kbd_get_key() { return kbd_wait(kbd_poll_key); }
uint16_t kbd_get_input() { return kbd_wait(kbd_poll_input); }

uint8_t kbd_shift_state() { return platform().keyboard_shift_state(); }
