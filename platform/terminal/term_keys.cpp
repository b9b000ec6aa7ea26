// Terminal bytes to key words; which word each key gives is platform/keys.h.
#include "platform/terminal/term_keys.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace {

using KeyRow = KeyLayoutRow;

// The row that holds a word in any column, the unmodified column first so
// that a shared word (Enter, Space) finds its own key.
const KeyRow* row_of(uint16_t key) {
    for (const KeyRow& row : key_layout)
        if (row.normal == key) return &row;
    for (const KeyRow& row : key_layout)
        if (row.shift == key || row.ctrl == key || row.alt == key) return &row;
    return nullptr;
}

// A single byte below 80h: a character or a control code.
uint16_t key_of_byte(uint8_t byte) {
    switch (byte) {
    case 0x00: return key_named("Ctrl+2");  // Ctrl+@ (Ctrl+Space)
    case 0x08: return KEY_BACKSPACE;        // terminals that send ^H for Backspace
    case 0x09: return KEY_TAB;
    case 0x0A: return KEY_CTRL_ENTER;
    case 0x0D: return KEY_ENTER;
    case 0x1B: return KEY_ESC;
    case 0x1C: return key_named("Ctrl+\\");
    case 0x1D: return key_named("Ctrl+]");
    case 0x1E: return key_named("Ctrl+6");
    case 0x1F: return key_named("Ctrl+-");
    case 0x7F: return KEY_BACKSPACE;
    default: break;
    }
    if (byte < 0x20) {
        for (const KeyRow& row : key_layout)
            if ((row.ctrl & 0xFF) == byte && row.ctrl != 0) return row.ctrl;
        return 0;
    }
    return key_of_char(byte);
}

struct NumberedKey {
    int number;
    uint16_t key;
    int modifiers;
};

// CSI n ~ (xterm, tmux/screen, Linux console, rxvt; rxvt also ends them
// with $ for Shift, ^ for Ctrl and @ for both).
constexpr NumberedKey tilde_keys[] = {
    {1, KEY_HOME, 0},   {2, KEY_INSERT, 0},    {3, KEY_DELETE, 0},    {4, KEY_END, 0},
    {5, KEY_PGUP, 0},   {6, KEY_PGDN, 0},   {7, KEY_HOME, 0},   {8, KEY_END, 0},
    {11, KEY_F1, 0},    {12, KEY_F2, 0},    {13, KEY_F3, 0},    {14, KEY_F4, 0},
    {15, KEY_F5, 0},    {17, KEY_F6, 0},    {18, KEY_F7, 0},    {19, KEY_F8, 0},
    {20, KEY_F9, 0},    {21, KEY_F10, 0},   {23, KEY_F11, 0},   {24, KEY_F12, 0},
    // Shift+F3 to F10 on rxvt and the Linux console (their F13 to F20).
    {25, KEY_F3, KEYMOD_SHIFT}, {26, KEY_F4, KEYMOD_SHIFT}, {28, KEY_F5, KEYMOD_SHIFT},
    {29, KEY_F6, KEYMOD_SHIFT}, {31, KEY_F7, KEYMOD_SHIFT}, {32, KEY_F8, KEYMOD_SHIFT},
    {33, KEY_F9, KEYMOD_SHIFT}, {34, KEY_F10, KEYMOD_SHIFT},
};

struct FinalKey {
    uint8_t final;
    uint16_t key;
    int modifiers;
};

// CSI [params] final, and SS3 (ESC O) in application cursor mode.
constexpr FinalKey csi_keys[] = {
    {'A', KEY_UP, 0},    {'B', KEY_DOWN, 0},  {'C', KEY_RIGHT, 0}, {'D', KEY_LEFT, 0},
    {'E', KEY_CENTRE, 0}, {'H', KEY_HOME, 0}, {'F', KEY_END, 0},   {'Z', KEY_SHIFT_TAB, 0},
    {'P', KEY_F1, 0},    {'Q', KEY_F2, 0},    {'R', KEY_F3, 0},    {'S', KEY_F4, 0},
    // rxvt: Shift+arrows
    {'a', KEY_UP, KEYMOD_SHIFT}, {'b', KEY_DOWN, KEYMOD_SHIFT},
    {'c', KEY_RIGHT, KEYMOD_SHIFT}, {'d', KEY_LEFT, KEYMOD_SHIFT},
};

constexpr FinalKey ss3_keys[] = {
    {'A', KEY_UP, 0},    {'B', KEY_DOWN, 0},  {'C', KEY_RIGHT, 0}, {'D', KEY_LEFT, 0},
    {'E', KEY_CENTRE, 0}, {'H', KEY_HOME, 0}, {'F', KEY_END, 0},
    {'P', KEY_F1, 0},    {'Q', KEY_F2, 0},    {'R', KEY_F3, 0},    {'S', KEY_F4, 0},
    // rxvt: Ctrl+arrows
    {'a', KEY_UP, KEYMOD_CTRL}, {'b', KEY_DOWN, KEYMOD_CTRL},
    {'c', KEY_RIGHT, KEYMOD_CTRL}, {'d', KEY_LEFT, KEYMOD_CTRL},
    // application keypad (Num Lock on: the digits with their keypad scan codes)
    {'p', KEY_PAD_0, 0}, {'q', KEY_PAD_1, 0}, {'r', KEY_PAD_2, 0}, {'s', KEY_PAD_3, 0},
    {'t', KEY_PAD_4, 0}, {'u', KEY_PAD_5, 0}, {'v', KEY_PAD_6, 0}, {'w', KEY_PAD_7, 0},
    {'x', KEY_PAD_8, 0}, {'y', KEY_PAD_9, 0}, {'n', KEY_PAD_DOT, 0}, {'M', KEY_ENTER, 0},
    {'j', key_named("Keypad *"), 0}, {'k', key_named("Keypad +"), 0}, {'m', key_named("Keypad -"), 0}, {'o', key_named("/"), 0},
    {'l', key_named(","), 0}, {'X', key_named("="), 0},
};

// Bytes with a meaning of their own here.  A C1 control is also sent as
// Esc and its 7-bit form (ESC [ for CSI): code - 40h.
constexpr uint8_t ESC = 0x1B;
constexpr uint8_t BEL = 0x07;
constexpr uint8_t C1_SS3 = 0x8F;
constexpr uint8_t C1_DCS = 0x90;
constexpr uint8_t C1_SOS = 0x98;
constexpr uint8_t C1_CSI = 0x9B;
constexpr uint8_t C1_ST = 0x9C;
constexpr uint8_t C1_OSC = 0x9D;
constexpr uint8_t C1_PM = 0x9E;
constexpr uint8_t C1_APC = 0x9F;
constexpr bool is_c1(char32_t code) { return code >= 0x80 && code <= 0x9F; }
constexpr char32_t c1_of_escape(uint8_t second) { return second + 0x40u; }

// Why bytes gave no key, as the trace tells it.
namespace why {
constexpr const char* NO_KEY = "no key";
constexpr const char* NOT_CP437 = "no code page 437 character";
constexpr const char* NO_CHARACTER = "no character";
constexpr const char* C1 = "a C1 control";
constexpr const char* CUT = "cut short";
constexpr const char* MALFORMED = "malformed";
constexpr const char* REPORT = "a report";
constexpr const char* NOT_MOUSE = "not a mouse report";
constexpr const char* MOUSE_NOTHING = "a mouse action that means nothing here";
constexpr const char* X10 = "an X10 mouse report";
constexpr const char* GIVEN_UP = "given up after a pause";
constexpr const char* LATE_END = "the late end of what was given up";
constexpr const char* TOO_LONG = "longer than any key";
}  // namespace why

const char* string_name(uint8_t code) {
    switch (code) {
    case C1_OSC: return "an OSC string";
    case C1_SOS: return "an SOS string";
    case C1_PM: return "a PM string";
    case C1_APC: return "an APC string";
    case C1_DCS: return "a DCS string";
    default: return "a control string";
    }
}

constexpr bool opens_string(char32_t code) {
    return code == C1_OSC || code == C1_DCS || code == C1_SOS || code == C1_PM || code == C1_APC;
}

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

// --- Control sequences ------------------------------------------------------

constexpr int INCOMPLETE = -1;
constexpr int MAX_PARAMETERS = 16;
constexpr int MAX_SUBS = 4;
constexpr long NUMBER_MAX = 100000;  // a larger number stops growing here
constexpr long EMPTY = -1;           // a parameter left out: its default

struct Parameter {
    long value = EMPTY;
    int subs = 0;  // how many sub-parameters followed it after ':'
    long sub[MAX_SUBS] = {EMPTY, EMPTY, EMPTY, EMPTY};
};

// The body of a control sequence (after CSI or SS3) as ECMA-48 shapes it:
// a private marker (< = > ?) as its first byte, parameters separated by ';'
// each with its sub-parameters after ':' (kept apart, as libvterm keeps
// them: 97:65;2 is 97 with 65, then 2), intermediate bytes (20h-2Fh), and
// a final byte (40h-7Eh).
struct Sequence {
    uint8_t marker = 0;
    int count = 0;  // parameters, empty ones included; 0 when there are none
    Parameter parameters[MAX_PARAMETERS];
    int intermediates = 0;
    uint8_t final = 0;
    bool malformed = false;  // a marker not first, a parameter after an intermediate
};

// How far a scan got: the bytes up to and with the final one, or INCOMPLETE;
// cut: the byte at `used` can be no part of it (a control, DEL, an 8-bit
// byte), which ends it there.
struct Scan {
    int used = INCOMPLETE;
    bool cut = false;
};

// rxvt ends Shift+Insert and its kin with '$' after a single number
// (ESC [ 2 $): the one place an intermediate byte is read as a final.
bool rxvt_shifted(const Sequence& s) {
    return s.marker == 0 && s.intermediates == 0 && !s.malformed && s.count == 1 &&
           s.parameters[0].value != EMPTY && s.parameters[0].subs == 0;
}

Scan scan_sequence(const uint8_t* p, std::size_t n, bool ss3, Sequence* s) {
    *s = Sequence{};
    std::size_t i = 0;
    if (n > 0 && p[0] >= '<' && p[0] <= '?') s->marker = p[i++];
    int sub = -1;  // the sub-parameter being read; -1: the parameter itself
    for (; i < n; ++i) {
        const uint8_t b = p[i];
        if (b >= 0x30 && b <= 0x3F) {
            if (s->intermediates > 0 || b >= '<') {
                s->malformed = true;
                continue;
            }
            if (s->count == 0) s->count = 1;
            if (b == ';') {
                ++s->count;
                sub = -1;
                continue;
            }
            if (s->count > MAX_PARAMETERS) continue;  // counted, not kept: no key has so many
            Parameter& at = s->parameters[s->count - 1];
            if (b == ':') {
                sub = at.subs++;
                continue;
            }
            long* number = sub < 0 ? &at.value : sub < MAX_SUBS ? &at.sub[sub] : nullptr;
            if (number == nullptr) continue;
            if (*number == EMPTY) *number = 0;
            if (*number < NUMBER_MAX) *number = *number * 10 + (b - '0');
            continue;
        }
        if (b >= 0x20 && b <= 0x2F) {
            if (b == '$' && !ss3 && rxvt_shifted(*s)) {
                s->final = b;
                return {static_cast<int>(i + 1), false};
            }
            ++s->intermediates;
            continue;
        }
        if (b >= 0x40 && b <= 0x7E) {
            s->final = b;
            return {static_cast<int>(i + 1), false};
        }
        return {static_cast<int>(i), true};
    }
    return {};
}

int modifiers_of(const Parameter& parameter) { return modifiers_of(parameter.value); }

// kitty tells a key's release as event 3, a sub-parameter of the modifiers.
bool released(const Sequence& s) {
    const Parameter& modifiers = s.parameters[1];
    return s.count >= 2 && modifiers.subs > 0 && modifiers.sub[0] == 3;
}

// The key of a CSI without marker or intermediates, or 0.
uint16_t csi_key(const Sequence& s) {
    const Parameter* p = s.parameters;
    switch (s.final) {
    case '~': case '$': case '^': case '@': {
        if (s.count == 0 || p[0].value == EMPTY) return 0;
        if (p[0].value == 27 && s.count == 3)  // xterm modifyOtherKeys: 27 ; modifiers ; character
            return key_of_codepoint(p[2].value, modifiers_of(p[1]));
        if (s.count > 2 || released(s)) return 0;
        int modifiers = s.count == 2 ? modifiers_of(p[1]) : 0;
        if (s.final == '$') modifiers |= KEYMOD_SHIFT;
        if (s.final == '^') modifiers |= KEYMOD_CTRL;
        if (s.final == '@') modifiers |= KEYMOD_CTRL | KEYMOD_SHIFT;
        for (const NumberedKey& k : tilde_keys)
            if (k.number == p[0].value) return key_with_modifiers(k.key, modifiers | k.modifiers);
        return 0;
    }
    case 'u':  // CSI code[:shifted[:base]] ; modifiers[:event] [; text] u
        if (s.count == 0 || s.count > 3 || released(s)) return 0;
        return key_of_codepoint(p[0].value, s.count >= 2 ? modifiers_of(p[1]) : 0);
    default:
        break;
    }
    // A letter: CSI A, CSI 1 A, CSI 1 ; modifiers A.  Any other first
    // parameter makes it a report (CSI 5 ; 1 R is the cursor at row 5, not
    // F3), and a modifier parameter of 1 says no modifier, which no
    // terminal sends for a key (CSI 1 ; 1 R is the cursor at the top left).
    if (s.count > 2) return 0;
    if (s.count >= 1 && p[0].value != 1 && p[0].value != EMPTY) return 0;
    if (s.count == 2 && (p[1].value < 2 || released(s))) return 0;
    return find_final(csi_keys, s.final, s.count == 2 ? modifiers_of(p[1]) : 0);
}

// SS3 final, or SS3 modifiers final (old xterm).
uint16_t ss3_key(const Sequence& s) {
    if (s.marker != 0 || s.intermediates > 0 || s.malformed || s.count > 1) return 0;
    return find_final(ss3_keys, s.final, s.count == 1 ? modifiers_of(s.parameters[0]) : 0);
}

// An SGR mouse report, ESC [ < button ; column ; row M (press) or m
// (release).  Only what has a meaning here becomes a mouse word: a left or
// right click, told at its release, and a wheel turn, told at its press,
// inside the 80 x 25 page; modifiers do not change it.  Anything else
// gives 0: dropped.
uint16_t mouse_of_report(long button, long column, long row, uint8_t final) {
    constexpr long MODIFIER_BITS = 4 | 8 | 16;  // Shift, Meta, Ctrl
    constexpr long MOTION = 32;
    if ((button & MOTION) != 0) return 0;
    if (column < 1 || column > MOUSE_COLUMNS || row < 1 || row > MOUSE_ROWS) return 0;
    const bool press = final == 'M';
    uint8_t action = 0;
    switch (button & ~MODIFIER_BITS) {
    case 0: if (press) return 0; action = MOUSE_LEFT_CLICK; break;
    case 2: if (press) return 0; action = MOUSE_RIGHT_CLICK; break;
    case 64: if (!press) return 0; action = MOUSE_WHEEL_UP; break;
    case 65: if (!press) return 0; action = MOUSE_WHEEL_DOWN; break;
    default: return 0;  // the middle button, sideways wheels, extra buttons
    }
    return mouse_word(action, static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
}

// What the decoder makes of the bytes at the front of its input.
struct Parsed {
    int used = INCOMPLETE;         // the unit's bytes, or INCOMPLETE
    bool short_wait = false;       // INCOMPLETE: the Esc wait settles it
    uint16_t key = 0;              // a key or mouse word
    const char* reason = nullptr;  // no key: why
    bool reply = false;            // a terminal's reply, after `introducer` bytes
    std::size_t introducer = 0;
    uint8_t string = 0;            // the unit opens this control string (its C1 code)
    bool given_up = false;         // a sequence given up: its late end may follow
};

Parsed incomplete(bool short_wait) {
    Parsed r;
    r.short_wait = short_wait;
    return r;
}

Parsed unit(std::size_t used, uint16_t key, const char* reason = why::NO_KEY) {
    Parsed r;
    r.used = static_cast<int>(used);
    r.key = key;
    if (key == 0) r.reason = reason;
    return r;
}

Parsed given_up(std::size_t used, bool sequence) {
    Parsed r = unit(used, 0, why::GIVEN_UP);
    r.given_up = sequence;
    return r;
}

// SGR mouse reports, replies (a private marker), reports and keys.
void classify_csi(const Sequence& s, Parsed* r) {
    const Parameter* p = s.parameters;
    if (s.marker == '<' && (s.final == 'M' || s.final == 'm')) {
        bool shaped = !s.malformed && s.intermediates == 0 && s.count == 3;
        for (int i = 0; shaped && i < 3; ++i) shaped = p[i].value != EMPTY && p[i].subs == 0;
        if (!shaped) {
            r->reason = why::NOT_MOUSE;
            return;
        }
        r->key = mouse_of_report(p[0].value, p[1].value, p[2].value, s.final);
        if (r->key == 0) r->reason = why::MOUSE_NOTHING;
        return;
    }
    if (s.malformed) r->reason = why::MALFORMED;
    else if (s.marker != 0) r->reply = true;
    else if (s.intermediates > 0) r->reason = why::REPORT;
    else if ((r->key = csi_key(s)) == 0) r->reason = why::NO_KEY;
}

// An X10 mouse report after its ESC [ M: three characters, each one byte,
// or in the UTF-8 form (mode 1005) a lead C2h-DFh and a continuation byte.
// Raw, the last one may be such a lead alone: settle takes it so.
Scan scan_x10(const uint8_t* p, std::size_t n, bool settle) {
    std::size_t i = 0;
    for (int field = 0; field < 3; ++field) {
        if (i >= n) return {};
        const uint8_t b = p[i];
        if (b < 0x20) return {static_cast<int>(i), true};
        if (b >= 0xC2 && b <= 0xDF) {
            if (i + 1 >= n) return settle && field == 2 ? Scan{static_cast<int>(i + 1), false} : Scan{};
            if ((p[i + 1] & 0xC0) == 0x80) {
                i += 2;
                continue;
            }
        }
        ++i;
    }
    return {static_cast<int>(i), false};
}

// The body of a CSI or SS3, after its introducer; used counts from p.  A
// body cut at its first byte has used 0.
Parsed parse_body(const uint8_t* p, std::size_t n, bool ss3, bool settle) {
    Parsed r;
    if (!ss3 && n >= 1 && p[0] == 'M') {
        Scan x10 = scan_x10(p + 1, n - 1, settle);
        if (x10.used != INCOMPLETE) r = unit(static_cast<std::size_t>(x10.used) + 1, 0, x10.cut ? why::CUT : why::X10);
        return r;
    }
    if (!ss3 && n >= 1 && p[0] == '[') {  // Linux console F1 to F5: ESC [ [ A..E
        if (n < 2) return r;
        const uint8_t b = p[1];
        if (b < 0x20 || b > 0x7E) return unit(1, 0, why::CUT);
        bool function_key = b >= 'A' && b <= 'E';
        return unit(2, function_key ? static_cast<uint16_t>(KEY_F1 + ((b - 'A') << 8)) : 0);
    }
    Sequence s;
    Scan scan = scan_sequence(p, n, ss3, &s);
    if (scan.used == INCOMPLETE) return r;
    if (scan.cut) return unit(static_cast<std::size_t>(scan.used), 0, why::CUT);
    r.used = scan.used;
    if (ss3) {
        r.key = ss3_key(s);
        if (r.key == 0) r.reason = why::NO_KEY;
    } else {
        classify_csi(s, &r);
    }
    return r;
}

// A C1 control of `length` bytes at the front of p (the 8-bit byte, its
// UTF-8 form, or Esc and its 7-bit form).
Parsed parse_c1(const uint8_t* p, std::size_t n, std::size_t length, char32_t code, bool settle) {
    if (code == C1_CSI || code == C1_SS3) {
        Parsed r = parse_body(p + length, n - length, code == C1_SS3, settle);
        if (r.used > 0) {
            r.used += static_cast<int>(length);
            r.introducer = length;
            return r;
        }
        if (r.used == 0) return unit(length, 0, why::CUT);
        return settle ? given_up(n, true) : incomplete(false);
    }
    if (opens_string(code)) {
        Parsed r = unit(length, 0);
        r.string = static_cast<uint8_t>(code);
        r.reason = nullptr;
        return r;
    }
    return unit(length, 0, why::C1);
}

// Decodes one unit from the front of p.  settle: no more bytes will come
// for it, so take the shorter reading.  c1: p[0] is 80h-9Fh and no
// character here.  legacy: the locale outside UTF-8 whose characters typed
// bytes 80h-FFh begin, or nullptr for UTF-8.
Parsed parse_unit(const uint8_t* p, std::size_t n, bool settle, const HostLocale* legacy, bool c1) {
    const uint8_t b = p[0];
    if (b == ESC) {
        if (n == 1) return settle ? unit(1, KEY_ESC) : incomplete(true);
        const uint8_t next = p[1];
        if (next == '[' || next == 'O') {
            Parsed r = parse_body(p + 2, n - 2, next == 'O', settle);
            if (r.used > 0) {
                r.used += 2;
                r.introducer = 2;
                return r;
            }
            // ESC [ or ESC O alone, or followed by a byte that goes on with
            // no sequence: Esc, then the [ or O is read as the key it is.
            if (r.used == 0 || (n == 2 && settle)) return unit(1, KEY_ESC);
            if (n == 2) return incomplete(true);
            return settle ? given_up(n, true) : incomplete(false);
        }
        if (opens_string(c1_of_escape(next))) return parse_c1(p, n, 2, c1_of_escape(next), settle);
        // Alt is bound to nothing: Esc, then the next byte read anew.
        return unit(1, KEY_ESC);
    }
    if (b < 0x80) return unit(1, key_of_byte(b));
    if (c1) return parse_c1(p, n, 1, b, settle);
    if (legacy != nullptr) {
        const HostChar c = legacy->to_cp437(p, n);
        // A lead byte: its trail may come in the next read, and one left
        // alone is no key.
        if (c.length == 0) return settle ? given_up(n, false) : incomplete(false);
        // A character beyond ASCII carries scan 0, as the PC types it; one
        // the locale writes in several bytes but ASCII has is that key.
        // Bytes that are no character give none, and the byte after a lead
        // byte that it cannot follow starts afresh (length 1).
        if (c.cp437 >= 0x80) return unit(c.length, static_cast<uint16_t>(c.cp437));
        if (c.cp437 >= 0) return unit(c.length, key_of_byte(static_cast<uint8_t>(c.cp437)));
        return unit(c.length, 0, why::NOT_CP437);
    }
    if (b <= 0xBF) return unit(1, 0, why::NO_CHARACTER);  // a stray continuation byte
    char32_t c = 0;
    std::size_t used = utf8_decode(p, n, &c);
    if (used == 0) return settle ? given_up(n, false) : incomplete(false);
    if (c == UTF8_INVALID) return unit(used, 0, why::NO_CHARACTER);
    if (is_c1(c)) return parse_c1(p, n, used, c, settle);
    int byte = cp437_from_unicode(c);
    return unit(used, byte >= 0x80 ? static_cast<uint16_t>(byte) : 0, why::NOT_CP437);
}

// --- Control strings ---------------------------------------------------------

enum class Step { MORE, ESCAPE, END, CUT, CUT_AFTER_ESCAPE };

// One byte of a control string's content.  ESCAPE: an Esc, held until the
// next byte tells whether it is half of ST.  CUT: the byte is no part of
// the string (a control, or after ESCAPE anything but the backslash), which
// ends it there.  utf8: the input is UTF-8, where a raw 9Ch is ST unless it
// continues a character; st_c1: outside UTF-8, whether 9Ch is no character
// and so ST.
Step string_step(KeyDecoder::StringScan& s, uint8_t b, bool utf8, bool st_c1) {
    if (s.escape) {
        s.escape = false;
        if (b != '\\') return Step::CUT_AFTER_ESCAPE;
        s.end_length = 2;
        return Step::END;
    }
    if (b == ESC) {
        s.escape = true;
        return Step::ESCAPE;
    }
    if (b == BEL) {  // ends an OSC, as xterm allows; taken for every string
        s.end_length = 1;
        return Step::END;
    }
    if (b < 0x20 || b == 0x7F) return Step::CUT;
    if (b < 0x80) {
        s.utf8_left = 0;
        return Step::MORE;
    }
    bool st = false;
    if (!utf8) {
        st = b == C1_ST && st_c1;
    } else if ((b & 0xC0) == 0x80) {
        if (s.utf8_left == 0) {
            st = b == C1_ST;
        } else {
            --s.utf8_left;
            if (s.utf8_lead == 0xC2 && b == C1_ST) {  // U+009C
                s.end_length = 2;
                return Step::END;
            }
        }
    } else {
        s.utf8_lead = b;
        s.utf8_left = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    }
    if (!st) return Step::MORE;
    s.end_length = 1;
    return Step::END;
}

// One byte of the late end of a sequence given up: its parameters and
// intermediates, then its final byte.
Step sequence_tail_step(uint8_t b) {
    if (b >= 0x20 && b <= 0x3F) return Step::MORE;
    if (b >= 0x40 && b <= 0x7E) return Step::END;
    return Step::CUT;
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

bool KeyDecoder::no_character(uint8_t byte) const { return legacy_ == nullptr || !legacy_->opens_character(byte); }

void KeyDecoder::push(uint16_t key) {
    // The terminal layer reads no more bytes than room() allows, so the
    // queue cannot overflow; the guard only keeps memory safe.
    if (key == 0 || count_ == QUEUE_MAX) return;
    queue_[(head_ + count_) % QUEUE_MAX] = key;
    ++count_;
}

void KeyDecoder::report(KeyUnit::Kind kind, uint16_t word, const char* reason, const uint8_t* bytes,
                        std::size_t length, std::size_t total) {
    if (observer_) observer_(KeyUnit{kind, word, reason, bytes, length, total, now_});
}

void KeyDecoder::reply(TermReply::Kind kind, const uint8_t* content, std::size_t length) {
    if (!reply_sink_) return;
    const bool cut = length > KEY_REPLY_MAX;
    reply_sink_(TermReply{kind, content, cut ? KEY_REPLY_MAX : length, cut});
}

void KeyDecoder::drain(bool settle) {
    std::size_t start = 0;
    while (start < pending_length_) {
        const uint8_t* p = pending_ + start;
        const std::size_t n = pending_length_ - start;
        const bool c1 = is_c1(p[0]) && no_character(p[0]);
        Parsed r = parse_unit(p, n, settle, legacy_, c1);
        if (r.used == INCOMPLETE) {
            pending_short_ = r.short_wait;
            break;
        }
        const auto used = static_cast<std::size_t>(r.used);
        start += used;
        if (r.string != 0) {
            // What follows the introducer belongs to the string: take it
            // again byte by byte, as if it came now.
            begin_long(Long::STRING, r.string, p, used);
            uint8_t rest[sizeof pending_];
            const std::size_t rest_length = pending_length_ - start;
            std::memcpy(rest, pending_ + start, rest_length);
            pending_length_ = 0;
            for (std::size_t i = 0; i < rest_length; ++i) take(rest[i]);
            return;
        }
        if (r.reply) {
            report(KeyUnit::Kind::REPLY, 0, nullptr, p, used, used);
            reply(TermReply::Kind::CSI, p + r.introducer, used - r.introducer);
        } else if (r.key != 0) {
            report(KeyUnit::Kind::KEY, r.key, nullptr, p, used, used);
            push(r.key);
        } else {
            report(KeyUnit::Kind::DROPPED, 0, r.reason, p, used, used);
        }
        if (r.given_up) start_tail(Tail::SEQUENCE, StringScan{});
    }
    std::memmove(pending_, pending_ + start, pending_length_ - start);
    pending_length_ -= start;
}

void KeyDecoder::take(uint8_t b) {
    if (long_ != Long::NONE) {
        long_byte(b);
        return;
    }
    if (tail_ != Tail::NONE && tail_byte(b)) return;
    pending_[pending_length_++] = b;
    drain_growing();
}

// The pending bytes as far as they go; a unit that has grown this long
// without ending is no key.
void KeyDecoder::drain_growing() {
    drain(false);
    if (pending_length_ >= PENDING_MAX) {
        // Only a control sequence grows this long without ending, and no
        // key is this long: it is passed over up to its final byte.
        begin_long(Long::SEQUENCE, 0, pending_, pending_length_);
        pending_length_ = 0;
    }
}

void KeyDecoder::keep(uint8_t b) {
    if (unit_kept_ < UNIT_KEPT) unit_[unit_kept_++] = b;
    ++unit_total_;
}

void KeyDecoder::begin_long(Long what, uint8_t string, const uint8_t* bytes, std::size_t length) {
    long_ = what;
    string_code_ = string;
    string_ = StringScan{};
    unit_kept_ = 0;
    unit_total_ = 0;
    unit_introducer_ = length;
    for (std::size_t i = 0; i < length; ++i) keep(bytes[i]);
}

void KeyDecoder::end_long(KeyUnit::Kind kind, const char* reason) {
    long_ = Long::NONE;
    string_ = StringScan{};
    report(kind, 0, reason, unit_, unit_kept_, unit_total_);
}

// A byte of a string or of a sequence too long to stay pending.
void KeyDecoder::long_byte(uint8_t b) {
    if (long_ == Long::SEQUENCE) {
        switch (sequence_tail_step(b)) {
        case Step::MORE: keep(b); return;
        case Step::END: keep(b); end_sequence(); return;
        default: break;
        }
        end_long(KeyUnit::Kind::DROPPED, why::CUT);
        take(b);
        return;
    }
    switch (string_step(string_, b, legacy_ == nullptr, no_character(C1_ST))) {
    case Step::MORE: keep(b); return;
    case Step::ESCAPE: return;  // kept once it proves to be half of ST
    case Step::END:
        if (string_.end_length == 2 && b == '\\') keep(ESC);
        keep(b);
        end_string();
        return;
    case Step::CUT:
        end_long(KeyUnit::Kind::DROPPED, why::CUT);
        take(b);
        return;
    case Step::CUT_AFTER_ESCAPE:
        // An Esc that is no ST cuts the string short and starts anew.
        end_long(KeyUnit::Kind::DROPPED, why::CUT);
        pending_[pending_length_++] = ESC;
        take(b);
        return;
    }
}

void KeyDecoder::end_string() {
    if (string_code_ != C1_DCS) {
        end_long(KeyUnit::Kind::DROPPED, string_name(string_code_));
        return;
    }
    const std::size_t content = unit_total_ - unit_introducer_ - string_.end_length;
    end_long(KeyUnit::Kind::REPLY, nullptr);
    // The content is all kept up to the longest reply handed on.
    reply(TermReply::Kind::DCS, unit_ + unit_introducer_, content);
}

// A long sequence's final byte has come.  It is no key (none is this long),
// but a reply kept whole is handed on.
void KeyDecoder::end_sequence() {
    if (unit_kept_ == unit_total_) {
        const bool c1 = is_c1(unit_[0]) && no_character(unit_[0]);
        Parsed r = parse_unit(unit_, unit_kept_, false, legacy_, c1);
        if (r.reply && static_cast<std::size_t>(r.used) == unit_total_) {
            end_long(KeyUnit::Kind::REPLY, nullptr);
            reply(TermReply::Kind::CSI, unit_ + r.introducer, unit_total_ - r.introducer);
            return;
        }
    }
    end_long(KeyUnit::Kind::DROPPED, why::TOO_LONG);
}

void KeyDecoder::start_tail(Tail tail, const StringScan& scan) {
    tail_ = tail;
    tail_scan_ = scan;
    // What was given up had waited the report wait since its last byte.
    tail_until_ = last_byte_at_ + 2 * KEY_REPORT_TIMEOUT_MS;
}

// A byte while the late end of a given-up unit may still come: held while
// it could be part of that end (the burst's bytes stay pending, each still
// able to become a key), dropped with them when it ends that end.  False:
// no tail any more, and the byte is read as usual after whatever was held.
bool KeyDecoder::tail_byte(uint8_t b) {
    if (pending_length_ == 0 && now_ >= tail_until_) {
        tail_ = Tail::NONE;
        return false;
    }
    Step step = tail_ == Tail::STRING ? string_step(tail_scan_, b, legacy_ == nullptr, no_character(C1_ST))
                                      : sequence_tail_step(b);
    if ((step == Step::MORE || step == Step::ESCAPE) && pending_length_ + 1 < PENDING_MAX) {
        pending_[pending_length_++] = b;
        return true;
    }
    if (step == Step::END) {
        pending_[pending_length_++] = b;
        report(KeyUnit::Kind::DROPPED, 0, why::LATE_END, pending_, pending_length_, pending_length_);
        pending_length_ = 0;
        tail_ = Tail::NONE;
        return true;
    }
    tail_ = Tail::NONE;
    return false;
}

// The burst that might have been a late end paused or grew too long for
// one: it was typed.
void KeyDecoder::release_tail() {
    tail_ = Tail::NONE;
    drain_growing();
}

void KeyDecoder::feed(const uint8_t* bytes, std::size_t count, int64_t now) {
    if (count == 0) return;
    now_ = now;
    last_byte_at_ = now;
    for (std::size_t i = 0; i < count; ++i) take(bytes[i]);
}

void KeyDecoder::settle_one() {
    if (tail_ != Tail::NONE) {
        if (pending_length_ > 0) release_tail();
        else tail_ = Tail::NONE;  // no late end came
        return;
    }
    if (long_ != Long::NONE) {
        const bool string = long_ == Long::STRING;
        const StringScan scan = string_;
        if (scan.escape) keep(ESC);
        end_long(KeyUnit::Kind::DROPPED, why::GIVEN_UP);
        start_tail(string ? Tail::STRING : Tail::SEQUENCE, scan);
        return;
    }
    drain(true);
}

void KeyDecoder::expire(int64_t now) {
    now_ = now;
    // Each step settles one thing (a pending unit, a long one given up, a
    // tail over), so a late call does what calls at each deadline would.
    for (int64_t due = deadline(); due >= 0 && now >= due; due = deadline()) settle_one();
}

int64_t KeyDecoder::esc_wait_end() const {
    const int64_t end = last_byte_at_ + KEY_ESC_TIMEOUT_MS;
    if (reply_due_ <= end) return end;
    return std::min(reply_due_, last_byte_at_ + KEY_REPORT_TIMEOUT_MS);
}

int64_t KeyDecoder::deadline() const {
    if (tail_ != Tail::NONE) return pending_length_ > 0 ? esc_wait_end() : tail_until_;
    if (long_ != Long::NONE) return last_byte_at_ + KEY_REPORT_TIMEOUT_MS;
    if (pending_length_ == 0) return -1;
    return pending_short_ ? esc_wait_end() : last_byte_at_ + KEY_REPORT_TIMEOUT_MS;
}

bool KeyDecoder::front(uint16_t* key) const {
    if (count_ == 0) return false;
    *key = queue_[head_];
    return true;
}

bool KeyDecoder::take_out(uint16_t key) {
    for (std::size_t i = 0; i < count_; ++i) {
        if (queue_[(head_ + i) % QUEUE_MAX] != key) continue;
        for (std::size_t j = i; j + 1 < count_; ++j)
            queue_[(head_ + j) % QUEUE_MAX] = queue_[(head_ + j + 1) % QUEUE_MAX];
        --count_;
        return true;
    }
    return false;
}

bool KeyDecoder::pop(uint16_t* key) {
    if (!front(key)) return false;
    head_ = (head_ + 1) % QUEUE_MAX;
    --count_;
    return true;
}
