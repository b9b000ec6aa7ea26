// Text output and attributes.
//
// Output goes straight into the adapter's text buffer at the output position,
// in the one current attribute byte.  The page end (offset 4000) is the only
// limit: single writes stop there and runs that would pass it are refused
// whole.  Every cell goes through the retrace gate (screen/retrace.h) while the
// wait is on; with it off, runs are moved as one block.  The hardware cursor is
// moved once per call, after the writing, and only while it follows.
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/platform.h"
#include "screen/retrace.h"
#include "screen/video.h"

namespace {

constexpr uint16_t PAGE_BYTES = 4000;
constexpr uint16_t PAGE_CELLS = 2000;
constexpr uint8_t SPACE = 0x20;
constexpr uint8_t BELL = 0x07;
constexpr uint8_t ATTRIBUTE_MARKED = 2;  // attribute number of a marked block
constexpr uint8_t ATTRIBUTE_PLAIN = 0;
constexpr uint8_t TAB = 0x09;
constexpr uint8_t LF = 0x0A;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t END_OF_FILE = 0x1A;
constexpr uint8_t ATTRIBUTE_INDEX_MASK = 0x3F;  // keeps a stray number + bank inside the table

// A cell as the adapter stores it: character, then attribute.
struct Cell {
    uint8_t character;
    uint8_t attribute;
};
static_assert(sizeof(Cell) == 2 && alignof(Cell) == 1);
// Saved cells are words with the character in the low byte: the same bytes
// as the buffer on a little-endian host, so a block copy keeps them.
static_assert(std::endian::native == std::endian::little);

Cell* cells_at(uint16_t offset) { return reinterpret_cast<Cell*>(vid_text_buffer() + offset); }

void store_cell(uint16_t offset, uint8_t character) {
    uint8_t* at = vid_text_buffer() + offset;
    const uint8_t attribute = video_state.attribute;
    vid_access([=] {
        at[0] = character;
        at[1] = attribute;
    });
}

void follow_with_cursor() {
    if (video_state.cursor_follows != 0) {
        vid_place_cursor();
    }
}

}  // namespace

uint8_t vid_select_attribute(uint8_t number) {
    VideoState& v = video_state;
    const unsigned index = (number + v.attribute_bank + v.attribute_set_offset) & ATTRIBUTE_INDEX_MASK;
    v.attribute = attribute_table.entries[index];
    const uint8_t old = v.attribute_number;
    v.attribute_number = number;
    return old;
}

uint8_t vid_swap_attribute_bank(uint8_t bank) {
    // The current attribute byte stays as it is until the next selection.
    const uint8_t old = video_state.attribute_bank;
    video_state.attribute_bank = bank;
    return old;
}

void vid_write_char(uint8_t character) {
    if (video_state.output_offset >= PAGE_BYTES) {
        return;  // past the page: no write, no advance, no cursor call
    }
    store_cell(video_state.output_offset, character);
    video_state.output_offset += 2;
    follow_with_cursor();
}

const char* vid_write_string(const char* text) {
    // Bytes past the page are dropped but still read: callers carry on from
    // the returned position just past the NUL.
    while (*text != '\0') {
        if (video_state.output_offset < PAGE_BYTES) {
            store_cell(video_state.output_offset, static_cast<uint8_t>(*text));
            video_state.output_offset += 2;
        }
        ++text;
    }
    follow_with_cursor();
    return text + 1;
}

void vid_repeat_char(uint8_t character, uint16_t count) {
    const uint16_t start = video_state.output_offset;
    if (count == 0 || start + 2u * count > PAGE_BYTES) {
        return;  // refused whole rather than cut short
    }
    if (video_state.retrace_wait != 0) {
        for (uint16_t i = 0; i < count; ++i) {
            store_cell(static_cast<uint16_t>(start + 2 * i), character);
        }
    } else {
        std::fill_n(cells_at(start), count, Cell{character, video_state.attribute});
    }
}

void vid_blank(uint16_t count) { vid_repeat_char(SPACE, count); }

void vid_clear_screen() {
    vid_goto(1, 1);
    vid_blank(PAGE_CELLS);
}

void vid_reset_screen() {
    vid_select_attribute(0);
    vid_clear_screen();
}

void vid_clear_to_eol() {
    vid_blank(static_cast<uint16_t>(81 - vid_where().column));
}

void vid_select_attribute_0() { vid_select_attribute(0); }
void vid_select_attribute_1() { vid_select_attribute(1); }
void vid_select_attribute_2() { vid_select_attribute(2); }
void vid_select_attribute_3() { vid_select_attribute(3); }

uint8_t vid_get_attribute() { return video_state.attribute; }

void vid_set_attribute(uint8_t attribute) { video_state.attribute = attribute; }

void vid_newline() {
    const ScreenPosition at = vid_where();
    vid_goto(static_cast<uint8_t>(std::min(at.row + 1, 25)), 1);
}

void vid_clear_to_eos() {
    const ScreenPosition at = vid_where();
    // At offset 4000 (row 26, column 1) this comes to 0: nothing left to clear.
    const int count = (81 - at.column) + (25 - at.row) * 80;
    vid_blank(static_cast<uint16_t>(std::max(count, 0)));
}

uint16_t vid_read_cell() {
    // Past the page there is no cell in this buffer: read as 0000h rather than
    // outside it.
    const uint16_t offset = video_state.output_offset;
    uint16_t word = 0;
    vid_access([&] {
        if (offset < PAGE_BYTES) {
            const uint8_t* at = vid_text_buffer() + offset;
            word = static_cast<uint16_t>(at[0] | (at[1] << 8));
        }
    });
    return word;
}

void vid_write_cell(uint16_t cell) {
    const uint16_t offset = video_state.output_offset;
    if (offset >= PAGE_BYTES) {
        return;
    }
    uint8_t* at = vid_text_buffer() + offset;
    vid_access([=] {
        at[0] = static_cast<uint8_t>(cell & 0xFF);
        at[1] = static_cast<uint8_t>(cell >> 8);
    });
}

void vid_paint_attribute(uint8_t count) {
    const uint16_t offset = video_state.output_offset;
    if (offset >= PAGE_BYTES) {
        return;
    }
    const unsigned to_end = static_cast<unsigned>(PAGE_BYTES - offset) / 2;
    const unsigned cells = (count == 0) ? to_end : std::min<unsigned>(count, to_end);
    uint8_t* buffer = vid_text_buffer();
    const uint8_t attribute = video_state.attribute;
    for (unsigned i = 0; i < cells; ++i) {
        uint8_t* at = buffer + offset + 2 * i + 1;
        vid_access([=] { *at = attribute; });
    }
}

void vid_beep() { platform().video_teletype(BELL, video_state.page); }

void vid_save_cells(uint16_t buffer_offset, uint16_t* destination, uint16_t count) {
    // Only the cells inside the page are copied; there is nothing beyond it.
    if (buffer_offset >= PAGE_BYTES) {
        return;
    }
    const unsigned cells = std::min<unsigned>(count, static_cast<unsigned>(PAGE_BYTES - buffer_offset) / 2);
    const uint8_t* from = vid_text_buffer() + buffer_offset;
    if (video_state.retrace_wait != 0) {
        for (unsigned i = 0; i < cells; ++i) {
            vid_access([=] {
                destination[i] = static_cast<uint16_t>(from[2 * i] | (from[2 * i + 1] << 8));
            });
        }
    } else {
        std::memcpy(destination, from, cells * 2);
    }
}

void vid_restore_cells(const uint16_t* source, uint16_t buffer_offset, uint16_t count) {
    if (buffer_offset >= PAGE_BYTES) {
        return;
    }
    const unsigned cells = std::min<unsigned>(count, static_cast<unsigned>(PAGE_BYTES - buffer_offset) / 2);
    uint8_t* to = vid_text_buffer() + buffer_offset;
    if (video_state.retrace_wait != 0) {
        for (unsigned i = 0; i < cells; ++i) {
            vid_access([=] {
                to[2 * i] = static_cast<uint8_t>(source[i] & 0xFF);
                to[2 * i + 1] = static_cast<uint8_t>(source[i] >> 8);
            });
        }
    } else {
        std::memcpy(to, source, cells * 2);
    }
}

void vid_scroll(uint8_t top, uint8_t left, uint8_t height, uint8_t width, uint8_t lines,
                uint8_t direction) {
    platform().video_scroll(direction == 0 ? VIDEO_SCROLL_UP : VIDEO_SCROLL_DOWN, lines, video_state.attribute,
                            static_cast<uint8_t>(top - 1), static_cast<uint8_t>(left - 1),
                            static_cast<uint8_t>(top + height - 2),
                            static_cast<uint8_t>(left + width - 2));
}

// One line of a text in memory into one screen row, for a viewer that scrolls
// sideways.  Columns skipped at the left are counted in characters, a tab being
// one of them; in the painted field a tab runs to the next column where the
// width still left is a multiple of 8, so stops fall every 8 columns of a field
// whose width is a multiple of 8.  Text the field cannot hold is read to the
// end of its line and dropped.  The output position and cursor are left alone.
const char* vid_paint_text_line(const char* text, const char* first_end, const char* second_end,
                                uint8_t row, uint8_t first_column, uint8_t last_column,
                                uint16_t skip_columns) {
    const char* p = text;
    // Switches to the marked and then the plain attribute as the stretches end.
    auto mark = [&] {
        if (p == first_end) {
            vid_select_attribute(ATTRIBUTE_MARKED);
        }
        if (p == second_end) {
            vid_select_attribute(ATTRIBUTE_PLAIN);
        }
    };
    auto at_line_end = [&] {
        const uint8_t c = static_cast<uint8_t>(*p);
        return c == 0 || c == CR || c == LF || c == END_OF_FILE;
    };

    while (skip_columns > 0 && !at_line_end()) {
        mark();
        ++p;
        --skip_columns;
    }

    unsigned remaining = last_column >= first_column ? last_column - first_column + 1u : 0u;
    uint16_t offset = static_cast<uint16_t>(((row - 1) * 80 + (first_column - 1)) * 2);
    auto put = [&](uint8_t character) {
        if (offset < PAGE_BYTES) {
            store_cell(offset, character);
        }
        offset += 2;
        --remaining;
    };

    while (!at_line_end()) {
        mark();
        const uint8_t c = static_cast<uint8_t>(*p++);
        if (remaining == 0) {
            continue;  // past the field: read and dropped
        }
        if (c == TAB) {
            do {
                put(SPACE);
            } while (remaining % 8 != 0);
        } else {
            put(c);
        }
    }
    mark();
    while (remaining > 0) {
        put(SPACE);
    }

    const uint8_t end = static_cast<uint8_t>(*p);
    if (end == CR) {
        ++p;
        if (static_cast<uint8_t>(*p) == LF) {
            ++p;
        }
    } else if (end == LF) {
        ++p;
    }
    // NUL and end of file stay unread so that the next call stops there again.
    vid_select_attribute(ATTRIBUTE_PLAIN);
    return p;
}

void vid_nothing() {}
