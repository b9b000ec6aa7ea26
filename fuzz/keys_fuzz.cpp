// Terminal input bytes through KeyDecoder, split into reads three ways.
//
// The same bytes must mean the same keys however they are split into reads:
// only the Esc wait (no byte for that long) may end an incomplete sequence.
// The input's first four bytes seed the cut points; the rest is what the
// terminal sent, all of it at one time stamp.  It is decoded
//   (a) in as few feeds as room() allows, keys popped only when it is full,
//   (b) one byte per feed, keys popped after each,
//   (c) in pieces of pseudo-random length with pops and early expire() calls
//       (which must settle nothing) in between,
// always feeding no more than room(), as the terminal layer does; then the
// Esc wait passes, and the three lists of key words must be the same.
//
// Checked beyond that: no key word is 0; deadline() is the Esc wait from the
// last byte, or -1 when nothing is pending; an expire() a millisecond before
// the wait is over changes nothing; after the wait nothing is pending; and
// a mouse word names a cell of the 80 x 25 page.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/invariant.h"
#include "platform/keys.h"
#include "platform/terminal/term_keys.h"

using qvfuzz::failf;

namespace {

constexpr int64_t NOW = 1000;
constexpr std::size_t SEED_BYTES = 4;
constexpr auto ESC_WAIT = static_cast<std::size_t>(KEY_ESC_TIMEOUT_MS);

using Keys = std::vector<uint16_t>;

// A small deterministic generator (splitmix32) for the cut points.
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

class Run {
public:
    explicit Run(const char* name) : name_(name) {}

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
        decoder_.feed(bytes, n, NOW);
        int64_t deadline = decoder_.deadline();
        if (deadline != -1 && deadline != NOW + KEY_ESC_TIMEOUT_MS)
            failf("%s: deadline() is %lld after bytes at %lld", name_, static_cast<long long>(deadline),
                  static_cast<long long>(NOW));
        return n;
    }

    // Expires at a time before the Esc wait is over: nothing may settle.
    void expire_early(int64_t at) {
        pop_all();
        std::size_t before = keys_.size();
        int64_t deadline = decoder_.deadline();
        decoder_.expire(at);
        pop_all();
        if (keys_.size() != before || decoder_.deadline() != deadline)
            failf("%s: expire() %lld ms after the last byte settled something", name_,
                  static_cast<long long>(at - NOW));
    }

    const Keys& finish() {
        expire_early(NOW + KEY_ESC_TIMEOUT_MS - 1);
        decoder_.expire(NOW + KEY_ESC_TIMEOUT_MS);
        pop_all();
        if (decoder_.deadline() != -1)
            failf("%s: still pending after the Esc wait (deadline %lld)", name_,
                  static_cast<long long>(decoder_.deadline()));
        return keys_;
    }

private:
    const char* name_;
    KeyDecoder decoder_;
    Keys keys_;
};

// (a): every feed as large as room() allows, the queue left to fill up.
Keys whole(const uint8_t* data, std::size_t size) {
    Run run("one feed");
    for (std::size_t at = 0; at < size;) at += run.feed(data + at, size - at);
    return run.finish();
}

// (b)
Keys byte_by_byte(const uint8_t* data, std::size_t size) {
    Run run("byte by byte");
    for (std::size_t at = 0; at < size; ++at) {
        run.feed(data + at, 1);
        run.pop_all();
    }
    return run.finish();
}

// (c): mostly short pieces, which cut sequences anywhere; now and then one
// longer than the queue, which room() cuts.
Keys random_splits(const uint8_t* data, std::size_t size, uint32_t seed) {
    Run run("random splits");
    Random random(seed);
    std::size_t at = 0;
    while (at < size) {
        std::size_t piece = random.below(4) == 0 ? 1 + random.below(300) : 1 + random.below(8);
        std::size_t end = piece < size - at ? at + piece : size;
        while (at < end) at += run.feed(data + at, end - at);
        switch (random.below(4)) {
        case 0: run.pop_all(); break;
        case 1: run.pop_one(); break;
        case 2: run.expire_early(NOW + static_cast<int64_t>(random.below(ESC_WAIT))); break;
        default: break;
        }
    }
    return run.finish();
}

void print_keys(const char* name, const Keys& keys, std::size_t from) {
    std::fprintf(stderr, "  %s, from key %zu:", name, from);
    for (std::size_t i = from; i < keys.size() && i < from + 16; ++i) std::fprintf(stderr, " %04X", keys[i]);
    std::fprintf(stderr, keys.size() > from + 16 ? " ... (%zu keys)\n" : " (%zu keys)\n", keys.size());
}

void compare(const Keys& a, const char* a_name, const Keys& b, const char* b_name, const uint8_t* data,
             std::size_t size) {
    if (a == b) return;
    std::size_t first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
    qvfuzz::broken("the same bytes gave different keys %s and %s (first difference at key %zu)", a_name,
                   b_name, first);
    qvfuzz::dump_hex("terminal bytes", data, size < 512 ? size : 512);
    print_keys(a_name, a, first);
    print_keys(b_name, b, first);
    qvfuzz::stop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, std::size_t size) {
    if (size < SEED_BYTES) return 0;
    uint32_t seed = static_cast<uint32_t>(input[0]) | static_cast<uint32_t>(input[1]) << 8 |
                    static_cast<uint32_t>(input[2]) << 16 | static_cast<uint32_t>(input[3]) << 24;
    const uint8_t* data = input + SEED_BYTES;
    size -= SEED_BYTES;

    Keys a = whole(data, size);
    Keys b = byte_by_byte(data, size);
    Keys c = random_splits(data, size, seed);
    compare(a, "in one feed", b, "byte by byte", data, size);
    compare(a, "in one feed", c, "in random splits", data, size);
    return 0;
}
