// Text in the user's locale: its characters as code page 437, and its
// controls made visible for a terminal.
//
// One rule for every character that comes in from outside (the /H argument,
// typed keys, any later option that carries text), so that a character is
// stored as the same byte however it arrives: the C library's own multi-byte
// decoder (mbrtowc under the locale's LC_CTYPE; glibc's wchar_t is UCS-4)
// turns the bytes into a Unicode character, and the character becomes its
// code page 437 byte.  A character code page 437 does not have, and bytes
// that are no character of the locale, are refused.  Two rules come first:
//
// - A byte below 80h that stands alone is its ASCII character, whatever the
//   locale's tables make of it.  Shift-JIS maps 5Ch to the yen sign, but it
//   is the key that types the path separator; keys and option letters are
//   read as ASCII before any locale is asked.  (The trail bytes of a
//   double-byte character can be below 80h too: they belong to their lead.)
// - The C/POSIX locale, whose character set is ASCII, gives bytes 80h-FFh no
//   meaning; there each one is the code page 437 byte it is.  That is what
//   /H has always stored, and a batch file run without a locale (cron,
//   env -i) may pass the record's own bytes that way.
//
// The locale is opened as an object of its own (newlocale) and put in force
// only for the length of a call (uselocale), so the program's global locale
// stays "C" for everything else.
#pragma once

#include <locale.h>

#include <cstddef>
#include <cstdint>
#include <string>

// One character at the front of a text.
struct HostChar {
    std::size_t length;  // bytes it takes; 0 when the bytes end before it does
    int cp437;           // its code page 437 byte; -1 when code page 437 has
                         // none or the bytes are no character (length 1 then)
};

class HostLocale {
public:
    // The user's locale, as LC_ALL, LC_CTYPE or LANG name it; the C locale
    // when they name none the system has.  Opened once.
    static const HostLocale& user();

    // The locale of this name ("zh_TW.BIG5"); the C locale, with found()
    // false, when the system has none by that name.
    explicit HostLocale(const char* name);
    ~HostLocale();
    HostLocale(const HostLocale&) = delete;
    HostLocale& operator=(const HostLocale&) = delete;

    bool found() const { return found_; }
    // The character set as nl_langinfo names it: "UTF-8", "ISO-8859-1",
    // "BIG5", "ANSI_X3.4-1968" (the C locale's).
    const char* codeset() const { return codeset_; }
    bool utf8() const;

    // The character at the front of bytes[0, count), by the rules above.
    HostChar to_cp437(const uint8_t* bytes, std::size_t count) const;

    // False when a byte 80h-FFh can begin no character here: the locale
    // leaves it undefined, or it is a control (C1) of a one-byte character
    // set.  Such a byte may be a terminal's 8-bit control introducer.
    bool opens_character(uint8_t byte) const;

    // text as a terminal may be given it: each control (C0, DEL, and the C1
    // controls in the locale's own form) and each byte that is no character
    // of the locale is shown as an escape, \a \b \t \n \v \f \r \e for those
    // controls and \xHH (lower-case hex) for every other byte; characters
    // the terminal shows as they are, the backslash included, stay as they
    // are.
    std::string escape_controls(const char* text, std::size_t length) const;

    // The way back of to_cp437: code page 437 bytes as text of this locale.
    // Bytes below 80h are their ASCII characters, and in the C/POSIX locale
    // bytes 80h-FFh stay as they are, by the two rules above; every other
    // byte becomes the character code page 437 shows for it, in this
    // locale's encoding, or \uXXXX (its Unicode number) where the locale has
    // no encoding for it.
    std::string from_cp437(const char* bytes, std::size_t length) const;

private:
    enum Decoded { CHARACTER, INCOMPLETE, INVALID };
    // mbrtowc under this locale: *length bytes make *character.
    Decoded decode(const uint8_t* bytes, std::size_t count, std::size_t* length, char32_t* character) const;

    locale_t locale_;
    char codeset_[64] = "";
    bool found_ = false;
    bool ascii_ = false;
};

// Converts a zero-terminated text of the user's locale into code page 437
// bytes, character by character as HostLocale::to_cp437 reads it.  Converts
// at most capacity - 1 characters (the rest of the text is not looked at)
// and writes a terminator after them; a character is converted whole or not
// at all.  Returns false, with out undefined, when one of the converted
// characters has no code page 437 byte or its bytes are no character.  When
// rest is given, *rest is set to the first byte of text left unconverted:
// its terminator when the whole text fitted.
bool cp437_from_host_text(const char* text, char* out, std::size_t capacity, const char** rest = nullptr);

bool codeset_is_utf8(const char* codeset);
