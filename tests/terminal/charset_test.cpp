// Glyphs and typed bytes for terminals whose locale is not UTF-8.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/host_text.h"
#include "platform/keys.h"
#include "platform/terminal/term_charset.h"
#include "platform/terminal/term_keys.h"
#include "tests/support/param_name.h"
#include "tests/support/repeat.h"
#include "tests/support/test_locale.h"
#include "tests/terminal/line_sets.h"

using namespace qvtest;

namespace {

enum class Lines { NONE, XTERM, CONSOLE };

TermLineSet lines_of(Lines kind) {
    if (kind == Lines::XTERM) return xterm_lines();
    if (kind == Lines::CONSOLE) return console_lines();
    return {};
}

TermCharset build(const char* codeset, Lines kind) {
    TermCharset charset{};
    EXPECT_TRUE(term_charset_build(codeset, lines_of(kind), &charset)) << codeset;
    return charset;
}

const char* const LATIN1 = "ISO-8859-1";
const char* const ASCII = "ANSI_X3.4-1968";  // the C locale's name for it

struct GlyphCase {
    const char* codeset;
    Lines lines;
    uint8_t glyph;
    std::string bytes;
    bool line_drawing;
};

// Catches a frame glyph sent as UTF-8 or outside the line-drawing set, a
// double line with no single form, a character the locale has replaced by
// ASCII (or one it lacks sent anyway), arrows not as < ^ v >, a terminal's
// own line-drawing bytes ignored, or a control byte taken from terminfo.
TEST(TermCharset, EachGlyphTakesTheBestFormTheTerminalHas) {
    const GlyphCase cases[] = {
        {LATIN1, Lines::XTERM, 0xC4, "q", true},      // ─
        {LATIN1, Lines::XTERM, 0xCD, "q", true},      // ═ as ─
        {LATIN1, Lines::XTERM, 0xC9, "l", true},      // ╔ as ┌
        {LATIN1, Lines::XTERM, 0xBA, "x", true},      // ║ as │
        {LATIN1, Lines::XTERM, 0xD9, "j", true},      // ┘
        {LATIN1, Lines::XTERM, 0xB9, "u", true},      // ╣ as ┤
        {LATIN1, Lines::XTERM, 0xC5, "n", true},      // ┼
        {LATIN1, Lines::XTERM, 0xB1, "a", true},      // ▒: Latin-1 has none
        {LATIN1, Lines::XTERM, 0x82, "\xE9", false},  // é
        {LATIN1, Lines::XTERM, 0x9C, "\xA3", false},  // £: the locale's own before line drawing
        {LATIN1, Lines::XTERM, 0xF8, "\xB0", false},  // °
        {LATIN1, Lines::XTERM, 0x18, "^", false},     // ↑
        {LATIN1, Lines::XTERM, 0x19, "v", false},     // ↓
        {LATIN1, Lines::XTERM, 0x1A, ">", false},     // →
        {LATIN1, Lines::XTERM, 0x1B, "<", false},     // ←
        {LATIN1, Lines::XTERM, 0x41, "A", false},
        {LATIN1, Lines::XTERM, 0x00, " ", false},     // nul is a blank
        {ASCII, Lines::XTERM, 0x82, "e", false},      // é
        {ASCII, Lines::XTERM, 0xF8, "f", true},       // °: only the line-drawing set has it
        {ASCII, Lines::XTERM, 0xE1, "B", false},      // ß
        {ASCII, Lines::NONE, 0xC4, "-", false},
        {ASCII, Lines::NONE, 0xCD, "-", false},
        {ASCII, Lines::NONE, 0xB3, "|", false},
        {ASCII, Lines::NONE, 0xBA, "|", false},
        {ASCII, Lines::NONE, 0xDA, "+", false},
        {ASCII, Lines::NONE, 0xCE, "+", false},
        {ASCII, Lines::NONE, 0xF8, "o", false},
        {ASCII, Lines::NONE, 0x07, "*", false},       // •
        {ASCII, Lines::NONE, 0x7F, "?", false},       // ⌂: nothing near
        {ASCII, Lines::CONSOLE, 0xC4, "\xC4", true},
        {ASCII, Lines::CONSOLE, 0xBB, "\xBF", true},  // ╗ as the console's ┐
        {ASCII, Lines::CONSOLE, 0xF8, "o", false},    // its ° would be a control
    };
    for (const GlyphCase& c : cases) {
        TermCharset charset = build(c.codeset, c.lines);
        const TermGlyph& g = charset.glyphs[c.glyph];
        EXPECT_EQ(std::string(g.bytes, g.length), c.bytes)
            << c.codeset << " glyph " << std::hex << int(c.glyph);
        EXPECT_EQ(g.line_drawing, c.line_drawing) << c.codeset << " glyph " << std::hex << int(c.glyph);
    }
}

// Catches a control byte (C0, DEL, or C1, which 8-bit terminals obey) or a
// byte beyond ASCII in the C locale, for any glyph.
TEST(TermCharset, NoGlyphBecomesAControlOrLeavesTheCharacterSet) {
    for (const char* codeset : {LATIN1, ASCII, "KOI8-R", "EUC-JP", "NO-SUCH-CHARSET"}) {
        for (Lines kind : {Lines::NONE, Lines::XTERM, Lines::CONSOLE}) {
            TermCharset charset = build(codeset, kind);
            for (int glyph = 0; glyph < 256; ++glyph) {
                const TermGlyph& g = charset.glyphs[glyph];
                ASSERT_EQ(g.length, 1) << codeset << " glyph " << glyph;
                auto b = static_cast<uint8_t>(g.bytes[0]);
                EXPECT_TRUE(b >= 0x20 && b != 0x7F && !(b >= 0x80 && b <= 0x9F))
                    << codeset << " glyph " << glyph << " as " << int(b);
                if (codeset == ASCII && !g.line_drawing) {
                    EXPECT_LT(b, 0x80) << "glyph " << glyph;
                }
            }
        }
    }
    TermCharset unused{};
    EXPECT_FALSE(term_charset_build("UTF-8", lines_of(Lines::XTERM), &unused));
}

// The keys of bytes typed in a locale, read as these pieces, then settled.
std::vector<uint16_t> decode_in(const HostLocale& locale, const std::vector<std::string>& reads) {
    KeyDecoder decoder;
    decoder.set_legacy_input(&locale);
    for (const std::string& r : reads)
        decoder.feed(reinterpret_cast<const uint8_t*>(r.data()), r.size(), 0);
    decoder.expire(KEY_ESC_TIMEOUT_MS);
    std::vector<uint16_t> keys;
    uint16_t key = 0;
    while (decoder.pop(&key)) keys.push_back(key);
    return keys;
}

struct TypedCase {
    std::string bytes;
    std::vector<uint16_t> keys;
};

struct TypedLocale {
    const char* what;
    const TestLocale& (*locale)();
    std::vector<TypedCase> cases;
    // Characters and keys mixed, each split every way below.
    std::string mixed;
    std::vector<uint16_t> mixed_keys;
};

const TypedLocale typed_locales[] = {
    {"Latin-1", latin1_locale,
     {{"\xE9", {0x82}},                        // é
      {"\xE9" "a", {0x82, key_named("a")}},
      {"\xC4\xFC", {0x8E, 0x81}},             // Ä ü
      {"\xA3", {0x9C}},                       // £
      {"\xBE" "b", {key_named("b")}},         // ¾: none in code page 437
      {"\x85", {}},                           // a C1 control
      {"\xC3\xA9", {}},                       // Ã ©, not a UTF-8 é: neither is in code page 437
      {"\x1b[A" "\xE9", {KEY_UP, 0x82}}},
     "a\xE9\x1b[B\xA3", {key_named("a"), 0x82, KEY_DOWN, 0x9C}},
    {"C locale", c_locale,
     {{"\xE9" "a", {0xE9, key_named("a")}},   // no meaning in ASCII: the code page 437 byte, as /H stores it
      {"\x82\x9B", {0x82, 0x9B}}},
     "\x82" "a\x1b[A", {0x82, key_named("a"), KEY_UP}},
    {"Big5", big5_locale,
     {{"\xA5\x44", {}},                       // 主: none in code page 437, and its second byte is no D
      {"\xA2\x58", {0xF8}},                   // °
      {"\xA1\xD3", {0xF1}},                   // ±
      {"\xA5\x44" "D", {key_named("D")}},
      {"\xA5 ", {KEY_SPACE}},                 // a lead the blank cannot follow: the blank is a key
      {"\xA5\x1b[A", {KEY_UP}},               // nor an Esc: the sequence stays whole
      {"\x80", {}}},                          // a C1 control
     "a\xA5\x44\xA2\x58" "D\xA1\xD3\x1b[A", {key_named("a"), 0xF8, key_named("D"), 0xF1, KEY_UP}},
    {"GBK", gbk_locale,
     {{"\x81\x44", {}},                       // 丏
      {"\xA8\x54", {0xCD}},                   // ═
      {"\x80", {}}},                          // €: none in code page 437
     "\x81\x44" "x\xA8\x54\xA8\x54", {key_named("x"), 0xCD, 0xCD}},
    {"Shift-JIS", sjis_locale,
     {{"\x9B\x44", {}},                       // a kanji, not D
      {"\x81\x7D", {0xF1}},                   // ±, its second byte no }
      {"\x83\xBF", {0xE0}},                   // α
      {"\\", {key_named("\\")}}},             // the path separator, though the tables make it a yen sign
     "\x9B\x44\\\x81\x7D" "D", {key_named("\\"), 0xF1, key_named("D")}},
};

// Failures name the locale, not the case's bytes.
void PrintTo(const TypedLocale& c, std::ostream* out) { *out << c.what; }

using TypedIn = InLocale<TypedLocale>;

// Catches typed bytes taken as UTF-8 (é of Latin-1 would be a broken
// sequence swallowing the next key), the second byte of a double-byte
// character typed as a key of its own, a character without a code page 437
// byte let through, a bad pair swallowing the key after its lead, or the
// ASCII keys and sequences disturbed.
TEST_P(TypedIn, TypedBytesAreTheLocalesCharacters) {
    for (const TypedCase& c : GetParam().cases)
        EXPECT_EQ(decode_in(*locale_, {c.bytes}), c.keys) << testing::PrintToString(c.bytes);
}

// Catches a character lost or doubled when a read ends inside it: the lead
// byte settled at the end of a read, or the trail taken as a key.
TEST_P(TypedIn, ACharacterIsOneKeyHoweverTheReadsSplitIt) {
    const std::string& text = GetParam().mixed;
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
        EXPECT_EQ(decode_in(*locale_, {text.substr(0, cut), text.substr(cut)}), GetParam().mixed_keys)
            << "cut at " << cut;
    std::vector<std::string> bytes;
    for (char b : text) bytes.emplace_back(1, b);
    EXPECT_EQ(decode_in(*locale_, bytes), GetParam().mixed_keys) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(Locales, TypedIn, ::testing::ValuesIn(typed_locales), NameByWhat());

// Catches a lead byte that no trail follows typed as a key, kept for ever
// (the next key would complete it), or taking no room while it waits, and
// a burst of whole characters losing one.  A lead waits as long as the rest
// of a report does: its trail may come late over a slow link, and a trail
// can be an ASCII byte, so it must not be typed as a key of its own.
TEST(TypedInBig5, ALeadByteAloneIsDroppedByTheReportWait) {
    const TestLocale& l = big5_locale();
    if (!l.missing.empty()) GTEST_SKIP() << l.missing;
    std::unique_ptr<HostLocale> locale = open_test_locale(l);
    ASSERT_NE(locale, nullptr);
    KeyDecoder decoder;
    decoder.set_legacy_input(locale.get());
    const std::size_t room = decoder.room();
    decoder.feed(reinterpret_cast<const uint8_t*>("\xA5"), 1, 0);
    EXPECT_EQ(decoder.room(), room - 1);
    EXPECT_EQ(decoder.deadline(), KEY_REPORT_TIMEOUT_MS);
    decoder.expire(KEY_ESC_TIMEOUT_MS);
    EXPECT_EQ(decoder.room(), room - 1);  // not yet given up
    decoder.expire(KEY_REPORT_TIMEOUT_MS);
    EXPECT_TRUE(decoder.empty());
    EXPECT_EQ(decoder.deadline(), -1);
    EXPECT_EQ(decoder.room(), room);
    decoder.feed(reinterpret_cast<const uint8_t*>("a"), 1, 3 * KEY_REPORT_TIMEOUT_MS);
    uint16_t key = 0;
    ASSERT_TRUE(decoder.pop(&key));
    EXPECT_EQ(key, key_named("a"));

    const std::string burst = repeat("\xA2\x58", static_cast<int>(room / 2));  // ° as many times as there is room for
    decoder.feed(reinterpret_cast<const uint8_t*>(burst.data()), burst.size(), 4 * KEY_REPORT_TIMEOUT_MS);
    std::size_t keys = 0;
    while (decoder.pop(&key)) {
        EXPECT_EQ(key, 0xF8);
        ++keys;
    }
    EXPECT_EQ(keys, room / 2);
}

}  // namespace
