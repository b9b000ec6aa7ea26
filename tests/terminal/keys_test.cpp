// Terminal input bytes to key words, one row per key and terminal family.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/terminal/term_keys.h"
#include "tests/support/repeat.h"

namespace {

struct KeyCase {
    const char* family;
    std::string bytes;
    std::vector<uint16_t> keys;
};

std::vector<uint16_t> decode(const std::vector<std::string>& reads, bool settle = true) {
    KeyDecoder decoder;
    for (const std::string& r : reads)
        decoder.feed(reinterpret_cast<const uint8_t*>(r.data()), r.size(), 0);
    if (settle) decoder.expire(KEY_ESC_TIMEOUT_MS);
    std::vector<uint16_t> keys;
    uint16_t key = 0;
    while (decoder.pop(&key)) keys.push_back(key);
    return keys;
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
    // Alt as an Esc prefix.
    {"meta", "\x1b" "a", {key_named("Alt+A")}},
    {"meta", "\x1b" "Z", {key_named("Alt+Z")}},  // ESC X opens a string (SOS): no Alt+X
    {"meta", "\x1b" "1", {key_named("Alt+1")}},
    {"meta", "\x1b" "=", {key_named("Alt+=")}},
    {"meta", "\x1b\x7f", {KEY_ALT_BACKSPACE}},
    {"meta", "\x1b\r", {KEY_ALT_ENTER}},
    {"any", "\x1b\x1b", {KEY_ESC, KEY_ESC}},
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
    {"xterm", "\x1bOM", {KEY_ENTER}},         // application keypad Enter
    {"xterm", "\x1bOp", {KEY_PAD_0}},
    {"xterm", "\x1bOw", {KEY_PAD_7}},
    {"xterm", "\x1bOk", {key_named("Keypad +")}},
    {"xterm", "\x1bOm", {key_named("Keypad -")}},
    {"xterm", "\x1bOj", {key_named("Keypad *")}},
    {"xterm", "\x1b[E", {KEY_CENTRE}},
    {"xterm", "\x1b[?1;2c", {}},            // a device report is no key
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
    {"rxvt", "\x1b\x1b[A", {KEY_ALT_UP}},       // Alt+Up as an Esc prefix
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
    {"foreign", "\x1bP1$r0m\x1b\\" "x", {key_named("x")}},               // DCS: a DECRQSS reply
    {"foreign", "\x1b_Gi=1;OK\x1b\\", {}},                               // APC
    {"foreign", "\x1b^private\x1b\\", {}},                                // PM
    {"foreign", "\x1bXsos\x1b\\", {}},                                     // SOS
    {"foreign", "\x1b]0;title\x1b[A", {KEY_UP}},             // a string cut short by a key
    {"foreign", "\x1b[M Q!" "q", {key_named("q")}},           // X10 mouse report at column 49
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
    {"mouse", "\x1b[<0;5;5q", {}},                    // another final: some report, no click
};

// Catches a wrong or missing key word for a sequence a terminal sends.
TEST(KeyDecoder, DecodesEveryFamily) {
    for (const KeyCase& c : key_cases) {
        EXPECT_EQ(decode({c.bytes}), c.keys) << c.family << " bytes of length " << c.bytes.size()
                                             << " starting " << std::hex
                                             << int(static_cast<uint8_t>(c.bytes[0]));
    }
}

// Catches a decoder that needs a whole sequence in one read.
TEST(KeyDecoder, SequencesSplitAcrossReads) {
    for (const KeyCase& c : key_cases) {
        for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
            std::vector<std::string> reads = {c.bytes.substr(0, cut), c.bytes.substr(cut)};
            EXPECT_EQ(decode(reads), c.keys) << c.family << " cut at " << cut;
        }
        // One byte per read.
        std::vector<std::string> bytes;
        for (char b : c.bytes) bytes.push_back(std::string(1, b));
        EXPECT_EQ(decode(bytes), c.keys) << c.family << " byte by byte";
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

// Catches keys dropped when more are typed ahead than the queue holds: the
// terminal layer feeds no more than room() and leaves the rest unread.
TEST(KeyDecoder, RoomKeepsEveryKeyOfALongBurst) {
    const std::string burst = repeat("\x1b[B", 100) + repeat("\xc3\xa9", 100);
    KeyDecoder decoder;
    std::vector<uint16_t> keys;
    std::size_t fed = 0;
    while (fed < burst.size() || !decoder.empty()) {
        std::size_t n = std::min(decoder.room(), burst.size() - fed);
        decoder.feed(reinterpret_cast<const uint8_t*>(burst.data()) + fed, n, 0);
        fed += n;
        uint16_t key = 0;
        bool popped = decoder.pop(&key);
        if (popped) keys.push_back(key);
        ASSERT_TRUE(n > 0 || popped) << "stuck after " << fed << " bytes";
    }
    std::vector<uint16_t> expected(100, KEY_DOWN);
    expected.insert(expected.end(), 100, key_named("Char 82h"));
    EXPECT_EQ(keys, expected);
}

// Catches a control string or long sequence that never ends taking every
// later key with it: the Esc wait gives it up.
TEST(KeyDecoder, UnendedStringIsGivenUpAfterTheEscWait) {
    KeyDecoder decoder;
    const std::string osc = "\x1b]11;rgb:";
    decoder.feed(reinterpret_cast<const uint8_t*>(osc.data()), osc.size(), 1000);
    EXPECT_EQ(decoder.deadline(), 1000 + KEY_ESC_TIMEOUT_MS);
    decoder.expire(1000 + KEY_ESC_TIMEOUT_MS);
    EXPECT_EQ(decoder.deadline(), -1);
    decoder.feed(reinterpret_cast<const uint8_t*>("q"), 1, 2000);
    uint16_t key = 0;
    ASSERT_TRUE(decoder.pop(&key));
    EXPECT_EQ(key, key_named("q"));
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
