// Code page 437 glyphs for a terminal whose locale is not UTF-8.  (Typed
// bytes from it are the locale's characters: platform/host_text.h.)
//
// Decided once, when the terminal is opened: a UTF-8 locale needs nothing
// here (the renderer sends UTF-8 as it always has).  Any other locale gets a
// table of 256 glyphs.  Frame lines go through the terminal's line-drawing
// set (terminfo acsc, entered with smacs and left with rmacs) or become
// + - | where it has none; double lines have no line-drawing form and take
// the single ones.  Every other glyph is the locale's own character where its
// character set has it in one byte, else the nearest ASCII (arrows as
// < ^ v >), else '?'.  A cell is one column wide, so wider forms (the
// multi-byte characters of East Asian sets) are never used.
#pragma once

#include <cstddef>
#include <cstdint>

// The box-drawing glyphs of code page 437: the frames.
inline constexpr uint8_t TERM_FIRST_FRAME_GLYPH = 0xB3;
inline constexpr uint8_t TERM_LAST_FRAME_GLYPH = 0xDA;
constexpr bool term_frame_glyph(uint8_t glyph) {
    return glyph >= TERM_FIRST_FRAME_GLYPH && glyph <= TERM_LAST_FRAME_GLYPH;
}

// What terminfo says about the line-drawing set: zero-terminated strings,
// empty when the entry has none (or they are too long to be real).
struct TermLineSet {
    char on[16] = "";      // smacs
    char off[16] = "";     // rmacs
    char pairs[128] = "";  // acsc: VT100 letter, then the terminal's own byte
};

// One glyph as the terminal gets it.
struct TermGlyph {
    char bytes[4];          // not terminated
    uint8_t length;
    bool line_drawing;      // sent while the line-drawing set is on
};

struct TermCharset {
    TermGlyph glyphs[256];
    char on[16];            // smacs, rmacs: empty when no glyph needs them
    char off[16];
};

// Fills out for a locale whose character set is codeset (as nl_langinfo
// names it).  False, with out untouched, when codeset is UTF-8.
bool term_charset_build(const char* codeset, const TermLineSet& lines, TermCharset* out);

// The charset for the user's locale, built once; nullptr when it is UTF-8.
const TermCharset* term_charset_for_locale(const TermLineSet& lines);
