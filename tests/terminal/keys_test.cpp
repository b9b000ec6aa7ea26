// Terminal input bytes to key words, one row per key and terminal family.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/terminal/term_keys.h"
#include "tests/support/param_name.h"
#include "tests/support/repeat.h"
#include "tests/support/test_locale.h"

namespace {

struct KeyCase {
    const char* family;
    std::string bytes;
    std::vector<uint16_t> keys;
    std::vector<std::string> replies = {};  // "CSI ?1;2c", "DCS 1$r0m", "DCS ... (cut)"
};

// Far enough for every wait, a late end's included, to have passed.
constexpr int64_t LONG_AFTER = 10 * KEY_REPORT_TIMEOUT_MS;

// What a decoder made of its input, and what its observer was told.
struct Decoded {
    std::vector<uint16_t> keys;
    std::vector<std::string> replies;
    std::string unit_bytes;             // the units' bytes, in order, as far as they were kept
    std::size_t unit_total = 0;         // the units' lengths added up
    std::vector<uint16_t> unit_keys;    // the words of the key units
    std::size_t reply_units = 0;
};

std::string reply_text(const TermReply& reply) {
    std::string text = reply.kind == TermReply::Kind::CSI ? "CSI " : "DCS ";
    text.append(reinterpret_cast<const char*>(reply.bytes), reply.length);
    if (reply.cut) text += " (cut)";
    return text;
}

class Watched {
public:
    Watched() {
        decoder.set_observer([this](const KeyUnit& unit) {
            got.unit_bytes.append(reinterpret_cast<const char*>(unit.bytes), unit.length);
            got.unit_total += unit.total;
            if (unit.kind == KeyUnit::Kind::KEY) got.unit_keys.push_back(unit.word);
            if (unit.kind == KeyUnit::Kind::REPLY) ++got.reply_units;
        });
        decoder.set_reply_sink([this](const TermReply& reply) { got.replies.push_back(reply_text(reply)); });
    }
    void feed(const std::string& bytes, int64_t at) {
        decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), at);
    }
    Decoded finish(int64_t at) {
        decoder.expire(at);
        uint16_t key = 0;
        while (decoder.pop(&key)) got.keys.push_back(key);
        return got;
    }

    KeyDecoder decoder;
    Decoded got;
};

// Reads at one time, then every wait over.
Decoded decode_all(const std::vector<std::string>& reads) {
    Watched watched;
    for (const std::string& r : reads) watched.feed(r, 0);
    return watched.finish(LONG_AFTER);
}

std::vector<uint16_t> decode(const std::vector<std::string>& reads) { return decode_all(reads).keys; }

// Catches a unit told to the observer twice or not at all, or a key queued
// that no unit names: the observer must account for every byte once.
void expect_accounted(const Decoded& got, const std::string& input, const std::string& what) {
    EXPECT_EQ(got.unit_total, input.size()) << what;
    if (got.unit_bytes.size() == got.unit_total) {
        EXPECT_EQ(got.unit_bytes, input) << what;
    }
    EXPECT_EQ(got.unit_keys, got.keys) << what;
    EXPECT_EQ(got.reply_units, got.replies.size()) << what;
}

const KeyCase key_cases[] = {
    // Characters, controls and the keys of the program's table.
    {"any", "a", {key_named("a")}},
    {"any", "A", {key_named("A")}},
    {"any", "z", {key_named("z")}},
    {"any", "1", {key_named("1")}},
    {"any", "!", {key_named("!")}},
    {"any", "@", {key_named("@")}},
    {"any", "0", {key_named("0")}},
    {"any", "-", {key_named("-")}},
    {"any", "_", {key_named("_")}},
    {"any", "=", {key_named("=")}},
    {"any", "+", {key_named("+")}},
    {"any", "[", {key_named("[")}},
    {"any", "}", {key_named("}")}},
    {"any", ";", {key_named(";")}},
    {"any", "\"", {key_named("\"")}},
    {"any", "`", {key_named("`")}},
    {"any", "~", {key_named("~")}},
    {"any", "\\", {key_named("\\")}},
    {"any", "|", {key_named("|")}},
    {"any", "<", {key_named("<")}},
    {"any", "/", {key_named("/")}},
    {"any", "?", {key_named("?")}},
    {"any", " ", {KEY_SPACE}},
    {"any", "*", {key_named("*")}},
    {"any", "\r", {KEY_ENTER}},
    {"any", "\n", {KEY_CTRL_ENTER}},
    {"any", "\t", {KEY_TAB}},
    {"any", "\x7f", {KEY_BACKSPACE}},
    {"any", "\b", {KEY_BACKSPACE}},
    {"any", "\x03", {key_named("Ctrl+C")}},   // Ctrl-C is a key
    {"any", "\x1a", {key_named("Ctrl+Z")}},   // Ctrl-Z is a key
    {"any", "\x01", {key_named("Ctrl+A")}},
    {"any", "\x1c", {key_named("Ctrl+\\")}},
    {"any", std::string(1, '\0'), {key_named("Ctrl+2")}},
    {"any", "\x1b", {KEY_ESC}},
    {"any", "ab", {key_named("a"), key_named("b")}},
    // Esc and the next key in one read (GNU screen sends a held Esc with
    // the next key; Alt as an Esc prefix gives the same bytes): Alt is bound
    // to nothing, so it is Esc and then that key.
    {"esc", "\x1b" "a", {KEY_ESC, key_named("a")}},
    {"esc", "\x1b" "q", {KEY_ESC, key_named("q")}},
    {"esc", "\x1b" "Z", {KEY_ESC, key_named("Z")}},
    {"esc", "\x1b" "1", {KEY_ESC, key_named("1")}},
    {"esc", "\x1b" "=", {KEY_ESC, key_named("=")}},
    {"esc", "\x1b\x7f", {KEY_ESC, KEY_BACKSPACE}},
    {"esc", "\x1b\r", {KEY_ESC, KEY_ENTER}},
    {"esc", "\x1b\x03", {KEY_ESC, key_named("Ctrl+C")}},
    {"esc", "\x1b\x1b", {KEY_ESC, KEY_ESC}},
    {"esc", "\x1b\x1b\x1b", {KEY_ESC, KEY_ESC, KEY_ESC}},
    {"esc", "\x1b\x1b[B", {KEY_ESC, KEY_DOWN}},
    {"esc", "\x1b\x1bOB", {KEY_ESC, KEY_DOWN}},
    {"esc", "\x1b\\", {KEY_ESC, key_named("\\")}},        // ST only inside a string
    {"esc", "\x1b\xc3\xa9", {KEY_ESC, key_named("Char 82h")}},
    {"esc", "\x1b\x9b" "A", {KEY_ESC, KEY_UP}},           // Esc, then an 8-bit CSI
    // ESC [ and ESC O with nothing after them, or with a byte that goes on
    // with no sequence: Esc, then the [ or O.
    {"esc", "\x1b[", {KEY_ESC, key_named("[")}},
    {"esc", "\x1bO", {KEY_ESC, key_named("O")}},
    {"esc", "\x1b[\x03", {KEY_ESC, key_named("["), key_named("Ctrl+C")}},
    {"esc", "\x1bO\x1b[A", {KEY_ESC, key_named("O"), KEY_UP}},
    {"esc", "\x1b[\x1b[B", {KEY_ESC, key_named("["), KEY_DOWN}},
    // xterm, normal and application cursor modes, with modifiers.
    {"xterm", "\x1b[A", {KEY_UP}},
    {"xterm", "\x1b[B", {KEY_DOWN}},
    {"xterm", "\x1b[C", {KEY_RIGHT}},
    {"xterm", "\x1b[D", {KEY_LEFT}},
    {"xterm", "\x1b[H", {KEY_HOME}},
    {"xterm", "\x1b[F", {KEY_END}},
    {"xterm", "\x1bOA", {KEY_UP}},
    {"xterm", "\x1bOD", {KEY_LEFT}},
    {"xterm", "\x1bOH", {KEY_HOME}},
    {"xterm", "\x1bOF", {KEY_END}},
    {"xterm", "\x1b[1;5A", {KEY_CTRL_UP}},
    {"xterm", "\x1b[1;5D", {KEY_CTRL_LEFT}},
    {"xterm", "\x1b[1;5C", {KEY_CTRL_RIGHT}},
    {"xterm", "\x1b[1;3B", {KEY_ALT_DOWN}},
    {"xterm", "\x1b[1;2A", {KEY_UP}},
    {"xterm", "\x1b[1;5H", {KEY_CTRL_HOME}},
    {"xterm", "\x1b[2~", {KEY_INSERT}},
    {"xterm", "\x1b[3~", {KEY_DELETE}},
    {"xterm", "\x1b[5~", {KEY_PGUP}},
    {"xterm", "\x1b[6~", {KEY_PGDN}},
    {"xterm", "\x1b[5;5~", {KEY_CTRL_PGUP}},
    {"xterm", "\x1b[3;5~", {KEY_CTRL_DELETE}},
    {"xterm", "\x1bOP", {KEY_F1}},
    {"xterm", "\x1bOQ", {KEY_F2}},
    {"xterm", "\x1bOR", {KEY_F3}},
    {"xterm", "\x1bOS", {KEY_F4}},
    {"xterm", "\x1b[15~", {KEY_F5}},
    {"xterm", "\x1b[17~", {KEY_F6}},
    {"xterm", "\x1b[18~", {KEY_F7}},
    {"xterm", "\x1b[19~", {KEY_F8}},
    {"xterm", "\x1b[20~", {KEY_F9}},
    {"xterm", "\x1b[21~", {KEY_F10}},
    {"xterm", "\x1b[1;2P", {KEY_SHIFT_F1}},
    {"xterm", "\x1b[1;5P", {KEY_CTRL_F1}},
    {"xterm", "\x1b[1;3P", {KEY_ALT_F1}},
    {"xterm", "\x1b[15;2~", {KEY_SHIFT_F5}},
    {"xterm", "\x1b[21;5~", {KEY_CTRL_F10}},
    {"xterm", "\x1b[21;3~", {KEY_ALT_F10}},
    {"xterm", "\x1bO2P", {KEY_SHIFT_F1}},
    {"xterm", "\x1b[Z", {KEY_SHIFT_TAB}},
    {"xterm", "\x1b[27;5;9~", {KEY_CTRL_TAB}},   // modifyOtherKeys Ctrl+Tab
    {"xterm", "\x1b[97;5u", {key_named("Ctrl+A")}},     // CSI u Ctrl+a
    {"xterm", "\x1b[1A", {KEY_UP}},
    {"xterm", "\x1b[;5A", {KEY_CTRL_UP}},          // an empty first parameter is its default, 1
    {"xterm", "\x1bOM", {KEY_ENTER}},         // application keypad Enter
    {"xterm", "\x1bOp", {KEY_PAD_0}},
    {"xterm", "\x1bOw", {KEY_PAD_7}},
    {"xterm", "\x1bOk", {key_named("Keypad +")}},
    {"xterm", "\x1bOm", {key_named("Keypad -")}},
    {"xterm", "\x1bOj", {key_named("Keypad *")}},
    {"xterm", "\x1b[E", {KEY_CENTRE}},
    // kitty: sub-parameters after ':' stay with their parameter.
    {"kitty", "\x1b[97:65;2u", {key_named("A")}},        // a, shifted A, Shift
    {"kitty", "\x1b[97;2u", {key_named("A")}},
    {"kitty", "\x1b[97::97;5u", {key_named("Ctrl+A")}},
    {"kitty", "\x1b[97;5:1u", {key_named("Ctrl+A")}},    // a press
    {"kitty", "\x1b[97;5:3u", {}},                       // a release
    {"kitty", "\x1b[1;5:3A", {}},
    {"kitty", "\x1b[5;1:3~", {}},
    // tmux and screen
    {"tmux", "\x1b[1~", {KEY_HOME}},
    {"tmux", "\x1b[4~", {KEY_END}},
    {"tmux", "\x1b[1;5B", {KEY_CTRL_DOWN}},
    // rxvt
    {"rxvt", "\x1b[7~", {KEY_HOME}},
    {"rxvt", "\x1b[8~", {KEY_END}},
    {"rxvt", "\x1b[11~", {KEY_F1}},
    {"rxvt", "\x1b[14~", {KEY_F4}},
    {"rxvt", "\x1b[a", {KEY_UP}},
    {"rxvt", "\x1bOd", {KEY_CTRL_LEFT}},
    {"rxvt", "\x1bOc", {KEY_CTRL_RIGHT}},
    {"rxvt", "\x1b[5^", {KEY_CTRL_PGUP}},
    {"rxvt", "\x1b[7^", {KEY_CTRL_HOME}},
    {"rxvt", "\x1b[3$", {KEY_DELETE}},
    {"rxvt", "\x1b[11^", {KEY_CTRL_F1}},
    {"rxvt", "\x1b[25~", {KEY_SHIFT_F3}},
    {"rxvt", "\x1b[34~", {KEY_SHIFT_F10}},
    {"rxvt", "\x1b\x1b[A", {KEY_ESC, KEY_UP}},  // Alt+Up as an Esc prefix: Alt is bound to nothing
    {"rxvt", "\x1b[2$", {KEY_INSERT}},         // Shift+Insert
    {"rxvt", "\x1b[5$q", {KEY_PGUP, key_named("q")}},
    {"rxvt", "\x1b[23~", {KEY_F11}},
    // Linux console
    {"linux", "\x1b[[A", {KEY_F1}},
    {"linux", "\x1b[[B", {KEY_F2}},
    {"linux", "\x1b[[E", {KEY_F5}},
    {"linux", "\x1b[1~", {KEY_HOME}},
    {"linux", "\x1b[4~", {KEY_END}},
    {"linux", "\x1b[17~", {KEY_F6}},
    // UTF-8: the code page 437 character, or nothing.
    {"utf8", "\xc3\xa9", {key_named("Char 82h")}},           // e acute
    {"utf8", "\xc3\x87", {key_named("Char 80h")}},           // C cedilla
    {"utf8", "\xe2\x95\x90", {key_named("Char CDh")}},       // box double horizontal
    {"utf8", "\xc3\xb1x", {key_named("Char A4h"), key_named("x")}},  // n tilde, then x
    {"utf8", "\xe2\x82\xac", {}},             // euro sign: not in code page 437
    {"utf8", "\xf0\x9f\x98\x80", {}},         // emoji
    {"utf8", "\x80" "a", {key_named("a")}},           // stray continuation byte
    {"utf8", "\xc0\xaf" "a", {key_named("a")}},       // overlong '/': no character
    {"utf8", "\xed\xa0\x80" "a", {key_named("a")}},   // a surrogate: no character
    {"utf8", "\xc3" "a", {key_named("a")}},           // a lead byte cut short
    // Bursts: a read boundary anywhere must not turn a sequence into Esc
    // and stray letters that act.
    {"burst", repeat("\x1b[B", 22), std::vector<uint16_t>(22, KEY_DOWN)},
    {"burst", repeat("\x1b[1;2A", 11), std::vector<uint16_t>(11, KEY_UP)},
    // What a terminal sends that is no key: none of its bytes may act.
    {"foreign", "\x1b[" + std::string(70, '1') + "m" "a", {key_named("a")}},  // too long: dropped whole
    {"foreign", "\x1b[" + std::string(70, ';') + "\x1b[A", {KEY_UP}},       // cut by the next one
    {"foreign", "\x1b]11;rgb:ffff/0000/0000\x07" "a", {key_named("a")}},    // OSC ended by BEL
    {"foreign", "\x1b]4;1;rgb:r/q/Q\x1b\\" "a", {key_named("a")}},        // OSC ended by ST
    {"foreign", "\x1bP1$r0m\x1b\\" "x", {key_named("x")}, {"DCS 1$r0m"}},  // DCS: a DECRQSS reply
    {"foreign", "\x1b_Gi=1;OK\x1b\\", {}},                               // APC
    {"foreign", "\x1b^private\x1b\\", {}},                                // PM
    {"foreign", "\x1bXsos\x1b\\", {}},                                     // SOS
    {"foreign", "\x1b]0;title\x1b[A", {KEY_UP}},             // a string cut short by a key
    {"foreign", "\x1b[M Q!" "q", {key_named("q")}},           // X10 mouse report at column 49
    {"foreign", "\x1bP1$r0m\x1b[A", {KEY_UP}},               // a DCS cut short: no reply
    {"foreign", "\x1b]0;\xc5\x9cq\x07" "x", {key_named("x")}},  // 9Ch continuing a character is no ST
    {"foreign", "\x1b]0;\xe2\x9c" "\x9cq\x07" "x", {key_named("x")}},
    {"foreign", "\x1b[M \xc2\x80\xc2\x81" "q", {key_named("q")}},  // X10 in UTF-8 (1005): column 96, row 97
    {"foreign", "\x1b[M \xc3\x80\xc3\xa9", {}},                 // column 160, row 169: no \xc3\xa9 typed
    {"foreign", "\x1b[M !\xc3" "q", {key_named("q")}},      // raw X10 at row 163
    {"foreign", "\x1b[M !\xc3", {}},
    {"foreign", "\x1b[M \x03", {key_named("Ctrl+C")}},      // no report has a control in it
    // A control byte ends whatever it comes in, and is the key it is.
    {"cut", "\x1b[1;\x03", {key_named("Ctrl+C")}},
    {"cut", "\x1b[<0;30\x03", {key_named("Ctrl+C")}},
    {"cut", "\x1b]11;rg\x03", {key_named("Ctrl+C")}},
    {"cut", "\x1bP1$r\x03", {key_named("Ctrl+C")}},
    {"cut", "\x1b]11;rg\r", {KEY_ENTER}},
    {"cut", "\x1b[[\x03", {key_named("Ctrl+C")}},
    {"cut", "\x9b" "1;\x1b", {KEY_ESC}},
    // Reports: a private marker, an intermediate byte, a first parameter no
    // key has.  None of their bytes may act.
    {"report", "\x1b[?2026;2$y" "x", {key_named("x")}, {"CSI ?2026;2$y"}},   // mode report
    {"report", "\x1b[2026;2$y" "x", {key_named("x")}},                       // its ANSI form
    {"report", "\x1b[?1;2c", {}, {"CSI ?1;2c"}},                             // device attributes
    {"report", "\x1b[>41;379;0c", {}, {"CSI >41;379;0c"}},
    {"report", "\x1b[?1u", {}, {"CSI ?1u"}},                                 // kitty's flags
    {"report", "\x1b[?" + repeat("1;", 40) + "1c", {}, {"CSI ?" + repeat("1;", 40) + "1c"}},  // longer than any key
    {"report", "\x1b[5;1R", {}},                     // the cursor at row 5: no F3
    {"report", "\x1b[12;1P", {}},                    // no F1
    {"report", "\x1b[1;1R", {}},                     // the cursor at the top left: no modifier said
    {"report", "\x1b[2;5A", {}},
    {"report", "\x1b[1;5;1A", {}},
    {"report", "\x1b[3;5;1~", {}},
    {"report", "\x1b[8;25;80t", {}},
    {"report", "\x1b[0n", {}},
    {"report", "\x1b[1 q", {}},
    // Malformed sequences go whole, up to their final byte.
    {"malformed", "\x1b[<0;30;9$m", {}},             // an intermediate in a mouse report
    {"malformed", "\x1b[1;2$5A" "q", {key_named("q")}},   // a parameter after an intermediate
    {"malformed", "\x1b[1?5A", {}},                  // a marker not first
    {"malformed", "\x1b[?1;2$5c", {}},
    {"report", "\x1b[" + repeat("1;", 20) + "A", {}},     // more parameters than a key has
    // Replies in strings: DCS to the reply sink, cut to its bound.
    {"reply", "\x1bP1+r524742=382F382F38\x1b\\", {}, {"DCS 1+r524742=382F382F38"}},  // XTGETTCAP
    {"reply", "\x1bP1$r0;1m\x1b\\" "x", {key_named("x")}, {"DCS 1$r0;1m"}},          // DECRQSS
    {"reply", "\x1bP0$r\x1b\\", {}, {"DCS 0$r"}},
    {"reply", "\x1bP1$r0m\x07", {}, {"DCS 1$r0m"}},
    {"reply", "\x1bP" + std::string(300, 'A') + "\x1b\\", {}, {"DCS " + std::string(256, 'A') + " (cut)"}},
    {"reply", "\x1bP" + std::string(256, 'A') + "\x1b\\", {}, {"DCS " + std::string(256, 'A')}},
    // 8-bit introducers: stray continuation bytes in UTF-8, so never a
    // character; and their UTF-8 forms.
    {"c1", "\x9b" "A", {KEY_UP}},
    {"c1", "\x8f" "P", {KEY_F1}},
    {"c1", "\x9b" "15~", {KEY_F5}},
    {"c1", "\x9b?2026;2$y" "x", {key_named("x")}, {"CSI ?2026;2$y"}},
    {"c1", "\x9d" "11;rgb:0000/0000/0000\x9c" "x", {key_named("x")}},
    {"c1", "\x9d" "11;rgb:0000/0000/0000\x1b\\" "x", {key_named("x")}},
    {"c1", "\x1b]11;rgb:0000/0000/0000\x9c" "x", {key_named("x")}},
    {"c1", "\x90" "1$r0m\x9c", {}, {"DCS 1$r0m"}},
    {"c1", "\x98" "sos\x9c" "x", {key_named("x")}},
    {"c1", "\x9e" "pm\x9c" "x", {key_named("x")}},
    {"c1", "\x9f" "apc\x9c" "x", {key_named("x")}},
    {"c1", "\x9c" "x", {key_named("x")}},               // an ST with no string
    {"c1", "\x85" "x", {key_named("x")}},               // another C1 control
    {"c1", "\x9b", {}},                                  // given up
    {"c1", "\xc2\x9b" "B", {KEY_DOWN}},
    {"c1", "\xc2\x9d" "0;t\xc2\x9c" "x", {key_named("x")}},
    {"c1", "\xc2\x90" "1$r0m\xc2\x9c", {}, {"DCS 1$r0m"}},
    {"c1", "\xe2\x95\x9b", {key_named("Char BEh")}},    // 9Bh continuing a character: U+255B
    // SGR mouse reports: ESC [ < button ; column ; row, M pressed, m released.
    // A click is told at its release, a wheel turn at its press.
    {"mouse", "\x1b[<0;1;1m", {mouse_word(MOUSE_LEFT_CLICK, 0, 0)}},
    {"mouse", "\x1b[<0;80;25m", {mouse_word(MOUSE_LEFT_CLICK, 24, 79)}},
    {"mouse", "\x1b[<2;35;22m", {mouse_word(MOUSE_RIGHT_CLICK, 21, 34)}},
    {"mouse", "\x1b[<64;10;5M", {mouse_word(MOUSE_WHEEL_UP, 4, 9)}},
    {"mouse", "\x1b[<65;10;5M", {mouse_word(MOUSE_WHEEL_DOWN, 4, 9)}},
    {"mouse", "\x1b[<16;3;4m", {mouse_word(MOUSE_LEFT_CLICK, 3, 2)}},         // Ctrl held: the same click
    {"mouse", "\x1b[<0;3;4M\x1b[<0;3;4m", {mouse_word(MOUSE_LEFT_CLICK, 3, 2)}},  // press, release: one click
    {"mouse", "a\x1b[<0;3;4mb", {key_named("a"), mouse_word(MOUSE_LEFT_CLICK, 3, 2), key_named("b")}},
    {"mouse", "\x1b[<0;3;4M", {}},                    // a press alone
    {"mouse", "\x1b[<64;3;4m", {}},                   // a wheel's release
    {"mouse", "\x1b[<1;3;4m", {}},                    // the middle button
    {"mouse", "\x1b[<66;3;4M", {}},                   // a sideways wheel
    {"mouse", "\x1b[<128;3;4m", {}},                  // an extra button
    {"mouse", "\x1b[<32;3;4M", {}},                   // a drag
    {"mouse", "\x1b[<35;3;4M", {}},                   // a move with no button
    {"mouse", "\x1b[<0;81;1m", {}},                   // right of the page
    {"mouse", "\x1b[<0;1;26m", {}},                   // below it
    {"mouse", "\x1b[<0;0;1m", {}},                    // column 0 is no column
    {"mouse", "\x1b[<0;1;0m", {}},
    {"mouse", "\x1b[<0;99999999999;5m", {}},          // a number past any screen
    {"mouse", "\x1b[<0;5m", {}},                      // a parameter short
    {"mouse", "\x1b[<0;5;5;5m", {}},                  // one too many
    {"mouse", "\x1b[<;5;5m", {}},                     // an empty one
    {"mouse", "\x1b[<0:1;5;5m", {}},                  // a sub-parameter
    {"mouse", "\x1b[<0;5;5 m", {}},                   // an intermediate byte
    {"mouse", "\x1b[<<0;5;5m", {}},
    {"mouse", "\x1b[0;5;5M", {}},                     // the urxvt form, never asked for
    {"mouse", "\x1b[<0;5;5", {}},                     // cut short, given up after the Esc wait
    {"mouse", "\x1b[<0;5\x1b[A", {KEY_UP}},           // cut short by a key
    {"mouse", "\x1b[<0;5;5q", {}, {"CSI <0;5;5q"}},   // another final: some report, no click
};

std::string describe(const KeyCase& c) {
    std::string text = std::string(c.family) + " bytes";
    char hex[4];
    for (std::size_t i = 0; i < c.bytes.size() && i < 24; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", static_cast<uint8_t>(c.bytes[i]));
        text += hex;
    }
    return c.bytes.size() > 24 ? text + " ..." : text;
}

// Catches a wrong or missing key word for a sequence a terminal sends, a
// reply taken for keys or not handed on, and an observer that misses or
// repeats a unit.
TEST(KeyDecoder, DecodesEveryFamily) {
    for (const KeyCase& c : key_cases) {
        Decoded got = decode_all({c.bytes});
        EXPECT_EQ(got.keys, c.keys) << describe(c);
        EXPECT_EQ(got.replies, c.replies) << describe(c);
        expect_accounted(got, c.bytes, describe(c));
    }
}

// Catches a decoder that needs a whole sequence in one read.
TEST(KeyDecoder, SequencesSplitAcrossReads) {
    for (const KeyCase& c : key_cases) {
        for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
            Decoded got = decode_all({c.bytes.substr(0, cut), c.bytes.substr(cut)});
            EXPECT_EQ(got.keys, c.keys) << describe(c) << ", cut at " << cut;
            EXPECT_EQ(got.replies, c.replies) << describe(c) << ", cut at " << cut;
        }
        std::vector<std::string> bytes;
        for (char b : c.bytes) bytes.push_back(std::string(1, b));
        Decoded got = decode_all(bytes);
        EXPECT_EQ(got.keys, c.keys) << describe(c) << ", byte by byte";
        EXPECT_EQ(got.replies, c.replies) << describe(c) << ", byte by byte";
        expect_accounted(got, c.bytes, describe(c) + ", byte by byte");
    }
}

// In a locale outside UTF-8, the locale says which bytes 80h-9Fh are
// characters: in Latin-1 none is, they are the C1 controls; in Windows'
// Latin code page most are (9Ch is oe), a few are left undefined (90h).
struct LegacyCase {
    const char* what;
    const qvtest::TestLocale& (*locale)();
    std::string bytes;
    std::vector<uint16_t> keys;
};

void PrintTo(const LegacyCase& c, std::ostream* out) { *out << c.what; }

const qvtest::TestLocale& cp1252_locale() { return qvtest::test_locale("en_US.CP1252", "CP1252"); }

const LegacyCase legacy_cases[] = {
    {"Latin-1 8-bit CSI", qvtest::latin1_locale, "\x9b" "B", {KEY_DOWN}},
    {"Latin-1 8-bit CSI reply", qvtest::latin1_locale, "\x9b?2026;2$y" "x", {key_named("x")}},
    {"Latin-1 8-bit DCS ended by ESC backslash", qvtest::latin1_locale, "\x90" "1$r0m\x1b\\" "x", {key_named("x")}},
    {"Latin-1 8-bit DCS ended by 9Ch", qvtest::latin1_locale, "\x90" "1$r0m\x9c" "x", {key_named("x")}},  // 9Ch is ST here
    {"Latin-1 e acute", qvtest::latin1_locale, "\xe9", {key_named("Char 82h")}},
    // 9Ch is a character, so no ST: the string runs on and is given up.
    {"CP1252 8-bit DCS with oe in it", cp1252_locale, "\x90" "1$r0m\x9c" "x", {}},
    {"CP1252 oe", cp1252_locale, "\x9c" "x", {key_named("x")}},  // no code page 437 byte, and no introducer
};

using EightBitIn = qvtest::InLocale<LegacyCase>;

// Catches 8-bit introducers not recognised where the locale has no
// character for them, or a character of the locale taken for one.
TEST_P(EightBitIn, IntroducersOnlyWhereTheLocaleHasNoCharacter) {
    const LegacyCase& c = GetParam();
    Watched watched;
    watched.decoder.set_legacy_input(locale_.get());
    watched.feed(c.bytes, 0);
    EXPECT_EQ(watched.finish(LONG_AFTER).keys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(Locales, EightBitIn, ::testing::ValuesIn(legacy_cases), NameByWhat());

// Input with pauses: each read at its time (ms), the decoder's waits
// expired as the terminal layer expires them, before every read.
struct Read {
    int64_t at;
    std::string bytes;
};

struct TimedCase {
    const char* what;
    std::vector<Read> reads;
    std::vector<uint16_t> keys;
    std::vector<std::string> replies = {};
};

const TimedCase timed_cases[] = {
    {"Esc, then a key inside the Esc wait", {{0, "\x1b"}, {34, "[B"}}, {KEY_DOWN}},
    {"Esc, then a key after it", {{0, "\x1b"}, {35, "[B"}}, {KEY_ESC, key_named("["), key_named("B")}},
    {"ESC [, then its final inside the Esc wait", {{0, "\x1b["}, {34, "B"}}, {KEY_DOWN}},
    {"ESC [, then a key after the Esc wait", {{0, "\x1b["}, {35, "B"}}, {KEY_ESC, key_named("["), key_named("B")}},
    {"a mouse report paused inside", {{0, "\x1b[<0;30;"}, {50, "11m"}}, {mouse_word(MOUSE_LEFT_CLICK, 10, 29)}},
    {"a mouse press paused inside", {{0, "\x1b[<0;30;"}, {999, "11M"}}, {}},
    {"a string paused inside", {{0, "\x1b]11;rg"}, {50, "b:0000/0000/0000\x1b\\"}}, {}},
    {"a string paused just short of the report wait", {{0, "\x1b]11;rg"}, {999, "b:0000/0000/0000\x07"}}, {}},
    {"a string's ST paused inside", {{0, "\x1b]0;t\x1b"}, {500, "\\" "x"}}, {key_named("x")}},
    {"a reply paused inside", {{0, "\x1bP1$r"}, {500, "0m\x1b\\"}}, {}, {"DCS 1$r0m"}},
    {"an 8-bit CSI paused", {{0, "\x9b"}, {500, "A"}}, {KEY_UP}},
    {"a character paused inside", {{0, "\xc3"}, {500, "\xa9"}}, {key_named("Char 82h")}},
    {"a parameter paused", {{0, "\x1b[1;5"}, {500, "A"}}, {KEY_CTRL_UP}},
    // Given up after the report wait: dropped whole, and a burst that is
    // its late end is dropped too.
    {"the late end of a mouse report", {{0, "\x1b[<0;30;"}, {1000, "11m"}}, {}},
    {"the late end of a string", {{0, "\x1b]11;rg"}, {1500, "b:0000/0000/0000\x1b\\"}}, {}},
    {"the late end of a reply", {{0, "\x1bP1$r"}, {1999, "0m\x1b\\" "q"}}, {key_named("q")}},
    {"the late ST", {{0, "\x1b]0;t\x1b"}, {1200, "\\"}}, {}},
    {"the late end of an 8-bit CSI", {{0, "\x9b?1;"}, {1500, "2c"}}, {}},
    // What follows a give-up and is no late end of it is typed.
    {"a key after a given-up string", {{0, "\x1b]11;rg"}, {1500, "q"}}, {key_named("q")}},
    {"keys typed one by one after it", {{0, "\x1b]11;rg"}, {1500, "b:00"}, {1600, "q"}},
     {key_named("b"), key_named(":"), key_named("0"), key_named("0"), key_named("q")}},
    {"Esc after it", {{0, "\x1b]11;rg"}, {1500, "\x1b"}}, {KEY_ESC}},
    {"Ctrl-C after it", {{0, "\x1b]11;rg"}, {1500, "\x03"}}, {key_named("Ctrl+C")}},
    {"a key after the late-end wait", {{0, "\x1b]11;rg"}, {2000, "b:0\x1b\\"}},
     {key_named("b"), key_named(":"), key_named("0"), KEY_ESC, key_named("\\")}},
    {"a key sequence after a given-up report", {{0, "\x1b[<0;30;"}, {1500, "\x1b[A"}}, {KEY_UP}},
    // The price of dropping a late end: a final byte typed within the
    // late-end wait of a broken report ends it.
    {"a letter after a given-up report", {{0, "\x1b[<0;30;"}, {1500, "q"}}, {}},
    {"a character given up", {{0, "\xc3"}, {1000, "\xa9" "a"}}, {key_named("a")}},
};

Decoded decode_timed(const std::vector<Read>& reads, bool byte_by_byte) {
    Watched watched;
    for (const Read& r : reads) {
        watched.decoder.expire(r.at);
        if (!byte_by_byte) watched.feed(r.bytes, r.at);
        else
            for (char b : r.bytes) watched.feed(std::string(1, b), r.at);
    }
    return watched.finish(reads.back().at + LONG_AFTER);
}

// Catches a pause inside a report or string making its tail typed keys, a
// late end of a given-up one typed, and keys after a give-up lost.
TEST(KeyDecoder, PausesDecideOnlyWhatTheyMayDecide) {
    for (const TimedCase& c : timed_cases) {
        std::string input;
        for (const Read& r : c.reads) input += r.bytes;
        for (bool byte_by_byte : {false, true}) {
            Decoded got = decode_timed(c.reads, byte_by_byte);
            EXPECT_EQ(got.keys, c.keys) << c.what << (byte_by_byte ? ", byte by byte" : "");
            EXPECT_EQ(got.replies, c.replies) << c.what;
            expect_accounted(got, input, c.what);
        }
    }
}

// Catches a lone Esc left waiting for ever, or a sequence broken by the timer.
TEST(KeyDecoder, EscTimeoutBothSides) {
    const uint8_t esc = 0x1B;
    const uint8_t rest[] = {'[', 'A'};
    uint16_t key = 0;

    KeyDecoder inside;
    inside.feed(&esc, 1, 1000);
    EXPECT_EQ(inside.deadline(), 1000 + KEY_ESC_TIMEOUT_MS);
    inside.expire(1000 + KEY_ESC_TIMEOUT_MS - 1);
    EXPECT_TRUE(inside.empty());
    inside.feed(rest, 2, 1000 + KEY_ESC_TIMEOUT_MS - 1);
    ASSERT_TRUE(inside.pop(&key));
    EXPECT_EQ(key, KEY_UP);
    EXPECT_TRUE(inside.empty());
    EXPECT_EQ(inside.deadline(), -1);

    KeyDecoder outside;
    outside.feed(&esc, 1, 1000);
    outside.expire(1000 + KEY_ESC_TIMEOUT_MS);
    ASSERT_TRUE(outside.pop(&key));
    EXPECT_EQ(key, KEY_ESC);
    outside.feed(rest, 2, 1000 + KEY_ESC_TIMEOUT_MS + 1);
    ASSERT_TRUE(outside.pop(&key));
    EXPECT_EQ(key, key_named("["));
    ASSERT_TRUE(outside.pop(&key));
    EXPECT_EQ(key, key_named("A"));

    // Answered within 50 ms, as a person expects.
    EXPECT_LE(KEY_ESC_TIMEOUT_MS, 50);
}

// Catches an answer the program asked for, split by the link right after its
// Esc, read as the Esc key and typed text (Esc quits the main menu, the
// text's letters choose items); and a person's Esc kept back for longer
// than the window in which an answer is awaited.
TEST(KeyDecoder, AnAwaitedAnswerSplitAfterItsEscIsNoKey) {
    const std::string answer = "\x1b[?62;22c";
    struct Split {
        const char* what;
        int64_t due;      // the answer awaited until then (-1: none)
        std::size_t cut;  // bytes in the first read; the rest 300 ms later
        std::vector<uint16_t> keys;
        std::vector<std::string> replies;
    };
    const std::vector<uint16_t> typed = {KEY_ESC,         key_named("["), key_named("?"),
                                         key_named("6"),  key_named("2"), key_named(";"),
                                         key_named("2"),  key_named("2"), key_named("c")};
    const Split splits[] = {
        {"awaited, cut after ESC", 1000, 1, {}, {"CSI ?62;22c"}},
        {"awaited, cut after ESC [", 1000, 2, {}, {"CSI ?62;22c"}},
        {"not awaited: Esc and text, as typed", -1, 1, typed, {}},
        {"no longer awaited when the rest comes", 200, 1, typed, {}},
    };
    for (const Split& c : splits) {
        Watched w;
        w.decoder.await_reply_until(c.due);
        w.feed(answer.substr(0, c.cut), 0);
        w.decoder.expire(299);
        w.feed(answer.substr(c.cut), 300);
        Decoded got = w.finish(LONG_AFTER);
        EXPECT_EQ(got.keys, c.keys) << c.what;
        EXPECT_EQ(got.replies, c.replies) << c.what;
    }

    // A person's Esc while an answer is awaited acts once the window is
    // over, never later than the report wait; after it, by the Esc wait.
    const uint8_t esc = 0x1B;
    uint16_t key = 0;
    KeyDecoder awaiting;
    awaiting.await_reply_until(500);
    awaiting.feed(&esc, 1, 100);
    EXPECT_EQ(awaiting.deadline(), 500);
    awaiting.expire(500);
    ASSERT_TRUE(awaiting.pop(&key));
    EXPECT_EQ(key, KEY_ESC);
    awaiting.feed(&esc, 1, 600);
    EXPECT_EQ(awaiting.deadline(), 600 + KEY_ESC_TIMEOUT_MS);

    KeyDecoder far;
    far.await_reply_until(100000);
    far.feed(&esc, 1, 0);
    EXPECT_EQ(far.deadline(), KEY_REPORT_TIMEOUT_MS);
}

// Catches keys dropped when more are typed ahead than the queue holds: the
// terminal layer feeds no more than room() and leaves the rest unread.  The
// second burst ends a string with an Esc that is no ST, which hands the Esc
// back as a key of its own.
TEST(KeyDecoder, RoomKeepsEveryKeyOfALongBurst) {
    struct Burst {
        std::string bytes;
        std::vector<uint16_t> keys;
    };
    std::vector<uint16_t> downs_then_e(100, KEY_DOWN);
    downs_then_e.insert(downs_then_e.end(), 100, key_named("Char 82h"));
    std::vector<uint16_t> letters_then_escape(125, key_named("a"));
    letters_then_escape.insert(letters_then_escape.end(), {KEY_ESC, key_named("q"), key_named("b"), key_named("c")});
    const Burst bursts[] = {
        {repeat("\x1b[B", 100) + repeat("\xc3\xa9", 100), downs_then_e},
        // The string's Esc waits for its next byte with the queue all but full.
        {repeat("a", 125) + "\x1b]0;x\x1bqbc", letters_then_escape},
    };
    for (const Burst& burst : bursts) {
        KeyDecoder decoder;
        std::vector<uint16_t> keys;
        std::size_t fed = 0;
        // The queue is left to fill: a key is taken only when room() is 0.
        while (fed < burst.bytes.size() || !decoder.empty()) {
            std::size_t n = std::min(decoder.room(), burst.bytes.size() - fed);
            decoder.feed(reinterpret_cast<const uint8_t*>(burst.bytes.data()) + fed, n, 0);
            fed += n;
            uint16_t key = 0;
            bool popped = (decoder.room() == 0 || fed == burst.bytes.size()) && decoder.pop(&key);
            if (popped) keys.push_back(key);
            ASSERT_TRUE(n > 0 || popped) << "stuck after " << fed << " bytes";
        }
        EXPECT_EQ(keys, burst.keys) << burst.bytes.substr(0, 12);
    }
}

// Catches a control string or long sequence that never ends taking every
// later key with it, or one given up at the Esc wait, whose tail then types.
TEST(KeyDecoder, UnendedStringIsGivenUpAfterTheReportWait) {
    KeyDecoder decoder;
    const std::string osc = "\x1b]11;rgb:";
    decoder.feed(reinterpret_cast<const uint8_t*>(osc.data()), osc.size(), 1000);
    EXPECT_EQ(decoder.deadline(), 1000 + KEY_REPORT_TIMEOUT_MS);
    decoder.expire(1000 + KEY_REPORT_TIMEOUT_MS - 1);
    decoder.feed(reinterpret_cast<const uint8_t*>("q"), 1, 1000 + KEY_REPORT_TIMEOUT_MS - 1);
    uint16_t key = 0;
    EXPECT_FALSE(decoder.pop(&key));  // still the string's
    decoder.expire(1000 + 2 * KEY_REPORT_TIMEOUT_MS - 1);
    // Given up; a late end is looked for until the report wait passes again.
    EXPECT_EQ(decoder.deadline(), 1000 + 3 * KEY_REPORT_TIMEOUT_MS - 1);
    decoder.expire(1000 + 3 * KEY_REPORT_TIMEOUT_MS - 1);
    EXPECT_EQ(decoder.deadline(), -1);
    decoder.feed(reinterpret_cast<const uint8_t*>("q"), 1, 5000);
    ASSERT_TRUE(decoder.pop(&key));
    EXPECT_EQ(key, key_named("q"));
}

// The observer's view of a mixed read, unit by unit.
struct SeenUnit {
    std::string bytes;
    KeyUnit::Kind kind;
    uint16_t word;
    bool has_reason;
    int64_t at;
    bool operator==(const SeenUnit&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SeenUnit& u) {
    out << "{";
    for (char b : u.bytes) out << std::hex << int(static_cast<uint8_t>(b)) << " ";
    return out << "kind " << int(u.kind) << " word " << u.word << (u.has_reason ? " why" : "") << " at "
               << std::dec << u.at << "}";
}

// Catches a trace that would show a key the queue never got, a reply as a
// key, or a unit decided by the Esc wait stamped with the time of its bytes.
TEST(KeyDecoder, ObserverSeesEachUnitAsDecided) {
    using Kind = KeyUnit::Kind;
    std::vector<SeenUnit> seen;
    KeyDecoder decoder;
    decoder.set_observer([&seen](const KeyUnit& u) {
        seen.push_back({std::string(reinterpret_cast<const char*>(u.bytes), u.length), u.kind, u.word,
                        u.reason != nullptr, u.at});
    });
    const std::string input = "a\x1b\x1b[B\x1b[?1;2c\x1b]0;t\x07\xe2\x82\xac\x1b[5;1R\x1b";
    decoder.feed(reinterpret_cast<const uint8_t*>(input.data()), input.size(), 100);
    decoder.expire(100 + KEY_ESC_TIMEOUT_MS);
    const std::vector<SeenUnit> expected = {
        {"a", Kind::KEY, key_named("a"), false, 100},
        {"\x1b", Kind::KEY, KEY_ESC, false, 100},
        {"\x1b[B", Kind::KEY, KEY_DOWN, false, 100},
        {"\x1b[?1;2c", Kind::REPLY, 0, false, 100},
        {"\x1b]0;t\x07", Kind::DROPPED, 0, true, 100},
        {"\xe2\x82\xac", Kind::DROPPED, 0, true, 100},
        {"\x1b[5;1R", Kind::DROPPED, 0, true, 100},
        {"\x1b", Kind::KEY, KEY_ESC, false, 100 + KEY_ESC_TIMEOUT_MS},
    };
    EXPECT_EQ(seen, expected);
}

// Catches keys lost or reordered when several come in one read.
TEST(KeyDecoder, TypedAheadKeysKeepTheirOrder) {
    EXPECT_EQ(decode({"x\x1b[Ay\x1bOP\r"}),
              (std::vector<uint16_t>{key_named("x"), KEY_UP, key_named("y"), KEY_F1, KEY_ENTER}));
    // peek leaves the key in place
    KeyDecoder decoder;
    decoder.feed(reinterpret_cast<const uint8_t*>("q"), 1, 0);
    uint16_t key = 0;
    ASSERT_TRUE(decoder.front(&key));
    ASSERT_TRUE(decoder.front(&key));
    ASSERT_TRUE(decoder.pop(&key));
    EXPECT_EQ(key, key_named("q"));
    EXPECT_FALSE(decoder.pop(&key));
}

}  // namespace
