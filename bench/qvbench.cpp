// Measures qvconfig the way a person meets it: in an 80 x 25 pseudo-terminal
// whose other end is libvterm, a real terminal emulator, with `dialog --menu`
// run in the same way beside it as the yardstick.  Prints Markdown tables.
//
//   qvbench <qvconfig> <mksample> [repetitions]
//
// Every figure comes from the outside: bytes are what the pty carried, times
// are taken when the bytes arrived, CPU and memory are read from /proc, all by
// the terminal tests' harness (tests/terminal/vterm_harness.h).  Unlike the
// tests it waits for quiet, since it times the last byte of a frame.  The
// lower bound for a highlight move is computed from the emulator's screen
// before and after the move, so it does not trust the renderer's own idea of
// what changed.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/record.h"
#include "tests/terminal/vterm_harness.h"

namespace {

constexpr int ROWS = 25;
constexpr int COLUMNS = 80;
// Long enough that a program still drawing would have written again; the
// times reported are those of the last byte, not of the end of the wait.
constexpr int QUIET_MS = 250;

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

const Cell& at(const Screen& s, int row, int column) {
    return s[static_cast<std::size_t>(row * COLUMNS + column)];
}

int colour_of(int index, int rgb) { return rgb >= 0 ? 0x1000000 | rgb : index; }

Pen pen_of(const VtCell& c) {
    Pen p;
    p.fg = colour_of(c.foreground, c.foreground_rgb);
    p.bg = colour_of(c.background, c.background_rgb);
    p.bold = c.bold;
    p.underline = c.underline;
    p.italic = c.italic;
    p.blink = c.blink;
    p.reverse = c.reverse;
    p.strike = c.strike;
    return p;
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
    return 3 + 1 + params + static_cast<std::size_t>(codes - 1);  // CSI ; p ; p m: the empty first parameter is the reset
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
            if (same_look(at(before, r, c), at(after, r, c))) {
                ++c;
                continue;
            }
            ++b.runs;
            b.bytes += move_cost(known, cursor_row, cursor_column, r, c);
            while (c < COLUMNS && !same_look(at(before, r, c), at(after, r, c))) {
                const Cell& want = at(after, r, c);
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
                const Cell& there = at(after, to_row, k);
                if (pen_for(there, pen) != pen) {
                    resend = SIZE_MAX;
                    break;
                }
                resend += utf8_length(there.ch);
            }
            horizontal = std::min(horizontal, resend);
        }
    } else if (to_column < column) {
        horizontal = std::min(static_cast<std::size_t>(column - to_column), csi_length(column - to_column));
        horizontal = std::min(horizontal, 1 + (to_column == 0 ? 0 : csi_length(to_column)));  // CR
    }
    return std::min(best, vertical + horizontal);
}

Bound tight_bound(const Screen& before, const Screen& after, Pen pen, int cursor_row,
                  int cursor_column) {
    Bound b;
    bool known = true;
    auto changed = [&](int r, int c) {
        return !same_look(at(before, r, c), at(after, r, c));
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
                const Cell& want = at(after, r, c);
                int n = 1;
                while (c + n < COLUMNS && changed(r, c + n) &&
                       same_look(at(after, r, c + n), want))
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

// How qvconfig is told which colours to send.  The terminal is always
// xterm-256color without COLORTERM, so with no setting it asks the terminal,
// and where the terminal answers only the device attributes it picks the
// 256-colour cube; the others are chosen the ways a user would choose them.
struct Palette {
    const char* name;
    const char* setting;  // shown in the tables
    std::map<std::string, std::string> environment;
    VtAnswers answers = VtAnswers::all;  // what the emulator answers the program
};

const std::vector<Palette>& palettes() {
    static const std::vector<Palette> all = {
        {"256 colours", "none: `colors` is 256, the terminal answers DA1 alone", {}, VtAnswers::device_attributes},
        {"Direct colour", "`COLORTERM=truecolor`", {{"COLORTERM", "truecolor"}}},
        {"Terminal's 16", "`QVCONFIG_PALETTE=terminal`", {{"QVCONFIG_PALETTE", "terminal"}}},
        {"Monochrome", "`NO_COLOR=1`", {{"NO_COLOR", "1"}}},
    };
    return all;
}

// The start with nothing set, by what the terminal answers when asked
// whether it shows direct colour.
const std::vector<Palette>& answering_terminals() {
    static const std::vector<Palette> all = {
        {"answers the device attributes alone", "256 colours", {}, VtAnswers::device_attributes},
        {"answers at once (libvterm: DECRQSS, then DA1)", "direct colour", {}, VtAnswers::all},
        {"answers nothing", "256 colours", {}, VtAnswers::none},
    };
    return all;
}

bool start(VtSession& s, const std::vector<std::string>& argv, const std::string& directory,
           const Palette* palette = nullptr) {
    VtOptions options;
    options.program = argv[0];
    options.arguments.assign(argv.begin() + 1, argv.end());
    options.directory = directory;
    options.environment = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
    options.unset = {"NO_COLOR", "COLORTERM", "QVCONFIG_PALETTE", "COLUMNS", "LINES", "ESCDELAY",
                     "DIALOGRC", "STY"};
    // Unset first, then set: a palette's setting wins.
    if (palette != nullptr) {
        for (const auto& [name, value] : palette->environment) options.environment[name] = value;
        options.answers = palette->answers;
    }
    options.rows = ROWS;
    options.columns = COLUMNS;
    return s.start(options);
}

// The bytes with which qvconfig asks the terminal whether it shows direct
// colour, from the colour it sets to the device attributes request that
// ends the question: start-up's, not the first frame's.
std::size_t question_bytes(const std::string& output) {
    const std::size_t start = output.find("\x1b[38;2;1;2;3m");
    const std::size_t end = start == std::string::npos ? start : output.find("\x1b[c", start);
    return end == std::string::npos ? 0 : end + 3 - start;
}

// Reads until the program has been quiet for quiet_ms.
void settle(VtSession& s, int quiet_ms = QUIET_MS, int limit_ms = 10000) {
    int64_t end = vt_now_ns() + int64_t{limit_ms} * 1000000;
    while (vt_now_ns() < end)
        if (!s.read_output(quiet_ms)) return;
}

int64_t last_byte_ns(const VtSession& s) {
    return s.bytes_written() == 0 ? 0 : s.arrival_ns(s.bytes_written() - 1);
}

Screen screen_of(const VtSession& s) {
    Screen screen;
    screen.reserve(ROWS * COLUMNS);
    for (int r = 0; r < ROWS; ++r) {
        for (int c = 0; c < COLUMNS; ++c) {
            VtCell cell = s.cell(r, c);
            screen.push_back({cell.character, pen_of(cell)});
        }
    }
    return screen;
}

// CPU, wake-ups and memory of the program now; all 0 when it is gone.
VtUsage usage_of(const VtSession& s) {
    VtUsage usage;
    if (!s.usage(&usage)) usage = VtUsage{};
    return usage;
}

// With QVBENCH_TRACE set, what each move wrote goes to standard error, for
// finding where bytes are spent.
void trace(const char* what, const std::string& bytes) {
    if (std::getenv("QVBENCH_TRACE") == nullptr) return;
    std::string shown;
    for (char byte : bytes) {
        auto c = static_cast<unsigned char>(byte);
        if (c == 0x1B) shown += "\\e";
        else if (c < 0x20 || c == 0x7F) shown += {'^', static_cast<char>(c ^ 0x40)};
        else shown += static_cast<char>(c);
    }
    std::fprintf(stderr, "%s (%zu bytes): %s\n", what, bytes.size(), shown.c_str());
}

// ---- the measurements -------------------------------------------------------------

struct MoveFigures {
    std::vector<std::size_t> bytes;   // per move
    std::vector<std::size_t> bound;
    std::vector<std::size_t> tight;   // the bound with the terminal's shortcuts
};

struct RunFigures {
    std::size_t first_frame_bytes = 0;
    MoveFigures main_moves, config_moves;
    std::vector<double> esc_ms;
    double idle_cpu_ms = 0;
    long idle_switches = 0;
    std::size_t idle_bytes = 0;
    double idle_seconds = 0;
    long peak_kb = 0;
    long anon_kb = 0;
};

// Presses Down `moves` times, each after the screen settled; after_each,
// when given, is called once each move has settled.
MoveFigures measure_moves(VtSession& s, int moves, const std::function<void()>& after_each = {}) {
    MoveFigures m;
    for (int i = 0; i < moves; ++i) {
        Screen before = screen_of(s);
        Pen pen = pen_of(s.pen());
        int row = s.cursor_row(), column = s.cursor_column();
        std::size_t start = s.bytes_written();
        s.send_key(VtKey::down);
        settle(s);
        m.bytes.push_back(s.bytes_written() - start);
        trace("move", s.output().substr(start));
        Screen after = screen_of(s);
        m.bound.push_back(lower_bound(before, after, pen, row, column).bytes);
        m.tight.push_back(tight_bound(before, after, pen, row, column).bytes);
        if (after_each) after_each();
    }
    return m;
}

void measure_idle(VtSession& s, RunFigures* f, int seconds) {
    settle(s);
    VtUsage a = usage_of(s);
    std::size_t start = s.bytes_written();
    int64_t t0 = vt_now_ns();
    int64_t end = t0 + int64_t{seconds} * 1000000000;
    while (vt_now_ns() < end) s.read_output(static_cast<int>((end - vt_now_ns()) / 1000000) + 1);
    VtUsage b = usage_of(s);
    f->idle_seconds = ms(vt_now_ns() - t0) / 1000;
    f->idle_cpu_ms = b.cpu_ms - a.cpu_ms;
    f->idle_switches = b.switches - a.switches;
    f->idle_bytes = s.bytes_written() - start;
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

// The whole session: idle and Esc timings, memory, and the moves.  With
// `full` false only the moves (and the first frame's bytes), for the other
// palettes.
bool run_qvconfig(const Target& t, const Palette& palette, bool full, int idle_seconds,
                  RunFigures* f, ConfigTexts* texts) {
    VtSession s;
    if (!start(s, {t.qvconfig}, t.directory, &palette)) return false;
    settle(s);
    if (!s.screen_contains("Modify Quorvane Configuration Items")) {
        std::fprintf(stderr, "qvbench: qvconfig did not show its main menu\n");
        return false;
    }
    f->first_frame_bytes = s.bytes_written() - question_bytes(s.output());

    if (full) measure_idle(s, f, idle_seconds);
    f->main_moves = measure_moves(s, 4);  // from the first item to the last

    // Back to the first item, then into CONFIG.
    for (int i = 0; i < 4; ++i) s.send_key(VtKey::up);
    settle(s);
    s.send_key(VtKey::enter);
    if (!s.wait_for_text("Return to Main Menu")) return false;
    settle(s);
    // Item texts: rows 3 to 18 and 20, columns 2 to 77 (0-based 1 to 76); the
    // help line is the last row above the key line.
    auto help_row = [&]() {
        for (int r = ROWS - 1; r >= 18; --r) {
            std::string text = trim(s.row_text(r, 1, COLUMNS - 2));
            if (text.rfind("Select ", 0) == 0 || text.rfind("Set ", 0) == 0 ||
                text.rfind("Fix ", 0) == 0 || text.rfind("Return ", 0) == 0)
                return text;
        }
        return std::string();
    };
    for (int r = 2; r <= 17; ++r) texts->items.push_back(trim(s.row_text(r, 1, 76)));
    texts->items.push_back(trim(s.row_text(19, 1, 76)));
    texts->help.push_back(help_row());
    f->config_moves = measure_moves(s, 16, [&] { texts->help.push_back(help_row()); });

    // A lone Esc in CONFIG: back to MAIN, timed to its last byte.
    for (int i = 0; full && i < 10; ++i) {
        int64_t sent = vt_now_ns();
        s.send_key(VtKey::escape);
        if (!s.wait_for_text("Restore Default Configuration", 3000)) return false;
        settle(s);
        f->esc_ms.push_back(ms(last_byte_ns(s) - sent));
        s.send_key(VtKey::enter);
        if (!s.wait_for_text("Return to Main Menu", 3000)) return false;
        settle(s);
    }
    VtUsage last = usage_of(s);
    f->peak_kb = last.peak_kb;
    f->anon_kb = last.anon_kb;
    s.send_key(VtKey::escape);  // to MAIN
    settle(s);
    s.send_key(VtKey::escape);  // nothing changed: quits without asking
    int status = 0;
    return s.wait_exit(&status, 3000);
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
    VtSession s;
    if (!start(s, args, t.directory)) return false;
    settle(s);
    f->first_frame_bytes = s.bytes_written();
    if (idle_seconds > 0) measure_idle(s, f, idle_seconds);
    *into = measure_moves(s, moves);
    VtUsage last = usage_of(s);
    f->peak_kb = last.peak_kb;
    f->anon_kb = last.anon_kb;
    int64_t sent = vt_now_ns();
    s.send_key(VtKey::escape);
    int status = 0;
    VtEnd end;
    if (!s.wait_exit(&status, 5000) || !s.ended(&end)) return false;
    if (esc_exit_ms != nullptr) *esc_exit_ms = ms(end.ended_ns - sent);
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
                              const std::string& shown, const Palette* palette = nullptr) {
    std::vector<double> v;
    std::vector<long> peak;
    for (int i = 0; i < times; ++i) {
        VtSession s;
        if (!start(s, args, t.directory, palette)) continue;
        settle(s);
        if (!s.screen_contains(shown)) continue;
        v.push_back(ms(last_byte_ns(s) - s.started_ns()));
        peak.push_back(usage_of(s).peak_kb);
    }
    return {median(v), median(peak)};
}

// Whole-process time of a command with no terminal, in the directory.
int64_t run_once(const std::vector<std::string>& argv, const std::string& directory) {
    int64_t t0 = vt_now_ns();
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
    int64_t t = vt_now_ns() - t0;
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

// ---- whole processes ----------------------------------------------------------------

// /H, the text options and dd writing the same 92 bytes, as a batch file
// runs them: each a whole process, alternated so that all see the same load.
struct ProcessFigures {
    int repetitions = 0;
    std::vector<std::string> names;
    std::vector<std::vector<int64_t>> ns;
};

bool measure_processes(const Target& t, const std::string& option_dir, int repetitions, ProcessFigures* out) {
    std::fprintf(stderr, "qvbench: /H, --show, --get, --set and dd, %d times each...\n", repetitions);
    std::string record = option_dir + "/record";
    {
        std::ifstream in(option_dir + "/QVANE.COM", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(record, std::ios::binary) << bytes.substr(CFG_RECORD_OFFSET, sizeof(ConfigRecord));
    }
    const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
        {"`qvconfig /Hc:\\qv\\support`", {t.qvconfig, "/Hc:\\qv\\support"}},
        {"`qvconfig --show`", {t.qvconfig, "--show"}},
        {"`qvconfig --get sort_order`", {t.qvconfig, "--get", "sort_order"}},
        {"`qvconfig --set sort_order=ASCENDING`", {t.qvconfig, "--set", "sort_order=ASCENDING"}},
        {"`dd conv=notrunc bs=1 seek=3 count=92`",
         {"/bin/dd", "if=" + record, "of=QVANE.COM", "conv=notrunc", "bs=1", "seek=3", "count=92", "status=none"}},
    };
    out->repetitions = repetitions;
    out->ns.assign(commands.size(), {});
    for (const auto& c : commands) out->names.push_back(c.first);
    for (int i = 0; i < 10; ++i)
        for (const auto& c : commands) run_once(c.second, option_dir);
    for (int i = 0; i < repetitions; ++i) {
        for (std::size_t k = 0; k < commands.size(); ++k) {
            int64_t n = run_once(commands[k].second, option_dir);
            if (n < 0) {
                std::fprintf(stderr, "qvbench: %s failed\n", commands[k].first.c_str());
                return false;
            }
            out->ns[k].push_back(n);
        }
    }
    return true;
}

void print_processes(const ProcessFigures& p) {
    std::vector<double> medians;
    for (const auto& runs : p.ns) medians.push_back(ms(median(runs)));
    const double option = medians[0], dd = medians.back();
    std::printf("\n### Whole-process time, median of %d runs each (alternated)\n\n", p.repetitions);
    std::printf("| | Median (ms) | Goal |\n|---|---|---|\n");
    std::printf("| %s | %s | within 2 x dd: %s (%s x) |\n", p.names[0].c_str(), fmt("%.3f", option).c_str(),
                verdict(option <= 2 * dd), fmt("%.2f", option / dd).c_str());
    for (std::size_t k = 1; k + 1 < p.names.size(); ++k) {
        std::printf("| %s | %s | within 1.2 x /H: %s (%s x) |\n", p.names[k].c_str(), fmt("%.3f", medians[k]).c_str(),
                    verdict(medians[k] <= 1.2 * option), fmt("%.2f", medians[k] / option).c_str());
    }
    std::printf("| %s | %s | |\n", p.names.back().c_str(), fmt("%.3f", dd).c_str());
}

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
    if (argc > 4 && std::strcmp(argv[4], "processes") == 0) {
        ProcessFigures processes;
        if (!measure_processes(t, option_dir, repetitions, &processes)) return 1;
        print_processes(processes);
        return 0;
    }

    // The first palette is the one this terminal gets with no setting: its
    // session gives every figure; the others give their moves.
    std::vector<RunFigures> by_palette(palettes().size());
    ConfigTexts texts;
    for (std::size_t i = 0; i < palettes().size(); ++i) {
        std::fprintf(stderr, "qvbench: qvconfig in the terminal, %s...\n", palettes()[i].name);
        ConfigTexts shown;
        if (!run_qvconfig(t, palettes()[i], i == 0, IDLE_SECONDS, &by_palette[i], &shown)) {
            std::fprintf(stderr, "qvbench: the qvconfig run failed (%s)\n", palettes()[i].name);
            return 1;
        }
        if (i == 0) texts = shown;
    }
    const RunFigures& qv = by_palette[0];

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
    FirstFrame qv_first =
        first_frame_median({t.qvconfig}, t, 11, "Modify Quorvane Configuration Items", &palettes()[0]);
    FirstFrame dialog_first = first_frame_median(dialog_main_args(), t, 11, "Quit Without Saving Changes");
    std::vector<FirstFrame> qv_first_answering;
    for (const Palette& terminal : answering_terminals())
        qv_first_answering.push_back(
            first_frame_median({t.qvconfig}, t, 11, "Modify Quorvane Configuration Items", &terminal));

    ProcessFigures processes;
    if (!measure_processes(t, option_dir, repetitions, &processes)) return 1;

    // ---- the tables ----
    // dialog's own ratio: its bytes against the lower bound of the changes
    // on its own screen, in the colour form it uses.
    struct Yardstick {
        double bytes, ratio;
    };
    auto yardstick = [](const MoveFigures& d) {
        return Yardstick{mean(d.bytes), mean(d.bytes) / mean(d.bound)};
    };
    // One column per palette, dialog's last.
    std::printf("### Bytes per highlight move (Down), mean over the moves, one column per palette\n\n");
    std::printf("| | ");
    for (const Palette& p : palettes()) std::printf("%s | ", p.name);
    std::printf("dialog --menu |\n|---|");
    for (std::size_t i = 0; i <= palettes().size(); ++i) std::printf("---|");
    std::printf("\n| Chosen by | ");
    for (const Palette& p : palettes()) std::printf("%s | ", p.setting);
    std::printf("its own 8 colours |\n");
    auto table_rows = [&](const char* menu, MoveFigures RunFigures::*moves, const MoveFigures& d) {
        auto row = [&](const char* what, auto value, const std::string& dialog_value) {
            std::printf("| %s: %s | ", menu, what);
            for (const RunFigures& f : by_palette) std::printf("%s | ", value(f.*moves).c_str());
            std::printf("%s |\n", dialog_value.c_str());
        };
        const Yardstick y = yardstick(d);
        row("bytes", [](const MoveFigures& q) { return fmt("%.1f", mean(q.bytes)); },
            fmt("%.1f", y.bytes));
        row("lower bound", [](const MoveFigures& q) { return fmt("%.1f", mean(q.bound)); },
            fmt("%.1f", mean(d.bound)));
        row("bytes / bound",
            [](const MoveFigures& q) { return fmt("%.2f", mean(q.bytes) / mean(q.bound)); },
            fmt("%.2f", y.ratio));
        row("tight bound", [](const MoveFigures& q) { return fmt("%.1f", mean(q.tight)); },
            fmt("%.1f", mean(d.tight)));
        row("bytes / tight",
            [](const MoveFigures& q) { return fmt("%.2f", mean(q.bytes) / mean(q.tight)); },
            fmt("%.2f", mean(d.bytes) / mean(d.tight)));
        row("goal, <= 1.2 x bound and ratio below dialog's",
            [&](const MoveFigures& q) {
                double ratio = mean(q.bytes) / mean(q.bound);
                return std::string(verdict(ratio <= 1.2 && ratio < y.ratio));
            },
            "");
    };
    table_rows("MAIN (4 moves)", &RunFigures::main_moves, dmain.main_moves);
    table_rows("CONFIG (16 moves)", &RunFigures::config_moves, dconfig.config_moves);
    std::printf("| First full frame: bytes (below dialog's) | ");
    for (const RunFigures& f : by_palette)
        std::printf("%zu (%s) | ", f.first_frame_bytes,
                    verdict(f.first_frame_bytes < dmain.first_frame_bytes));
    std::printf("%zu |\n", dmain.first_frame_bytes);
    std::printf("\nEach lower bound is computed in the colour form of its column (`38;5;n`, "
                "`38;2;r;g;b`, `30`-`107`, none) from the emulator's screen before and after the "
                "move; dialog's ratio is its bytes against the same bound on its own screen.\n");

    std::printf("\nPer move, qvconfig / lower bound / tight bound:\n\n");
    for (std::size_t i = 0; i < palettes().size(); ++i) {
        const RunFigures& f = by_palette[i];
        std::printf("- %s, MAIN: %s / %s / %s\n", palettes()[i].name, list(f.main_moves.bytes).c_str(),
                    list(f.main_moves.bound).c_str(), list(f.main_moves.tight).c_str());
        std::printf("- %s, CONFIG: %s / %s / %s\n", palettes()[i].name,
                    list(f.config_moves.bytes).c_str(), list(f.config_moves.bound).c_str(),
                    list(f.config_moves.tight).c_str());
    }
    std::printf("- dialog, MAIN: %s / %s / %s\n", list(dmain.main_moves.bytes).c_str(),
                list(dmain.main_moves.bound).c_str(), list(dmain.main_moves.tight).c_str());
    std::printf("- dialog, CONFIG: %s / %s / %s\n", list(dconfig.config_moves.bytes).c_str(),
                list(dconfig.config_moves.bound).c_str(), list(dconfig.config_moves.tight).c_str());

    std::printf("\n### First full frame (MAIN; dialog: the same five items), %s\n\n",
                palettes()[0].name);
    std::printf("| | qvconfig | dialog --menu | Goal |\n|---|---|---|---|\n");
    std::printf("| Bytes | %zu | %zu | below dialog: %s |\n", qv.first_frame_bytes,
                dmain.first_frame_bytes, verdict(qv.first_frame_bytes < dmain.first_frame_bytes));
    std::printf("| Time to its last byte, median of 11 starts (ms) | %s | %s | below dialog: %s |\n",
                fmt("%.1f", qv_first.ms).c_str(), fmt("%.1f", dialog_first.ms).c_str(),
                verdict(qv_first.ms < dialog_first.ms));

    std::printf("\n### Start-up to the first frame, by what the terminal answers (nothing set)\n\n");
    std::printf("| The terminal | Palette | Time to the last byte of MAIN, median of 11 starts (ms) |\n"
                "|---|---|---|\n");
    for (std::size_t i = 0; i < answering_terminals().size(); ++i)
        std::printf("| %s | %s | %s |\n", answering_terminals()[i].name, answering_terminals()[i].setting,
                    fmt("%.1f", qv_first_answering[i].ms).c_str());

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

    print_processes(processes);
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
