// Typing a value: a one-line editor working in place on the caller's
// buffer, a number parser that accepts thousands separators, and the number
// prompt built from the two.
#include <cstring>

#include "config/config.h"
#include "screen/keyboard.h"
#include "screen/numfmt.h"
#include "screen/video.h"

char cfg_number_buffer[NUMBER_TEXT_SIZE];

namespace {

constexpr uint8_t CH_BACKSPACE = 0x08;
constexpr uint8_t CH_ENTER = 0x0D;
constexpr uint8_t CH_BLANK = 0x20;

}  // namespace

void cfg_edit_line(uint8_t row, uint8_t column, char* text, uint8_t max) {
    // The buffer holds max characters and a terminator.  A record read from
    // a file may fill all of it with no terminator; never look past it.
    std::size_t n = strnlen(text, max + 1u);
    vid_goto(row, column);
    if (n <= max) {
        vid_write_string(text);
    } else {
        for (std::size_t i = 0; i < n; ++i) vid_write_char(static_cast<uint8_t>(text[i]));
    }
    vid_show_cursor();
    uint8_t c = static_cast<uint8_t>(column + n);

    uint8_t ch;
    do {
        ch = key_char(kbd_get_key());
        if (ch > CH_BLANK && n < max) {
            text[n] = static_cast<char>(ch);
            text[n + 1] = 0;
            ++n;
            vid_write_char(ch);
            ++c;
        } else if (ch == CH_BACKSPACE && n > 0) {
            --c;
            vid_goto(row, c);
            vid_write_char(' ');
            vid_goto(row, c);
            --n;
            text[n] = 0;
        }
    } while (ch != CH_ENTER);
    vid_hide_cursor();
}

int cfg_parse_number(const char* text, uint16_t* value) {
    constexpr uint32_t LIMIT = 65535;
    uint32_t total = 0;
    uint32_t multiplier = 1;
    for (long i = static_cast<long>(std::strlen(text)) - 1; i >= 0; --i) {
        char ch = text[i];
        if (ch == ',' || ch == ' ') continue;
        if (ch < '0' || ch > '9') return 0;
        // Past five digits any non-zero digit is over the limit; holding the
        // sums there keeps a long text from wrapping round to a small value.
        total += static_cast<uint32_t>(ch - '0') * multiplier;
        if (total > LIMIT) total = LIMIT + 1;
        if (multiplier <= LIMIT) multiplier *= 10;
    }
    if (total > LIMIT) return 0;
    *value = static_cast<uint16_t>(total);
    return 1;
}

void cfg_prompt_number(uint8_t row, uint8_t column, uint16_t* value) {
    char prompt[8];
    // A 16-bit value is at most "65,535": six characters and the terminator.
    std::memcpy(prompt, cfg_number_text(*value), 7);
    prompt[7] = 0;
    do {
        cfg_edit_line(row, column, prompt, 6);
    } while (cfg_parse_number(prompt, value) != 1);
}

const char* cfg_number_text(uint32_t value) {
    // No fixed width, so no fill and no overflow; the format is shared with
    // every other caller of the formatter, so its width goes back after.
    const uint8_t width = number_format.width;
    number_format.width = 0;
    const char* text = num_format_grouped(value);
    number_format.width = width;
    std::memcpy(cfg_number_buffer, text, std::strlen(text) + 1);
    return cfg_number_buffer;
}
