// Terminal input bytes through KeyDecoder, split into reads three ways.
//
// The same bytes arriving with the same pauses must mean the same keys and
// replies however they are split into reads: only a pause (expire() once a
// wait is over) may end an incomplete unit.  The input's first four bytes
// seed the pauses and the cut points; the rest is what the terminal sent.
// Up to three pauses fall between its bytes, each of a length at or beside
// an edge of the decoder's waits (the Esc wait, the report wait, the late-
// end wait after a give-up).  The bytes are decoded
//   (a) in as few feeds as room() allows, keys popped only when it is full,
//       each pause ended by one late expire(),
//   (b) one byte per feed, keys popped after each, each pause stepped
//       through every deadline in it, as the terminal layer's waits are,
//   (c) in pieces of pseudo-random length with pops and early expire()
//       calls (which must settle nothing) in between, pauses ended either way,
// always feeding no more than room(), as the terminal layer does; then
// every wait passes, and the three lists of key words and of replies must
// be the same.
//
// Checked beyond that: no key word is 0; deadline() after bytes is the Esc
// wait or the report wait from them, or -1 when nothing is pending; an
// expire() a millisecond before the deadline changes nothing; at the end
// nothing is pending; a mouse word names a cell of the 80 x 25 page; the
// observer is told of every byte once, in order, of every queued key and
// of every reply; and the replies, read as the start reads the terminal's
// answers about direct colour, change nothing once the device attributes
// came, and take() says exactly when they change something.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "fuzz/invariant.h"
#include "platform/keys.h"
#include "platform/terminal/term_ask.h"
#include "platform/terminal/term_keys.h"

using qvfuzz::failf;

namespace {

constexpr int64_t START = 1000;
constexpr std::size_t SEED_BYTES = 4;
constexpr int MAX_PAUSES = 3;

using Keys = std::vector<uint16_t>;
using Replies = std::vector<std::string>;

// A small deterministic generator (splitmix32) for the pauses and cut points.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed) {}
    uint32_t next() {
        state_ += 0x9E3779B9u;
        uint32_t z = state_;
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        return z ^ (z >> 16);
    }
    std::size_t below(std::size_t n) { return next() % n; }

private:
    uint32_t state_;
};

// A pause before the byte at `at`.
struct Pause {
    std::size_t at;
    int64_t length;
};

std::vector<Pause> plan_pauses(uint32_t seed, std::size_t size) {
    constexpr int64_t lengths[] = {
        1,
        KEY_ESC_TIMEOUT_MS - 1,
        KEY_ESC_TIMEOUT_MS,
        KEY_REPORT_TIMEOUT_MS - 1,
        KEY_REPORT_TIMEOUT_MS,
        KEY_REPORT_TIMEOUT_MS + KEY_ESC_TIMEOUT_MS,
        2 * KEY_REPORT_TIMEOUT_MS - 1,
        2 * KEY_REPORT_TIMEOUT_MS,
        10 * KEY_REPORT_TIMEOUT_MS,
    };
    Random random(seed ^ 0x5A5A5A5Au);
    std::vector<Pause> pauses;
    const std::size_t count = random.below(MAX_PAUSES + 1);
    for (std::size_t i = 0; i < count; ++i)
        pauses.push_back({random.below(size + 1), lengths[random.below(sizeof lengths / sizeof lengths[0])]});
    // In input order; two at one place make one longer pause.
    for (std::size_t i = 1; i < pauses.size(); ++i)
        for (std::size_t j = i; j > 0 && pauses[j].at < pauses[j - 1].at; --j) std::swap(pauses[j], pauses[j - 1]);
    return pauses;
}

std::string reply_text(const TermReply& reply) {
    std::string text = reply.kind == TermReply::Kind::CSI ? "CSI " : "DCS ";
    text.append(reinterpret_cast<const char*>(reply.bytes), reply.length);
    return reply.cut ? text + " (cut)" : text;
}

class Run {
public:
    explicit Run(const char* name) : name_(name) {
        decoder_.set_observer([this](const KeyUnit& unit) {
            if (unit.total < unit.length || unit.total == 0) failf("%s: a unit of %zu bytes tells %zu", name_, unit.total, unit.length);
            if (unit.kind == KeyUnit::Kind::DROPPED && unit.reason == nullptr)
                failf("%s: a unit dropped without a reason", name_);
            if (unit.kind == KeyUnit::Kind::KEY) unit_keys_.push_back(unit.word);
            if (unit.kind == KeyUnit::Kind::REPLY) ++reply_units_;
            unit_bytes_.append(reinterpret_cast<const char*>(unit.bytes), unit.length);
            if (unit.length < unit.total) unit_bytes_.append(unit.total - unit.length, '?');
            unit_total_ += unit.total;
        });
        decoder_.set_reply_sink([this](const TermReply& reply) {
            if (reply.length > KEY_REPLY_MAX) failf("%s: a reply of %zu bytes", name_, reply.length);
            replies_.push_back(reply_text(reply));
            const bool was_answered = question_.answered(), was_direct = question_.direct();
            const bool changed = question_.take(reply);
            if (changed != (question_.answered() != was_answered || question_.direct() != was_direct))
                failf("%s: the colour question's take() misreported a change", name_);
            if (was_answered && changed) failf("%s: an answer after the device attributes counted", name_);
        });
    }

    int64_t now() const { return now_; }

    void pop_all() {
        while (pop_one()) {
        }
    }
    bool pop_one() {
        uint16_t key = 0xFFFF;
        if (!decoder_.pop(&key)) return false;
        if (key == 0) failf("%s: key word 0 popped after %zu keys", name_, keys_.size());
        // A report that gets through names a cell of the page: the rest are dropped.
        if (is_mouse_word(key) && mouse_row(key) >= MOUSE_ROWS)
            failf("%s: mouse word %04X below the page", name_, key);
        keys_.push_back(key);
        return true;
    }

    // Feeds up to count bytes, no more than room() allows; returns how many.
    std::size_t feed(const uint8_t* bytes, std::size_t count) {
        std::size_t room = decoder_.room();
        if (room == 0) {
            pop_all();
            room = decoder_.room();
            if (room == 0) failf("%s: room() is 0 with no key queued", name_);
        }
        std::size_t n = count < room ? count : room;
        decoder_.feed(bytes, n, now_);
        int64_t deadline = decoder_.deadline();
        if (deadline != -1 && deadline != now_ + KEY_ESC_TIMEOUT_MS && deadline != now_ + KEY_REPORT_TIMEOUT_MS)
            failf("%s: deadline() is %lld after bytes at %lld", name_, static_cast<long long>(deadline),
                  static_cast<long long>(now_));
        return n;
    }

    // Expires at a time before the deadline: nothing may settle.
    void expire_early(int64_t at) {
        pop_all();
        std::size_t before = keys_.size();
        std::size_t units = unit_keys_.size();
        int64_t deadline = decoder_.deadline();
        decoder_.expire(at);
        pop_all();
        if (keys_.size() != before || unit_keys_.size() != units || decoder_.deadline() != deadline)
            failf("%s: expire() %lld ms before the deadline settled something", name_,
                  static_cast<long long>(deadline - at));
    }
    // A random time between now and the deadline, or none when nothing waits.
    void expire_early(Random& random) {
        int64_t deadline = decoder_.deadline();
        if (deadline > now_) expire_early(now_ + static_cast<int64_t>(random.below(static_cast<std::size_t>(deadline - now_))));
    }

    // A pause: time passes.  late: one expire() at its end; else one at
    // each deadline within it first, each checked a millisecond early.
    void pause(int64_t length, bool late) {
        const int64_t end = now_ + length;
        if (!late) {
            for (int64_t due = decoder_.deadline(); due >= 0 && due <= end; due = decoder_.deadline()) {
                expire_early(due - 1);
                decoder_.expire(due);
                pop_all();
            }
        }
        decoder_.expire(end);
        now_ = end;
    }

    void finish(const uint8_t* data, std::size_t size) {
        pause(100 * KEY_REPORT_TIMEOUT_MS, false);
        pop_all();
        if (decoder_.deadline() != -1)
            failf("%s: still pending after every wait (deadline %lld)", name_,
                  static_cast<long long>(decoder_.deadline()));
        if (unit_total_ != size) failf("%s: the observer was told of %zu of %zu bytes", name_, unit_total_, size);
        for (std::size_t i = 0; i < size; ++i)
            if (unit_bytes_[i] != '?' && static_cast<uint8_t>(unit_bytes_[i]) != data[i])
                failf("%s: the observer's units differ from the input at byte %zu", name_, i);
        if (unit_keys_ != keys_) failf("%s: the observer's keys are not the queue's", name_);
        if (reply_units_ != replies_.size()) failf("%s: %zu reply units, %zu replies", name_, reply_units_, replies_.size());
    }

    const Keys& keys() const { return keys_; }
    const Replies& replies() const { return replies_; }

private:
    const char* name_;
    KeyDecoder decoder_;
    TermColourQuestion question_;  // reads every reply, as the start does
    int64_t now_ = START;
    Keys keys_;
    Replies replies_;
    Keys unit_keys_;
    std::string unit_bytes_;
    std::size_t unit_total_ = 0;
    std::size_t reply_units_ = 0;
};

// Calls piece(from, to) for each stretch of input between pauses, and
// pause(length) at each pause.
template <typename Piece, typename PauseAt>
void walk(std::size_t size, const std::vector<Pause>& pauses, Piece piece, PauseAt pause) {
    std::size_t at = 0;
    for (const Pause& p : pauses) {
        piece(at, p.at);
        pause(p.length);
        at = p.at;
    }
    piece(at, size);
}

// (a): every feed as large as room() allows, the queue left to fill up.
void whole(Run& run, const uint8_t* data, std::size_t size, const std::vector<Pause>& pauses) {
    walk(
        size, pauses,
        [&](std::size_t from, std::size_t to) {
            while (from < to) from += run.feed(data + from, to - from);
        },
        [&](int64_t length) { run.pause(length, true); });
    run.finish(data, size);
}

// (b)
void byte_by_byte(Run& run, const uint8_t* data, std::size_t size, const std::vector<Pause>& pauses) {
    walk(
        size, pauses,
        [&](std::size_t from, std::size_t to) {
            for (; from < to; ++from) {
                run.feed(data + from, 1);
                run.pop_all();
            }
        },
        [&](int64_t length) { run.pause(length, false); });
    run.finish(data, size);
}

// (c): mostly short pieces, which cut sequences anywhere; now and then one
// longer than the queue, which room() cuts.
void random_splits(Run& run, const uint8_t* data, std::size_t size, const std::vector<Pause>& pauses,
                   uint32_t seed) {
    Random random(seed);
    walk(
        size, pauses,
        [&](std::size_t from, std::size_t to) {
            while (from < to) {
                std::size_t piece = random.below(4) == 0 ? 1 + random.below(300) : 1 + random.below(8);
                std::size_t end = piece < to - from ? from + piece : to;
                while (from < end) from += run.feed(data + from, end - from);
                switch (random.below(4)) {
                case 0: run.pop_all(); break;
                case 1: run.pop_one(); break;
                case 2: run.expire_early(random); break;
                default: break;
                }
            }
        },
        [&](int64_t length) {
            run.expire_early(random);
            run.pause(length, random.below(2) == 0);
        });
    run.finish(data, size);
}

template <typename T>
void print_list(const char* name, const std::vector<T>& items, std::size_t from) {
    std::fprintf(stderr, "  %s, from %zu:", name, from);
    for (std::size_t i = from; i < items.size() && i < from + 16; ++i) {
        if constexpr (std::is_same_v<T, uint16_t>) std::fprintf(stderr, " %04X", items[i]);
        else std::fprintf(stderr, " [%s]", items[i].c_str());
    }
    std::fprintf(stderr, items.size() > from + 16 ? " ... (%zu)\n" : " (%zu)\n", items.size());
}

template <typename T>
void compare(const char* what, const std::vector<T>& a, const char* a_name, const std::vector<T>& b,
             const char* b_name, const uint8_t* data, std::size_t size, const std::vector<Pause>& pauses) {
    if (a == b) return;
    std::size_t first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
    qvfuzz::broken("the same bytes gave different %s %s and %s (first difference at %zu)", what, a_name, b_name,
                   first);
    qvfuzz::dump_hex("terminal bytes", data, size < 512 ? size : 512);
    for (const Pause& p : pauses)
        std::fprintf(stderr, "  a pause of %lld ms before byte %zu\n", static_cast<long long>(p.length), p.at);
    print_list(a_name, a, first);
    print_list(b_name, b, first);
    qvfuzz::stop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, std::size_t size) {
    if (size < SEED_BYTES) return 0;
    uint32_t seed = static_cast<uint32_t>(input[0]) | static_cast<uint32_t>(input[1]) << 8 |
                    static_cast<uint32_t>(input[2]) << 16 | static_cast<uint32_t>(input[3]) << 24;
    const uint8_t* data = input + SEED_BYTES;
    size -= SEED_BYTES;
    const std::vector<Pause> pauses = plan_pauses(seed, size);

    Run a("in one feed"), b("byte by byte"), c("in random splits");
    whole(a, data, size, pauses);
    byte_by_byte(b, data, size, pauses);
    random_splits(c, data, size, pauses, seed);
    compare("keys", a.keys(), "in one feed", b.keys(), "byte by byte", data, size, pauses);
    compare("keys", a.keys(), "in one feed", c.keys(), "in random splits", data, size, pauses);
    compare("replies", a.replies(), "in one feed", b.replies(), "byte by byte", data, size, pauses);
    compare("replies", a.replies(), "in one feed", c.replies(), "in random splits", data, size, pauses);
    return 0;
}
