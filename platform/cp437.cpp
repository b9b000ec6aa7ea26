// Code page 437 as the PC's text screen shows it.  Glyphs from the IBM PC
// character set as mapped by the Unicode Consortium's CP437 table
// (VENDORS/MICSFT/PC/CP437.TXT) for 80h-FFh, and by the screen glyphs of the
// original hardware for 01h-1Fh and 7Fh, where the mapping table has controls.
#include "platform/cp437.h"

const char32_t cp437_to_unicode[256] = {
    U'\x0020',  // 00 space (nul shown as a blank)
    U'\x263A',  // 01 white smiling face
    U'\x263B',  // 02 black smiling face
    U'\x2665',  // 03 black heart suit
    U'\x2666',  // 04 black diamond suit
    U'\x2663',  // 05 black club suit
    U'\x2660',  // 06 black spade suit
    U'\x2022',  // 07 bullet
    U'\x25D8',  // 08 inverse bullet
    U'\x25CB',  // 09 white circle
    U'\x25D9',  // 0A inverse white circle
    U'\x2642',  // 0B male sign
    U'\x2640',  // 0C female sign
    U'\x266A',  // 0D eighth note
    U'\x266B',  // 0E beamed eighth notes
    U'\x263C',  // 0F white sun with rays
    U'\x25BA',  // 10 black right-pointing pointer
    U'\x25C4',  // 11 black left-pointing pointer
    U'\x2195',  // 12 up down arrow
    U'\x203C',  // 13 double exclamation mark
    U'\x00B6',  // 14 pilcrow sign
    U'\x00A7',  // 15 section sign
    U'\x25AC',  // 16 black rectangle
    U'\x21A8',  // 17 up down arrow with base
    U'\x2191',  // 18 upwards arrow
    U'\x2193',  // 19 downwards arrow
    U'\x2192',  // 1A rightwards arrow
    U'\x2190',  // 1B leftwards arrow
    U'\x221F',  // 1C right angle
    U'\x2194',  // 1D left right arrow
    U'\x25B2',  // 1E black up-pointing triangle
    U'\x25BC',  // 1F black down-pointing triangle
    U'\x0020',  // 20 space
    U'\x0021',  // 21 exclamation mark
    U'\x0022',  // 22 quotation mark
    U'\x0023',  // 23 number sign
    U'\x0024',  // 24 dollar sign
    U'\x0025',  // 25 percent sign
    U'\x0026',  // 26 ampersand
    U'\x0027',  // 27 apostrophe
    U'\x0028',  // 28 left parenthesis
    U'\x0029',  // 29 right parenthesis
    U'\x002A',  // 2A asterisk
    U'\x002B',  // 2B plus sign
    U'\x002C',  // 2C comma
    U'\x002D',  // 2D hyphen-minus
    U'\x002E',  // 2E full stop
    U'\x002F',  // 2F solidus
    U'\x0030',  // 30 digit zero
    U'\x0031',  // 31 digit one
    U'\x0032',  // 32 digit two
    U'\x0033',  // 33 digit three
    U'\x0034',  // 34 digit four
    U'\x0035',  // 35 digit five
    U'\x0036',  // 36 digit six
    U'\x0037',  // 37 digit seven
    U'\x0038',  // 38 digit eight
    U'\x0039',  // 39 digit nine
    U'\x003A',  // 3A colon
    U'\x003B',  // 3B semicolon
    U'\x003C',  // 3C less-than sign
    U'\x003D',  // 3D equals sign
    U'\x003E',  // 3E greater-than sign
    U'\x003F',  // 3F question mark
    U'\x0040',  // 40 commercial at
    U'\x0041',  // 41 latin capital letter a
    U'\x0042',  // 42 latin capital letter b
    U'\x0043',  // 43 latin capital letter c
    U'\x0044',  // 44 latin capital letter d
    U'\x0045',  // 45 latin capital letter e
    U'\x0046',  // 46 latin capital letter f
    U'\x0047',  // 47 latin capital letter g
    U'\x0048',  // 48 latin capital letter h
    U'\x0049',  // 49 latin capital letter i
    U'\x004A',  // 4A latin capital letter j
    U'\x004B',  // 4B latin capital letter k
    U'\x004C',  // 4C latin capital letter l
    U'\x004D',  // 4D latin capital letter m
    U'\x004E',  // 4E latin capital letter n
    U'\x004F',  // 4F latin capital letter o
    U'\x0050',  // 50 latin capital letter p
    U'\x0051',  // 51 latin capital letter q
    U'\x0052',  // 52 latin capital letter r
    U'\x0053',  // 53 latin capital letter s
    U'\x0054',  // 54 latin capital letter t
    U'\x0055',  // 55 latin capital letter u
    U'\x0056',  // 56 latin capital letter v
    U'\x0057',  // 57 latin capital letter w
    U'\x0058',  // 58 latin capital letter x
    U'\x0059',  // 59 latin capital letter y
    U'\x005A',  // 5A latin capital letter z
    U'\x005B',  // 5B left square bracket
    U'\x005C',  // 5C reverse solidus
    U'\x005D',  // 5D right square bracket
    U'\x005E',  // 5E circumflex accent
    U'\x005F',  // 5F low line
    U'\x0060',  // 60 grave accent
    U'\x0061',  // 61 latin small letter a
    U'\x0062',  // 62 latin small letter b
    U'\x0063',  // 63 latin small letter c
    U'\x0064',  // 64 latin small letter d
    U'\x0065',  // 65 latin small letter e
    U'\x0066',  // 66 latin small letter f
    U'\x0067',  // 67 latin small letter g
    U'\x0068',  // 68 latin small letter h
    U'\x0069',  // 69 latin small letter i
    U'\x006A',  // 6A latin small letter j
    U'\x006B',  // 6B latin small letter k
    U'\x006C',  // 6C latin small letter l
    U'\x006D',  // 6D latin small letter m
    U'\x006E',  // 6E latin small letter n
    U'\x006F',  // 6F latin small letter o
    U'\x0070',  // 70 latin small letter p
    U'\x0071',  // 71 latin small letter q
    U'\x0072',  // 72 latin small letter r
    U'\x0073',  // 73 latin small letter s
    U'\x0074',  // 74 latin small letter t
    U'\x0075',  // 75 latin small letter u
    U'\x0076',  // 76 latin small letter v
    U'\x0077',  // 77 latin small letter w
    U'\x0078',  // 78 latin small letter x
    U'\x0079',  // 79 latin small letter y
    U'\x007A',  // 7A latin small letter z
    U'\x007B',  // 7B left curly bracket
    U'\x007C',  // 7C vertical line
    U'\x007D',  // 7D right curly bracket
    U'\x007E',  // 7E tilde
    U'\x2302',  // 7F house
    U'\x00C7',  // 80 latin capital letter c with cedilla
    U'\x00FC',  // 81 latin small letter u with diaeresis
    U'\x00E9',  // 82 latin small letter e with acute
    U'\x00E2',  // 83 latin small letter a with circumflex
    U'\x00E4',  // 84 latin small letter a with diaeresis
    U'\x00E0',  // 85 latin small letter a with grave
    U'\x00E5',  // 86 latin small letter a with ring above
    U'\x00E7',  // 87 latin small letter c with cedilla
    U'\x00EA',  // 88 latin small letter e with circumflex
    U'\x00EB',  // 89 latin small letter e with diaeresis
    U'\x00E8',  // 8A latin small letter e with grave
    U'\x00EF',  // 8B latin small letter i with diaeresis
    U'\x00EE',  // 8C latin small letter i with circumflex
    U'\x00EC',  // 8D latin small letter i with grave
    U'\x00C4',  // 8E latin capital letter a with diaeresis
    U'\x00C5',  // 8F latin capital letter a with ring above
    U'\x00C9',  // 90 latin capital letter e with acute
    U'\x00E6',  // 91 latin small letter ae
    U'\x00C6',  // 92 latin capital letter ae
    U'\x00F4',  // 93 latin small letter o with circumflex
    U'\x00F6',  // 94 latin small letter o with diaeresis
    U'\x00F2',  // 95 latin small letter o with grave
    U'\x00FB',  // 96 latin small letter u with circumflex
    U'\x00F9',  // 97 latin small letter u with grave
    U'\x00FF',  // 98 latin small letter y with diaeresis
    U'\x00D6',  // 99 latin capital letter o with diaeresis
    U'\x00DC',  // 9A latin capital letter u with diaeresis
    U'\x00A2',  // 9B cent sign
    U'\x00A3',  // 9C pound sign
    U'\x00A5',  // 9D yen sign
    U'\x20A7',  // 9E peseta sign
    U'\x0192',  // 9F latin small letter f with hook
    U'\x00E1',  // A0 latin small letter a with acute
    U'\x00ED',  // A1 latin small letter i with acute
    U'\x00F3',  // A2 latin small letter o with acute
    U'\x00FA',  // A3 latin small letter u with acute
    U'\x00F1',  // A4 latin small letter n with tilde
    U'\x00D1',  // A5 latin capital letter n with tilde
    U'\x00AA',  // A6 feminine ordinal indicator
    U'\x00BA',  // A7 masculine ordinal indicator
    U'\x00BF',  // A8 inverted question mark
    U'\x2310',  // A9 reversed not sign
    U'\x00AC',  // AA not sign
    U'\x00BD',  // AB vulgar fraction one half
    U'\x00BC',  // AC vulgar fraction one quarter
    U'\x00A1',  // AD inverted exclamation mark
    U'\x00AB',  // AE left-pointing double angle quotation mark
    U'\x00BB',  // AF right-pointing double angle quotation mark
    U'\x2591',  // B0 light shade
    U'\x2592',  // B1 medium shade
    U'\x2593',  // B2 dark shade
    U'\x2502',  // B3 box drawings light vertical
    U'\x2524',  // B4 box drawings light vertical and left
    U'\x2561',  // B5 box drawings vertical single and left double
    U'\x2562',  // B6 box drawings vertical double and left single
    U'\x2556',  // B7 box drawings down double and left single
    U'\x2555',  // B8 box drawings down single and left double
    U'\x2563',  // B9 box drawings double vertical and left
    U'\x2551',  // BA box drawings double vertical
    U'\x2557',  // BB box drawings double down and left
    U'\x255D',  // BC box drawings double up and left
    U'\x255C',  // BD box drawings up double and left single
    U'\x255B',  // BE box drawings up single and left double
    U'\x2510',  // BF box drawings light down and left
    U'\x2514',  // C0 box drawings light up and right
    U'\x2534',  // C1 box drawings light up and horizontal
    U'\x252C',  // C2 box drawings light down and horizontal
    U'\x251C',  // C3 box drawings light vertical and right
    U'\x2500',  // C4 box drawings light horizontal
    U'\x253C',  // C5 box drawings light vertical and horizontal
    U'\x255E',  // C6 box drawings vertical single and right double
    U'\x255F',  // C7 box drawings vertical double and right single
    U'\x255A',  // C8 box drawings double up and right
    U'\x2554',  // C9 box drawings double down and right
    U'\x2569',  // CA box drawings double up and horizontal
    U'\x2566',  // CB box drawings double down and horizontal
    U'\x2560',  // CC box drawings double vertical and right
    U'\x2550',  // CD box drawings double horizontal
    U'\x256C',  // CE box drawings double vertical and horizontal
    U'\x2567',  // CF box drawings up single and horizontal double
    U'\x2568',  // D0 box drawings up double and horizontal single
    U'\x2564',  // D1 box drawings down single and horizontal double
    U'\x2565',  // D2 box drawings down double and horizontal single
    U'\x2559',  // D3 box drawings up double and right single
    U'\x2558',  // D4 box drawings up single and right double
    U'\x2552',  // D5 box drawings down single and right double
    U'\x2553',  // D6 box drawings down double and right single
    U'\x256B',  // D7 box drawings vertical double and horizontal single
    U'\x256A',  // D8 box drawings vertical single and horizontal double
    U'\x2518',  // D9 box drawings light up and left
    U'\x250C',  // DA box drawings light down and right
    U'\x2588',  // DB full block
    U'\x2584',  // DC lower half block
    U'\x258C',  // DD left half block
    U'\x2590',  // DE right half block
    U'\x2580',  // DF upper half block
    U'\x03B1',  // E0 greek small letter alpha
    U'\x00DF',  // E1 latin small letter sharp s
    U'\x0393',  // E2 greek capital letter gamma
    U'\x03C0',  // E3 greek small letter pi
    U'\x03A3',  // E4 greek capital letter sigma
    U'\x03C3',  // E5 greek small letter sigma
    U'\x00B5',  // E6 micro sign
    U'\x03C4',  // E7 greek small letter tau
    U'\x03A6',  // E8 greek capital letter phi
    U'\x0398',  // E9 greek capital letter theta
    U'\x03A9',  // EA greek capital letter omega
    U'\x03B4',  // EB greek small letter delta
    U'\x221E',  // EC infinity
    U'\x03C6',  // ED greek small letter phi
    U'\x03B5',  // EE greek small letter epsilon
    U'\x2229',  // EF intersection
    U'\x2261',  // F0 identical to
    U'\x00B1',  // F1 plus-minus sign
    U'\x2265',  // F2 greater-than or equal to
    U'\x2264',  // F3 less-than or equal to
    U'\x2320',  // F4 top half integral
    U'\x2321',  // F5 bottom half integral
    U'\x00F7',  // F6 division sign
    U'\x2248',  // F7 almost equal to
    U'\x00B0',  // F8 degree sign
    U'\x2219',  // F9 bullet operator
    U'\x00B7',  // FA middle dot
    U'\x221A',  // FB square root
    U'\x207F',  // FC superscript latin small letter n
    U'\x00B2',  // FD superscript two
    U'\x25A0',  // FE black square
    U'\x00A0',  // FF no-break space
};

int cp437_from_unicode(char32_t character) {
    if (character == 0) return 0;
    for (int i = 0x20; i < 256; ++i) {
        if (i == 0x7F) continue;
        if (cp437_to_unicode[i] == character) return i;
    }
    return -1;
}

std::size_t utf8_encode(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

std::size_t cp437_to_utf8(uint8_t byte, char* out) { return utf8_encode(cp437_to_unicode[byte], out); }

std::size_t utf8_decode(const uint8_t* s, std::size_t count, char32_t* out) {
    *out = UTF8_INVALID;
    if (count == 0) return 0;
    uint8_t b = s[0];
    if (b < 0x80) {
        *out = b;
        return 1;
    }
    std::size_t n;
    char32_t c;
    if ((b & 0xE0) == 0xC0) { n = 2; c = b & 0x1Fu; }
    else if ((b & 0xF0) == 0xE0) { n = 3; c = b & 0x0Fu; }
    else if ((b & 0xF8) == 0xF0) { n = 4; c = b & 0x07u; }
    else return 1;  // a stray continuation byte or no lead byte at all
    for (std::size_t i = 1; i < n; ++i) {
        if (i >= count) return 0;
        if ((s[i] & 0xC0) != 0x80) return i;  // the byte at i starts afresh
        c = (c << 6) | (s[i] & 0x3Fu);
    }
    static const char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return n;
    *out = c;
    return n;
}
