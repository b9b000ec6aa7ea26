/*
 * Builds the expected record and screen rows by hand, runs the real program in a terminal session,
 * and compares what it shows and leaves behind with them. A run goes from options() through
 * start() into session_, which the row, cursor and mode checks then read. The target has to be
 * written before the start, since start_at_main_menu() makes a default one only when none exists.
 * Text and row checks let the program go idle before they judge the screen, and expect_clean_end()
 * waits for the exit before it looks at the screen and the file.
 */
#include "tests/e2e/e2e_support.h"

#include "tools/target_image.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <ostream>

namespace e2e {

// The pieces are appended in order, so each offset follows from the lengths before it: 4 + 8 + 1 +
// 42 puts the settings at byte 55, and their 37 bytes end the record at RECORD_SIZE, 92. A byte
// added or dropped shifts every later field away from its REC_ offset.
Bytes default_record() {
    Bytes r;
    const uint8_t head[] = {0xAD, 0xBE, 0x02, 0x01};
    r.insert(r.end(), std::begin(head), std::end(head));
    const std::string path = "C:\\QVANE";
    r.insert(r.end(), path.begin(), path.end());  // bytes 4 to 11
    r.push_back(0x00);                            // byte 12
    r.insert(r.end(), 42, 0x20);                  // bytes 13 to 54
    // Two-byte values are stored low byte first: 0x50, 0x46 is 4650h, which is 18000.
    const uint8_t settings[] = {
        0x50, 0x46,              // 55 file_limit 18000
        0x00,                    // 57 disk_logging QUICK
        0x20,                    // 58 display_type RGB/MONOCHROME
        0xFF,                    // 59 flicker_free YES
        0xFF,                    // 60 audible_error ON
        0x00,                    // 61 highlight_bar SCROLLING
        0x00,                    // 62 keep_filespec NO
        0x00,                    // 63 display_format THREE COLUMNS
        0x2E,                    // 64 name_separator "."
        0x00,                    // 65 small_window_access SELECTABLE
        0x00,                    // 66 system_hidden_access NO
        0x00,                    // 67 sort_criteria NAME
        0xFF,                    // 68 sort_order ASCENDING
        0x04, 0x00,              // 69 print_redirection PRINTER
        0x37, 0x00,              // 71 form_length 55
        0x00, 0x00, 0x00,        // 73 reserved
        0x0F, 0x07, 0x70, 0x8F, 0x0F, 0x07, 0x70, 0x8F,  // 76 mono_attributes
        0x0E, 0x03, 0x70, 0x8E, 0x0F, 0x03, 0x70, 0x8E,  // 84 colour_attributes
    };
    r.insert(r.end(), std::begin(settings), std::end(settings));
    return r;
}

Bytes target_image(const Bytes& record, std::size_t tail) {
    // The leading :: is needed: a plain target_image would find this function's own name in e2e
    // first and hide the global one.
    return ::target_image(record, target_filler(tail));
}

// Bits 0 to 2 pick the foreground, bit 3 brightens it, bits 4 to 6 pick the background and bit 7
// blinks. For example 8Eh gives foreground 3 + 8 = 11, background 0 and blink.
Look look_of(uint8_t attribute) {
    int foreground = ANSI_OF_PC[attribute & 0x07] + ((attribute & 0x08) != 0 ? 8 : 0);
    int background = ANSI_OF_PC[(attribute >> 4) & 0x07];
    return {foreground, background, (attribute & 0x80) != 0};
}

Look look_of(const VtCell& cell) { return {cell.foreground, cell.background, cell.blink}; }

std::ostream& operator<<(std::ostream& out, const Look& look) {
    return out << "{fg " << look.foreground << ", bg " << look.background
               << (look.blink ? ", blink}" : "}");
}

std::string pad(const std::string& text, std::size_t width) {
    std::size_t points = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++points;
    return points >= width ? text : text + std::string(width - points, ' ');
}

std::string config_row(uint8_t item, const std::string& value) {
    // The path's label ends at character 13, the others' before the value column.
    std::string label = menu_text("CONFIG", item).substr(0, item == CONFIG_PATH ? 14 : 56);
    return "\u2502 " + pad(label, 56) + pad(value, 20) + " \u2502";
}

void Program::write_target(const Bytes& bytes) { write_file(target(), bytes); }

Bytes Program::write_default_target() {
    Bytes bytes = target_image(default_record());
    write_target(bytes);
    return bytes;
}

Bytes Program::read_target() const { return read_file(target()); }

void Program::make_sample() {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string path = target().string();
        execl(MKSAMPLE, MKSAMPLE, path.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit keeps the forked copy from running the test
        // program's exit handlers, and 127 makes the parent's status check fail.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

VtOptions Program::options(bool no_colour) const {
    VtOptions options;
    options.program = QVCONFIG;
    options.directory = dir_.path().string();
    options.environment["TERM"] = "xterm-256color";
    options.environment["LANG"] = "C.UTF-8";
    // The screens' colours checked as the terminal's own sixteen; the
    // palettes have tests of their own.
    options.environment["QVCONFIG_PALETTE"] = "terminal";
    if (no_colour) options.environment["NO_COLOR"] = "1";
    return options;
}

void Program::start(bool no_colour) { start(options(no_colour)); }

// ASSERT_TRUE returns without a value, so this function has to stay void.
void Program::start(const VtOptions& options) { ASSERT_TRUE(session_.start(options)); }

void Program::start_at_main_menu(bool no_colour) { start_at_main_menu(options(no_colour)); }

void Program::start_at_main_menu(const VtOptions& options) {
    if (!std::filesystem::exists(target())) write_default_target();
    start(options);
    expect_text(menu_text("MAIN", MAIN_QUIT));
}

bool Program::wait_until(const std::function<bool()>& done, int timeout_ms) {
    // Once the program is back in its key wait with nothing pending, the
    // screen will not change by itself: the answer is final.  Never sooner:
    // a condition met halfway through a frame says nothing of the rest.
    session_.wait_idle(timeout_ms);
    // Judged once, and also after a timeout, so a screen that never settles is still compared as
    // it stands.
    return done();
}

void Program::expect_text(const std::string& text) {
    EXPECT_TRUE(session_.wait_for_text(text)) << "never shown: " << text;
    // The rest of the frame that brought it.
    session_.wait_idle();
}

void Program::expect_gone(const std::string& text) {
    EXPECT_TRUE(wait_until([&] { return !session_.screen_contains(text); })) << "still shown: " << text;
}

void Program::expect_row(int row, const std::string& text) {
    EXPECT_TRUE(wait_until([&] { return row_text(row) == text; }))
        << "row " << row << "\n  shows: [" << row_text(row) << "]\n  wants: [" << text << "]";
}

int Program::exit_code() {
    int status = 0;
    // No real exit code is negative, so -1 for a timeout or a death by signal cannot be mistaken
    // for one.
    if (!session_.wait_exit(&status)) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Program::expect_given_back(int cursor_row) {
    EXPECT_EQ(session_.cursor_row(), cursor_row - 1);
    EXPECT_EQ(session_.cursor_column(), 0);
    EXPECT_TRUE(session_.cursor_visible());
    expect_modes_back();
}

void Program::expect_modes_back() {
    EXPECT_TRUE(vt_same_modes(session_.modes(), session_.initial_modes())) << "tty modes not given back";
}

void Program::expect_ended_by(int signal_number) {
    ::kill(session_.pid(), signal_number);
    int status = 0;
    ASSERT_TRUE(session_.wait_exit(&status));
    // Catching the signal and then exiting with a code does not pass: the wait status itself must
    // name this signal.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << std::hex << status;
    expect_modes_back();
}

void Program::expect_rows_blank(int first, int last) {
    for (int row = first; row <= last; ++row) EXPECT_EQ(row_text(row), std::string(80, ' ')) << "row " << row;
}

void Program::expect_clean_end(const Bytes& file) {
    // Comes first because it waits for the end; the screen and the file are final only after that.
    EXPECT_EQ(exit_code(), 0);
    expect_rows_blank(1, 25);
    expect_given_back();
    EXPECT_EQ(read_target(), file);
}

int Program::highlighted_main_item() const {
    int found = 0;
    for (int item = 2; item <= 6; ++item) {
        // Inside the text field, away from the hot-key letter.
        VtCell c = cell(9 + 2 * (item - 2), 30);
        // The bar is grey background in colour and reverse video under NO_COLOR. Entry 7 fits the
        // sixteen-colour palette that options() sets.
        if (c.background == ANSI_OF_PC[7] || c.reverse) {
            if (found != 0) return 0;
            found = item;
        }
    }
    return found;
}

}  // namespace e2e
