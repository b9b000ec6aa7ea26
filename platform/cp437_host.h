// Code page 437 text shown in the user's locale: the way back of the
// conversion that stores what the user typed (cp437_from_host_text).
#pragma once

#include <cstddef>
#include <string>

// Each byte becomes the character code page 437 gives it, in the locale's
// own encoding (LC_ALL, LC_CTYPE or LANG).  Bytes below 80h are their ASCII
// characters, controls included, as the way in takes them; in the C/POSIX
// locale, whose character set is ASCII, bytes 80h-FFh stay the bytes they
// are, as the way in takes them there too.  A character the locale has no
// encoding for is written \uXXXX (its Unicode number), so that the text
// stays one line of the locale's characters.
std::string cp437_to_host_text(const char* bytes, std::size_t length);

// Whether the user's locale encodes its characters as UTF-8.
bool host_locale_is_utf8();
