// Terminal input bytes to key words, one row per key and terminal family.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/terminal/term_keys.h"

namespace {

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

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
    {"any", "a", {0x1E61}},
    {"any", "A", {0x1E41}},
    {"any", "z", {0x2C7A}},
    {"any", "1", {0x0231}},
    {"any", "!", {0x0221}},
    {"any", "@", {0x0340}},
    {"any", "0", {0x0B30}},
    {"any", "-", {0x0C2D}},
    {"any", "_", {0x0C5F}},
    {"any", "=", {0x0D3D}},
    {"any", "+", {0x0D2B}},
    {"any", "[", {0x1A5B}},
    {"any", "}", {0x1B7D}},
    {"any", ";", {0x273B}},
    {"any", "\"", {0x2822}},
    {"any", "`", {0x2960}},
    {"any", "~", {0x297E}},
    {"any", "\\", {0x2B5C}},
    {"any", "|", {0x2B7C}},
    {"any", "<", {0x333C}},
    {"any", "/", {0x352F}},
    {"any", "?", {0x353F}},
    {"any", " ", {0x3920}},
    {"any", "*", {0x092A}},
    {"any", "\r", {0x1C0D}},
    {"any", "\n", {0x1C0A}},
    {"any", "\t", {0x0F09}},
    {"any", "\x7f", {0x0E08}},
    {"any", "\b", {0x0E08}},
    {"any", "\x03", {0x2E03}},   // Ctrl-C is a key
    {"any", "\x1a", {0x2C1A}},   // Ctrl-Z is a key
    {"any", "\x01", {0x1E01}},
    {"any", "\x1c", {0x2B1C}},
    {"any", std::string(1, '\0'), {0x0300}},
    {"any", "\x1b", {0x011B}},
    {"any", "ab", {0x1E61, 0x3062}},
    // Alt as an Esc prefix.
    {"meta", "\x1b" "a", {0x1E00}},
    {"meta", "\x1b" "Z", {0x2C00}},
    {"meta", "\x1b" "1", {0x7800}},
    {"meta", "\x1b" "=", {0x8300}},
    {"meta", "\x1b\x7f", {0x0E00}},
    {"meta", "\x1b\r", {0x1C00}},
    {"any", "\x1b\x1b", {0x011B, 0x011B}},
    // xterm, normal and application cursor modes, with modifiers.
    {"xterm", "\x1b[A", {0x4800}},
    {"xterm", "\x1b[B", {0x5000}},
    {"xterm", "\x1b[C", {0x4D00}},
    {"xterm", "\x1b[D", {0x4B00}},
    {"xterm", "\x1b[H", {0x4700}},
    {"xterm", "\x1b[F", {0x4F00}},
    {"xterm", "\x1bOA", {0x4800}},
    {"xterm", "\x1bOD", {0x4B00}},
    {"xterm", "\x1bOH", {0x4700}},
    {"xterm", "\x1bOF", {0x4F00}},
    {"xterm", "\x1b[1;5A", {0x8D00}},
    {"xterm", "\x1b[1;5D", {0x7300}},
    {"xterm", "\x1b[1;5C", {0x7400}},
    {"xterm", "\x1b[1;3B", {0xA000}},
    {"xterm", "\x1b[1;2A", {0x4800}},
    {"xterm", "\x1b[1;5H", {0x7700}},
    {"xterm", "\x1b[2~", {0x5200}},
    {"xterm", "\x1b[3~", {0x5300}},
    {"xterm", "\x1b[5~", {0x4900}},
    {"xterm", "\x1b[6~", {0x5100}},
    {"xterm", "\x1b[5;5~", {0x8400}},
    {"xterm", "\x1b[3;5~", {0x9300}},
    {"xterm", "\x1bOP", {0x3B00}},
    {"xterm", "\x1bOQ", {0x3C00}},
    {"xterm", "\x1bOR", {0x3D00}},
    {"xterm", "\x1bOS", {0x3E00}},
    {"xterm", "\x1b[15~", {0x3F00}},
    {"xterm", "\x1b[17~", {0x4000}},
    {"xterm", "\x1b[18~", {0x4100}},
    {"xterm", "\x1b[19~", {0x4200}},
    {"xterm", "\x1b[20~", {0x4300}},
    {"xterm", "\x1b[21~", {0x4400}},
    {"xterm", "\x1b[1;2P", {0x5400}},
    {"xterm", "\x1b[1;5P", {0x5E00}},
    {"xterm", "\x1b[1;3P", {0x6800}},
    {"xterm", "\x1b[15;2~", {0x5800}},
    {"xterm", "\x1b[21;5~", {0x6700}},
    {"xterm", "\x1b[21;3~", {0x7100}},
    {"xterm", "\x1bO2P", {0x5400}},
    {"xterm", "\x1b[Z", {0x0F00}},
    {"xterm", "\x1b[27;5;9~", {0x9400}},   // modifyOtherKeys Ctrl+Tab
    {"xterm", "\x1b[97;5u", {0x1E01}},     // CSI u Ctrl+a
    {"xterm", "\x1bOM", {0x1C0D}},         // application keypad Enter
    {"xterm", "\x1bOp", {0x5230}},
    {"xterm", "\x1bOw", {0x4737}},
    {"xterm", "\x1bOk", {0x4E2B}},
    {"xterm", "\x1bOm", {0x4A2D}},
    {"xterm", "\x1bOj", {0x372A}},
    {"xterm", "\x1b[E", {0x4C00}},
    {"xterm", "\x1b[?1;2c", {}},            // a device report is no key
    // tmux and screen
    {"tmux", "\x1b[1~", {0x4700}},
    {"tmux", "\x1b[4~", {0x4F00}},
    {"tmux", "\x1b[1;5B", {0x9100}},
    // rxvt
    {"rxvt", "\x1b[7~", {0x4700}},
    {"rxvt", "\x1b[8~", {0x4F00}},
    {"rxvt", "\x1b[11~", {0x3B00}},
    {"rxvt", "\x1b[14~", {0x3E00}},
    {"rxvt", "\x1b[a", {0x4800}},
    {"rxvt", "\x1bOd", {0x7300}},
    {"rxvt", "\x1bOc", {0x7400}},
    {"rxvt", "\x1b[5^", {0x8400}},
    {"rxvt", "\x1b[7^", {0x7700}},
    {"rxvt", "\x1b[3$", {0x5300}},
    {"rxvt", "\x1b[11^", {0x5E00}},
    {"rxvt", "\x1b[25~", {0x5600}},
    {"rxvt", "\x1b[34~", {0x5D00}},
    {"rxvt", "\x1b\x1b[A", {0x9800}},       // Alt+Up as an Esc prefix
    {"rxvt", "\x1b[23~", {0x8500}},
    // Linux console
    {"linux", "\x1b[[A", {0x3B00}},
    {"linux", "\x1b[[B", {0x3C00}},
    {"linux", "\x1b[[E", {0x3F00}},
    {"linux", "\x1b[1~", {0x4700}},
    {"linux", "\x1b[4~", {0x4F00}},
    {"linux", "\x1b[17~", {0x4000}},
    // UTF-8: the code page 437 character, or nothing.
    {"utf8", "\xc3\xa9", {0x0082}},           // e acute
    {"utf8", "\xc3\x87", {0x0080}},           // C cedilla
    {"utf8", "\xe2\x95\x90", {0x00CD}},       // box double horizontal
    {"utf8", "\xc3\xb1x", {0x00A4, 0x2D78}},  // n tilde, then x
    {"utf8", "\xe2\x82\xac", {}},             // euro sign: not in code page 437
    {"utf8", "\xf0\x9f\x98\x80", {}},         // emoji
    {"utf8", "\x80" "a", {0x1E61}},           // stray continuation byte
    {"utf8", "\xc0\xaf" "a", {0x1E61}},       // overlong '/': no character
    {"utf8", "\xed\xa0\x80" "a", {0x1E61}},   // a surrogate: no character
    {"utf8", "\xc3" "a", {0x1E61}},           // a lead byte cut short
    // Bursts: a read boundary anywhere must not turn a sequence into Esc
    // and stray letters that act.
    {"burst", repeat("\x1b[B", 22), std::vector<uint16_t>(22, 0x5000)},
    {"burst", repeat("\x1b[1;2A", 11), std::vector<uint16_t>(11, 0x4800)},
    // What a terminal sends that is no key: none of its bytes may act.
    {"foreign", "\x1b[" + std::string(70, '1') + "m" "a", {0x1E61}},  // too long: dropped whole
    {"foreign", "\x1b[" + std::string(70, ';') + "\x1b[A", {0x4800}},  // cut by the next one
    {"foreign", "\x1b]11;rgb:ffff/0000/0000\x07" "a", {0x1E61}},      // OSC ended by BEL
    {"foreign", "\x1b]4;1;rgb:r/q/Q\x1b\\" "a", {0x1E61}},          // OSC ended by ST
    {"foreign", "\x1bP1$r0m\x1b\\" "x", {0x2D78}},                 // DCS: a DECRQSS reply
    {"foreign", "\x1b_Gi=1;OK\x1b\\", {}},                         // APC
    {"foreign", "\x1b^private\x1b\\", {}},                          // PM
    {"foreign", "\x1bXsos\x1b\\", {}},                               // SOS
    {"foreign", "\x1b]0;title\x1b[A", {0x4800}},  // a string cut short by a key
    {"foreign", "\x1b[M Q!" "q", {0x1071}},        // X10 mouse report at column 49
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
    EXPECT_EQ(key, 0x4800);
    EXPECT_TRUE(inside.empty());
    EXPECT_EQ(inside.deadline(), -1);

    KeyDecoder outside;
    outside.feed(&esc, 1, 1000);
    outside.expire(1000 + KEY_ESC_TIMEOUT_MS);
    ASSERT_TRUE(outside.pop(&key));
    EXPECT_EQ(key, 0x011B);
    outside.feed(rest, 2, 1000 + KEY_ESC_TIMEOUT_MS + 1);
    ASSERT_TRUE(outside.pop(&key));
    EXPECT_EQ(key, 0x1A5B);
    ASSERT_TRUE(outside.pop(&key));
    EXPECT_EQ(key, 0x1E41);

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
    std::vector<uint16_t> expected(100, 0x5000);
    expected.insert(expected.end(), 100, 0x0082);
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
    EXPECT_EQ(key, 0x1071);
}

// Catches keys lost or reordered when several come in one read.
TEST(KeyDecoder, TypedAheadKeysKeepTheirOrder) {
    EXPECT_EQ(decode({"x\x1b[Ay\x1bOP\r"}),
              (std::vector<uint16_t>{0x2D78, 0x4800, 0x1579, 0x3B00, 0x1C0D}));
    // peek leaves the key in place
    KeyDecoder decoder;
    decoder.feed(reinterpret_cast<const uint8_t*>("q"), 1, 0);
    uint16_t key = 0;
    ASSERT_TRUE(decoder.front(&key));
    ASSERT_TRUE(decoder.front(&key));
    ASSERT_TRUE(decoder.pop(&key));
    EXPECT_EQ(key, 0x1071);
    EXPECT_FALSE(decoder.pop(&key));
}

}  // namespace
