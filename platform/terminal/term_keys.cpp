// Terminal bytes to key words; which word each key gives is platform/keys.h.
#include "platform/terminal/term_keys.h"

#include "platform/cp437.h"
#include "platform/host_text.h"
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

// An SGR mouse report, ESC [ < button ; column ; row M (press) or m
// (release), its body from the '<' to the byte before the final.  Only what
// has a meaning here becomes a mouse word: a left or right click, told at
// its release, and a wheel turn, told at its press, inside the 80 x 25
// page; modifiers do not change it.  Anything else gives 0: dropped.
uint16_t mouse_of_report(const uint8_t* body, std::size_t length, uint8_t final) {
    long numbers[3] = {0, 0, 0};
    std::size_t count = 0;
    bool digits = false;
    for (std::size_t i = 1; i < length; ++i) {  // body[0] is the '<'
        uint8_t b = body[i];
        if (b >= '0' && b <= '9') {
            if (count >= 3) return 0;
            if (numbers[count] < 100000) numbers[count] = numbers[count] * 10 + (b - '0');
            digits = true;
        } else if (b == ';' && digits) {
            ++count;
            digits = false;
        } else {
            return 0;  // a sub-parameter, an empty parameter, an intermediate
        }
    }
    if (count != 2 || !digits) return 0;
    constexpr long MODIFIER_BITS = 4 | 8 | 16;  // Shift, Meta, Ctrl
    constexpr long MOTION = 32;
    const long button = numbers[0];
    const long column = numbers[1];
    const long row = numbers[2];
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
        if (p[1] >= 'A' && p[1] <= 'E') *key = static_cast<uint16_t>(KEY_F1 + ((p[1] - 'A') << 8));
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
        if (!ss3 && p[0] == '<' && (b == 'M' || b == 'm')) {
            *key = mouse_of_report(p, i, b);
            return used;
        }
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
// legacy: the locale outside UTF-8 whose characters typed bytes 80h-FFh
// begin, or nullptr for UTF-8.
int parse_key(const uint8_t* p, std::size_t n, bool settle, const HostLocale* legacy, uint16_t* key,
              bool* string) {
    *key = 0;
    *string = false;
    uint8_t b = p[0];
    if (b == 0x1B) {
        if (n == 1) {
            if (!settle) return INCOMPLETE;
            *key = KEY_ESC;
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
                *key = KEY_ESC;
                return 1;
            }
            if (p[2] == '[' || p[2] == 'O') {
                int used = parse_key(p + 1, n - 1, settle, legacy, key, string);
                if (used == INCOMPLETE) return INCOMPLETE;
                if (*key != 0) *key = key_with_modifiers(*key, KEYMOD_ALT);
                return used + 1;
            }
            *key = KEY_ESC;
            return 1;
        }
        if (next < 0x80) {  // Alt+key sent as an Esc prefix (meta sends escape)
            uint16_t plain = key_of_byte(next);
            *key = plain == 0 ? 0 : key_with_modifiers(plain, KEYMOD_ALT);
            return 2;
        }
        *key = KEY_ESC;  // Alt with a non-ASCII character: the PC has no such key
        return 1;
    }
    if (b < 0x80) {
        *key = key_of_byte(b);
        return 1;
    }
    if (legacy != nullptr) {
        HostChar c = legacy->to_cp437(p, n);
        if (c.length == 0) {  // a lead byte: its trail may come in the next read
            if (!settle) return INCOMPLETE;
            return static_cast<int>(n);  // left alone by the Esc wait: no key
        }
        // A character beyond ASCII carries scan 0, as the PC types it; one
        // the locale writes in several bytes but ASCII has is that key.
        // Bytes that are no character give none, and the byte after a lead
        // byte that it cannot follow starts afresh (length 1).
        if (c.cp437 >= 0x80) *key = static_cast<uint16_t>(c.cp437);
        else if (c.cp437 >= 0) *key = key_of_byte(static_cast<uint8_t>(c.cp437));
        return static_cast<int>(c.length);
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
        int used = parse_key(pending_ + start, pending_length_ - start, settle, legacy_, &key, &string);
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
