// The PC's video and keyboard services on a terminal: the text buffers,
// the mode, page and cursor kept in memory as the BIOS would keep them, the
// keyboard served from the input pump's queue.
//
// Nothing here writes to the terminal.  Before every wait for a key the
// page as the adapter holds it goes to the display as one frame
// (term_display), the keys come from the input pump (term_input), and the
// tty's modes, the signals and every way out are term_tty's.  The terminal
// is opened at the first call of a service, so a run that never touches the
// screen (option mode) never touches the terminal either; the order of
// opening is what keeps every way out able to give it back.  Where nothing
// in the environment says whether the terminal shows direct colour, opening
// ends by asking it (term_ask).
#include "platform/terminal/terminal.h"

#include <cstdlib>

#include "platform/process.h"
#include "platform/terminal/term_ask.h"
#include "platform/terminal/term_display.h"
#include "platform/terminal/term_input.h"
#include "platform/terminal/term_tty.h"

namespace {

class TerminalPlatform;
TerminalPlatform* the_platform();

// Ends the process only after the last frame is shown and the terminal is
// given back.
class TerminalProcess final : public Process {
public:
    void write_stdout(const char* text, std::size_t length) override {
        host_process().write_stdout(text, length);
    }
    void write_stderr(const char* text, std::size_t length) override {
        host_process().write_stderr(text, length);
    }
    [[noreturn]] void exit(int code) override;
    void hold_ending_signals() override {
        host_process().hold_ending_signals();
        tty_keep_held_in_wait();
    }
    void waiting_on_another_program(bool waiting) override;
};

TerminalProcess terminal_process;

class TerminalPlatform final : public Platform {
public:
    TerminalPlatform() {
        for (std::size_t i = 0; i < TEXT_BUFFER_BYTES; i += 2) {
            mono_[i] = colour_[i] = ' ';
            mono_[i + 1] = colour_[i + 1] = VIDEO_BLANK_ATTRIBUTE;
        }
    }

    void video_get_mode(uint8_t* mode, uint8_t* page) override {
        open();
        *mode = mode_;
        *page = page_;
    }
    void video_get_cursor(uint8_t page, uint16_t* shape, uint16_t* position) override {
        open();
        *shape = cursor_shape_;
        *position = static_cast<uint16_t>(cursor_row_[page & 7] << 8 | cursor_column_[page & 7]);
    }
    void video_set_mode(uint8_t mode) override {
        open();
        mode_ = mode;
        page_ = 0;
        for (int p = 0; p < 8; ++p) cursor_row_[p] = cursor_column_[p] = 0;
        cursor_shape_ = video_mode_underline(mode);
        uint8_t* buffer = shown_buffer();
        for (std::size_t i = 0; i < TEXT_BUFFER_BYTES; i += 2) {
            buffer[i] = ' ';
            buffer[i + 1] = VIDEO_BLANK_ATTRIBUTE;
        }
        display_.clear_next();
    }
    void video_select_page(uint8_t page) override {
        open();
        page_ = page & 7;
    }
    void video_set_cursor_position(uint8_t page, uint8_t row, uint8_t column) override {
        open();
        cursor_row_[page & 7] = row;
        cursor_column_[page & 7] = column;
    }
    void video_set_cursor_shape(uint16_t shape) override {
        open();
        cursor_shape_ = shape;
    }
    void video_teletype(uint8_t character, uint8_t page) override {
        open();
        uint8_t& row = cursor_row_[page & 7];
        uint8_t& column = cursor_column_[page & 7];
        switch (character) {
        case 0x07: bell_ = true; return;
        case 0x08: if (column > 0) --column; return;
        case 0x0D: column = 0; return;
        case 0x0A: if (row < TERM_ROWS - 1) ++row; else scroll_up(); return;
        default: break;
        }
        if (row < TERM_ROWS && column < TERM_COLUMNS)
            shown_buffer()[(row * TERM_COLUMNS + column) * 2] = character;
        if (++column >= TERM_COLUMNS) {
            column = 0;
            if (row < TERM_ROWS - 1) ++row; else scroll_up();
        }
    }
    void video_scroll(uint8_t function, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                      uint8_t bottom, uint8_t right) override {
        open();
        if (bottom >= TERM_ROWS) bottom = TERM_ROWS - 1;
        if (right >= TERM_COLUMNS) right = TERM_COLUMNS - 1;
        if (top > bottom || left > right) return;
        int height = bottom - top + 1;
        if (lines == 0 || lines > height) lines = static_cast<uint8_t>(height);
        uint8_t* buffer = shown_buffer();
        bool up = function == VIDEO_SCROLL_UP;
        for (int k = 0; k < height; ++k) {
            int row = up ? top + k : bottom - k;
            int from = up ? row + lines : row - lines;
            for (int c = left; c <= right; ++c) {
                uint8_t* cell = buffer + (row * TERM_COLUMNS + c) * 2;
                if (k < height - lines) {
                    const uint8_t* source = buffer + (from * TERM_COLUMNS + c) * 2;
                    cell[0] = source[0];
                    cell[1] = source[1];
                } else {
                    cell[0] = ' ';
                    cell[1] = attribute;
                }
            }
        }
    }

    uint8_t* text_buffer(uint16_t segment) override {
        open();
        return segment == MONO_SEGMENT ? mono_ : colour_;
    }
    // No retrace to wait for: the bit changes at every read, so a wait for
    // its end and its start each return at once.
    uint8_t read_status_register() override {
        status_ ^= 1;
        return status_;
    }
    void disable_interrupts() override {}
    void enable_interrupts() override {}

    bool keyboard_peek(uint16_t* key) override {
        open();
        input_.pump();
        return input_.front(key);
    }
    uint16_t keyboard_read() override {
        open();
        uint16_t key = 0;
        while (!input_.pop(&key)) keyboard_idle();
        return key;
    }
    uint8_t keyboard_shift_state() override { return 0; }

    void keyboard_idle() override {
        open();
        for (;;) {
            input_.pump();
            if (!input_.empty()) return;
            display_.show(frame(), take_bell());
            input_.wait();
        }
    }

    // Shows the last frame and gives the terminal back; for the end of the
    // run, whose status is decided: no signal changes it from here on.
    void finish(int code) {
        tty_decide_exit(code);
        if (!opened_ || !tty_changed()) return;
        display_.finish(code, frame(), take_bell());
    }

    // A Ctrl-C typed before the switch is still in the terminal: the pump
    // acts on it, and keeps every other key for later.
    void waiting_on_another_program(bool waiting) {
        if (!opened_ || !tty_changed()) return;
        tty_interrupt_key(waiting);
        if (waiting) input_.pump();
    }

private:
    uint8_t* shown_buffer() { return mode_ == VIDEO_MODE_MONO ? mono_ : colour_; }
    bool shows_monochrome() const { return mode_ == VIDEO_MODE_MONO || monochrome_terminal_; }

    // The page as the adapter shows it now.
    Frame frame() {
        Frame frame;
        frame.cells = shown_buffer();
        frame.monochrome = shows_monochrome();
        // The adapter places its cursor by linear cell number, so column
        // 80 of a row is the first cell of the next one.
        int cell = cursor_row_[page_] * TERM_COLUMNS + cursor_column_[page_];
        frame.cursor_row = cell / TERM_COLUMNS;
        frame.cursor_column = cell % TERM_COLUMNS;
        frame.cursor_visible = (cursor_shape_ & CURSOR_HIDDEN_BIT) == 0;
        int first = (cursor_shape_ >> 8) & 0x1F;
        int end_line = cursor_shape_ & 0x1F;
        frame.cursor_block = !(end_line >= first && end_line - first < 4);
        return frame;
    }

    bool take_bell() {
        bool rang = bell_;
        bell_ = false;
        return rang;
    }

    void scroll_up() {
        video_scroll(VIDEO_SCROLL_UP, 1, VIDEO_BLANK_ATTRIBUTE, 0, 0, TERM_ROWS - 1, TERM_COLUMNS - 1);
    }

    // Everything a way out needs is ready before the terminal changes:
    // first what it can do and the bytes that give it back, then the modes
    // and the signal handlers, then the process's end through finish(), and
    // only then the raw modes.
    void open() {
        if (opened_) return;
        tty_require_terminal();
        opened_ = true;
        input_.open(std::getenv("QVCONFIG_TRACE"), HostLocale::user());
        input_.set_unwanted([this]() -> const char* {
            display_.update_size();
            return display_.too_small() ? "the terminal is too small" : nullptr;
        });
        monochrome_terminal_ = display_.open();
        mode_ = monochrome_terminal_ ? VIDEO_MODE_MONO : VIDEO_MODE_COLOUR80;
        cursor_shape_ = video_mode_underline(mode_);
        tty_prepare();
        std::atexit([] { the_platform()->finish(0); });
        process_install(&terminal_process);
        tty_enter_raw();
        // Asked in raw mode, so that no answer is echoed, and only where the
        // answers come back on the terminal the question went to.
        if (display_.open_to_answer() && tty_same_terminal(TERMINAL_IN, TERMINAL_OUT)) ask_about_colour();
    }

    // Keys typed meanwhile stay queued in the order typed; Ctrl-C and
    // Ctrl-Z act as always.  The answer is heard whenever it comes: a late
    // one changes the palette from the next frame on.
    void ask_about_colour() {
        input_.set_reply_sink([this](const TermReply& reply) {
            if (question_.take(reply) && question_.direct()) display_.answered_direct_colour();
            if (question_.answered()) input_.await_reply_until(-1);
        });
        display_.ask(TermColourQuestion::text());
        input_.await_reply_until(term_now_ms() + KEY_REPORT_TIMEOUT_MS);
        const int64_t until = term_now_ms() + TERM_ANSWER_WAIT_MS;
        for (;;) {
            input_.pump();
            if (question_.answered() || term_now_ms() >= until) return;
            input_.wait(until);
        }
    }

    uint8_t mono_[TEXT_BUFFER_BYTES];
    uint8_t colour_[TEXT_BUFFER_BYTES];
    bool opened_ = false;
    bool monochrome_terminal_ = false;
    uint8_t mode_ = VIDEO_MODE_COLOUR80;
    uint8_t page_ = 0;
    uint8_t cursor_row_[8] = {};
    uint8_t cursor_column_[8] = {};
    uint16_t cursor_shape_ = CURSOR_COLOUR_UNDERLINE;
    uint8_t status_ = 0;
    bool bell_ = false;
    TermDisplay display_;
    TermInput input_;
    TermColourQuestion question_;
};

TerminalPlatform* the_platform() {
    static TerminalPlatform instance;
    return &instance;
}

void TerminalProcess::waiting_on_another_program(bool waiting) { the_platform()->waiting_on_another_program(waiting); }

void TerminalProcess::exit(int code) {
    the_platform()->finish(code);
    host_process().exit(code);
    std::_Exit(code & 0xFF);  // the host's exit does not return
}

}  // namespace

Platform* terminal_platform() { return the_platform(); }
