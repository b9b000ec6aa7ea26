// Code page 437, the PC's character set: every byte shown as a glyph.
#pragma once

#include <cstddef>
#include <cstdint>

// The Unicode character of every byte.  0x00 is a blank; 0x01 to 0x1F and
// 0x7F are the PC's glyphs (smileys, arrows, the house), never controls.
extern const char32_t cp437_to_unicode[256];

// The code page 437 byte of a Unicode character, or -1 when it has none.
// Characters 0x01-0x1F and 0x7F have none: a control is not a glyph.
int cp437_from_unicode(char32_t character);

// Writes the UTF-8 form of a Unicode character to out (at most 4 bytes);
// returns the number of bytes written.
std::size_t utf8_encode(char32_t character, char* out);

// Decodes the UTF-8 character at the front of bytes[0, count).  Returns the
// bytes it takes, with *out the character or UTF8_INVALID when they are no
// character (overlong, a surrogate, beyond U+10FFFF, a stray or missing
// continuation byte: the bytes up to the next one that may start a
// character); returns 0 when count is too short to tell (a valid start).
inline constexpr char32_t UTF8_INVALID = 0xFFFFFFFF;
std::size_t utf8_decode(const uint8_t* bytes, std::size_t count, char32_t* out);

// Appends the UTF-8 form of a code page 437 byte to out (at most 3 bytes);
// returns the number of bytes written.
std::size_t cp437_to_utf8(uint8_t byte, char* out);

// Text of the user's locale as code page 437: platform/host_text.h.
