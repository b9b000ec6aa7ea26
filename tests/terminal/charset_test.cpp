// Glyphs and typed bytes for terminals whose locale is not UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/terminal/term_charset.h"
#include "platform/terminal/term_keys.h"
#include "tests/terminal/line_sets.h"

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

std::vector<uint16_t> decode_with(const TermCharset& charset, const std::string& bytes) {
    KeyDecoder decoder;
    decoder.set_legacy_input(charset.input);
    decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0);
    decoder.expire(KEY_ESC_TIMEOUT_MS);
    std::vector<uint16_t> keys;
    uint16_t key = 0;
    while (decoder.pop(&key)) keys.push_back(key);
    return keys;
}

struct TypedCase {
    const char* codeset;
    std::string bytes;
    std::vector<uint16_t> keys;
};

// Catches typed bytes taken as UTF-8 (é of Latin-1 would be a broken
// sequence swallowing the next key), a character without a code page 437
// byte let through, or the ASCII keys and sequences disturbed.
TEST(TermCharset, TypedBytesAreTheLocalesCharacters) {
    const TypedCase cases[] = {
        {LATIN1, "\xE9", {0x82}},                  // é
        {LATIN1, "\xE9" "a", {0x82, key_named("a")}},
        {LATIN1, "\xC4\xFC", {0x8E, 0x81}},        // Ä ü
        {LATIN1, "\xA3", {0x9C}},                  // £
        {LATIN1, "\xBE" "b", {key_named("b")}},               // ¾: none in code page 437
        {LATIN1, "\x85", {}},                      // a C1 control
        {LATIN1, "\xC3\xA9", {}},                   // Ã ©, not a UTF-8 é: neither is in code page 437
        {ASCII, "\xE9" "a", {key_named("a")}},    // no character in ASCII
        {LATIN1, "\x1b[A" "\xE9", {KEY_UP, 0x82}},
    };
    for (const TypedCase& c : cases) {
        TermCharset charset = build(c.codeset, Lines::XTERM);
        EXPECT_EQ(decode_with(charset, c.bytes), c.keys) << c.codeset << " " << c.bytes;
    }
}

}  // namespace
