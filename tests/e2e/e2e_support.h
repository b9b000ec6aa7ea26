// The real qvconfig, run in an 80 x 25 pseudo-terminal on libvterm, each run
// in a scratch folder of its own with its own QVANE.COM.
//
// Rows and columns here count from 1, as the screens are described; the
// harness underneath counts from 0.  The expected file bytes are written out
// by hand from the record's byte layout, never taken from the program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/config/menu_texts.h"
#include "tests/config/test_files.h"
#include "tests/support/repeat.h"
#include "tests/terminal/vterm_harness.h"

namespace e2e {

using Bytes = std::vector<uint8_t>;

// Key bytes as an xterm sends them.
inline const std::string ENTER = "\r";
inline const std::string ESC = "\x1b";
inline const std::string UP = "\x1b[A";
inline const std::string DOWN = "\x1b[B";
inline const std::string LEFT = "\x1b[D";
inline const std::string BACKSPACE = "\x7f";

// Where the record lies in the file, and the record bytes the tests change.
constexpr std::size_t RECORD_AT = 3;
constexpr std::size_t RECORD_SIZE = 92;
constexpr std::size_t REC_PATH = 4;
constexpr std::size_t REC_DISK_LOGGING = 57;
constexpr std::size_t REC_SORT_ORDER = 68;
constexpr std::size_t REC_FORM_LENGTH = 71;
constexpr std::size_t REC_MONO = 76;
constexpr std::size_t REC_COLOUR = 84;

// The built-in default record, byte by byte.
Bytes default_record();
// A program file around a record: a jump over it, the record, and a tail of
// distinct bytes that shows any write outside the record.
Bytes target_image(const Bytes& record, std::size_t tail = 64);

// ANSI palette index of each PC colour (the PC counts blue-green-red from bit 0).
constexpr int ANSI_OF_PC[8] = {0 /*black*/, 4 /*blue*/,    2 /*green*/, 6 /*cyan*/,
                               1 /*red*/,   5 /*magenta*/, 3 /*brown*/, 7 /*grey*/};

// How a 16-colour terminal shows a PC attribute.
struct Look {
    int foreground;
    int background;
    bool blink;
    bool operator==(const Look&) const = default;
};
Look look_of(uint8_t attribute);
Look look_of(const VtCell& cell);
std::ostream& operator<<(std::ostream& out, const Look& look);

// Whole files, for the target and for files beside it.
using qvtest::read_file;
using qvtest::write_file;

// The menus' texts, from the built library (tests/config/menu_texts.h).
using qvtest::help_text;
using qvtest::menu_text;
using qvtest::menu_text_utf8;
using qvtest::title_text;

// Text helpers for whole rows: UTF-8, 80 columns.
std::string pad(const std::string& text, std::size_t width);  // counts code points
// A row of the items menu: frame, lead cell, the 56-character label field
// holding the item's label from the library, the 20-character value field,
// the blank cell ending the item, frame.
std::string config_row(uint8_t item, const std::string& value);

class Program : public ::testing::Test {
protected:
    std::filesystem::path target() const { return dir_.file("QVANE.COM"); }
    void write_target(const Bytes& bytes);
    // Writes a QVANE.COM around the default record; returns its bytes.
    Bytes write_default_target();
    Bytes read_target() const;
    // Makes QVANE.COM with the sample-file tool, as a user trying the program would.
    void make_sample();

    // How start() runs qvconfig: in the scratch folder, on a 16-colour
    // terminal of 80 x 25.
    VtOptions options(bool no_colour = false) const;
    void start(bool no_colour = false);
    void start(const VtOptions& options);
    // Starts and waits for the main menu; a default QVANE.COM is made first
    // when the test has not written one.
    void start_at_main_menu(bool no_colour = false);
    void start_at_main_menu(const VtOptions& options);

    void press(const std::string& keys) { session_.send(keys); }
    // Whether the condition holds once the program has nothing left to do.
    bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000);
    void expect_text(const std::string& text);
    void expect_gone(const std::string& text);
    void expect_row(int row, const std::string& text);

    VtCell cell(int row, int column) const { return session_.cell(row - 1, column - 1); }
    std::string row_text(int row) const { return session_.row_text(row - 1); }

    // Waits for the end; the exit code, or -1 when it did not end normally.
    int exit_code();
    // What every end leaves on a terminal with an alternate screen: the
    // user's own screen back (blank in these runs, the cursor where it was,
    // row 1 unless the end copied an error box there), shown, and the
    // terminal's own modes.
    void expect_given_back(int cursor_row = 1);
    // The terminal's own tty modes, as before the program started.
    void expect_modes_back();
    // Sends the program the signal; it must end by it, with the modes back.
    void expect_ended_by(int signal_number);
    void expect_rows_blank(int first, int last);
    // A save or quit: exit code 0, the user's screen back as it was, and
    // QVANE.COM holding exactly these bytes.
    void expect_clean_end(const Bytes& file);

    // Which main menu item (2 to 6) carries the highlight bar; 0 when none
    // does or several do.
    int highlighted_main_item() const;

    VtSession session_;

private:
    qvtest::TempDir dir_;  // the scratch folder
};

}  // namespace e2e
