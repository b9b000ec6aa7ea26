// Measures qvconfig the way a person meets it: in an 80 x 25 pseudo-terminal
// whose other end is libvterm, a real terminal emulator, with `dialog --menu`
// run in the same way beside it as the yardstick.  Prints Markdown tables.
//
//   qvbench <qvconfig> <mksample> [repetitions]
//
// Every figure comes from the outside: bytes are what the pty carried, times
// are taken when the bytes arrived, CPU and memory are read from /proc.  The
// lower bound for a highlight move is computed from the emulator's screen
// before and after the move, so it does not trust the renderer's own idea of
// what changed.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <vterm.h>
}

#include "platform/cp437.h"

namespace {

constexpr int ROWS = 25;
constexpr int COLUMNS = 80;
// Long enough that a program still drawing would have written again; the
// times reported are those of the last byte, not of the end of the wait.
constexpr int QUIET_MS = 250;

int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

template <typename T>
T median(std::vector<T> v) {
    if (v.empty()) return T{};
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---- what a cell looks like -------------------------------------------------

struct Pen {
    int fg = -1;  // palette index, -1 default, 0x1000000 | rgb for direct colour
    int bg = -1;
    bool bold = false, underline = false, italic = false, blink = false, reverse = false,
         strike = false;
    bool operator==(const Pen&) const = default;
};

struct Cell {
    char32_t ch = U' ';
    Pen pen;
};

using Screen = std::vector<Cell>;

int colour_of(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return 0x1000000 | (c.rgb.red << 16) | (c.rgb.green << 8) | c.rgb.blue;
}

// A blank without underline, reverse or strike-through shows only its
// background: its foreground, boldness and blinking cannot be seen.
bool plain_blank(const Cell& c) {
    return c.ch == U' ' && !c.pen.underline && !c.pen.reverse && !c.pen.strike;
}

bool same_look(const Cell& a, const Cell& b) {
    if (a.ch != b.ch) return false;
    if (plain_blank(a) && plain_blank(b)) return a.pen.bg == b.pen.bg;
    return a.pen == b.pen;
}

std::size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

void append_utf8(std::string& out, char32_t c) {
    char bytes[4];
    out.append(bytes, utf8_encode(c, bytes));
}

std::size_t digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// ---- the lower bound ----------------------------------------------------------
//
// The fewest bytes that change exactly the cells that changed: for each run
// of changed cells in a row, the shorter of CUP and CUF to its start, the
// shortest SGR before every cell whose look needs another pen, and the
// characters in UTF-8.  Parameters equal to their default are left out, a
// leading 0 included (CSI m, CSI ;1m), which no terminal rejects.

std::size_t colour_code_length(int colour, bool foreground) {
    if (colour < 0) return 2;                   // 39, 49
    if (colour < 8) return 2;                   // 30-37, 40-47
    if (colour < 16) return foreground ? 2 : 3;  // 90-97, 100-107
    if (colour < 256) return 5 + digits(colour);  // 38;5;n
    int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    return 7 + digits(r) + digits(g) + digits(b);  // 38;2;r;g;b
}

// Step by step from the pen in force: one code for each thing that differs.
std::size_t sgr_step_cost(const Pen& from, const Pen& to) {
    std::size_t params = 0;
    int codes = 0;
    auto flag = [&](bool was, bool is) {
        if (was != is) params += is ? 1 : 2, ++codes;  // 1 / 22, 4 / 24, ...
    };
    flag(from.bold, to.bold);
    flag(from.underline, to.underline);
    flag(from.italic, to.italic);
    flag(from.blink, to.blink);
    flag(from.reverse, to.reverse);
    flag(from.strike, to.strike);
    if (from.fg != to.fg) params += colour_code_length(to.fg, true), ++codes;
    if (from.bg != to.bg) params += colour_code_length(to.bg, false), ++codes;
    return 3 + params + static_cast<std::size_t>(codes - 1);  // CSI p ; p m
}

// From a reset: CSI m, then what differs from the default.
std::size_t sgr_reset_cost(const Pen& to) {
    std::size_t params = 0;
    int codes = 0;
    for (bool on : {to.bold, to.underline, to.italic, to.blink, to.reverse, to.strike})
        if (on) params += 1, ++codes;
    if (to.fg != -1) params += colour_code_length(to.fg, true), ++codes;
    if (to.bg != -1) params += colour_code_length(to.bg, false), ++codes;
    if (codes == 0) return 3;  // CSI m
    return 3 + 1 + params + (codes - 1);  // CSI ; p ; p m: the empty first parameter is the reset
}

std::size_t pen_change(const Pen& from, const Pen& to) {
    if (from == to) return 0;
    return std::min(sgr_step_cost(from, to), sgr_reset_cost(to));
}

std::size_t move_cost(bool known, int row, int column, int to_row, int to_column) {
    if (known && row == to_row && column == to_column) return 0;
    std::size_t cup;
    if (to_row == 0 && to_column == 0) cup = 3;                 // CSI H
    else if (to_column == 0) cup = 3 + digits(to_row + 1);      // CSI r H
    else cup = 4 + (to_row == 0 ? 0 : digits(to_row + 1)) + digits(to_column + 1);  // CSI r ; c H
    if (known && row == to_row && to_column > column) {
        int n = to_column - column;
        cup = std::min(cup, n == 1 ? std::size_t{3} : 3 + digits(n));  // CSI n C
    }
    return cup;
}

struct Bound {
    std::size_t bytes = 0;
    int cells = 0;
    int runs = 0;
};

// The pen a cell needs, given the pen in force: on a plain blank only the
// background counts, so the rest is kept.
Pen pen_for(const Cell& want, const Pen& in_force) {
    Pen target = want.pen;
    if (plain_blank(want)) {
        target.fg = in_force.fg;
        target.bold = in_force.bold;
        target.italic = in_force.italic;
        target.blink = in_force.blink;
    }
    return target;
}

// CSI n letter, n left out when it is 1.
std::size_t csi_length(int n) { return n == 1 ? 3 : 3 + digits(n); }

Bound lower_bound(const Screen& before, const Screen& after, Pen pen, int cursor_row,
                  int cursor_column) {
    Bound b;
    bool known = true;
    for (int r = 0; r < ROWS; ++r) {
        int c = 0;
        while (c < COLUMNS) {
            if (same_look(before[r * COLUMNS + c], after[r * COLUMNS + c])) {
                ++c;
                continue;
            }
            ++b.runs;
            b.bytes += move_cost(known, cursor_row, cursor_column, r, c);
            while (c < COLUMNS && !same_look(before[r * COLUMNS + c], after[r * COLUMNS + c])) {
                const Cell& want = after[r * COLUMNS + c];
                Pen target = pen_for(want, pen);
                b.bytes += pen_change(pen, target);
                pen = target;
                b.bytes += utf8_length(want.ch);
                ++b.cells;
                ++c;
            }
            cursor_row = r;
            cursor_column = c;
            // Past the last column the cursor waits to wrap; only CUP is sure.
            known = c < COLUMNS;
        }
    }
    return b;
}

// A tighter bound that also grants every shortcut a terminal of this kind
// offers: relative moves (LF, CR, BS, CUU/CUD/CUB), re-sending unchanged
// glyphs over a short gap, REP for a repeated character, ECH and EL for
// blanks (the terminal erases in the current background).  Each choice is
// the cheapest at its place; it bounds what a careful renderer can reach.
std::size_t tight_move_cost(bool known, int row, int column, int to_row, int to_column,
                            const Screen& after, const Pen& pen) {
    if (known && row == to_row && column == to_column) return 0;
    std::size_t best = move_cost(false, 0, 0, to_row, to_column);  // CUP
    if (!known) return best;
    std::size_t vertical = 0;
    if (to_row == row + 1) vertical = 1;  // LF keeps the column on a raw tty
    else if (to_row != row) vertical = csi_length(std::abs(to_row - row));
    std::size_t horizontal = 0;
    if (to_column > column) {
        horizontal = csi_length(to_column - column);
        if (to_row == row) {
            // Re-send the glyphs in between when they are in the pen in force.
            std::size_t resend = 0;
            for (int k = column; k < to_column; ++k) {
                const Cell& there = after[to_row * COLUMNS + k];
                if (pen_for(there, pen) != pen) {
                    resend = SIZE_MAX;
                    break;
                }
                resend += utf8_length(there.ch);
            }
            horizontal = std::min(horizontal, resend);
        }
    } else if (to_column < column) {
        horizontal = std::min<std::size_t>(column - to_column, csi_length(column - to_column));
        horizontal = std::min(horizontal, 1 + (to_column == 0 ? 0 : csi_length(to_column)));  // CR
    }
    return std::min(best, vertical + horizontal);
}

Bound tight_bound(const Screen& before, const Screen& after, Pen pen, int cursor_row,
                  int cursor_column) {
    Bound b;
    bool known = true;
    auto changed = [&](int r, int c) {
        return !same_look(before[r * COLUMNS + c], after[r * COLUMNS + c]);
    };
    for (int r = 0; r < ROWS; ++r) {
        int c = 0;
        while (c < COLUMNS) {
            if (!changed(r, c)) {
                ++c;
                continue;
            }
            ++b.runs;
            b.bytes += tight_move_cost(known, cursor_row, cursor_column, r, c, after, pen);
            cursor_row = r;
            cursor_column = c;
            known = true;
            // Stretches of one look within the run of changed cells.
            while (c < COLUMNS && changed(r, c)) {
                const Cell& want = after[r * COLUMNS + c];
                int n = 1;
                while (c + n < COLUMNS && changed(r, c + n) &&
                       same_look(after[r * COLUMNS + c + n], want))
                    ++n;
                bool run_goes_on = c + n < COLUMNS && changed(r, c + n);
                Pen target = pen_for(want, pen);
                b.bytes += pen_change(pen, target);
                pen = target;
                std::size_t u = utf8_length(want.ch);
                std::size_t spell = u * static_cast<std::size_t>(n);
                std::size_t repeat = n >= 2 ? u + csi_length(n - 1) : SIZE_MAX;
                std::size_t erase = SIZE_MAX;
                if (plain_blank(want)) {
                    erase = csi_length(n) + (run_goes_on ? csi_length(n) : 0);  // ECH, then CUF
                    if (c + n == COLUMNS) erase = std::min<std::size_t>(erase, 3);  // EL
                }
                std::size_t cost = std::min({spell, repeat, erase});
                b.bytes += cost;
                b.cells += n;
                if (cost == erase && !run_goes_on) {
                    cursor_column = c;  // an erase leaves the cursor where it was
                } else {
                    cursor_column = c + n;
                }
                c += n;
            }
            // Past the last column the cursor waits to wrap; only CUP is sure.
            known = cursor_column < COLUMNS;
        }
    }
    return b;
}

// ---- a program in a pseudo-terminal, shown on libvterm --------------------------

class Session {
public:
    Session() {
        vt_ = vterm_new(ROWS, COLUMNS);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
        // Keys and the emulator's replies to queries go to the program.
        vterm_output_set_callback(
            vt_,
            [](const char* bytes, size_t length, void* user) {
                auto* self = static_cast<Session*>(user);
                if (self->master_ >= 0) {
                    ssize_t ignored = write(self->master_, bytes, length);
                    (void)ignored;
                }
            },
            this);
    }
    ~Session() {
        stop();
        if (master_ >= 0) close(master_);
        vterm_free(vt_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool start(const std::vector<std::string>& argv, const std::string& directory) {
        termios modes{};
        modes.c_iflag = ICRNL | IXON | IUTF8;
        modes.c_oflag = OPOST | ONLCR;
        modes.c_cflag = CS8 | CREAD;
        modes.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
        const cc_t defaults[] = {3, 28, 127, 21, 4, 0, 1, 0, 17, 19, 26, 0, 18, 15, 23, 22};
        for (std::size_t i = 0; i < sizeof defaults && i < NCCS; ++i) modes.c_cc[i] = defaults[i];
        cfsetispeed(&modes, B38400);
        cfsetospeed(&modes, B38400);
        winsize size{};
        size.ws_row = ROWS;
        size.ws_col = COLUMNS;

        started_ns_ = now_ns();
        pid_ = forkpty(&master_, nullptr, &modes, &size);
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            if (chdir(directory.c_str()) != 0) _exit(127);
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            for (const char* name : {"NO_COLOR", "COLUMNS", "LINES", "ESCDELAY", "DIALOGRC"})
                unsetenv(name);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        return true;
    }

    pid_t pid() const { return pid_; }
    int64_t started_ns() const { return started_ns_; }
    std::size_t bytes() const { return bytes_; }
    const std::string& output() const { return output_; }
    int64_t last_byte_ns() const { return last_byte_ns_; }

    // Reads what comes within timeout_ms; false when nothing came.
    bool pump(int timeout_ms) {
        pollfd ready = {master_, POLLIN, 0};
        if (poll(&ready, 1, timeout_ms) <= 0) return false;
        bool got_any = false;
        char buffer[8192];
        for (;;) {
            ssize_t got = read(master_, buffer, sizeof buffer);
            if (got <= 0) break;
            last_byte_ns_ = now_ns();
            bytes_ += static_cast<std::size_t>(got);
            output_.append(buffer, static_cast<std::size_t>(got));
            vterm_input_write(vt_, buffer, static_cast<std::size_t>(got));
            got_any = true;
        }
        vterm_screen_flush_damage(screen_);
        if (!got_any) ended_ = true;  // readable with nothing to read: hung up
        return got_any;
    }

    // Reads until the program has been quiet for quiet_ms.
    void settle(int quiet_ms = QUIET_MS, int limit_ms = 10000) {
        int64_t end = now_ns() + int64_t{limit_ms} * 1000000;
        while (now_ns() < end && !ended_)
            if (!pump(quiet_ms)) return;
    }

    bool wait_text(const std::string& text, int timeout_ms = 5000) {
        int64_t end = now_ns() + int64_t{timeout_ms} * 1000000;
        while (!contains(text)) {
            int64_t left = (end - now_ns()) / 1000000;
            if (left <= 0 || ended_) return false;
            pump(static_cast<int>(left));
        }
        return true;
    }

    void key(VTermKey k) {
        vterm_keyboard_key(vt_, k, VTERM_MOD_NONE);
    }
    void send(const std::string& bytes) {
        ssize_t ignored = write(master_, bytes.data(), bytes.size());
        (void)ignored;
    }

    Cell cell(int row, int column) const {
        VTermScreenCell raw{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &raw);
        Cell c;
        c.ch = raw.chars[0] == 0 ? U' ' : raw.chars[0];
        c.pen.fg = colour_of(raw.fg, true);
        c.pen.bg = colour_of(raw.bg, false);
        c.pen.bold = raw.attrs.bold;
        c.pen.underline = raw.attrs.underline != 0;
        c.pen.italic = raw.attrs.italic;
        c.pen.blink = raw.attrs.blink;
        c.pen.reverse = raw.attrs.reverse;
        c.pen.strike = raw.attrs.strike;
        return c;
    }
    Screen screen() const {
        Screen s;
        s.reserve(ROWS * COLUMNS);
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLUMNS; ++c) s.push_back(cell(r, c));
        return s;
    }
    std::string row_text(int row) const {
        std::string text;
        for (int c = 0; c < COLUMNS; ++c) append_utf8(text, cell(row, c).ch);
        return text;
    }
    bool contains(const std::string& text) const {
        for (int r = 0; r < ROWS; ++r)
            if (row_text(r).find(text) != std::string::npos) return true;
        return false;
    }
    // The terminal's pen and cursor now, where the next output starts.
    Pen pen() const {
        VTermState* state = vterm_obtain_state(vt_);
        VTermValue v{};
        Pen p;
        vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &v), p.bold = v.boolean;
        vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &v), p.underline = v.number != 0;
        vterm_state_get_penattr(state, VTERM_ATTR_ITALIC, &v), p.italic = v.boolean;
        vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &v), p.blink = v.boolean;
        vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &v), p.reverse = v.boolean;
        vterm_state_get_penattr(state, VTERM_ATTR_STRIKE, &v), p.strike = v.boolean;
        vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &v), p.fg = colour_of(v.color, true);
        vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &v), p.bg = colour_of(v.color, false);
        return p;
    }
    void cursor(int* row, int* column) const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        *row = pos.row;
        *column = pos.col;
    }

    // Waits for the end; true if it came within timeout_ms.
    bool wait_exit(int timeout_ms, int64_t* ended_ns = nullptr) {
        int64_t end = now_ns() + int64_t{timeout_ms} * 1000000;
        while (!reaped_) {
            int status = 0;
            if (wait4(pid_, &status, WNOHANG, &usage_) == pid_) {
                reaped_ = true;
                if (ended_ns != nullptr) *ended_ns = now_ns();
                break;
            }
            if (now_ns() >= end) return false;
            if (ended_) {
                usleep(200);  // the pty is closed; the end is a moment away
            } else {
                pump(1);
            }
        }
        return true;
    }
    void stop() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            int status = 0;
            wait4(pid_, &status, 0, &usage_);
            reaped_ = true;
        }
    }

private:
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool ended_ = false;
    rusage usage_{};
    int64_t started_ns_ = 0;
    int64_t last_byte_ns_ = 0;
    std::size_t bytes_ = 0;
    std::string output_;
};

// With QVBENCH_TRACE set, what each move wrote goes to standard error, for
// finding where bytes are spent.
void trace(const char* what, const std::string& bytes) {
    if (std::getenv("QVBENCH_TRACE") == nullptr) return;
    std::string shown;
    for (unsigned char c : bytes) {
        if (c == 0x1B) shown += "\\e";
        else if (c < 0x20 || c == 0x7F) shown += {'^', static_cast<char>(c ^ 0x40)};
        else shown += static_cast<char>(c);
    }
    std::fprintf(stderr, "%s (%zu bytes): %s\n", what, bytes.size(), shown.c_str());
}

// ---- /proc ----------------------------------------------------------------------

struct ProcSample {
    long cpu_ticks = 0;        // user + system
    long switches = 0;         // voluntary + involuntary context switches: wake-ups
    long peak_kb = 0;          // VmHWM
    long anon_kb = 0;          // RssAnon: memory of its own, not shared library pages
};

ProcSample sample_proc(pid_t pid) {
    ProcSample s;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command name, which may hold spaces: from the last ')'.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::vector<std::string> f;
    for (std::string x; fields >> x;) f.push_back(x);
    if (f.size() > 12) s.cpu_ticks = std::stol(f[11]) + std::stol(f[12]);  // utime, stime
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line)) {
        long value = 0;
        if (std::sscanf(line.c_str(), "VmHWM: %ld", &value) == 1) s.peak_kb = value;
        if (std::sscanf(line.c_str(), "RssAnon: %ld", &value) == 1) s.anon_kb = value;
        if (std::sscanf(line.c_str(), "voluntary_ctxt_switches: %ld", &value) == 1) s.switches += value;
        if (std::sscanf(line.c_str(), "nonvoluntary_ctxt_switches: %ld", &value) == 1)
            s.switches += value;
    }
    return s;
}

// ---- the measurements -------------------------------------------------------------

struct MoveFigures {
    std::vector<std::size_t> bytes;   // per move
    std::vector<std::size_t> bound;
    std::vector<std::size_t> tight;   // the bound with the terminal's shortcuts
};

struct RunFigures {
    std::size_t first_frame_bytes = 0;
    double first_frame_ms = 0;
    MoveFigures main_moves, config_moves;
    std::vector<double> esc_ms;
    double idle_cpu_ms = 0;
    long idle_switches = 0;
    std::size_t idle_bytes = 0;
    double idle_seconds = 0;
    long peak_kb = 0;
    long anon_kb = 0;
};

// Presses Down `moves` times, each after the screen settled.
MoveFigures measure_moves(Session& s, int moves) {
    MoveFigures m;
    for (int i = 0; i < moves; ++i) {
        Screen before = s.screen();
        Pen pen = s.pen();
        int row = 0, column = 0;
        s.cursor(&row, &column);
        std::size_t start = s.bytes();
        s.key(VTERM_KEY_DOWN);
        s.settle();
        m.bytes.push_back(s.bytes() - start);
        trace("move", s.output().substr(start));
        Screen after = s.screen();
        m.bound.push_back(lower_bound(before, after, pen, row, column).bytes);
        m.tight.push_back(tight_bound(before, after, pen, row, column).bytes);
    }
    return m;
}

void measure_idle(Session& s, RunFigures* f, int seconds) {
    s.settle();
    ProcSample a = sample_proc(s.pid());
    std::size_t start = s.bytes();
    int64_t t0 = now_ns();
    int64_t end = t0 + int64_t{seconds} * 1000000000;
    while (now_ns() < end) s.pump(static_cast<int>((end - now_ns()) / 1000000) + 1);
    ProcSample b = sample_proc(s.pid());
    f->idle_seconds = ms(now_ns() - t0) / 1000;
    f->idle_cpu_ms = static_cast<double>(b.cpu_ticks - a.cpu_ticks) * 1000.0 /
                     static_cast<double>(sysconf(_SC_CLK_TCK));
    f->idle_switches = b.switches - a.switches;
    f->idle_bytes = s.bytes() - start;
}

struct Target {
    std::string qvconfig, mksample, directory;
};

// The texts shown in CONFIG, read from qvconfig's own screen, so that dialog
// shows the same items and help lines.
struct ConfigTexts {
    std::vector<std::string> items;
    std::vector<std::string> help;
};

std::string trim(std::string s) {
    std::size_t end = s.find_last_not_of(' ');
    std::size_t start = s.find_first_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(start, end - start + 1);
}

// Pure ASCII stays as is; the frame's box characters do not occur in the texts.
std::string cells_text(const Session& s, int row, int first, int last) {
    std::string t;
    for (int c = first; c <= last; ++c) append_utf8(t, s.cell(row, c).ch);
    return t;
}

bool run_qvconfig(const Target& t, int idle_seconds, RunFigures* f, ConfigTexts* texts) {
    Session s;
    if (!s.start({t.qvconfig}, t.directory)) return false;
    s.settle();
    if (!s.contains("Modify Quorvane Configuration Items")) {
        std::fprintf(stderr, "qvbench: qvconfig did not show its main menu\n");
        return false;
    }
    f->first_frame_bytes = s.bytes();
    f->first_frame_ms = ms(s.last_byte_ns() - s.started_ns());

    measure_idle(s, f, idle_seconds);
    f->main_moves = measure_moves(s, 4);  // from the first item to the last

    // Back to the first item, then into CONFIG.
    for (int i = 0; i < 4; ++i) s.key(VTERM_KEY_UP);
    s.settle();
    s.key(VTERM_KEY_ENTER);
    if (!s.wait_text("Return to Main Menu")) return false;
    s.settle();
    // Item texts: rows 3 to 18 and 20, columns 2 to 77 (0-based 1 to 76); the
    // help line is the last row above the key line.
    auto help_row = [&]() {
        for (int r = ROWS - 1; r >= 18; --r) {
            std::string text = trim(cells_text(s, r, 1, COLUMNS - 2));
            if (text.rfind("Select ", 0) == 0 || text.rfind("Set ", 0) == 0 ||
                text.rfind("Fix ", 0) == 0 || text.rfind("Return ", 0) == 0)
                return text;
        }
        return std::string();
    };
    for (int r = 2; r <= 17; ++r) texts->items.push_back(trim(cells_text(s, r, 1, 76)));
    texts->items.push_back(trim(cells_text(s, 19, 1, 76)));
    texts->help.push_back(help_row());
    MoveFigures moves;
    for (int i = 0; i < 16; ++i) {
        MoveFigures one = measure_moves(s, 1);
        moves.bytes.push_back(one.bytes[0]);
        moves.bound.push_back(one.bound[0]);
        moves.tight.push_back(one.tight[0]);
        texts->help.push_back(help_row());
    }
    f->config_moves = moves;

    // A lone Esc in CONFIG: back to MAIN, timed to its last byte.
    for (int i = 0; i < 10; ++i) {
        int64_t sent = now_ns();
        s.key(VTERM_KEY_ESCAPE);
        if (!s.wait_text("Restore Default Configuration", 3000)) return false;
        s.settle();
        f->esc_ms.push_back(ms(s.last_byte_ns() - sent));
        s.key(VTERM_KEY_ENTER);
        if (!s.wait_text("Return to Main Menu", 3000)) return false;
        s.settle();
    }
    ProcSample end = sample_proc(s.pid());
    f->peak_kb = end.peak_kb;
    f->anon_kb = end.anon_kb;
    s.key(VTERM_KEY_ESCAPE);  // to MAIN
    s.settle();
    s.key(VTERM_KEY_ESCAPE);  // nothing changed: quits without asking
    return s.wait_exit(3000);
}

std::vector<std::string> dialog_main_args() {
    return {"/usr/bin/dialog", "--no-tags", "--title",
            "Quorvane  Configuration  Utility",
            "--menu", "", "0", "0", "0",
            "1", "Modify Quorvane Configuration Items",
            "2", "Display Color Selection",
            "3", "Restore Default Configuration",
            "4", "Save Configuration and Exit",
            "5", "Quit Without Saving Changes"};
}

std::vector<std::string> dialog_config_args(const ConfigTexts& texts) {
    std::vector<std::string> a = {"/usr/bin/dialog", "--no-tags", "--item-help", "--title",
                                  "Quorvane Configuration Items", "--menu", "", "0", "0", "0"};
    for (std::size_t i = 0; i < texts.items.size(); ++i) {
        a.push_back(std::to_string(i + 1));
        a.push_back(texts.items[i]);
        a.push_back(i < texts.help.size() ? texts.help[i] : "");
    }
    return a;
}

bool run_dialog(const std::vector<std::string>& args, const Target& t, int moves, int idle_seconds,
                RunFigures* f, MoveFigures* into, double* esc_exit_ms) {
    Session s;
    if (!s.start(args, t.directory)) return false;
    s.settle();
    f->first_frame_bytes = s.bytes();
    f->first_frame_ms = ms(s.last_byte_ns() - s.started_ns());
    if (idle_seconds > 0) measure_idle(s, f, idle_seconds);
    *into = measure_moves(s, moves);
    ProcSample end = sample_proc(s.pid());
    f->peak_kb = end.peak_kb;
    f->anon_kb = end.anon_kb;
    int64_t sent = now_ns();
    s.key(VTERM_KEY_ESCAPE);
    int64_t ended = 0;
    if (!s.wait_exit(5000, &ended)) return false;
    if (esc_exit_ms != nullptr) *esc_exit_ms = ms(ended - sent);
    return true;
}

// Time to the last byte of the first frame, and the peak memory with that
// frame up (VmHWM varies by some tens of kB from start to start: the pages
// of shared libraries touched), as medians over fresh starts.
struct FirstFrame {
    double ms = 0;
    long peak_kb = 0;
};

FirstFrame first_frame_median(const std::vector<std::string>& args, const Target& t, int times,
                              const std::string& shown) {
    std::vector<double> v;
    std::vector<long> peak;
    for (int i = 0; i < times; ++i) {
        Session s;
        if (!s.start(args, t.directory)) continue;
        s.settle();
        if (!s.contains(shown)) continue;
        v.push_back(ms(s.last_byte_ns() - s.started_ns()));
        peak.push_back(sample_proc(s.pid()).peak_kb);
    }
    return {median(v), median(peak)};
}

// Whole-process time of a command with no terminal, in the directory.
int64_t run_once(const std::vector<std::string>& argv, const std::string& directory) {
    int64_t t0 = now_ns();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0), dup2(null, 1), dup2(null, 2);
        if (chdir(directory.c_str()) != 0) _exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    int64_t t = now_ns() - t0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return t;
}

bool make_sample(const Target& t, const std::string& directory) {
    mkdir(directory.c_str(), 0755);
    std::string path = directory + "/QVANE.COM";
    unlink(path.c_str());
    return run_once({t.mksample, path}, directory) >= 0;
}

// ---- printing -----------------------------------------------------------------------

std::string fmt(const char* format, double v) {
    char b[64];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

double mean(const std::vector<std::size_t>& v) {
    double sum = 0;
    for (std::size_t x : v) sum += static_cast<double>(x);
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

std::string list(const std::vector<std::size_t>& v) {
    std::string s;
    for (std::size_t x : v) {
        if (!s.empty()) s += ' ';
        s += std::to_string(x);
    }
    return s;
}

const char* verdict(bool met) { return met ? "met" : "**missed**"; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: qvbench <qvconfig> <mksample> [repetitions]\n");
        return 64;
    }
    signal(SIGPIPE, SIG_IGN);
    Target t;
    // Absolute: the programs are started in the scratch directories.
    char* qvconfig = realpath(argv[1], nullptr);
    char* mksample = realpath(argv[2], nullptr);
    if (qvconfig == nullptr || mksample == nullptr) {
        std::fprintf(stderr, "qvbench: cannot find %s\n", qvconfig == nullptr ? argv[1] : argv[2]);
        return 1;
    }
    t.qvconfig = qvconfig;
    t.mksample = mksample;
    std::free(qvconfig);
    std::free(mksample);
    int repetitions = argc > 3 ? std::atoi(argv[3]) : 301;
    if (repetitions < 1) repetitions = 1;
    constexpr int IDLE_SECONDS = 5;

    char scratch[] = "/tmp/qvbench.XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    t.directory = std::string(scratch) + "/screen";
    std::string option_dir = std::string(scratch) + "/option";
    // Leaves nothing behind, whichever way the run ends.
    struct Scratch {
        std::string top;
        std::vector<std::string> dirs;
        ~Scratch() {
            for (const std::string& d : dirs) {
                unlink((d + "/QVANE.COM").c_str());
                unlink((d + "/record").c_str());
                rmdir(d.c_str());
            }
            rmdir(top.c_str());
        }
    } cleanup{scratch, {t.directory, option_dir}};
    if (!make_sample(t, t.directory) || !make_sample(t, option_dir)) {
        std::fprintf(stderr, "qvbench: mksample failed\n");
        return 1;
    }

    std::fprintf(stderr, "qvbench: qvconfig in the terminal...\n");
    RunFigures qv;
    ConfigTexts texts;
    if (!run_qvconfig(t, IDLE_SECONDS, &qv, &texts)) {
        std::fprintf(stderr, "qvbench: the qvconfig run failed\n");
        return 1;
    }

    std::fprintf(stderr, "qvbench: dialog in the terminal...\n");
    RunFigures dmain, dconfig;
    double dialog_esc_ms = 0;
    if (!run_dialog(dialog_main_args(), t, 4, IDLE_SECONDS, &dmain, &dmain.main_moves,
                    &dialog_esc_ms) ||
        !run_dialog(dialog_config_args(texts), t, 16, 0, &dconfig, &dconfig.config_moves, nullptr)) {
        std::fprintf(stderr, "qvbench: the dialog run failed\n");
        return 1;
    }

    std::fprintf(stderr, "qvbench: first frames...\n");
    FirstFrame qv_first = first_frame_median({t.qvconfig}, t, 11, "Modify Quorvane Configuration Items");
    FirstFrame dialog_first = first_frame_median(dialog_main_args(), t, 11, "Quit Without Saving Changes");

    std::fprintf(stderr, "qvbench: /H against dd, %d times each...\n", repetitions);
    std::string record = option_dir + "/record";
    {
        std::ifstream in(option_dir + "/QVANE.COM", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(record, std::ios::binary) << bytes.substr(3, 92);
    }
    std::vector<int64_t> option_ns, dd_ns;
    const std::vector<std::string> option_cmd = {t.qvconfig, "/Hc:\\qv\\support"};
    const std::vector<std::string> dd_cmd = {"/bin/dd", "if=" + record, "of=QVANE.COM",
                                             "conv=notrunc", "bs=1", "seek=3", "count=92",
                                             "status=none"};
    for (int i = 0; i < 10; ++i) run_once(option_cmd, option_dir), run_once(dd_cmd, option_dir);
    for (int i = 0; i < repetitions; ++i) {
        // Alternated, so that both see the same load on the machine.
        int64_t a = run_once(option_cmd, option_dir);
        int64_t b = run_once(dd_cmd, option_dir);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "qvbench: /H or dd failed\n");
            return 1;
        }
        option_ns.push_back(a);
        dd_ns.push_back(b);
    }

    // ---- the tables ----
    double dmain_bytes = mean(dmain.main_moves.bytes), dconfig_bytes = mean(dconfig.config_moves.bytes);
    std::printf("### Bytes per highlight move (Down), mean over the moves\n\n");
    std::printf("| Menu | Moves | qvconfig | Lower bound | qvconfig / bound | Tight bound | "
                "qvconfig / tight | dialog --menu | Goal: <= 1.2 x bound, below dialog |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    auto move_row = [](const char* name, const MoveFigures& q, double db) {
        double qb = mean(q.bytes), lb = mean(q.bound), tb = mean(q.tight);
        std::printf("| %s | %zu | %s | %s | %s | %s | %s | %s | %s |\n", name, q.bytes.size(),
                    fmt("%.1f", qb).c_str(), fmt("%.1f", lb).c_str(), fmt("%.2f", qb / lb).c_str(),
                    fmt("%.1f", tb).c_str(), fmt("%.2f", qb / tb).c_str(), fmt("%.1f", db).c_str(),
                    verdict(qb <= 1.2 * lb && qb < db));
    };
    move_row("MAIN", qv.main_moves, dmain_bytes);
    move_row("CONFIG", qv.config_moves, dconfig_bytes);
    std::printf("\nPer move, qvconfig / lower bound / tight bound / dialog:\n\n");
    std::printf("- MAIN: %s / %s / %s / %s\n", list(qv.main_moves.bytes).c_str(),
                list(qv.main_moves.bound).c_str(), list(qv.main_moves.tight).c_str(),
                list(dmain.main_moves.bytes).c_str());
    std::printf("- CONFIG: %s / %s / %s / %s\n", list(qv.config_moves.bytes).c_str(),
                list(qv.config_moves.bound).c_str(), list(qv.config_moves.tight).c_str(),
                list(dconfig.config_moves.bytes).c_str());

    std::printf("\n### First full frame (MAIN; dialog: the same five items)\n\n");
    std::printf("| | qvconfig | dialog --menu | Goal |\n|---|---|---|---|\n");
    std::printf("| Bytes | %zu | %zu | below dialog: %s |\n", qv.first_frame_bytes,
                dmain.first_frame_bytes, verdict(qv.first_frame_bytes < dmain.first_frame_bytes));
    std::printf("| Time to its last byte, median of 11 starts (ms) | %s | %s | below dialog: %s |\n",
                fmt("%.1f", qv_first.ms).c_str(), fmt("%.1f", dialog_first.ms).c_str(),
                verdict(qv_first.ms < dialog_first.ms));

    double esc_median = median(qv.esc_ms);
    double esc_max = *std::max_element(qv.esc_ms.begin(), qv.esc_ms.end());
    std::printf("\n### Lone Esc to the answer\n\n");
    std::printf("| | Median (ms) | Worst (ms) | Goal |\n|---|---|---|---|\n");
    std::printf("| qvconfig: Esc in CONFIG until MAIN is drawn (%zu times) | %s | %s | <= 100 ms: %s |\n",
                qv.esc_ms.size(), fmt("%.1f", esc_median).c_str(), fmt("%.1f", esc_max).c_str(),
                verdict(esc_max <= 100));
    std::printf("| dialog --menu: Esc until the program has ended (once) | %s | | for comparison |\n",
                fmt("%.1f", dialog_esc_ms).c_str());

    std::printf("\n### Idle at a key prompt (MAIN), %s s\n\n", fmt("%.1f", qv.idle_seconds).c_str());
    std::printf("| | CPU (ms) | Context switches | Bytes written | Goal |\n|---|---|---|---|---|\n");
    std::printf("| qvconfig | %s | %ld | %zu | 0 CPU: %s |\n", fmt("%.0f", qv.idle_cpu_ms).c_str(),
                qv.idle_switches, qv.idle_bytes, verdict(qv.idle_cpu_ms == 0));
    std::printf("| dialog --menu | %s | %ld | %zu | |\n", fmt("%.0f", dmain.idle_cpu_ms).c_str(),
                dmain.idle_switches, dmain.idle_bytes);

    double option_median = ms(median(option_ns)), dd_median = ms(median(dd_ns));
    std::printf("\n### Whole-process time, median of %d runs each (alternated)\n\n", repetitions);
    std::printf("| | Median (ms) | Goal |\n|---|---|---|\n");
    std::printf("| `qvconfig /Hc:\\qv\\support` | %s | within 2 x dd: %s (%s x) |\n",
                fmt("%.3f", option_median).c_str(), verdict(option_median <= 2 * dd_median),
                fmt("%.2f", option_median / dd_median).c_str());
    std::printf("| `dd conv=notrunc bs=1 seek=3 count=92` | %s | |\n", fmt("%.3f", dd_median).c_str());

    std::printf("\n### Peak memory (VmHWM)\n\n");
    std::printf("| | MAIN up: median of 11 starts (kB) | End of the session (kB) | "
                "RssAnon at the end (kB) | Goal: below dialog |\n|---|---|---|---|---|\n");
    std::printf("| qvconfig (every move above, CONFIG entered 11 times) | %ld | %ld | %ld | %s (%+ld kB) |\n",
                qv_first.peak_kb, qv.peak_kb, qv.anon_kb,
                verdict(qv_first.peak_kb < dialog_first.peak_kb),
                qv_first.peak_kb - dialog_first.peak_kb);
    std::printf("| dialog --menu, MAIN's five items | %ld | %ld | %ld | |\n", dialog_first.peak_kb,
                dmain.peak_kb, dmain.anon_kb);
    std::printf("| dialog --menu, CONFIG's seventeen items | | %ld | %ld | |\n", dconfig.peak_kb,
                dconfig.anon_kb);
    return 0;
}
