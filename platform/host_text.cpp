/*
 * Converts text between the user's locale and code page 437, and makes control bytes visible for a
 * terminal. The constructor opens a locale object and notes whether its character set is ASCII,
 * which both conversions test before using the locale. Reading goes one character at a time
 * through decode, shared by to_cp437, opens_character and escape_controls; from_cp437 goes the
 * other way with wcrtomb. Both directions switch the thread's locale with uselocale and put the
 * previous one back before returning.
 */
#include "platform/host_text.h"

#include <langinfo.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"

static_assert(sizeof(wchar_t) == 4, "mbrtowc must give whole Unicode characters (UCS-4)");

namespace {

// C0, DEL and C1: what a terminal acts on instead of showing.
bool is_control(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

void append_escape(std::string& out, uint8_t byte) {
    if (byte >= 0x07 && byte <= 0x0D) {  // BEL BS HT LF VT FF CR
        out += '\\';
        // The string lists the letters in byte order from 07h: LF is 0Ah, index 3, hence 'n'.
        out += "abtnvfr"[byte - 0x07];
    } else if (byte == 0x1B) {
        out += "\\e";
    } else {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", byte);
        out += hex;
    }
}

}  // namespace

const HostLocale& HostLocale::user() {
    // Built on the first call, so later changes to the environment are not seen.
    static const HostLocale locale("");  // "": as the environment names it
    return locale;
}

HostLocale::HostLocale(const char* name) {
    locale_ = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    found_ = locale_ != static_cast<locale_t>(nullptr);
    if (!found_) locale_ = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    const char* codeset = locale_ != static_cast<locale_t>(nullptr) ? nl_langinfo_l(CODESET, locale_) : nullptr;
    // The name is copied because nl_langinfo_l's string belongs to the locale object; more than 63
    // characters are cut off.
    std::snprintf(codeset_, sizeof codeset_, "%s", codeset != nullptr ? codeset : "ANSI_X3.4-1968");
    ascii_ = std::strcmp(codeset_, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset_, "ASCII") == 0 ||
             std::strcmp(codeset_, "US-ASCII") == 0;
}

HostLocale::~HostLocale() {
    if (locale_ != static_cast<locale_t>(nullptr)) freelocale(locale_);
}

bool HostLocale::utf8() const { return codeset_is_utf8(codeset_); }

HostLocale::Decoded HostLocale::decode(const uint8_t* bytes, std::size_t count, std::size_t* length,
                                       char32_t* character) const {
    *length = 1;
    *character = 0;
    if (count == 0) return INCOMPLETE;
    // uselocale given a null locale only queries and switches nothing, so the global locale stands
    // in when even "C" could not be opened.
    locale_t previous = uselocale(locale_ != static_cast<locale_t>(nullptr) ? locale_ : LC_GLOBAL_LOCALE);
    // A fresh state for each call: no half-read character carries over, so a caller with an
    // incomplete one must pass its bytes again from the first.
    std::mbstate_t state{};
    wchar_t wide = 0;
    std::size_t used = std::mbrtowc(&wide, reinterpret_cast<const char*>(bytes), count, &state);
    uselocale(previous);
    if (used == static_cast<std::size_t>(-2)) return INCOMPLETE;
    if (used == static_cast<std::size_t>(-1) || used == 0) return INVALID;  // 0: a NUL, never from a lead byte
    *length = used;
    *character = static_cast<char32_t>(wide);
    return CHARACTER;
}

HostChar HostLocale::to_cp437(const uint8_t* bytes, std::size_t count) const {
    if (count == 0) return {0, -1};
    const uint8_t first = bytes[0];
    if (first < 0x80 || ascii_) return {1, first};
    std::size_t length = 0;
    char32_t character = 0;
    switch (decode(bytes, count, &length, &character)) {
    // Length 0 asks for more bytes, while INVALID gives length 1 so that a caller can step over
    // the bad byte.
    case INCOMPLETE: return {0, -1};
    case INVALID: return {1, -1};
    case CHARACTER: break;
    }
    return {length, character == 0 ? -1 : cp437_from_unicode(character)};
}

bool HostLocale::opens_character(uint8_t byte) const {
    if (byte < 0x80) return !is_control(byte);
    if (ascii_) return true;
    std::size_t length = 0;
    char32_t character = 0;
    // With a single byte, INCOMPLETE is the useful answer: in UTF-8, C3h alone gives true, while
    // 9Bh is INVALID and gives false. In ISO-8859-1, 9Bh decodes to a C1 control and is refused
    // below.
    switch (decode(&byte, 1, &length, &character)) {
    case INCOMPLETE: return true;  // the lead byte of a longer character
    case INVALID: return false;
    case CHARACTER: break;
    }
    return !is_control(character);
}

std::string HostLocale::escape_controls(const char* text, std::size_t length) const {
    std::string out;
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    std::size_t i = 0;
    while (i < length) {
        std::size_t n = 1;
        bool shown = false;
        if (s[i] < 0x80) {
            shown = !is_control(s[i]);
        } else {
            // What the terminal makes of the locale's bytes, not what the
            // record would store: the C locale's bytes 80h-FFh are no
            // characters here.
            char32_t character = 0;
            shown = decode(s + i, length - i, &n, &character) == CHARACTER && !is_control(character);
        }
        if (shown) {
            out.append(text + i, n);
        } else {
            // decode may have set n above 1. In UTF-8, C2h 9Bh is one C1 control: C2h is escaped
            // first, then 9Bh is met alone, is INVALID and is escaped too, giving \xc2\x9b.
            n = 1;  // byte by byte: a control's own bytes, or one that is no character
            append_escape(out, s[i]);
        }
        i += n;
    }
    return out;
}

std::string HostLocale::from_cp437(const char* bytes, std::size_t length) const {
    std::string out;
    // Three bytes hold any code page 437 character in UTF-8; the string still grows if longer
    // escapes need it.
    out.reserve(length * 3);
    locale_t previous = uselocale(locale_ != static_cast<locale_t>(nullptr) ? locale_ : LC_GLOBAL_LOCALE);
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte < 0x80 || ascii_) {
            out += static_cast<char>(byte);
            continue;
        }
        const char32_t character = cp437_to_unicode[byte];
        char encoded[MB_LEN_MAX];
        std::mbstate_t state{};
        const std::size_t n = std::wcrtomb(encoded, static_cast<wchar_t>(character), &state);
        if (n == static_cast<std::size_t>(-1)) {
            char escape[12];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(character));
            out += escape;
        } else {
            out.append(encoded, n);
        }
    }
    uselocale(previous);
    return out;
}

bool codeset_is_utf8(const char* codeset) {
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

bool cp437_from_host_text(const char* text, char* out, std::size_t capacity, const char** rest) {
    if (capacity == 0) return false;
    const HostLocale& locale = HostLocale::user();
    std::size_t written = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    const auto* end = s + std::strlen(text);
    // The + 1 keeps room for the terminator; a capacity of 1 converts nothing and still succeeds.
    while (s < end && written + 1 < capacity) {
        HostChar c = locale.to_cp437(s, static_cast<std::size_t>(end - s));
        // Length 0 has to end the loop, since s would never advance.
        if (c.length == 0 || c.cp437 < 0) return false;
        out[written++] = static_cast<char>(c.cp437);
        s += c.length;
    }
    out[written] = 0;
    if (rest != nullptr) *rest = reinterpret_cast<const char*>(s);
    return true;
}
