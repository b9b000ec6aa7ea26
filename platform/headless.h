// The headless machine the tests drive.
//
// Both adapters' text buffers live in memory; the mode, page and cursor it
// reports are set by the test; every video BIOS call is recorded in order as
// a short text ("set_mode 03", "set_cursor page 0 row 24 column 79") so that a
// test can compare the whole sequence; the status register toggles so that a
// retrace wait always ends, and counts its reads; keys and clicks come from
// a script.
// Running out of scripted keys throws HeadlessKeysExhausted: a real machine
// would wait for ever, a test should stop and say so.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/process.h"

struct HeadlessKeysExhausted : std::runtime_error {
    HeadlessKeysExhausted() : std::runtime_error("headless machine: no scripted key left") {}
};

class HeadlessPlatform : public Platform {
public:
    // Starts in the given mode and page, both buffers blank as a mode set
    // leaves them, the cursor at row 0, column 0 with the adapter's
    // underline shape.
    explicit HeadlessPlatform(uint8_t mode = VIDEO_MODE_COLOUR80, uint8_t page = 0);

    // --- What the machine reports -------------------------------------------
    void set_reported_mode(uint8_t mode, uint8_t page);
    void set_reported_cursor(uint8_t page, uint16_t shape, uint16_t position);
    uint8_t mode() const { return mode_; }
    uint8_t active_page() const { return page_; }
    uint16_t cursor_shape() const { return shape_; }
    uint16_t cursor_position(uint8_t page) const { return positions_[page & 7]; }  // row high, column low

    // --- Text buffers ------------------------------------------------------
    uint8_t* mono_buffer() { return mono_; }
    uint8_t* colour_buffer() { return colour_; }
    // Fills a buffer with one character and attribute, to see what is left untouched.
    static void fill(uint8_t* buffer, uint8_t character, uint8_t attribute);

    // --- Recorded video BIOS calls -----------------------------------------
    std::vector<std::string> calls;
    void clear_calls() { calls.clear(); }

    // --- Status register and interrupts -------------------------------------
    // Values returned before the register starts toggling (bit 0 only
    // matters), for tests of a retrace already under way.
    std::deque<uint8_t> status_script;
    unsigned status_reads = 0;
    unsigned status_reads_with_interrupts_on = 0;
    unsigned interrupts_disabled = 0;
    unsigned interrupts_enabled = 0;
    bool interrupts_off() const { return interrupts_off_; }
    void clear_counts();

    // --- Keyboard ----------------------------------------------------------
    void push_keys(const std::vector<uint16_t>& keys);
    // A click or wheel turn (MOUSE_*) on a cell, rows and columns from 1 as
    // the screens count them, queued after the keys pushed so far.
    void push_click(uint8_t action, uint8_t row, uint8_t column);
    std::size_t keys_left() const { return keys_.size(); }
    uint8_t shift_state = 0;
    unsigned key_reads = 0;
    unsigned key_peeks = 0;
    unsigned key_idles = 0;

    // --- Platform ----------------------------------------------------------
    void video_get_mode(uint8_t* mode, uint8_t* page) override;
    void video_get_cursor(uint8_t page, uint16_t* shape, uint16_t* position) override;
    void video_set_mode(uint8_t mode) override;
    void video_select_page(uint8_t page) override;
    void video_set_cursor_position(uint8_t page, uint8_t row, uint8_t column) override;
    void video_set_cursor_shape(uint16_t shape) override;
    void video_teletype(uint8_t character, uint8_t page) override;
    void video_scroll(uint8_t function, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                      uint8_t bottom, uint8_t right) override;
    uint8_t* text_buffer(uint16_t segment) override;
    uint8_t read_status_register() override;
    void disable_interrupts() override;
    void enable_interrupts() override;
    bool keyboard_peek(uint16_t* key) override;
    uint16_t keyboard_read() override;
    uint8_t keyboard_shift_state() override;
    void keyboard_idle() override;

private:
    void record(const char* format, ...) __attribute__((format(printf, 2, 3)));

    alignas(2) uint8_t mono_[TEXT_BUFFER_BYTES];
    alignas(2) uint8_t colour_[TEXT_BUFFER_BYTES];
    uint8_t mode_;
    uint8_t page_;
    uint16_t shape_;
    uint16_t positions_[8] = {};
    uint8_t status_ = 0x01;  // the first toggling read gives 0: the retrace has ended
    bool interrupts_off_ = false;
    std::deque<uint16_t> keys_;
};

// The process end as a C++ exception, so a test can run the program to its end.
struct ProcessExited {
    int code;
};

class HeadlessProcess : public Process {
public:
    std::string out;
    std::string err;
    bool terminal = false;  // what is_terminal says of both streams
    void write_stdout(const char* text, std::size_t length) override { out.append(text, length); }
    bool is_terminal(ProcessStream) override { return terminal; }
    void write_stderr(const char* text, std::size_t length) override { err.append(text, length); }
    [[noreturn]] void exit(int code) override { throw ProcessExited{code}; }
    // A real process would hold its ending signals from here on; a test's
    // must never block them in the test program, so it only notes the hold.
    bool ending_signals_held = false;
    void hold_ending_signals() override { ending_signals_held = true; }
};

// The machine and the process installed for as long as this lives, for a
// test, a fuzz run or a tool that runs the program headless.
class HeadlessRun {
public:
    // What run() gives when the program did not end the process.
    static constexpr int WAITING = -1;   // it waited for a key when the script had none left
    static constexpr int RETURNED = -2;  // it returned, which the program's entry points never do

    HeadlessRun(HeadlessPlatform& machine, HeadlessProcess& process);
    ~HeadlessRun();  // installs neither any more
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    // Runs the program until it ends the process (its exit code) or waits
    // for a key no script gives (WAITING).
    int run(void (*program)());
};
