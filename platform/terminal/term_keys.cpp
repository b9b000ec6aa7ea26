// Key words from the PC BIOS keyboard service (int 16h) with a US layout:
// IBM PC/AT Technical Reference, keyboard scan codes and the BIOS extended
// codes.  One row per key: the word alone, with Shift, with Ctrl, with Alt;
// 0 where the PC has no such key.
#include "platform/terminal/term_keys.h"

#include "platform/cp437.h"

namespace {

struct KeyRow {
    uint16_t normal, shift, ctrl, alt;
};

constexpr KeyRow key_rows[] = {
    {0x011B, 0x011B, 0x011B, 0x0100},  // Esc
    {0x0231, 0x0221, 0x0000, 0x7800},  // 1 !
    {0x0332, 0x0340, 0x0300, 0x7900},  // 2 @
    {0x0433, 0x0423, 0x0000, 0x7A00},  // 3 #
    {0x0534, 0x0524, 0x0000, 0x7B00},  // 4 $
    {0x0635, 0x0625, 0x0000, 0x7C00},  // 5 %
    {0x0736, 0x075E, 0x071E, 0x7D00},  // 6 ^
    {0x0837, 0x0826, 0x0000, 0x7E00},  // 7 &
    {0x0938, 0x092A, 0x0000, 0x7F00},  // 8 *
    {0x0A39, 0x0A28, 0x0000, 0x8000},  // 9 (
    {0x0B30, 0x0B29, 0x0000, 0x8100},  // 0 )
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // - _
    {0x0D3D, 0x0D2B, 0x0000, 0x8300},  // = +
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x1071, 0x1051, 0x1011, 0x1000},  // q
    {0x1177, 0x1157, 0x1117, 0x1100},  // w
    {0x1265, 0x1245, 0x1205, 0x1200},  // e
    {0x1372, 0x1352, 0x1312, 0x1300},  // r
    {0x1474, 0x1454, 0x1414, 0x1400},  // t
    {0x1579, 0x1559, 0x1519, 0x1500},  // y
    {0x1675, 0x1655, 0x1615, 0x1600},  // u
    {0x1769, 0x1749, 0x1709, 0x1700},  // i
    {0x186F, 0x184F, 0x180F, 0x1800},  // o
    {0x1970, 0x1950, 0x1910, 0x1900},  // p
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},  // [ {
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},  // ] }
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0x1E61, 0x1E41, 0x1E01, 0x1E00},  // a
    {0x1F73, 0x1F53, 0x1F13, 0x1F00},  // s
    {0x2064, 0x2044, 0x2004, 0x2000},  // d
    {0x2166, 0x2146, 0x2106, 0x2100},  // f
    {0x2267, 0x2247, 0x2207, 0x2200},  // g
    {0x2368, 0x2348, 0x2308, 0x2300},  // h
    {0x246A, 0x244A, 0x240A, 0x2400},  // j
    {0x256B, 0x254B, 0x250B, 0x2500},  // k
    {0x266C, 0x264C, 0x260C, 0x2600},  // l
    {0x273B, 0x273A, 0x0000, 0x2700},  // ; :
    {0x2827, 0x2822, 0x0000, 0x2800},  // ' "
    {0x2960, 0x297E, 0x0000, 0x2900},  // ` ~
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},  // \ |
    {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},  // z
    {0x2D78, 0x2D58, 0x2D18, 0x2D00},  // x
    {0x2E63, 0x2E43, 0x2E03, 0x2E00},  // c
    {0x2F76, 0x2F56, 0x2F16, 0x2F00},  // v
    {0x3062, 0x3042, 0x3002, 0x3000},  // b
    {0x316E, 0x314E, 0x310E, 0x3100},  // n
    {0x326D, 0x324D, 0x320D, 0x3200},  // m
    {0x332C, 0x333C, 0x0000, 0x3300},  // , <
    {0x342E, 0x343E, 0x0000, 0x3400},  // . >
    {0x352F, 0x353F, 0x0000, 0x3500},  // / ?
    {0x3920, 0x3920, 0x3920, 0x3920},  // Space
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4C00, 0x4C00, 0x8F00, 0x0000},  // keypad 5 without Num Lock
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x372A, 0x372A, 0x9600, 0x3700},  // keypad *
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},  // keypad -
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},  // keypad +
};

// The row that holds a word in any column, the unmodified column first so
// that a shared word (Enter, Space) finds its own key.
const KeyRow* row_of(uint16_t key) {
    for (const KeyRow& row : key_rows)
        if (row.normal == key) return &row;
    for (const KeyRow& row : key_rows)
        if (row.shift == key || row.ctrl == key || row.alt == key) return &row;
    return nullptr;
}

// The key that types a character: the row whose unshifted or shifted word
// carries it.
uint16_t key_of_character(uint8_t character) {
    for (const KeyRow& row : key_rows)
        if ((row.normal & 0xFF) == character && (row.normal >> 8) != 0x37 &&
            (row.normal >> 8) != 0x4A && (row.normal >> 8) != 0x4E)
            return row.normal;
    for (const KeyRow& row : key_rows)
        if ((row.shift & 0xFF) == character) return row.shift;
    return 0;
}

// A single byte below 80h: a character or a control code.
uint16_t key_of_byte(uint8_t byte) {
    switch (byte) {
    case 0x00: return 0x0300;  // Ctrl+@ (Ctrl+Space)
    case 0x08: return 0x0E08;  // terminals that send ^H for Backspace
    case 0x09: return 0x0F09;
    case 0x0A: return 0x1C0A;  // Ctrl+Enter
    case 0x0D: return 0x1C0D;
    case 0x1B: return 0x011B;
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    case 0x7F: return 0x0E08;
    default: break;
    }
    if (byte < 0x20) {
        for (const KeyRow& row : key_rows)
            if ((row.ctrl & 0xFF) == byte && row.ctrl != 0) return row.ctrl;
        return 0;
    }
    return key_of_character(byte);
}

// Unshifted keys of the sequences below.
constexpr uint16_t K_F1 = 0x3B00, K_F2 = 0x3C00, K_F3 = 0x3D00, K_F4 = 0x3E00, K_F5 = 0x3F00,
                   K_F6 = 0x4000, K_F7 = 0x4100, K_F8 = 0x4200, K_F9 = 0x4300, K_F10 = 0x4400,
                   K_F11 = 0x8500, K_F12 = 0x8600, K_HOME = 0x4700, K_UP = 0x4800,
                   K_PGUP = 0x4900, K_LEFT = 0x4B00, K_CENTRE = 0x4C00, K_RIGHT = 0x4D00,
                   K_END = 0x4F00, K_DOWN = 0x5000, K_PGDN = 0x5100, K_INS = 0x5200,
                   K_DEL = 0x5300;

struct NumberedKey {
    int number;
    uint16_t key;
    int modifiers;
};

// CSI n ~ (xterm, tmux/screen, Linux console, rxvt; rxvt also ends them
// with $ for Shift, ^ for Ctrl and @ for both).
constexpr NumberedKey tilde_keys[] = {
    {1, K_HOME, 0},   {2, K_INS, 0},    {3, K_DEL, 0},    {4, K_END, 0},
    {5, K_PGUP, 0},   {6, K_PGDN, 0},   {7, K_HOME, 0},   {8, K_END, 0},
    {11, K_F1, 0},    {12, K_F2, 0},    {13, K_F3, 0},    {14, K_F4, 0},
    {15, K_F5, 0},    {17, K_F6, 0},    {18, K_F7, 0},    {19, K_F8, 0},
    {20, K_F9, 0},    {21, K_F10, 0},   {23, K_F11, 0},   {24, K_F12, 0},
    // Shift+F3 to F10 on rxvt and the Linux console (their F13 to F20).
    {25, K_F3, KEYMOD_SHIFT}, {26, K_F4, KEYMOD_SHIFT}, {28, K_F5, KEYMOD_SHIFT},
    {29, K_F6, KEYMOD_SHIFT}, {31, K_F7, KEYMOD_SHIFT}, {32, K_F8, KEYMOD_SHIFT},
    {33, K_F9, KEYMOD_SHIFT}, {34, K_F10, KEYMOD_SHIFT},
};

struct FinalKey {
    uint8_t final;
    uint16_t key;
    int modifiers;
};

// CSI [params] final, and SS3 (ESC O) in application cursor mode.
constexpr FinalKey csi_keys[] = {
    {'A', K_UP, 0},    {'B', K_DOWN, 0},  {'C', K_RIGHT, 0}, {'D', K_LEFT, 0},
    {'E', K_CENTRE, 0}, {'H', K_HOME, 0}, {'F', K_END, 0},   {'Z', 0x0F00, 0},
    {'P', K_F1, 0},    {'Q', K_F2, 0},    {'R', K_F3, 0},    {'S', K_F4, 0},
    // rxvt: Shift+arrows
    {'a', K_UP, KEYMOD_SHIFT}, {'b', K_DOWN, KEYMOD_SHIFT},
    {'c', K_RIGHT, KEYMOD_SHIFT}, {'d', K_LEFT, KEYMOD_SHIFT},
};

constexpr FinalKey ss3_keys[] = {
    {'A', K_UP, 0},    {'B', K_DOWN, 0},  {'C', K_RIGHT, 0}, {'D', K_LEFT, 0},
    {'E', K_CENTRE, 0}, {'H', K_HOME, 0}, {'F', K_END, 0},
    {'P', K_F1, 0},    {'Q', K_F2, 0},    {'R', K_F3, 0},    {'S', K_F4, 0},
    // rxvt: Ctrl+arrows
    {'a', K_UP, KEYMOD_CTRL}, {'b', K_DOWN, KEYMOD_CTRL},
    {'c', K_RIGHT, KEYMOD_CTRL}, {'d', K_LEFT, KEYMOD_CTRL},
    // application keypad (Num Lock on: the digits with their keypad scan codes)
    {'p', 0x5230, 0}, {'q', 0x4F31, 0}, {'r', 0x5032, 0}, {'s', 0x5133, 0},
    {'t', 0x4B34, 0}, {'u', 0x4C35, 0}, {'v', 0x4D36, 0}, {'w', 0x4737, 0},
    {'x', 0x4838, 0}, {'y', 0x4939, 0}, {'n', 0x532E, 0}, {'M', 0x1C0D, 0},
    {'j', 0x372A, 0}, {'k', 0x4E2B, 0}, {'m', 0x4A2D, 0}, {'o', 0x352F, 0},
    {'l', 0x332C, 0}, {'X', 0x0D3D, 0},
};

// An xterm modifier parameter (1 + bits) as modifier bits; Meta counts as Alt.
int modifiers_of(long parameter) {
    if (parameter < 2) return 0;
    int bits = static_cast<int>(parameter - 1);
    int result = bits & (KEYMOD_SHIFT | KEYMOD_ALT | KEYMOD_CTRL);
    if (bits & 8) result |= KEYMOD_ALT;
    return result;
}

uint16_t key_of_codepoint(long codepoint, int modifiers) {
    if (codepoint <= 0 || codepoint > 0x10FFFF) return 0;
    if (codepoint >= 0x80) {
        int byte = cp437_from_unicode(static_cast<char32_t>(codepoint));
        return byte < 0 ? 0 : static_cast<uint16_t>(byte);
    }
    uint16_t key = key_of_byte(static_cast<uint8_t>(codepoint));
    return key == 0 ? 0 : key_with_modifiers(key, modifiers);
}

template <std::size_t N>
uint16_t find_final(const FinalKey (&table)[N], uint8_t final, int modifiers) {
    for (const FinalKey& k : table)
        if (k.final == final) return key_with_modifiers(k.key, modifiers | k.modifiers);
    return 0;
}

enum Parse { INCOMPLETE = -1 };

// Parses the body of CSI (after ESC [) or SS3 (after ESC O).  Returns the
// bytes used, or INCOMPLETE.
int parse_sequence(const uint8_t* p, std::size_t n, bool ss3, uint16_t* key) {
    *key = 0;
    if (!ss3 && n >= 1 && p[0] == 'M') {  // X10 mouse report: M and three raw bytes
        return n < 4 ? INCOMPLETE : 4;
    }
    if (!ss3 && n >= 1 && p[0] == '[') {  // Linux console F1 to F5: ESC [ [ A..E
        if (n < 2) return INCOMPLETE;
        if (p[1] >= 'A' && p[1] <= 'E') *key = static_cast<uint16_t>(K_F1 + ((p[1] - 'A') << 8));
        return 2;
    }
    long parameters[4] = {0, 0, 0, 0};
    int count = 0;
    bool digits = false;
    bool is_private = false;
    for (std::size_t i = 0; i < n; ++i) {
        uint8_t b = p[i];
        if (b >= '0' && b <= '9') {
            if (count < 4 && parameters[count] < 100000)
                parameters[count] = parameters[count] * 10 + (b - '0');
            digits = true;
            continue;
        }
        if (b == ';' || b == ':') {
            ++count;
            digits = false;
            continue;
        }
        if (b >= '<' && b <= '?') {
            is_private = true;
            continue;
        }
        if (b < 0x20 || b > 0x7E) return static_cast<int>(i);  // broken: drop what came before
        if (b >= 0x20 && b <= 0x2F && b != '$') continue;        // intermediates
        // Final byte.
        int used = static_cast<int>(i + 1);
        if (is_private) return used;  // a report, not a key
        int total = count + (digits || count > 0 ? 1 : 0);
        if (b == '~' || b == '$' || b == '^' || b == '@') {
            if (total == 0) return used;
            int modifiers = total >= 2 ? modifiers_of(parameters[1]) : 0;
            if (b == '$') modifiers |= KEYMOD_SHIFT;
            if (b == '^') modifiers |= KEYMOD_CTRL;
            if (b == '@') modifiers |= KEYMOD_CTRL | KEYMOD_SHIFT;
            if (parameters[0] == 27 && total >= 3) {  // xterm modifyOtherKeys
                *key = key_of_codepoint(parameters[2], modifiers_of(parameters[1]));
                return used;
            }
            for (const NumberedKey& k : tilde_keys)
                if (k.number == parameters[0]) {
                    *key = key_with_modifiers(k.key, modifiers | k.modifiers);
                    break;
                }
            return used;
        }
        if (b == 'u' && !ss3) {  // CSI codepoint ; modifiers u
            *key = key_of_codepoint(parameters[0], total >= 2 ? modifiers_of(parameters[1]) : 0);
            return used;
        }
        // CSI 1;5A (xterm), SS3 5A (old xterm): the modifier is the last parameter.
        int modifiers = total >= 1 ? modifiers_of(parameters[total >= 2 ? 1 : 0]) : 0;
        *key = ss3 ? find_final(ss3_keys, b, modifiers) : find_final(csi_keys, b, modifiers);
        return used;
    }
    return INCOMPLETE;
}

// Esc and the second byte of a control string's introducer: OSC, DCS, SOS,
// PM, APC.  Their contents (colour answers, status reports) are no keys.
bool starts_string(uint8_t second) {
    return second == ']' || second == 'P' || second == 'X' || second == '^' || second == '_';
}

// Decodes one key from the front of p.  Returns the bytes used (the key may
// be 0: bytes that are no key), or INCOMPLETE.  settle: no more bytes will
// come for this sequence, so take the shorter reading.  *string: the bytes
// used open a control string, to be passed over up to its end.
int parse_key(const uint8_t* p, std::size_t n, bool settle, uint16_t* key, bool* string) {
    *key = 0;
    *string = false;
    uint8_t b = p[0];
    if (b == 0x1B) {
        if (n == 1) {
            if (!settle) return INCOMPLETE;
            *key = 0x011B;
            return 1;
        }
        uint8_t next = p[1];
        if (starts_string(next)) {
            *string = true;
            return 2;
        }
        if (next == '[' || next == 'O') {
            int used = parse_sequence(p + 2, n - 2, next == 'O', key);
            if (used != INCOMPLETE) return used + 2;
            if (!settle) return INCOMPLETE;
            if (n == 2) {  // Alt+[ or Alt+O typed alone
                *key = key_with_modifiers(key_of_byte(next), KEYMOD_ALT);
                return 2;
            }
            return static_cast<int>(n);  // a broken sequence: dropped
        }
        if (next == 0x1B) {
            // ESC ESC [ ... is an Alt-modified sequence (rxvt, some tmux);
            // anything else is two Esc keys.
            if (n == 2) {
                if (!settle) return INCOMPLETE;
                *key = 0x011B;
                return 1;
            }
            if (p[2] == '[' || p[2] == 'O') {
                int used = parse_key(p + 1, n - 1, settle, key, string);
                if (used == INCOMPLETE) return INCOMPLETE;
                if (*key != 0) *key = key_with_modifiers(*key, KEYMOD_ALT);
                return used + 1;
            }
            *key = 0x011B;
            return 1;
        }
        if (next < 0x80) {  // Alt+key sent as an Esc prefix (meta sends escape)
            uint16_t plain = key_of_byte(next);
            *key = plain == 0 ? 0 : key_with_modifiers(plain, KEYMOD_ALT);
            return 2;
        }
        *key = 0x011B;  // Alt with a non-ASCII character: the PC has no such key
        return 1;
    }
    if (b < 0x80) {
        *key = key_of_byte(b);
        return 1;
    }
    char32_t c = 0;
    std::size_t used = utf8_decode(p, n, &c);
    if (used == 0) {  // the start of a character: wait for the rest
        if (!settle) return INCOMPLETE;
        return static_cast<int>(n);
    }
    int byte = c == UTF8_INVALID ? -1 : cp437_from_unicode(c);
    if (byte >= 0x80) *key = static_cast<uint16_t>(byte);  // typed characters carry scan 0
    return static_cast<int>(used);
}

}  // namespace

uint16_t key_with_modifiers(uint16_t key, int modifiers) {
    const KeyRow* row = row_of(key);
    if (row == nullptr || modifiers == 0) return key;
    if ((modifiers & KEYMOD_ALT) && row->alt != 0) return row->alt;
    if ((modifiers & KEYMOD_CTRL) && row->ctrl != 0) return row->ctrl;
    if ((modifiers & KEYMOD_SHIFT) && row->shift != 0) return row->shift;
    return key;
}

void KeyDecoder::push(uint16_t key) {
    // The terminal layer reads no more bytes than room() allows, so the
    // queue cannot overflow; the guard only keeps memory safe.
    if (key == 0 || count_ == QUEUE_MAX) return;
    queue_[(head_ + count_) % QUEUE_MAX] = key;
    ++count_;
}

void KeyDecoder::drain(bool settle) {
    std::size_t start = 0;
    while (start < pending_length_) {
        uint16_t key = 0;
        bool string = false;
        int used = parse_key(pending_ + start, pending_length_ - start, settle, &key, &string);
        if (used == INCOMPLETE) break;
        push(key);
        start += static_cast<std::size_t>(used);
        if (string) {
            // What follows the introducer belongs to the string: take it
            // again byte by byte, as if it came now.
            skip_ = Skip::STRING;
            uint8_t rest[sizeof pending_];
            std::size_t rest_length = pending_length_ - start;
            for (std::size_t i = 0; i < rest_length; ++i) rest[i] = pending_[start + i];
            pending_length_ = 0;
            for (std::size_t i = 0; i < rest_length; ++i) take(rest[i]);
            return;
        }
    }
    for (std::size_t i = start; i < pending_length_; ++i) pending_[i - start] = pending_[i];
    pending_length_ -= start;
}

void KeyDecoder::take(uint8_t b) {
    if (skipped(b)) return;
    pending_[pending_length_++] = b;
    drain(false);
    if (pending_length_ >= PENDING_MAX) {
        // Only a control sequence grows this long without ending, and no
        // key is this long: it goes, up to its final byte.
        pending_length_ = 0;
        skip_ = Skip::SEQUENCE;
    }
}

// Passes one byte over while a sequence too long to be a key, or a control
// string, is being skipped (nothing is pending then).  False: the skipping
// is over and the byte is input.
bool KeyDecoder::skipped(uint8_t b) {
    switch (skip_) {
    case Skip::NONE:
        return false;
    case Skip::SEQUENCE:
        if (b >= 0x20 && b <= 0x3F) return true;  // parameters and intermediates
        skip_ = Skip::NONE;
        return b >= 0x40 && b <= 0x7E;            // its final byte ends it
    case Skip::STRING:
        if (b == 0x07) skip_ = Skip::NONE;        // BEL ends an OSC, as xterm allows
        else if (b == 0x1B) skip_ = Skip::STRING_ESC;
        return true;
    case Skip::STRING_ESC:
        skip_ = Skip::NONE;
        if (b == '\\') return true;              // ST
        // An Esc that is no ST cuts the string short and starts anew.
        pending_[pending_length_++] = 0x1B;
        return false;
    }
    return false;
}

void KeyDecoder::feed(const uint8_t* bytes, std::size_t count, int64_t now) {
    if (count > 0) last_byte_at_ = now;
    for (std::size_t i = 0; i < count; ++i) take(bytes[i]);
}

void KeyDecoder::expire(int64_t now) {
    if (deadline() < 0 || now - last_byte_at_ < KEY_ESC_TIMEOUT_MS) return;
    // Nothing came for the whole Esc wait: a string or sequence never
    // finished is given up, and what is pending takes its shorter reading.
    skip_ = Skip::NONE;
    drain(true);
}

int64_t KeyDecoder::deadline() const {
    return pending_length_ == 0 && skip_ == Skip::NONE ? -1 : last_byte_at_ + KEY_ESC_TIMEOUT_MS;
}

bool KeyDecoder::front(uint16_t* key) const {
    if (count_ == 0) return false;
    *key = queue_[head_];
    return true;
}

bool KeyDecoder::pop(uint16_t* key) {
    if (!front(key)) return false;
    head_ = (head_ + 1) % QUEUE_MAX;
    --count_;
    return true;
}
