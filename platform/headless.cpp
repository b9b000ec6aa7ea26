/*
 * Plays the PC's screen, keyboard and interrupt flag from memory and runs a program on them. Video
 * BIOS calls are logged as text, and those that set mode, page or cursor also change what later
 * queries report. Keys come from a queue; reading or idling on an empty one throws, and run turns
 * that, like the process exit, into a return value.
 */
#include "platform/headless.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/keys.h"

HeadlessPlatform::HeadlessPlatform(uint8_t mode, uint8_t page)
    : mode_(mode), page_(page), shape_(video_mode_underline(mode)) {
    fill(mono_, ' ', VIDEO_BLANK_ATTRIBUTE);
    fill(colour_, ' ', VIDEO_BLANK_ATTRIBUTE);
}

void HeadlessPlatform::set_reported_mode(uint8_t mode, uint8_t page) {
    mode_ = mode;
    page_ = page;
}

void HeadlessPlatform::set_reported_cursor(uint8_t page, uint16_t shape, uint16_t position) {
    shape_ = shape;
    // Eight slots, one per page; the mask keeps a larger number inside the array, so page 9 lands
    // in slot 1.
    positions_[page & 7] = position;
}

void HeadlessPlatform::fill(uint8_t* buffer, uint8_t character, uint8_t attribute) {
    for (std::size_t i = 0; i < TEXT_BUFFER_BYTES; i += 2) {
        buffer[i] = character;
        buffer[i + 1] = attribute;
    }
}

// Zeroes the counters only: recorded calls, scripted status values and queued keys stay.
void HeadlessPlatform::clear_counts() {
    status_reads = 0;
    status_reads_with_interrupts_on = 0;
    interrupts_disabled = 0;
    interrupts_enabled = 0;
    key_reads = 0;
    key_peeks = 0;
    key_idles = 0;
}

void HeadlessPlatform::record(const char* format, ...) {
    char text[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    calls.emplace_back(text);
}

void HeadlessPlatform::video_get_mode(uint8_t* mode, uint8_t* page) {
    record("get_mode");
    *mode = mode_;
    *page = page_;
}

void HeadlessPlatform::video_get_cursor(uint8_t page, uint16_t* shape, uint16_t* position) {
    record("get_cursor page %u", page);
    *shape = shape_;
    *position = positions_[page & 7];
}

void HeadlessPlatform::video_set_mode(uint8_t mode) {
    record("set_mode %02X", mode);
    mode_ = mode;
    page_ = 0;
    std::memset(positions_, 0, sizeof positions_);
    shape_ = video_mode_underline(mode);
    // Only the buffer the new mode shows is blanked; the other adapter's text survives the switch.
    fill(mode == VIDEO_MODE_MONO ? mono_ : colour_, ' ', VIDEO_BLANK_ATTRIBUTE);
}

void HeadlessPlatform::video_select_page(uint8_t page) {
    record("select_page %u", page);
    page_ = page;
}

void HeadlessPlatform::video_set_cursor_position(uint8_t page, uint8_t row, uint8_t column) {
    record("set_cursor page %u row %u column %u", page, row, column);
    // Row in the high byte: row 24, column 79 is stored as 184Fh.
    positions_[page & 7] = static_cast<uint16_t>(row << 8 | column);
}

void HeadlessPlatform::video_set_cursor_shape(uint16_t shape) {
    record("set_shape %04X", shape);
    shape_ = shape;
}

void HeadlessPlatform::video_teletype(uint8_t character, uint8_t page) {
    // Recorded only: no buffer changes and the cursor stays put.
    record("teletype %02X page %u", character, page);
}

void HeadlessPlatform::video_scroll(uint8_t function, uint8_t lines, uint8_t attribute, uint8_t top,
                                    uint8_t left, uint8_t bottom, uint8_t right) {
    record("scroll %02X lines %u attribute %02X from %u,%u to %u,%u", function, lines, attribute, top,
           left, bottom, right);
}

uint8_t* HeadlessPlatform::text_buffer(uint16_t segment) {
    return segment == MONO_SEGMENT ? mono_ : colour_;
}

uint8_t HeadlessPlatform::read_status_register() {
    ++status_reads;
    if (!interrupts_off_) {
        ++status_reads_with_interrupts_on;
    }
    if (!status_script.empty()) {
        status_ = status_script.front();
        status_script.pop_front();
    } else {
        // Toggling goes on from the last scripted value: after a script ending in 01h the next
        // read gives 00h, then 01h.
        status_ ^= 0x01;
    }
    return status_;
}

void HeadlessPlatform::disable_interrupts() {
    ++interrupts_disabled;
    interrupts_off_ = true;
}

void HeadlessPlatform::enable_interrupts() {
    ++interrupts_enabled;
    // A flag, not a depth: one enable undoes any number of disables.
    interrupts_off_ = false;
}

void HeadlessPlatform::push_keys(const std::vector<uint16_t>& keys) {
    keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void HeadlessPlatform::push_click(uint8_t action, uint8_t row, uint8_t column) {
    // The word counts from 0, so cell 1,1 goes in as 0,0; a 0 passed here would wrap to 255.
    keys_.push_back(mouse_word(action, static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1)));
}

bool HeadlessPlatform::keyboard_peek(uint16_t* key) {
    ++key_peeks;
    if (keys_.empty()) {
        // An empty queue is an ordinary answer here; the read and the idle throw instead, so a
        // loop that peeks and idles still ends.
        return false;
    }
    *key = keys_.front();
    return true;
}

uint16_t HeadlessPlatform::keyboard_read() {
    ++key_reads;
    if (keys_.empty()) {
        throw HeadlessKeysExhausted();
    }
    const uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
}

uint8_t HeadlessPlatform::keyboard_shift_state() { return shift_state; }

void HeadlessPlatform::keyboard_idle() {
    ++key_idles;
    if (keys_.empty()) {
        throw HeadlessKeysExhausted();
    }
}

// Both are installed by address, so they must outlive this object.
HeadlessRun::HeadlessRun(HeadlessPlatform& machine, HeadlessProcess& process) {
    platform_install(&machine);
    process_install(&process);
}

HeadlessRun::~HeadlessRun() {
    process_install(nullptr);
    platform_install(nullptr);
}

int HeadlessRun::run(void (*program)()) {
    try {
        program();
    } catch (const ProcessExited& end) {
        // Thrown by HeadlessProcess::exit from wherever the program is, unwinding its stack on the
        // way here.
        return end.code;
    } catch (const HeadlessKeysExhausted&) {
        return WAITING;
    }
    return RETURNED;
}
