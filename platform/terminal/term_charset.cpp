#include "platform/terminal/term_charset.h"

#include <iconv.h>

#include <cstring>

#include "platform/cp437.h"
#include "platform/host_text.h"

namespace {

// The VT100 line-drawing letter of each box-drawing glyph from B3h on:
// q horizontal, x vertical, l k m j corners (top left, top right, bottom
// left, bottom right), t u v w tees (pointing right, left, up, down), n cross.
constexpr char frame_letters[] =
    "xuuukkuxkjjjk"       // B3-BF  │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "mvwtqnttmlvwtqnv"    // C0-CF  └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    "vwwmmllnnjl";        // D0-DA  ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌
static_assert(sizeof frame_letters - 1 == TERM_LAST_FRAME_GLYPH - TERM_FIRST_FRAME_GLYPH + 1);

// Other glyphs the line-drawing set may have, for a locale that lacks them.
struct ExtraLetter {
    uint8_t glyph;
    char letter;
};
constexpr ExtraLetter extra_letters[] = {
    {0x04, '`'},  // ♦ diamond
    {0x07, '~'},  // • bullet
    {0x9C, '}'},  // £ pound sign
    {0xB0, 'h'},  // ░ light shade: board of squares
    {0xB1, 'a'},  // ▒ medium shade: checker board
    {0xB2, 'a'},  // ▓ dark shade
    {0xDB, '0'},  // █ full block
    {0xE3, '{'},  // π pi
    {0xF1, 'g'},  // ± plus-minus
    {0xF2, 'z'},  // ≥ greater-than or equal
    {0xF3, 'y'},  // ≤ less-than or equal
    {0xF8, 'f'},  // ° degree
    {0xF9, '~'},  // ∙ bullet operator
    {0xFA, '~'},  // · middle dot
};

// The nearest ASCII of every code page 437 glyph, one row of 16 each; the
// letters drop their accents.
constexpr char nearest_ascii[] =
    " ?????\?*#o#????*"   // 00-0F  (blank) ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    "><|!PS-|^v><L-^v"    // 10-1F  ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼
    " !\"#$%&'()*+,-./"   // 20-2F
    "0123456789:;<=>?"    // 30-3F
    "@ABCDEFGHIJKLMNO"    // 40-4F
    "PQRSTUVWXYZ[\\]^_"   // 50-5F
    "`abcdefghijklmno"    // 60-6F
    "pqrstuvwxyz{|}~?"    // 70-7F  ⌂
    "CueaaaaceeeiiiAA"    // 80-8F  Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    "E??ooouuyOUcLYPf"    // 90-9F  É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "aiounNao?--\?\?!<>"    // A0-AF  á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    "###|++++++|+++++"    // B0-BF  ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "++++-++++++++-++"    // C0-CF  └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    "+++++++++++#####"    // D0-DF  ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    "aBGpSsutFTOd?fen"    // E0-EF  α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    "=+><()/~o..vn2# ";   // F0-FF  ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ (no-break space)
static_assert(sizeof nearest_ascii - 1 == 256);

// The terminal's byte for a VT100 line-drawing letter, or 0 when its acsc
// does not list it.
char line_byte(const TermLineSet& lines, char letter) {
    for (std::size_t i = 0; lines.pairs[i] != 0 && lines.pairs[i + 1] != 0; i += 2)
        if (lines.pairs[i] == letter) return lines.pairs[i + 1];
    return 0;
}

bool printable_byte(uint8_t b) { return b >= 0x20 && b != 0x7F && !(b >= 0x80 && b <= 0x9F); }

// The locale's one-byte form of a character, or -1.  C1 bytes are refused:
// terminals outside UTF-8 may take them for controls.
int locale_byte(iconv_t to_locale, char32_t character) {
    char utf8[4];
    std::size_t in_left = utf8_encode(character, utf8);
    char* in = utf8;
    char converted[8];
    char* out = converted;
    std::size_t out_left = sizeof converted;
    iconv(to_locale, nullptr, nullptr, nullptr, nullptr);
    if (iconv(to_locale, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) return -1;
    if (iconv(to_locale, nullptr, nullptr, &out, &out_left) == static_cast<std::size_t>(-1)) return -1;
    if (out - converted != 1) return -1;
    auto b = static_cast<uint8_t>(converted[0]);
    return printable_byte(b) ? b : -1;
}

void set_glyph(TermGlyph& glyph, char byte, bool line_drawing) {
    glyph.bytes[0] = byte;
    glyph.length = 1;
    glyph.line_drawing = line_drawing;
}

}  // namespace

bool term_charset_build(const char* codeset, const TermLineSet& lines, TermCharset* out) {
    if (codeset_is_utf8(codeset)) return false;
    // An unknown character set is taken as ASCII: no glyph is its own.
    iconv_t to_locale = iconv_open(codeset, "UTF-8");
    bool line_set = lines.on[0] != 0 && lines.off[0] != 0;
    bool used_line_set = false;

    for (int g = 0; g < 256; ++g) {
        auto glyph = static_cast<uint8_t>(g);
        TermGlyph& entry = out->glyphs[g];
        set_glyph(entry, nearest_ascii[g], false);
        char letter = 0;
        if (term_frame_glyph(glyph)) {
            letter = frame_letters[glyph - TERM_FIRST_FRAME_GLYPH];
        } else {
            int own = glyph >= 0x20 && glyph < 0x7F ? glyph
                      : to_locale == reinterpret_cast<iconv_t>(-1)
                          ? -1
                          : locale_byte(to_locale, cp437_to_unicode[glyph]);
            if (own >= 0) {
                set_glyph(entry, static_cast<char>(own), false);
                continue;
            }
            for (const ExtraLetter& extra : extra_letters)
                if (extra.glyph == glyph) letter = extra.letter;
        }
        if (term_frame_glyph(glyph))
            set_glyph(entry, letter == 'q' ? '-' : letter == 'x' ? '|' : '+', false);
        char drawn = letter != 0 && line_set ? line_byte(lines, letter) : 0;
        if (drawn != 0 && printable_byte(static_cast<uint8_t>(drawn))) {
            set_glyph(entry, drawn, true);
            used_line_set = true;
        }
    }

    if (to_locale != reinterpret_cast<iconv_t>(-1)) iconv_close(to_locale);

    std::strcpy(out->on, used_line_set ? lines.on : "");
    std::strcpy(out->off, used_line_set ? lines.off : "");
    return true;
}

const TermCharset* term_charset_for_locale(const TermLineSet& lines) {
    static TermCharset charset;
    return term_charset_build(HostLocale::user().codeset(), lines, &charset) ? &charset : nullptr;
}
