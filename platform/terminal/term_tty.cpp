// Signal handlers may run at any moment, so everything they need is ready
// before the terminal changes: the saved termios and the exact bytes that
// give the terminal back.  They make only async-signal-safe calls: they
// write those bytes, put the modes and the descriptors' flags back, point
// the frames' descriptor elsewhere, end, stop and continue the process, and
// set flags; repainting after SIGCONT or SIGWINCH happens in the key wait.
// While one runs every ending signal and the stop are held, so that none
// cuts short what another is writing.  SIGCONT and SIGWINCH are blocked
// except inside the key wait's ppoll(), so a flag set by their handlers is
// never missed and the wait needs no wake-up pipe.
//
// Frames wait for the terminal as long as it takes: a paused terminal loses
// none.  The ways out (an end, a signal, a stop) and the last frame, which
// is part of the end, wait too, since what they write is what gives the
// terminal back, but never for long: a terminal that takes nothing for
// END_PATIENCE_MS is given up on, and not waited for again until a frame
// reaches it, so that no terminal can hold the process, even while ending
// signals are blocked.  Frames are
// written through a descriptor of their own, which a stop points at
// /dev/null while a frame is under way: the rest of a frame cut by Ctrl-Z
// goes nowhere, instead of onto the user's screen after `fg`.
#include "platform/terminal/term_tty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "platform/terminal/terminal.h"

namespace {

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
sigset_t wait_mask;  // the signal mask inside the key wait
// What a handler holds while it runs: every ending signal and the stop, so
// that no second signal cuts short what the first is writing.
sigset_t handler_mask;
// What a planned end holds while it gives the terminal back: the ending
// signals that come from outside (a fault cannot wait).
sigset_t planned_end_mask;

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

// A write on a way out (tty_write_on_the_way_out).  Without `waiting`, on a
// terminal that is gone (EIO), or on one a way out has given up on, it
// writes only what is taken at once.
bool write_on_the_way_out(int fd, const char* bytes, std::size_t length, bool waiting) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int64_t give_up = term_now_ms() + END_PATIENCE_MS;
    while (length > 0) {
        ssize_t written = write(fd, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<std::size_t>(written);
            give_up = term_now_ms() + END_PATIENCE_MS;
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waiting && !terminal_unresponsive) {
            int64_t left = give_up - term_now_ms();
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

void install_handler(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handler_mask;
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

// The terminal is given back, then the signal's own action runs (the
// handler is gone and the signal stays pending until this one returns).
// Once the program has decided how it ends (after a save, say), a signal
// only hastens that end: the status stays the decided one.
void on_ending_signal(int signal_number) {
    int saved_errno = errno;
    tty_give_back(true, true);
    tty_put_flags_back();
    if (decided_exit >= 0) _exit(decided_exit);
    install_handler(signal_number, SIG_DFL);
    raise(signal_number);
    errno = saved_errno;
}

void on_stop(int) {
    int saved_errno = errno;
    int flags = fcntl(TERMINAL_OUT, F_GETFL);
    // The rest of a frame cut here goes nowhere (tty_frame_begin points
    // frame_fd back at the terminal), and the page is drawn again in full.
    if (writing_frame && null_fd >= 0 && frame_fd != TERMINAL_OUT && dup2(null_fd, frame_fd) >= 0)
        frame_dropped = 1;
    bool was_changed = terminal_changed;
    tty_give_back(true, true);
    tty_put_flags_back();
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

// Whether a handler set the flag since the last look; clears it.  The
// handlers only ever set these flags, so none is lost between the two.
bool take_flag(volatile sig_atomic_t& flag) {
    if (!flag) return false;
    flag = 0;
    return true;
}

[[noreturn]] void refuse(const char* message, std::size_t length) {
    host_process().write_stderr(message, length);
    host_process().exit(TERMINAL_EXIT_NO_TTY);
    std::_Exit(TERMINAL_EXIT_NO_TTY);  // the host's exit does not return
}

}  // namespace

int64_t term_now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void tty_require_terminal() {
    if (isatty(TERMINAL_IN) && isatty(TERMINAL_OUT)) return;
    static const char message[] =
        "qvconfig: interactive mode needs a terminal: standard input and output must be "
        "a terminal (use /H<path> to set the support directory without one)\n";
    refuse(message, sizeof message - 1);
}

bool tty_same_terminal(int in, int out) {
    struct stat in_status {}, out_status {};
    return fstat(in, &in_status) == 0 && fstat(out, &out_status) == 0 && S_ISCHR(in_status.st_mode) &&
           S_ISCHR(out_status.st_mode) && in_status.st_rdev == out_status.st_rdev;
}

bool tty_set_ways_out(const std::string& restore, const std::string& leave) {
    if (restore.size() >= sizeof restore_bytes || leave.size() >= sizeof leave_bytes) return false;
    restore_bytes[0] = leave_bytes[0] = CAN;
    std::memcpy(restore_bytes + 1, restore.data(), restore.size());
    restore_length = 1 + restore.size();
    std::memcpy(leave_bytes + 1, leave.data(), leave.size());
    leave_length = 1 + leave.size();
    return true;
}

void tty_prepare() {
    if (tcgetattr(TERMINAL_IN, &saved_modes) != 0) {
        // Without the modes to go back to, changing them would leave the
        // terminal broken at the end.
        static const char message[] = "qvconfig: cannot read the terminal's settings\n";
        refuse(message, sizeof message - 1);
    }
    raw_modes = saved_modes;
    // No echo, no line editing, no signals from keys (Ctrl-C and Ctrl-Z
    // are taken as keys and acted on by the input pump, Ctrl-\ is an
    // ordinary key), no flow control (Ctrl-S, Ctrl-Q), output as is.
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
    sigprocmask(SIG_BLOCK, &wakers, &wait_mask);
    sigdelset(&wait_mask, SIGWINCH);
    sigdelset(&wait_mask, SIGCONT);
    sigemptyset(&handler_mask);
    sigemptyset(&planned_end_mask);
    sigaddset(&handler_mask, SIGTSTP);
    for (int s : process_ending_signals()) {
        sigaddset(&handler_mask, s);
        if (!process_fault_signal(s)) sigaddset(&planned_end_mask, s);
    }
    // Each gives the terminal back first.
    for (int s : process_ending_signals()) install_handler(s, on_ending_signal);
    install_handler(SIGTSTP, on_stop);
    install_handler(SIGCONT, on_continue);
    install_handler(SIGWINCH, on_resize);
}

void tty_enter_raw() {
    terminal_changed = 1;  // before: a signal now must put back a half change
    if (tcsetattr(TERMINAL_IN, TCSANOW, &raw_modes) != 0) {
        tty_give_back(false, true);
        static const char message[] = "qvconfig: cannot set up the terminal\n";
        refuse(message, sizeof message - 1);
    }
}

bool tty_changed() { return terminal_changed != 0; }

void tty_interrupt_key(bool on) {
    if (!terminal_changed) return;
    termios modes = raw_modes;
    if (on) {
        // The interrupt ends the program through its handler, which gives
        // the terminal back; a stop would put the raw modes back on its
        // continue, so Ctrl-Z stays a key, as Ctrl-\ does.  Nothing queued
        // is thrown away: the end's own bytes cancel what was cut.
        modes.c_lflag |= ISIG | NOFLSH;
        modes.c_cc[VINTR] = 0x03;
        modes.c_cc[VQUIT] = _POSIX_VDISABLE;
        modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    }
    tcsetattr(TERMINAL_IN, TCSANOW, &modes);
}

// The modes go back first, so that whatever becomes of the bytes after them
// the user's line editing and echo are back.
void tty_give_back(bool leaving, bool waiting) {
    if (!terminal_changed) return;
    terminal_changed = 0;
    tcsetattr(TERMINAL_IN, TCSANOW, &saved_modes);
    const char* bytes = leaving ? leave_bytes : restore_bytes;
    std::size_t length = leaving ? leave_length : restore_length;
    const std::size_t skip = writing_frame ? 0 : 1;  // the CAN
    write_on_the_way_out(TERMINAL_OUT, bytes + skip, length - skip, waiting);
}

void tty_decide_exit(int code) {
    if (decided_exit < 0) decided_exit = code & 0xFF;
}

void tty_end(int code, bool waiting) {
    decided_exit = code & 0xFF;
    {
        TtyPlannedEnd end;
        tty_give_back(true, waiting);
    }
    host_process().exit(code);
    std::_Exit(code & 0xFF);  // the host's exit does not return
}

// Let in, an ending signal would find the terminal given back (nothing
// left for its handler to do) and end the process at once, cutting short
// the bytes being written; held, it comes after them and its handler ends
// the process with the status decided.
TtyPlannedEnd::TtyPlannedEnd() { sigprocmask(SIG_BLOCK, &planned_end_mask, &before_); }
TtyPlannedEnd::~TtyPlannedEnd() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

// A way out cut short by a signal may have left the terminal non-blocking,
// which the shell must not inherit.
void tty_put_flags_back() {
    if (terminal_flags >= 0) fcntl(TERMINAL_OUT, F_SETFL, terminal_flags);
}

bool tty_write_on_the_way_out(int fd, const char* bytes, std::size_t length) {
    return write_on_the_way_out(fd, bytes, length, true);
}

void tty_frame_begin() {
    // From here until it is written, a stop drops the frame.
    writing_frame = 1;
    if (frame_dropped) {
        frame_dropped = 0;
        dup2(TERMINAL_OUT, frame_fd);
    }
}

bool tty_frame_write(const char* bytes, std::size_t length, bool last) {
    if (length == 0) {
        writing_frame = 0;
        return true;
    }
    // One write.  A frame before the last waits as long as the terminal
    // takes, with the ending signals let in: a terminal that takes nothing
    // must not keep a signal from ending the program.  The last is part of
    // the end, and may come while they are held (after a save), so it waits
    // only as a way out does.  If the terminal refuses the bytes, what
    // follows must cancel a sequence they may have been cut in.
    bool sent = last ? write_on_the_way_out(frame_fd, bytes, length, true) : write_all(frame_fd, bytes, length);
    writing_frame = sent ? 0 : 1;
    // Read again after a stop that gave up on it: worth waiting for.
    if (sent && !last) terminal_unresponsive = 0;
    return sent;
}

bool tty_take_repaint() { return take_flag(repaint_wanted); }
bool tty_take_screen_left() { return take_flag(screen_left); }

const sigset_t* tty_wait_mask() { return &wait_mask; }

void tty_keep_held_in_wait() {
    sigset_t now;
    sigprocmask(SIG_BLOCK, nullptr, &now);
    for (int s : process_ending_signals())
        if (sigismember(&now, s) == 1) sigaddset(&wait_mask, s);
}
