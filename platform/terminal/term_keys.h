// Terminal input bytes to PC key words.
//
// Terminals send a key either as one byte (a character, a control code) or
// as an escape sequence whose shape depends on the family (xterm, rxvt,
// tmux/screen, the Linux console) and on the keypad modes in force.  The
// decoder knows all of them at once, so a wrong TERM does not matter.
//
// The program binds no Alt key, so Esc followed by anything that begins no
// sequence read here (another Esc, a control such as Ctrl-C, a letter) is
// the Esc key and then that key: GNU screen, a slow link or a fast typist
// may deliver both at once.  The only ambiguity left is a lone Esc (or
// ESC [, ESC O), which stays pending until more bytes come or
// KEY_ESC_TIMEOUT_MS passes with no byte; then it is Esc (and the [ or O).
//
// What a terminal sends by itself is never a key: control strings (OSC,
// DCS, SOS, PM, APC, with 7-bit or 8-bit introducers), reports (a CSI with
// a private marker, an intermediate byte, or a first parameter no key has),
// X10 mouse reports.  Once an introducer no typed key begins with has come
// (ESC [ <, ESC ], ESC P, a CSI with parameters), the rest is waited for
// KEY_REPORT_TIMEOUT_MS, and what is then given up is dropped whole; for
// one more such wait a burst that is its late end is dropped too.  A
// sequence is parsed as the standard shapes it (parameters, ':' sub-
// parameters, intermediates, final byte), and a malformed one is dropped
// up to its final byte.  A control byte always ends a sequence or string
// and is then read as a key, so Ctrl-C is never swallowed.
//
// The same bytes arriving with the same pauses mean the same keys however
// the reads split them: only expire() ends an incomplete unit.  An SGR
// mouse report (ESC [ < b ; x ; y M or m) becomes a mouse word
// (platform/keys.h) in the queue beside the keys, in the order it came, or
// nothing when it means nothing here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/host_text.h"

// A lone Esc is the Esc key once this long has passed with no byte after it.
inline constexpr int64_t KEY_ESC_TIMEOUT_MS = 35;
// How long the rest of a report or string is waited for: a terminal writes
// each in one go, so only a stalled link pauses inside one this long.
inline constexpr int64_t KEY_REPORT_TIMEOUT_MS = 1000;
// The most of a reply's content handed to the reply sink.
inline constexpr std::size_t KEY_REPLY_MAX = 256;

// Modifier bits as xterm encodes them (parameter - 1).
inline constexpr int KEYMOD_SHIFT = 1;
inline constexpr int KEYMOD_ALT = 2;
inline constexpr int KEYMOD_CTRL = 4;

// The key word of a key pressed with modifiers, from the PC US layout:
// the Alt form wins over Ctrl, Ctrl over Shift; a form the PC does not have
// falls back to the next one.  A word that is no key is returned unchanged.
uint16_t key_with_modifiers(uint16_t key, int modifiers);

// One run of input bytes the decoder has decided on, for a trace.
struct KeyUnit {
    enum class Kind { KEY, DROPPED, REPLY };
    Kind kind;
    uint16_t word;        // KEY: the key word or mouse word
    const char* reason;   // DROPPED: why, in a few words
    const uint8_t* bytes; // its first `length` bytes (all of them unless a long string)
    std::size_t length;
    std::size_t total;    // how many bytes it had
    int64_t at;           // the time given to the feed() or expire() that decided it
};

// A terminal's answer to a question: a CSI with a private marker (device
// attributes, mode reports) or a DCS string (XTGETTCAP, DECRQSS).
struct TermReply {
    enum class Kind { CSI, DCS };
    Kind kind;
    // CSI: from the marker to the final byte ("?62;22c"); DCS: what lies
    // between the introducer and the terminator ("1$r0m").
    const uint8_t* bytes;
    std::size_t length;
    bool cut;  // it was longer: these are its first KEY_REPLY_MAX bytes
};

class KeyDecoder {
public:
    // Bytes read from the terminal at time now (milliseconds, any origin).
    void feed(const uint8_t* bytes, std::size_t count, int64_t now);
    // Settles whatever has waited long enough by now: a lone Esc, a report
    // or string given up.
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
    // Told of every unit as it is decided, in input order; the unit's
    // bytes live only for the call.
    void set_observer(std::function<void(const KeyUnit&)> observer) { observer_ = std::move(observer); }
    // Handed each complete reply, in input order; its bytes live only for
    // the call.
    void set_reply_sink(std::function<void(const TermReply&)> sink) { reply_sink_ = std::move(sink); }
    // An answer the program asked for may come until `until` (-1: none is
    // awaited).  Meanwhile a lone Esc, or ESC [, waits for more as a report
    // does, up to then: a link that splits an answer right after its Esc
    // must not make it the Esc key and typed text.  A person's Esc then acts
    // late, only in that window.
    void await_reply_until(int64_t until) { reply_due_ = until; }
    // How many bytes may be fed now without a key being lost: each byte,
    // pending ones included, makes at most one key.
    std::size_t room() const {
        std::size_t used = count_ + pending_length_ + (string_.escape ? 1 : 0);
        return used >= QUEUE_MAX ? 0 : QUEUE_MAX - used;
    }

    // Where a control string's scan stands.
    struct StringScan {
        bool escape = false;      // an Esc came: ST if a backslash follows
        uint8_t utf8_left = 0;    // continuation bytes the character still needs
        uint8_t utf8_lead = 0;
        uint8_t end_length = 0;   // the terminator's bytes, once it came
    };

private:
    // A unit too long to stay pending, passed over up to its end.
    enum class Long { NONE, SEQUENCE, STRING };
    // What the late end of a given-up unit would look like.
    enum class Tail { NONE, SEQUENCE, STRING };

    void take(uint8_t byte);
    void drain(bool settle);
    void drain_growing();
    void settle_one();
    void long_byte(uint8_t byte);
    void end_string();
    void end_sequence();
    bool tail_byte(uint8_t byte);
    void release_tail();
    void start_tail(Tail tail, const StringScan& scan);
    void begin_long(Long what, uint8_t string, const uint8_t* bytes, std::size_t length);
    void end_long(KeyUnit::Kind kind, const char* reason);
    void keep(uint8_t byte);
    void report(KeyUnit::Kind kind, uint16_t word, const char* reason, const uint8_t* bytes, std::size_t length,
                std::size_t total);
    void reply(TermReply::Kind kind, const uint8_t* content, std::size_t length);
    void push(uint16_t key);
    // The one question about the locale the decoder asks: whether a byte
    // 80h-9Fh that begins a unit is no character of the terminal's input,
    // and so a C1 control (an 8-bit CSI, OSC, DCS, ST...).
    bool no_character(uint8_t byte) const;
    // When a pending unit the Esc wait settles is settled.
    int64_t esc_wait_end() const;

    static constexpr std::size_t PENDING_MAX = 64;
    static constexpr std::size_t QUEUE_MAX = 128;
    // A long unit's first bytes, kept for the trace and the reply sink: an
    // introducer, KEY_REPLY_MAX bytes of content and a terminator fit.
    static constexpr std::size_t UNIT_KEPT = KEY_REPLY_MAX + 8;

    uint8_t pending_[PENDING_MAX + 1] = {};  // + an Esc put back after a cut string
    std::size_t pending_length_ = 0;
    bool pending_short_ = false;  // the pending unit is settled by the Esc wait
    int64_t last_byte_at_ = 0;
    int64_t now_ = 0;
    int64_t reply_due_ = -1;

    Long long_ = Long::NONE;
    uint8_t string_code_ = 0;  // the C1 code of the string's introducer: 9Dh OSC, 90h DCS...
    StringScan string_;
    uint8_t unit_[UNIT_KEPT] = {};
    std::size_t unit_kept_ = 0;
    std::size_t unit_total_ = 0;
    std::size_t unit_introducer_ = 0;

    Tail tail_ = Tail::NONE;
    int64_t tail_until_ = 0;
    StringScan tail_scan_;

    uint16_t queue_[QUEUE_MAX] = {};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    const HostLocale* legacy_ = nullptr;
    std::function<void(const KeyUnit&)> observer_;
    std::function<void(const TermReply&)> reply_sink_;
};
