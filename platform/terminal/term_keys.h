// Terminal input bytes to PC key words.
//
// Terminals send a key either as one byte (a character, a control code) or
// as an escape sequence whose shape depends on the family (xterm, rxvt,
// tmux/screen, the Linux console) and on the keypad modes in force.  The
// decoder knows all of them at once, so a wrong TERM does not matter.  The
// only ambiguity is Esc itself, which is also the first byte of every
// sequence: a lone Esc stays pending until more bytes come or
// KEY_ESC_TIMEOUT_MS passes with no byte, so it is answered within that time.
//
// The same bytes mean the same keys however the reads split them: only the
// Esc wait ends an incomplete sequence.  A control sequence longer than any
// key is dropped whole, up to its final byte; control strings (OSC, DCS, SOS,
// PM, APC: a terminal's answers) are passed over up to their terminator, and
// an X10 mouse report is taken whole, so none of their bytes act as keys.
// An SGR mouse report (ESC [ < b ; x ; y M or m) becomes a mouse word
// (platform/keys.h) in the queue beside the keys, in the order it came, or
// nothing when it means nothing here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host_text.h"

inline constexpr int64_t KEY_ESC_TIMEOUT_MS = 35;

// Modifier bits as xterm encodes them (parameter - 1).
inline constexpr int KEYMOD_SHIFT = 1;
inline constexpr int KEYMOD_ALT = 2;
inline constexpr int KEYMOD_CTRL = 4;

// The key word of a key pressed with modifiers, from the PC US layout:
// the Alt form wins over Ctrl, Ctrl over Shift; a form the PC does not have
// falls back to the next one.  A word that is no key is returned unchanged.
uint16_t key_with_modifiers(uint16_t key, int modifiers);

class KeyDecoder {
public:
    // Bytes read from the terminal at time now (milliseconds, any origin).
    void feed(const uint8_t* bytes, std::size_t count, int64_t now);
    // Settles a sequence left incomplete for KEY_ESC_TIMEOUT_MS by now.
    void expire(int64_t now);
    // When expire() should next be called, or -1 when nothing is pending.
    int64_t deadline() const;

    bool front(uint16_t* key) const;
    bool pop(uint16_t* key);
    // Takes the first queued key with this word out of the queue, wherever
    // it stands; false when none is queued.
    bool take_out(uint16_t key);
    bool empty() const { return count_ == 0; }
    // Typed bytes 80h-FFh begin characters of this locale, outside UTF-8
    // (one byte or several, split across reads or not): each character is
    // one key, its code page 437 byte, or none when code page 437 lacks it.
    // nullptr, the start: they are UTF-8.  The locale must outlive the
    // decoder's use.
    void set_legacy_input(const HostLocale* locale) { legacy_ = locale; }
    // How many bytes may be fed now without a key being lost: each byte,
    // pending ones included, makes at most one key.
    std::size_t room() const {
        std::size_t used = count_ + pending_length_;
        return used >= QUEUE_MAX ? 0 : QUEUE_MAX - used;
    }

private:
    enum class Skip { NONE, SEQUENCE, STRING, STRING_ESC };
    void take(uint8_t byte);
    void drain(bool settle);
    bool skipped(uint8_t byte);
    void push(uint16_t key);

    static constexpr std::size_t PENDING_MAX = 64;
    static constexpr std::size_t QUEUE_MAX = 128;
    uint8_t pending_[PENDING_MAX + 1] = {};  // + an Esc put back after a cut string
    std::size_t pending_length_ = 0;
    int64_t last_byte_at_ = 0;
    Skip skip_ = Skip::NONE;
    uint16_t queue_[QUEUE_MAX] = {};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    const HostLocale* legacy_ = nullptr;
};
