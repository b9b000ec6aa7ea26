#include "platform/terminal/term_ask.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A direct colour no one else sets: an answer that holds it answers us.
constexpr int ASKED_RED = 1, ASKED_GREEN = 2, ASKED_BLUE = 3;
// The capabilities asked by name: the flags that say direct colour, and
// the number of colours, which says it from 2^24 on (xterm-direct).
constexpr const char* DIRECT_FLAGS[] = {"RGB", "Tc"};
constexpr const char* COLOURS = "colors";
constexpr long DIRECT_COLOURS = 1L << 24;

// The families that show a control string's contents as text: the Linux
// and BSD consoles, and GNU screen, which hands a DCS string's contents to
// the terminal outside it.
constexpr const char* NOT_ASKED[] = {"dumb", "linux", "cons", "screen"};

// A decimal number, or -1 when the text is none.
long number(std::string_view text) {
    if (text.empty() || text.size() > 12) return -1;
    long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t end = text.find(at);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return parts;
        text.remove_prefix(end + 1);
    }
}

bool is_asked_colour(std::string_view red, std::string_view green, std::string_view blue) {
    return number(red) == ASKED_RED && number(green) == ASKED_GREEN && number(blue) == ASKED_BLUE;
}

// Whether an SGR as DECRQSS reports it (without its final m) holds the
// asked foreground as a direct colour, in any of its spellings:
// 38;2;r;g;b, 38:2:r:g:b, or 38:2:id:r:g:b with a colour space.
bool holds_asked_colour(std::string_view sgr) {
    const std::vector<std::string_view> groups = split(sgr, ';');
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const std::vector<std::string_view> sub = split(groups[i], ':');
        if (number(sub[0]) != 38) continue;
        if (sub.size() >= 5 && number(sub[1]) == 2) {
            const std::size_t n = sub.size();
            if (is_asked_colour(sub[n - 3], sub[n - 2], sub[n - 1])) return true;
        } else if (sub.size() == 1 && i + 4 < groups.size() && number(groups[i + 1]) == 2 &&
                   is_asked_colour(groups[i + 2], groups[i + 3], groups[i + 4])) {
            return true;
        }
    }
    return false;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// XTGETTCAP spells names and values in hex, two digits a byte.
std::string hex(const char* text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (; *text != 0; ++text) {
        const auto byte = static_cast<unsigned char>(*text);
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

bool unhex(std::string_view hex, std::string* text) {
    if (hex.size() % 2 != 0) return false;
    text->clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        *text += static_cast<char>(high << 4 | low);
    }
    return true;
}

// Whether XTGETTCAP's capabilities ("name" or "name=value", ';' between
// them) say direct colour: the RGB or Tc flag, or 2^24 colours and more.
bool capabilities_say_direct(std::string_view answer) {
    for (std::string_view capability : split(answer, ';')) {
        const std::size_t equals = capability.find('=');
        std::string name, value;
        if (!unhex(capability.substr(0, equals), &name)) continue;
        for (const char* flag : DIRECT_FLAGS)
            if (name == flag) return true;
        if (name == COLOURS && equals != std::string_view::npos &&
            unhex(capability.substr(equals + 1), &value) && number(value) >= DIRECT_COLOURS)
            return true;
    }
    return false;
}

}  // namespace

bool term_may_ask(const char* term, const char* sty) {
    if (term == nullptr || term[0] == 0 || (sty != nullptr && sty[0] != 0)) return false;
    for (const char* family : NOT_ASKED)
        if (std::strncmp(term, family, std::strlen(family)) == 0) return false;
    return true;
}

const char* TermColourQuestion::text() {
    static const std::string question = [] {
        // The colour, asked back and reset.
        std::string q = "\x1b[38;2;" + std::to_string(ASKED_RED) + ";" + std::to_string(ASKED_GREEN) + ";" +
                        std::to_string(ASKED_BLUE) + "m\x1bP$qm\x1b\\\x1b[0m";
        // The capabilities, one request each: a terminal that lacks one
        // may answer none after it in the same request.
        for (const char* flag : DIRECT_FLAGS) q += "\x1bP+q" + hex(flag) + "\x1b\\";
        q += "\x1bP+q" + hex(COLOURS) + "\x1b\\";
        // The device attributes, which close the question.
        return q + "\x1b[c";
    }();
    return question.c_str();
}

bool TermColourQuestion::take(const TermReply& reply) {
    if (answered_ || reply.cut) return false;
    const std::string_view text(reinterpret_cast<const char*>(reply.bytes), reply.length);
    if (reply.kind == TermReply::Kind::CSI) {
        // DA1: CSI ? ... c (DA2 and DA3 have other markers).
        if (text.size() < 2 || text.front() != '?' || text.back() != 'c') return false;
        answered_ = true;
        return true;
    }
    bool says_direct = false;
    // DECRPSS: 1$r, or 0$r where a terminal counts as DEC does, then the SGR.
    if ((text.starts_with("1$r") || text.starts_with("0$r")) && text.ends_with("m"))
        says_direct = holds_asked_colour(text.substr(3, text.size() - 4));
    // XTGETTCAP: 1+r for capabilities the terminal has.
    if (text.starts_with("1+r")) says_direct = capabilities_say_direct(text.substr(3));
    if (!says_direct || direct_) return false;
    direct_ = true;
    return true;
}
