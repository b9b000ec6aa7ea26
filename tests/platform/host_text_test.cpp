// Text of a locale as code page 437, and its controls made visible, in the
// locales a user may have: UTF-8, Latin-1, the C locale, and the double-byte
// sets whose second byte can be an ASCII one.
#include "platform/host_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/process.h"
#include "tests/support/param_name.h"
#include "tests/support/test_locale.h"

using namespace qvtest;

namespace {

struct CharCase {
    std::string bytes;
    std::size_t length;  // HostChar::length
    int cp437;           // HostChar::cp437
};

struct ByteCase {
    uint8_t byte;
    bool opens;  // opens_character
};

struct EscapeCase {
    std::string text;
    std::string shown;
};

struct LocaleCase {
    const char* what;
    const TestLocale& (*locale)();
    std::vector<CharCase> chars;
    std::vector<ByteCase> bytes;
    std::vector<EscapeCase> escapes;
};

// The escapes every locale shares: C0 and DEL, with the backslash kept.
const std::vector<EscapeCase> c0_escapes = {
    {"/X\x1b]0;pwned\a\x1b[2J", "/X\\e]0;pwned\\a\\e[2J"},
    {"\b\t\n\v\f\r\x01\x1f\x7f", "\\b\\t\\n\\v\\f\\r\\x01\\x1f\\x7f"},
    {"d:\\tools and ~", "d:\\tools and ~"},
};

std::vector<EscapeCase> with_c0(std::vector<EscapeCase> own) {
    own.insert(own.end(), c0_escapes.begin(), c0_escapes.end());
    return own;
}

const LocaleCase locale_cases[] = {
    {"UTF-8", utf8_locale,
     {{"\xC3\xA9", 2, 0x82},         // é
      {"\xE2\x96\x91", 3, 0xB0},     // ░
      {"\xE2\x82\xAC", 3, -1},       // €: none in code page 437
      {"\xC2\x9B", 2, -1},           // a C1 control
      {"\xC3", 0, -1},               // a lead byte alone: more to come
      {"\x9B", 1, -1},               // a stray continuation byte
      {"\xC3" "A", 1, -1},           // a lead byte the next cannot follow
      {"\\", 1, '\\'}},
     {{0xC3, true}, {0x9B, false}, {0xFF, false}},
     with_c0({{"caf\xC3\xA9", "caf\xC3\xA9"},
              {"\xC2\x9B" "2J", "\\xc2\\x9b2J"},   // C1 CSI in its UTF-8 form
              {"\x9B" "2J", "\\x9b2J"},            // no character: who knows what a terminal makes of it
              {"\xC3", "\\xc3"}})},
    {"Latin-1", latin1_locale,
     {{"\xE9", 1, 0x82},             // é
      {"\xA3", 1, 0x9C},             // £
      {"\xBE", 1, -1},               // ¾: none in code page 437
      {"\x9B", 1, -1}},              // a C1 control
     {{0xE9, true}, {0x9B, false}, {0x85, false}, {0xA0, true}},
     with_c0({{"caf\xE9", "caf\xE9"}, {"\x9B" "2J", "\\x9b2J"}})},
    {"C locale", c_locale,
     {{"\xE9", 1, 0xE9},             // no meaning in ASCII: the code page 437 byte it is
      {"\x82", 1, 0x82},
      {"\x9B", 1, 0x9B}},
     {{0xE9, true}, {0x9B, true}},
     with_c0({{"\xE9\x9B", "\\xe9\\x9b"}})},  // no characters of the terminal's
    {"Big5", big5_locale,
     {{"\xA5\x44", 2, -1},           // 主: none in code page 437, and not a D
      {"\xA2\x58", 2, 0xF8},         // °
      {"\xA1\xD3", 2, 0xF1},         // ±
      {"\xA5", 0, -1},               // a lead byte alone: more to come
      {"\xA5 ", 1, -1},              // a lead byte the blank cannot follow
      {"\x80", 1, -1}},              // a C1 control
     {{0xA5, true}, {0x80, false}, {0xFF, false}},
     with_c0({{"\xA5\x44", "\xA5\x44"}, {"\xA5\x1b[2J", "\\xa5\\e[2J"}, {"\x80", "\\x80"}})},
    {"GBK", gbk_locale,
     {{"\x81\x44", 2, -1},           // 丏
      {"\xA8\x54", 2, 0xCD},         // ═
      {"\x80", 1, -1}},              // €
     {{0x81, true}, {0x80, true}, {0xFF, false}},
     with_c0({{"\x81\x44\x80", "\x81\x44\x80"}})},
    {"Shift-JIS", sjis_locale,
     {{"\x9B\x44", 2, -1},           // a kanji
      {"\x81\x7D", 2, 0xF1},         // ±
      {"\x83\xBF", 2, 0xE0},         // α
      {"\\", 1, '\\'},               // the path separator, though the tables make it a yen sign
      {"\x81", 0, -1}},
     {{0x9B, true}, {0x80, false}, {0xA1, true}},
     with_c0({{"\x9B\x44", "\x9B\x44"}, {"\x80", "\\x80"}})},
};

// Failures name the locale, not the case's bytes.
void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.what; }

using Locales = InLocale<LocaleCase>;

// Catches a character read byte by byte (a trail byte stored as a letter,
// é of Latin-1 taken as its raw byte), a character code page 437 lacks let
// through, a lead byte alone taken as a whole character, a bad pair
// swallowing the byte after its lead, or the C locale's bytes refused.
TEST_P(Locales, CharactersBecomeTheirCodePage437Byte) {
    for (const CharCase& c : GetParam().chars) {
        HostChar got = locale_->to_cp437(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(got.length, c.length) << testing::PrintToString(c.bytes);
        EXPECT_EQ(got.cp437, c.cp437) << testing::PrintToString(c.bytes);
    }
}

// Catches a C1 control of a one-byte set, or a byte the set leaves undefined,
// said to open a character (an 8-bit control introducer would then be
// typed), or a lead byte said to be none.
TEST_P(Locales, TellWhichBytesOpenACharacter) {
    for (const ByteCase& c : GetParam().bytes)
        EXPECT_EQ(locale_->opens_character(c.byte), c.opens) << std::hex << int(c.byte);
}

// Catches a control reaching a terminal raw (it would act on it), a broken
// character passed on, or a character of the locale escaped.
TEST_P(Locales, ControlsAreShownAsEscapes) {
    for (const EscapeCase& c : GetParam().escapes)
        EXPECT_EQ(locale_->escape_controls(c.text.data(), c.text.size()), c.shown) << testing::PrintToString(c.text);
}

INSTANTIATE_TEST_SUITE_P(HostText, Locales, ::testing::ValuesIn(locale_cases), NameByWhat());

struct BackCase {
    const char* what;
    const TestLocale& (*locale)();
    std::string cp437;  // bytes of the record
    std::string text;   // as the locale shows them
};

void PrintTo(const BackCase& c, std::ostream* out) { *out << c.what; }

using LocalesBack = InLocale<BackCase>;

// Catches the way back from code page 437 disagreeing with the way in (a
// --get whose output --set would store as other bytes), or a character the
// locale lacks written as bytes of another character set.
TEST_P(LocalesBack, CodePage437BecomesTheLocalesText) {
    const BackCase& c = GetParam();
    EXPECT_EQ(locale_->from_cp437(c.cp437.data(), c.cp437.size()), c.text);
    // Where no character was written as an escape, the text reads back to the bytes.
    if (c.text.find("\\u") == std::string::npos) {
        std::string back;
        for (std::size_t i = 0; i < c.text.size();) {
            HostChar h = locale_->to_cp437(reinterpret_cast<const uint8_t*>(c.text.data()) + i, c.text.size() - i);
            ASSERT_GT(h.length, 0u);
            ASSERT_GE(h.cp437, 0) << testing::PrintToString(c.text.substr(i));
            back += static_cast<char>(h.cp437);
            i += h.length;
        }
        EXPECT_EQ(back, c.cp437);
    }
}

INSTANTIATE_TEST_SUITE_P(
    HostText, LocalesBack,
    ::testing::Values(BackCase{"UTF-8", utf8_locale, "C:\\caf\x82\xB0", "C:\\caf\xC3\xA9\xE2\x96\x91"},
                      BackCase{"Latin-1", latin1_locale, "caf\x82\x9C", "caf\xE9\xA3"},
                      BackCase{"Latin-1 lacks a glyph", latin1_locale, "a\xB0", "a\\u2591"},
                      BackCase{"C locale", c_locale, "\x82\xB0", "\x82\xB0"},
                      BackCase{"Big5", big5_locale, "\xF8\xF1", "\xA2\x58\xA1\xD3"}),
    NameByWhat());

// Catches a locale that the system lacks taken for something other than
// the C locale.
TEST(HostText, AMissingLocaleIsTheCLocale) {
    HostLocale none("xx_NO.SUCH-CHARSET");
    EXPECT_FALSE(none.found());
    EXPECT_STREQ(none.codeset(), "ANSI_X3.4-1968");
    EXPECT_EQ(none.to_cp437(reinterpret_cast<const uint8_t*>("\xE9"), 1).cp437, 0xE9);
}

// Catches the escapes missing on a terminal, or present in a file or pipe
// (batch files read the bytes as they are), on either stream.
TEST(HostText, ShownTextIsEscapedOnlyOnATerminal) {
    const char text[] = "/X\x1b]0;t\a";
    for (bool terminal : {false, true}) {
        HeadlessProcess proc;
        proc.terminal = terminal;
        process_install(&proc);
        process_show(ProcessStream::STDOUT, text);
        process_show(ProcessStream::STDERR, text);
        process_install(nullptr);
        const std::string expected = terminal ? "/X\\e]0;t\\a" : text;
        EXPECT_EQ(proc.out, expected);
        EXPECT_EQ(proc.err, expected);
    }
}

}  // namespace
