// Runs a program in an 80 x 25 pseudo-terminal and shows its output on
// libvterm, a real terminal emulator, so that tests see what a person would:
// cells (glyph and attributes), the cursor, and the tty modes left behind.
//
// Every wait is for a fact (a text on the screen, the program back in its key
// wait with every byte it wrote shown, its end), polling the pty with a
// deadline that only bounds a failure; none waits for a quiet time.
//
// The benchmarks run on it too: it keeps the time each piece of output
// arrived, reads the program's resource use from /proc while it runs, and
// hears from the program's shell when and at what cost it ended.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct VtCell {
    char32_t character = U' ';  // Unicode; a blank cell reads as a space
    int cp437 = 0x20;           // its code page 437 byte, -1 when it has none
    int foreground = -1;        // palette index, -1 for the terminal's default
    int background = -1;
    bool bold = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    bool italic = false;
    bool strike = false;
    // 0xRRGGBB for a direct (24-bit) colour, which foreground and
    // background leave at -1; -1 otherwise.
    int foreground_rgb = -1;
    int background_rgb = -1;
};

// What a wait on the program's writing to the terminal saw.
enum class VtWriting {
    stalled,     // stuck in a write because the terminal takes no more
    wrote_past,  // written past the count it was given
    neither,     // the timeout, or the program's end
};

// Which of the emulator's own answers to questions (device attributes,
// status strings, reports) reach the program.
enum class VtAnswers {
    all,                // as libvterm gives them: DA1, DECRQSS among others
    device_attributes,  // DA1 alone, as a terminal that knows no other question
    none,               // none, as a terminal that answers nothing
    held,               // all, but kept back until take_held_answers()
};

// A key as the terminal sends it in the modes the program has set: curses
// programs switch the cursor keys to their application form.
enum class VtKey { enter, escape, up, down };

// The running program, from /proc.
struct VtUsage {
    double cpu_ms = 0;  // user + system, counted by the kernel in clock ticks
    long switches = 0;  // voluntary and involuntary context switches: its wake-ups
    long peak_kb = 0;   // VmHWM
    long anon_kb = 0;   // RssAnon: its own memory, without shared library pages
};

// The program's end, as its shell saw it when it reaped it.  No peak
// memory: ru_maxrss is the larger of the program's peak and the resident
// size of the test it was forked from; VmHWM from usage() while it runs is
// the program's own.
struct VtEnd {
    int64_t ended_ns = 0;  // on vt_now_ns()'s clock
    double user_ms = 0;
    double system_ms = 0;
};

// The clock output arrival and the start and end of programs are read on.
int64_t vt_now_ns();

struct VtOptions {
    std::string program;
    std::vector<std::string> arguments;   // without argv[0]
    std::string directory;                // empty: the current one
    // The child's environment is the test's, less the names that change
    // the program's behaviour (tests/support/child_environment.h) and less
    // `unset`, then with `environment` set over it: a name in both ends up
    // set.  TERM is among those cleared: every test names its terminal.
    std::map<std::string, std::string> environment;  // TERM, NO_COLOR, ...
    std::vector<std::string> unset;
    bool stdin_null = false;              // standard input from /dev/null instead of the pty
    bool nonblocking = false;             // the tty left non-blocking, as another program may leave it
    // The terminal ignores the alternate screen, as GNU screen does without
    // `altscreen on`: its switches (CSI ? 1049, 1047, 47 h and l) never
    // reach the emulator.  output() still holds them.
    bool ignores_alternate_screen = false;
    VtAnswers answers = VtAnswers::all;
    // What the screen shows before the program starts, as the shell's
    // earlier output (UTF-8, "\r\n" between lines); the cursor ends after it.
    std::string shown_before;
    int rows = 25;
    int columns = 80;
};

class VtSession {
public:
    VtSession();
    ~VtSession();  // kills the program if it still runs
    VtSession(const VtSession&) = delete;
    VtSession& operator=(const VtSession&) = delete;

    bool start(const VtOptions& options);
    pid_t pid() const { return pid_; }

    void send(const std::string& bytes);
    // A mouse button (1 left, 2 middle, 3 right, 4 and 5 the wheel) pressed
    // or released on a cell, 0-based: the emulator sends what the program's
    // mouse modes ask for, nothing when they are off.
    void mouse_button(int row, int column, int button, bool pressed);
    // The mouse tracking the program has switched on: VTERM_PROP_MOUSE_*,
    // 0 (none) at start and after the program turned it off.
    int mouse_mode() const { return mouse_mode_; }
    void send_key(VtKey key);
    // Waits until the text appears anywhere on the screen (UTF-8).
    bool wait_for_text(const std::string& text, int timeout_ms = 5000);
    // Waits until the program has written these bytes (anywhere in output()).
    bool wait_for_output(const std::string& bytes, int timeout_ms = 5000);
    // With VtAnswers::held: the answers kept back so far, handed over for
    // the test to send when it chooses.
    std::string take_held_answers();
    // Waits until the program sits in its key wait with nothing pending: it
    // has read every byte sent to it, has no Esc sequence waiting to settle,
    // and everything it wrote is on the screen.  False when it ended first.
    bool wait_idle(int timeout_ms = 5000);
    // Waits for the program to end; the status is as waitpid gives it.
    // Output written before the end is shown.
    bool wait_exit(int* status, int timeout_ms = 5000);
    // The same wait, reading nothing meanwhile: a terminal nobody reads.
    bool wait_exit_unread(int* status, int timeout_ms = 5000);
    // Waits, reading nothing, until the tty's modes are as they were at the
    // start (the program has begun to give the terminal back) or the
    // program is gone; false on the timeout.
    bool wait_modes_given_back(int timeout_ms = 5000);
    bool wait_stopped(int timeout_ms = 5000);  // stopped by a signal
    // Waits, reading nothing, until the program is stuck in a write to the
    // terminal because the terminal takes no more.
    bool wait_output_stalled(int timeout_ms = 5000);
    // The same wait, ended also by the program writing more than `written`
    // bytes in all (as program_written() counts them): for a test that
    // keeps the program busy until the terminal is full.
    VtWriting wait_writing(long long written, int timeout_ms = 5000);
    // Reads what the program writes, waiting at most timeout_ms for the
    // first of it; false when nothing came.  For measurements over a span of
    // time: a test waits for a fact instead.
    bool read_output(int timeout_ms) { return pump(timeout_ms); }
    // Bytes the program has written so far (all of them to the terminal
    // while it runs), or -1 when it is gone.
    long long program_written() const;

    VtCell cell(int row, int column) const;  // 0-based
    std::string row_text(int row) const;     // UTF-8, trailing blanks kept
    std::string row_text(int row, int first_column, int last_column) const;  // both included
    bool screen_contains(const std::string& text) const;
    int cursor_row() const;
    int cursor_column() const;
    // What the next character written would be drawn with, on a blank.
    VtCell pen() const;
    bool cursor_visible() const { return cursor_visible_; }
    bool alternate_screen() const { return alternate_screen_; }  // the emulator shows it
    // Stops the pty taking the program's output, at once, as a paused
    // terminal does (the tty's output is stopped as by XOFF), or lets it go on.
    void pause_output(bool paused);
    int cursor_shape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
    std::size_t bytes_written() const { return output_.size(); }
    const std::string& output() const { return output_; }
    // When the byte at this offset of output() was read from the pty; -1
    // past the end.
    int64_t arrival_ns(std::size_t offset) const;
    // When the program was forked.
    int64_t started_ns() const { return started_ns_; }

    // The program's CPU time, wake-ups and memory so far; false when it is
    // gone or no longer has its memory (it has ended).
    bool usage(VtUsage* usage) const;
    // After the end has been seen (wait_exit): when the program ended and
    // its CPU time; false before, or when its shell could not tell.
    bool ended(VtEnd* end);

    // The pty's modes now, and those it had when the program started.
    termios modes() const;
    const termios& initial_modes() const { return initial_; }

    void resize(int rows, int columns);
    // The pty's size alone: the screen here keeps its own, for floods.
    void resize_quietly(int rows, int columns);

private:
    bool pump(int timeout_ms);  // reads what is there; false when nothing came
    bool check_exit();          // reaps the program's shell if it has ended
    void read_all_now();        // reads until the pty has nothing more, without polling
    void take(const char* bytes, std::size_t length);  // output read from the pty
    // Whether an answer of the emulator goes to the program now; held ones
    // are kept.
    bool passes_answer(const char* bytes, std::size_t length);
    static int on_settermprop(int prop, void* value, void* user);

    struct Impl;
    Impl* impl_;
    int master_ = -1;
    pid_t pid_ = -1;    // the program
    pid_t shell_ = -1;  // the pty's first process, which runs it as a job
    bool reaped_ = false;
    int status_ = 0;
    std::string output_;
    // Where each read from the pty ended in output_, and when it came.
    struct Arrival {
        int64_t ns;
        std::size_t end;
    };
    std::vector<Arrival> arrivals_;
    int64_t started_ns_ = 0;
    int report_ = -1;  // the shell's pipe: the program's pid at the start, its end at the end
    bool end_read_ = false;
    VtEnd end_{};
    std::size_t sent_ = 0;
    // At the last idle moment: bytes sent, and bytes the program had read.
    std::size_t idle_sent_ = 0;
    long long idle_read_ = -1;  // -1: not idle yet
    termios initial_{};
    bool cursor_visible_ = true;
    bool alternate_screen_ = false;
    bool drop_alternate_screen_ = false;
    std::string held_sequence_;  // the start of a CSI ? sequence cut at the end of a read
    int cursor_shape_ = 1;
    int mouse_mode_ = 0;
    bool counting_output_ = false;  // emulator output sent on the user's behalf
    VtAnswers answers_ = VtAnswers::all;
    std::string held_answers_;
};

// Equal tty modes: flags and control characters.
bool vt_same_modes(const termios& a, const termios& b);
