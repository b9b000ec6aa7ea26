// The tty under the screens: its modes, the signals, and every way out.
//
// Everything here is about giving the terminal back.  The rest of the
// terminal layer tells it once, before anything changes, which bytes do that
// (tty_set_ways_out), and afterwards only asks it to write frames, to end,
// or what the signals said.  The state the signal handlers share lives in
// term_tty.cpp alone, so that nothing else can break what they rely on.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int TERMINAL_IN = 0;
inline constexpr int TERMINAL_OUT = 1;

// Milliseconds on a clock that only goes forward; async-signal-safe.
int64_t term_now_ms();

// Ends the program with TERMINAL_EXIT_NO_TTY and a message on standard
// error, before anything is written, unless standard input and output are
// both terminals.
void tty_require_terminal();
// Whether two descriptors are one terminal: what is written to `out` is
// answered on `in`.
bool tty_same_terminal(int in, int out);

// The bytes every way out writes: `restore` gives the terminal back its pen,
// cursor and screen at a planned end; `leave` does the same for the ends the
// program did not plan (a signal, Ctrl-C, a stop).  Kept ready for the
// signal handlers, which cannot build them; false, and nothing kept, when
// they are longer than the handlers' room.
bool tty_set_ways_out(const std::string& restore, const std::string& leave);
// Saves the terminal's modes, readies the raw ones, a descriptor of its own
// for frames, and the signal handlers.  Ends the program with
// TERMINAL_EXIT_NO_TTY when the modes cannot be read.
void tty_prepare();
// Puts the raw modes in force: from here every way out gives the terminal
// back.  Ends the program, the terminal given back, when they are refused.
void tty_enter_raw();
// Whether the raw modes are in force (none of the ways out has run).
bool tty_changed();
// While on, Ctrl-C (and no other key) is the terminal's interrupt, as in a
// shell: for a wait that reads no keys, so that it can still be ended.
// Keys typed meanwhile stay in the terminal for the pump.
void tty_interrupt_key(bool on);

// Gives the terminal back: its modes first, then the way out's bytes
// (`leaving`: the unplanned end's), waiting for the terminal to take them
// when `waiting`, within the end's patience.  Async-signal-safe.
void tty_give_back(bool leaving, bool waiting);
// The end of the run is decided now, with this status, unless it already
// was: no signal changes it from here on.
void tty_decide_exit(int code);
// An end at once, with this status: the terminal given back as at an
// unplanned end, waiting for it as tty_give_back does.
[[noreturn]] void tty_end(int code, bool waiting);
// While it lives, an end whose status is decided (tty_decide_exit) gives the
// terminal back: the ending signals sent from outside are held, so that one
// that comes meanwhile waits for every byte, then ends the process with
// that status.
class TtyPlannedEnd {
public:
    TtyPlannedEnd();
    ~TtyPlannedEnd();
    TtyPlannedEnd(const TtyPlannedEnd&) = delete;
    TtyPlannedEnd& operator=(const TtyPlannedEnd&) = delete;

private:
    sigset_t before_;
};
// The terminal's file status flags as the program found them.
// Async-signal-safe.
void tty_put_flags_back();
// A write on a way out: waits while the terminal takes nothing, but gives
// up on it once it has taken nothing for a while, this write and every later
// one on the way out.  False when not all was written.  Async-signal-safe.
bool tty_write_on_the_way_out(int fd, const char* bytes, std::size_t length);

// A frame: begun before it is built (from then on a stop drops it), then
// written in one go, waiting for the terminal as long as it takes, or for
// the `last` frame only as a way out waits.  False when the terminal refused
// the bytes: what it shows is then unknown.
void tty_frame_begin();
bool tty_frame_write(const char* bytes, std::size_t length, bool last);

// What the signals said since the last look: a stop, a continue or a resize
// wants the page drawn again; a stop left the alternate screen.
bool tty_take_repaint();
bool tty_take_screen_left();
// The signal mask the key wait runs under: the one at start, which lets the
// resize and continue signals in.  Outside the wait they are held.
const sigset_t* tty_wait_mask();
// After the process has held its ending signals: the key wait holds them
// too, so that no wait after a save lets one end the program.
void tty_keep_held_in_wait();
