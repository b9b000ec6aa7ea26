// The terminal platform: the PC's text buffers and BIOS calls kept in
// memory, shown on the terminal by the renderer before every wait for a key,
// and the terminal's own modes put back on every way out.
//
// Signal handlers may run at any moment, so everything they need is ready
// before the terminal changes: the saved termios and the exact bytes that
// give the terminal back.  They only write() those bytes, call tcsetattr()
// and set flags; repainting after SIGCONT or SIGWINCH happens in the key
// wait.  Those two signals are blocked except inside the key wait's ppoll(),
// so a flag set by their handlers is never missed and the wait needs no
// wake-up pipe.
//
// Frames wait for the terminal as long as it takes: a paused terminal loses
// none.  The ways out (an end, a signal, a stop) wait too, since what they
// write is what gives the terminal back, but never for long: a terminal that
// takes nothing for END_PATIENCE_MS is given up on, so that no terminal can
// hold the process, even while ending signals are blocked.  Frames are
// written through a descriptor of their own, which a stop points at
// /dev/null while a frame is under way: the rest of a frame cut by Ctrl-Z
// goes nowhere, instead of onto the user's screen after `fg`.
#include "platform/terminal/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "platform/terminal/term_caps.h"
#include "platform/terminal/term_keys.h"
#include "platform/terminal/term_render.h"
#include "platform/terminal/term_trace.h"

namespace {

constexpr int TERMINAL_IN = 0;
constexpr int TERMINAL_OUT = 1;

// Ended by Ctrl-C, as shells report a program ended by an interrupt.
constexpr int EXIT_INTERRUPTED = 130;
constexpr uint16_t KEY_CTRL_C = key_named("Ctrl+C");
constexpr uint16_t KEY_CTRL_Z = key_named("Ctrl+Z");
// Mouse reports: button presses and releases (1000, no motion), in the SGR
// form (1006), which has no limit on the column and tells which button was
// released.  On with the screens, off wherever the terminal is given back.
constexpr const char* MOUSE_ON = "\x1b[?1000h\x1b[?1006h";
constexpr const char* MOUSE_OFF = "\x1b[?1006l\x1b[?1000l";
// How long a way out waits for a terminal that takes nothing, counted again
// whenever it takes some: long enough for a paused terminal or a stalled
// link that is read again to get every byte that gives it back, short
// enough that a terminal nobody reads holds up the end only briefly.
constexpr int END_PATIENCE_MS = 2000;
// Cancels a control sequence a frame was cut in; nothing outside one.
constexpr char CAN = 0x18;

// --- state shared with the signal handlers --------------------------------

volatile sig_atomic_t terminal_changed = 0;  // raw mode and our pen are in force
volatile sig_atomic_t repaint_wanted = 0;    // after a stop or a resize
volatile sig_atomic_t writing_frame = 0;     // a frame is under way, or was cut
volatile sig_atomic_t frame_dropped = 0;     // a stop pointed frame_fd at /dev/null
volatile sig_atomic_t terminal_unresponsive = 0;  // a way out gave up waiting on it
volatile sig_atomic_t decided_exit = -1;     // the exit status, once the end is decided
volatile sig_atomic_t screen_left = 0;       // a stop left the alternate screen
termios saved_modes;
termios raw_modes;
int terminal_flags = -1;  // the terminal's file status flags, as found
int frame_fd = TERMINAL_OUT;  // where frames go: the terminal, or /dev/null after a stop
int null_fd = -1;
// Restores pen, cursor visibility and shape.  The leaving form, for ends
// the program did not plan, also puts the cursor at the start of the
// page's last row where the page may stay.  Each begins with CAN, written
// only after a cut frame.
char restore_bytes[160];
std::size_t restore_length = 0;
char leave_bytes[192];
std::size_t leave_length = 0;

// Writes everything, waiting while a terminal left non-blocking by another
// program cannot take more; false when the terminal refuses it.
bool write_all(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t written = write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready = {fd, POLLOUT, 0};
                poll(&ready, 1, -1);
                continue;
            }
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

int64_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A write on a way out: waits while the terminal takes nothing, but once it
// has taken nothing for END_PATIENCE_MS this write and every later one on
// the way out give up on it.  Without `waiting`, or on a terminal that is
// gone (EIO), it writes only what is taken at once.  False when not all was
// written.  Async-signal-safe.
bool write_on_the_way_out(int fd, const char* bytes, std::size_t length, bool waiting = true) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int64_t give_up = now_ms() + END_PATIENCE_MS;
    while (length > 0) {
        ssize_t written = write(fd, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<std::size_t>(written);
            give_up = now_ms() + END_PATIENCE_MS;
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waiting && !terminal_unresponsive) {
            int64_t left = give_up - now_ms();
            pollfd room = {fd, POLLOUT, 0};
            // Room, a hang-up (the next write says which) or a signal.
            if (left > 0 && poll(&room, 1, static_cast<int>(left)) != 0) continue;
            terminal_unresponsive = 1;
        }
        break;
    }
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags);
    return length == 0;
}

// Async-signal-safe.  The modes go back first, so that whatever becomes of
// the bytes after them the user's line editing and echo are back.
// `waiting`: for the terminal to take the bytes, within the end's patience.
void give_terminal_back(bool leaving, bool waiting) {
    if (!terminal_changed) return;
    terminal_changed = 0;
    tcsetattr(TERMINAL_IN, TCSANOW, &saved_modes);
    const char* bytes = leaving ? leave_bytes : restore_bytes;
    std::size_t length = leaving ? leave_length : restore_length;
    const std::size_t skip = writing_frame ? 0 : 1;  // the CAN
    write_on_the_way_out(TERMINAL_OUT, bytes + skip, length - skip, waiting);
}

// The terminal's flags as the program found them: a way out cut short by a
// signal may have left it non-blocking, which the shell must not inherit.
void put_terminal_flags_back() {
    if (terminal_flags >= 0) fcntl(TERMINAL_OUT, F_SETFL, terminal_flags);
}

void install_handler(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

// The terminal is given back, then the signal's own action runs (the
// handler is gone and the signal stays pending until this one returns).
// Once the program has decided how it ends (after a save, say), a signal
// only hastens that end: the status stays the decided one.
void on_ending_signal(int signal_number) {
    int saved_errno = errno;
    give_terminal_back(true, true);
    put_terminal_flags_back();
    if (decided_exit >= 0) _exit(decided_exit);
    install_handler(signal_number, SIG_DFL);
    raise(signal_number);
    errno = saved_errno;
}

void on_stop(int) {
    int saved_errno = errno;
    int flags = fcntl(TERMINAL_OUT, F_GETFL);
    // The rest of a frame cut here goes nowhere (show_frame points frame_fd
    // back at the terminal), and the page is drawn again in full.
    if (writing_frame && null_fd >= 0 && frame_fd != TERMINAL_OUT && dup2(null_fd, frame_fd) >= 0)
        frame_dropped = 1;
    bool was_changed = terminal_changed;
    give_terminal_back(true, true);
    put_terminal_flags_back();
    screen_left = 1;
    install_handler(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Continued.  A way out cut here goes on as it was (non-blocking).
    if (flags >= 0) fcntl(TERMINAL_OUT, F_SETFL, flags);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    install_handler(SIGTSTP, on_stop);
    if (was_changed) {
        tcsetattr(TERMINAL_IN, TCSANOW, &raw_modes);
        terminal_changed = 1;
    }
    repaint_wanted = 1;
    errno = saved_errno;
}

void on_continue(int) {
    int saved_errno = errno;
    // Stopped by SIGSTOP, which cannot be caught: the shell may have reset
    // the modes meanwhile.
    if (terminal_changed) tcsetattr(TERMINAL_IN, TCSANOW, &raw_modes);
    repaint_wanted = 1;
    errno = saved_errno;
}

void on_resize(int) {
    int saved_errno = errno;
    repaint_wanted = 1;
    errno = saved_errno;
}

// --- the platform ----------------------------------------------------------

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
    void hold_ending_signals() override { host_process().hold_ending_signals(); }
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
        clear_pending_ = true;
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
        pump();
        return keys_.front(key);
    }
    uint16_t keyboard_read() override {
        open();
        uint16_t key = 0;
        while (!keys_.pop(&key)) keyboard_idle();
        return key;
    }
    uint8_t keyboard_shift_state() override { return 0; }

    void keyboard_idle() override {
        open();
        for (;;) {
            pump();
            if (!keys_.empty()) return;
            show_frame();
            pollfd wait = {TERMINAL_IN, POLLIN, 0};
            int64_t deadline = keys_.deadline();
            timespec timeout{};
            if (deadline >= 0) {
                int64_t left = deadline - now_ms();
                if (left < 0) left = 0;
                timeout.tv_sec = static_cast<time_t>(left / 1000);
                timeout.tv_nsec = static_cast<long>(left % 1000 * 1000000 + 999999);
            }
            // A resize or a continue while waiting ends the wait (EINTR);
            // one that came before is still pending and ends it at once.
            ppoll(&wait, 1, deadline >= 0 ? &timeout : nullptr, &wait_mask_);
        }
    }

    // Shows the last frame and gives the terminal back; for the end of the
    // run, whose status is decided: no signal changes it from here on.
    void finish(int code) {
        if (decided_exit < 0) decided_exit = code & 0xFF;
        if (!opened_ || !terminal_changed) return;
        // An end on an error box: the rows drawn since the last wait for a
        // key, which are the box's, go onto the normal screen too, from the
        // first such row to the last.
        int first_copied = TERM_ROWS, last_copied = -1;
        if (code != 0 && !caps_.enter_screen.empty()) {
            const uint8_t* cells = shown_buffer();
            for (int row = 0; row < TERM_ROWS; ++row) {
                std::size_t at = static_cast<std::size_t>(row * TERM_COLUMNS * 2);
                bool changed = std::memcmp(cells + at, last_frame_ + at, TERM_COLUMNS * 2) != 0;
                bool blank = true;
                for (int column = 0; column < TERM_COLUMNS && blank; ++column) {
                    uint8_t c = cells[at + static_cast<std::size_t>(column * 2)];
                    blank = c == ' ' || c == 0;
                }
                if (!changed || blank) continue;
                if (row < first_copied) first_copied = row;
                last_copied = row;
            }
        }
        // The last frame is what a terminal that ignored the alternate
        // screen keeps: cleared cells in its own colours, the copied rows as
        // they are.  Its cursor stands where the copy will go there, on the
        // first row copied, so that the copy lands on the box itself; a
        // terminal on its alternate screen puts the cursor back on leaving.
        uint32_t copied_rows = 0;
        for (int row = first_copied; row <= last_copied; ++row) copied_rows |= uint32_t{1} << row;
        show_frame(true, TERM_ALL_ROWS & ~copied_rows, last_copied >= 0 && leave_restores_cursor_ ? first_copied : -1);
        bool page_unseen = notice_shown_;
        give_terminal_back(false, true);
        if (page_unseen) {
            write_page_text();
        } else {
            std::string copy;
            for (int row = first_copied; row <= last_copied; ++row) {
                renderer_.inline_row(shown_buffer() + row * TERM_COLUMNS * 2, shows_monochrome(), copy);
                copy += "\r\n";
            }
            if (!copy.empty()) write_on_the_way_out(TERMINAL_OUT, copy.data(), copy.size());
        }
        // A stop during the last frame may have left it non-blocking.
        put_terminal_flags_back();
    }

private:
    uint8_t* shown_buffer() { return mode_ == VIDEO_MODE_MONO ? mono_ : colour_; }
    bool shows_monochrome() const { return mode_ == VIDEO_MODE_MONO || monochrome_terminal_; }

    // The page's text, for a run that ends while the terminal is too small
    // to show it: an error box would otherwise go unseen.  Frames are left
    // out; every other cell becomes its glyph.
    void write_page_text() {
        const uint8_t* cells = shown_buffer();
        std::string text;
        for (int row = 0; row < TERM_ROWS; ++row) {
            std::string line;
            std::size_t used = 0;
            for (int column = 0; column < TERM_COLUMNS; ++column) {
                uint8_t c = cells[(row * TERM_COLUMNS + column) * 2];
                if (c == 0 || c == ' ' || term_frame_glyph(c)) {
                    line += ' ';
                    continue;
                }
                char glyph[4];
                if (caps_.charset == nullptr) {
                    line.append(glyph, cp437_to_utf8(c, glyph));
                } else {
                    // Plain text: in the locale's own characters, never
                    // through the line-drawing set.
                    const TermGlyph& g = caps_.charset->glyphs[c];
                    if (g.line_drawing) line += '?';
                    else line.append(g.bytes, g.length);
                }
                used = line.size();
            }
            line.resize(used);
            std::size_t lead = line.find_first_not_of(' ');
            if (lead != std::string::npos) text += line.substr(lead) + "\n";
        }
        if (text.empty()) return;
        // Below the size notice, which leaves the cursor on its own line.
        text.insert(0, "\n");
        write_on_the_way_out(2, text.data(), text.size());
    }

    void scroll_up() {
        video_scroll(VIDEO_SCROLL_UP, 1, VIDEO_BLANK_ATTRIBUTE, 0, 0, TERM_ROWS - 1, TERM_COLUMNS - 1);
    }

    void open() {
        if (opened_) return;
        if (!isatty(TERMINAL_IN) || !isatty(TERMINAL_OUT)) {
            static const char message[] =
                "qvconfig: interactive mode needs a terminal: standard input and output must be "
                "a terminal (use /H<path> to set the support directory without one)\n";
            host_process().write_stderr(message, sizeof message - 1);
            host_process().exit(TERMINAL_EXIT_NO_TTY);
        }
        opened_ = true;
        trace_.open(std::getenv("QVCONFIG_TRACE"), now_ms());
        if (trace_.on()) keys_.set_observer([this](const KeyUnit& unit) { trace_.unit(unit); });

        int colours = 0;
        caps_ = term_caps_query(TERMINAL_OUT, &colours);
        caps_.charset = term_charset_for_locale(caps_.lines);
        if (!HostLocale::user().utf8()) keys_.set_legacy_input(&HostLocale::user());
        PaletteFacts facts;
        facts.no_color = std::getenv("NO_COLOR");
        facts.qvconfig_palette = std::getenv("QVCONFIG_PALETTE");
        facts.colorterm = std::getenv("COLORTERM");
        facts.colours = colours;
        facts.direct_colour = caps_.direct_colour;
        PaletteChoice choice = term_choose_palette(facts);
        monochrome_terminal_ = choice.monochrome;
        caps_.palette = choice.palette;
        // Intensity is a colour of its own in these palettes, never bold.
        if (choice.palette != Palette::TERMINAL) caps_.colours = 16;
        mode_ = monochrome_terminal_ ? VIDEO_MODE_MONO : VIDEO_MODE_COLOUR80;
        cursor_shape_ = video_mode_underline(mode_);

        const char* mouse_setting = std::getenv("QVCONFIG_MOUSE");
        const bool mouse = mouse_setting == nullptr || std::strcmp(mouse_setting, "off") != 0;
        mouse_on_ = mouse ? MOUSE_ON : "";
        const std::string mouse_off = mouse ? MOUSE_OFF : "";
        std::string restore = mouse_off;
        TermRenderer::restore_sequence(caps_, restore);
        // Where leaving the alternate screen puts the cursor back (1049, or
        // DECRC after 47), bytes written on the alternate screen just before
        // leaving it change nothing the user sees, except on a terminal that
        // ignores the alternate screen (GNU screen without `altscreen on`):
        // there they fix what the page leaves behind.
        const std::string& leave_screen = caps_.leave_screen;
        leave_restores_cursor_ = leave_screen.find("1049") != std::string::npos ||
                                 leave_screen.find("\x1b" "8") != std::string::npos;
        // With an alternate screen the user's own screen comes back as it
        // was; where it was ignored, the page stays, less its row of key
        // hints, on which the shell then starts.  Without one the shell that
        // follows prompts on the last row, so the page stays whole on a
        // terminal of exactly 25 rows.
        std::string leave = caps_.enter_screen.empty() ? "\x1b[25;1H" + restore
                            : leave_restores_cursor_ ? restore + "\x1b[25;1H\x1b[K" + leave_screen
                                                     : restore + leave_screen;
        restore += leave_screen;
        if (restore.size() >= sizeof restore_bytes || leave.size() >= sizeof leave_bytes) {
            caps_.enter_screen.clear();
            caps_.leave_screen.clear();
            leave_restores_cursor_ = false;
            restore = mouse_off;
            TermRenderer::restore_sequence(caps_, restore);
            leave = "\x1b[25;1H" + restore;
        }
        renderer_.set_caps(caps_);
        restore_bytes[0] = leave_bytes[0] = CAN;
        std::memcpy(restore_bytes + 1, restore.data(), restore.size());
        restore_length = 1 + restore.size();
        std::memcpy(leave_bytes + 1, leave.data(), leave.size());
        leave_length = 1 + leave.size();

        if (tcgetattr(TERMINAL_IN, &saved_modes) != 0) {
            // Without the modes to go back to, changing them would leave the
            // terminal broken at the end.
            static const char message[] = "qvconfig: cannot read the terminal's settings\n";
            host_process().write_stderr(message, sizeof message - 1);
            host_process().exit(TERMINAL_EXIT_NO_TTY);
        }
        raw_modes = saved_modes;
        // No echo, no line editing, no signals from keys (Ctrl-C and Ctrl-Z
        // are taken as keys and acted on here, Ctrl-\ is an ordinary key),
        // no flow control (Ctrl-S, Ctrl-Q), output as is.
        raw_modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR |
                                                    IGNCR | ICRNL | IXON);
        raw_modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw_modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw_modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        raw_modes.c_cflag |= CS8;
        raw_modes.c_cc[VMIN] = 1;
        raw_modes.c_cc[VTIME] = 0;
        terminal_flags = fcntl(TERMINAL_OUT, F_GETFL);
        // Without them a stop cannot drop a cut frame: frames go to the
        // terminal itself.
        null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        int own = fcntl(TERMINAL_OUT, F_DUPFD_CLOEXEC, 3);
        if (null_fd >= 0 && own >= 0) frame_fd = own;

        sigset_t wakers;
        sigemptyset(&wakers);
        sigaddset(&wakers, SIGWINCH);
        sigaddset(&wakers, SIGCONT);
        sigprocmask(SIG_BLOCK, &wakers, &wait_mask_);
        sigdelset(&wait_mask_, SIGWINCH);
        sigdelset(&wait_mask_, SIGCONT);
        // Each gives the terminal back first.
        for (int s : process_ending_signals()) install_handler(s, on_ending_signal);
        install_handler(SIGTSTP, on_stop);
        install_handler(SIGCONT, on_continue);
        install_handler(SIGWINCH, on_resize);
        std::atexit([] { the_platform()->finish(0); });
        process_install(&terminal_process);

        terminal_changed = 1;  // before: a signal now must put back a half change
        if (tcsetattr(TERMINAL_IN, TCSANOW, &raw_modes) != 0) {
            give_terminal_back(false, true);
            static const char message[] = "qvconfig: cannot set up the terminal\n";
            host_process().write_stderr(message, sizeof message - 1);
            host_process().exit(TERMINAL_EXIT_NO_TTY);
        }
        clear_pending_ = true;
    }

    // Takes what the terminal has sent, without waiting.
    void pump() {
        for (;;) {
            pollfd ready = {TERMINAL_IN, POLLIN, 0};
            if (poll(&ready, 1, 0) <= 0 || (ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0) break;
            // Bytes left in the terminal wait there; keys that could not be
            // queued would be lost.
            uint8_t bytes[256];
            std::size_t want = keys_.room() < sizeof bytes ? keys_.room() : sizeof bytes;
            if (want == 0) break;
            ssize_t got = read(TERMINAL_IN, bytes, want);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                // The terminal is gone (hung up): nobody is left to answer.
                decided_exit = TERMINAL_EXIT_NO_TTY;
                give_terminal_back(true, false);
                host_process().exit(TERMINAL_EXIT_NO_TTY);
            }
            const int64_t now = now_ms();
            trace_.read(bytes, static_cast<std::size_t>(got), now);
            keys_.feed(bytes, static_cast<std::size_t>(got), now);
            take_terminal_keys();
            if (static_cast<std::size_t>(got) < want) break;
        }
        keys_.expire(now_ms());
        take_terminal_keys();
    }

    // Ctrl-C and Ctrl-Z do what they do in every terminal program, at once,
    // whatever keys were typed before them; while the page cannot be shown,
    // every other key is thrown away rather than acting on a hidden screen.
    void take_terminal_keys() {
        if (keys_.take_out(KEY_CTRL_C)) {
            decided_exit = EXIT_INTERRUPTED;
            give_terminal_back(true, true);
            host_process().exit(EXIT_INTERRUPTED);
        }
        while (keys_.take_out(KEY_CTRL_Z)) raise(SIGTSTP);
        update_size();
        if (too_small()) {
            uint16_t key = 0;
            while (keys_.pop(&key)) trace_.thrown_away(key, "the terminal is too small", now_ms());
        }
    }

    bool too_small() const { return caps_.columns < TERM_COLUMNS || caps_.rows < TERM_ROWS - 1; }

    void update_size() {
        if (!repaint_wanted) return;
        repaint_wanted = 0;
        int colours = 0;
        TermCaps fresh = term_caps_query(TERMINAL_OUT, &colours);
        caps_.columns = fresh.columns;
        caps_.rows = fresh.rows;
        renderer_.set_caps(caps_);
        // After a stop the terminal's cursor and pen are its own again.
        renderer_.forget();
        clear_pending_ = true;
        if (screen_left) {
            // Back from a stop: the normal screen is showing.
            screen_left = 0;
            screen_entered_ = false;
        }
    }

    // The last frame: `default_blank_rows` as Frame has it, and the cursor
    // on column 1 of `cursor_row` instead of the adapter's when that is not -1.
    void show_frame(bool last = false, uint32_t default_blank_rows = 0, int cursor_row = -1) {
        // From here until it is written, a stop drops the frame.
        writing_frame = 1;
        if (frame_dropped) {
            frame_dropped = 0;
            dup2(TERMINAL_OUT, frame_fd);
        }
        std::string out;
        update_size();
        if (!screen_entered_) {
            out += caps_.enter_screen;
            out += mouse_on_;  // again after a stop, which turned it off
            screen_entered_ = true;
            clear_pending_ = true;
        }
        if (too_small()) {
            if (!notice_shown_) {
                renderer_.clear(out);
                // Cut to the width, but always saying the size it needs.
                std::string size = std::to_string(caps_.columns) + " x " + std::to_string(caps_.rows);
                std::size_t room = caps_.columns > 1 ? static_cast<std::size_t>(caps_.columns - 1) : 0;
                std::string notice = "qvconfig needs 80 x 24 or more; this terminal is " + size;
                if (notice.size() > room) notice = "qvconfig needs 80 x 24 (" + size + ")";
                if (notice.size() > room) notice = "needs 80 x 24";
                if (notice.size() > room) notice = "80x24";
                if (notice.size() > room) notice.resize(room);
                out += notice;
                renderer_.forget();
                notice_shown_ = true;
                clear_pending_ = true;
            }
        } else {
            notice_shown_ = false;
            if (clear_pending_) {
                renderer_.clear(out);
                clear_pending_ = false;
            }
            Frame frame;
            frame.cells = shown_buffer();
            frame.monochrome = shows_monochrome();
            uint16_t shape = cursor_shape_;
            // The adapter places its cursor by linear cell number, so column
            // 80 of a row is the first cell of the next one.
            int cell = cursor_row_[page_] * TERM_COLUMNS + cursor_column_[page_];
            frame.cursor_row = cell / TERM_COLUMNS;
            frame.cursor_column = cell % TERM_COLUMNS;
            frame.cursor_visible = (shape & CURSOR_HIDDEN_BIT) == 0;
            int first = (shape >> 8) & 0x1F;
            int end_line = shape & 0x1F;
            frame.cursor_block = !(end_line >= first && end_line - first < 4);
            if (cursor_row >= 0) {
                frame.cursor_row = cursor_row;
                frame.cursor_column = 0;
            }
            frame.default_blank_rows = default_blank_rows;
            renderer_.render(frame, out);
            std::memcpy(last_frame_, frame.cells, sizeof last_frame_);
        }
        if (bell_) {
            out += '\a';
            bell_ = false;
        }
        if (out.empty()) {
            writing_frame = 0;
            return;
        }
        // One write, never under blocked signals: a terminal that takes
        // nothing must not keep a signal from ending the program.  If the
        // terminal refuses the bytes, what it shows is unknown, and what
        // follows must cancel a sequence they may have been cut in.
        bool sent = last ? write_on_the_way_out(frame_fd, out.data(), out.size())
                         : write_all(frame_fd, out.data(), out.size());
        writing_frame = sent ? 0 : 1;
        // Read again after a stop that gave up on it: worth waiting for.
        if (sent && !last) terminal_unresponsive = 0;
        if (!sent) {
            renderer_.forget();
            clear_pending_ = true;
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
    bool clear_pending_ = false;
    bool notice_shown_ = false;
    bool screen_entered_ = false;
    bool leave_restores_cursor_ = false;  // leaving the alternate screen puts the cursor back
    uint8_t last_frame_[TEXT_BUFFER_BYTES] = {};  // the page as last shown
    TermCaps caps_;
    std::string mouse_on_;  // empty when QVCONFIG_MOUSE=off
    TermRenderer renderer_;
    KeyDecoder keys_;
    TermTrace trace_;  // QVCONFIG_TRACE
    sigset_t wait_mask_{};  // the signal mask inside the key wait
};

TerminalPlatform* the_platform() {
    static TerminalPlatform instance;
    return &instance;
}

void TerminalProcess::exit(int code) {
    the_platform()->finish(code);
    host_process().exit(code);
    std::_Exit(code & 0xFF);  // the host's exit does not return
}

}  // namespace

Platform* terminal_platform() { return the_platform(); }
