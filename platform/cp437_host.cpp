/*
 * Turns code page 437 bytes into text in the encoding of the user's locale. The locale is opened
 * on first use and kept until the process ends. Each conversion puts it in force for the calling
 * thread, looks the high bytes up in the glyph table, lets the C library encode them, and restores
 * the former locale.
 */
#include "platform/cp437_host.h"

#include <langinfo.h>
#include <locale.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"

namespace {

// The user's character type, opened once and put in force only around the
// calls that need it, so the program's own locale stays "C".
struct UserLocale {
    locale_t locale = nullptr;
    bool utf8 = false;
    bool ascii = true;

    UserLocale() {
        locale = newlocale(LC_CTYPE_MASK, "", nullptr);
        if (locale == nullptr) locale = newlocale(LC_CTYPE_MASK, "C", nullptr);
        const char* codeset = locale != nullptr ? nl_langinfo_l(CODESET, locale) : "ANSI_X3.4-1968";
        utf8 = std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
        ascii = std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0;
    }
};

const UserLocale& user_locale() {
    static const UserLocale user;
    return user;
}

}  // namespace

bool host_locale_is_utf8() { return user_locale().utf8; }

std::string cp437_to_host_text(const char* bytes, std::size_t length) {
    const UserLocale& user = user_locale();
    std::string out;
    out.reserve(length * 3);
    // With no locale to be had, ascii is true, so no byte reaches wcrtomb and there is nothing to
    // restore.
    locale_t previous = user.locale != nullptr ? uselocale(user.locale) : nullptr;
    for (std::size_t i = 0; i < length; ++i) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80 || user.ascii) {
            out += static_cast<char>(byte);
            continue;
        }
        char32_t character = cp437_to_unicode[byte];
        char encoded[MB_LEN_MAX];
        std::mbstate_t state{};
        std::size_t n = std::wcrtomb(encoded, static_cast<wchar_t>(character), &state);
        if (n == static_cast<std::size_t>(-1)) {
            char escape[12];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(character));
            out += escape;
        } else {
            out.append(encoded, n);
        }
    }
    if (previous != nullptr) uselocale(previous);
    return out;
}
