// Number-to-text formatting.
//
// Digits are produced right to left straight into the fixed result buffer,
// whose NUL never moves, so every result ends at the same place whatever its
// width.  A number that does not fit its field becomes a field full of the
// overflow character rather than a cut-down number.
#include "screen/numfmt.h"

#include "platform/platform.h"

NumberFormat number_format = NUMBER_FORMAT_INITIAL;
char number_text[NUMBER_TEXT_SIZE];

namespace {

constexpr int LAST_POSITION = NUMBER_TEXT_SIZE - 2;  // the character just before the NUL
constexpr uint8_t GROUPING_ON = 0xFF;
constexpr uint8_t GROUP_DIGITS = 3;
constexpr char COMMA = ',';

char digit_character(uint32_t digit) {
    return static_cast<char>(digit < 10 ? '0' + digit : '0' + digit + 7);
}

}  // namespace

const char* num_format(uint32_t value) {
    NumberFormat& f = number_format;
    const bool grouped = f.grouping != 0;
    // The buffer holds 33 characters; a wider field is held to that, and a
    // radix below 2 (never set by the program) to 2, so that no call can run
    // outside the buffer or loop for ever.
    const int width = f.width < LAST_POSITION + 1 ? f.width : LAST_POSITION + 1;
    const uint32_t divisor = grouped ? 10u : (f.radix < 2 ? 2u : f.radix);
    if (grouped) {
        f.group_counter = GROUP_DIGITS;
    }

    number_text[LAST_POSITION + 1] = '\0';
    int place = LAST_POSITION;
    int count = 0;
    bool overflow = false;
    for (;;) {
        number_text[place] = digit_character(value % divisor);
        ++count;
        value /= divisor;
        if (value == 0) {
            break;
        }
        if (count == width) {
            overflow = true;
            break;
        }
        --place;
        if (grouped && --f.group_counter == 0) {
            // A comma only ever goes in front of a digit still to come.
            f.group_counter = GROUP_DIGITS;
            number_text[place] = COMMA;
            ++count;
            if (count == width) {
                overflow = true;
                break;
            }
            --place;
        }
    }

    if (overflow) {
        place = LAST_POSITION + 1 - width;
        for (int i = place; i <= LAST_POSITION; ++i) {
            number_text[i] = static_cast<char>(f.overflow);
        }
        return number_text + place;
    }
    if (width != 0) {
        while (count < width) {
            number_text[--place] = static_cast<char>(f.fill);
            ++count;
        }
    }
    return number_text + place;
}

const char* num_format_grouped(uint32_t value) {
    number_format.grouping = GROUPING_ON;
    const char* text = num_format(value);
    number_format.grouping = 0;
    return text;
}

const char* num_format_word(uint16_t value) { return num_format(value); }

NumberFormatSettings num_swap_format(NumberFormatSettings settings) {
    // One step with interrupts off, so that nothing can format between the
    // old settings leaving and the new ones arriving.
    Platform& machine = platform();
    machine.disable_interrupts();
    NumberFormat& f = number_format;
    const NumberFormatSettings old = {f.radix, f.width, f.fill, f.overflow};
    f.radix = settings.radix;
    f.width = settings.width;
    f.fill = settings.fill;
    f.overflow = settings.overflow;
    machine.enable_interrupts();
    return old;
}
