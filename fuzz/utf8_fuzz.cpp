// Arbitrary bytes through utf8_decode, one character after the other, the
// way the key decoder and the host-text conversion walk their input.
//
// Checked beyond what ASan and UBSan see, at every position:
// - the step takes at least one byte and never more than it was given, and
//   waits (returns 0) only on a short tail that may still become a character;
// - its verdict agrees with a reference built from the table of well-formed
//   UTF-8 byte sequences (no overlong forms, no surrogates, nothing past
//   U+10FFFF), written here independently of the decoder;
// - an invalid stretch never swallows a byte that may start a character;
// - the verdict on a prefix is final: more bytes never change a step once
//   taken, and never turn a wait into anything but a step (the key decoder
//   depends on this to decode a character split over two reads);
// - a character re-encodes with utf8_encode to the very bytes it came from,
//   and one that has a code page 437 byte comes back from it unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/invariant.h"
#include "platform/cp437.h"

using qvfuzz::failf;

namespace {

constexpr std::size_t UTF8_LONGEST = 4;

// The reference verdict on the bytes at the front of s.
struct Verdict {
    enum Kind { WELL_FORMED, ILL_FORMED, SHORT } kind;
    std::size_t length;  // WELL_FORMED: the bytes of the character
    char32_t character;
};

// Unicode's table of well-formed byte sequences: the range each byte after a
// lead may take.
struct LeadRule {
    uint8_t first, last;          // the lead bytes the row covers
    std::size_t length;
    uint8_t second_low, second_high;  // the second byte's range; the rest are 80-BF
};

constexpr LeadRule lead_rules[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

bool continuation(uint8_t b) { return b >= 0x80 && b <= 0xBF; }

// The length a lead byte's high bits announce, well-formed or not; 1 for a
// byte that announces none.
std::size_t announced_length(uint8_t lead) {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xC0 && lead <= 0xDF) return 2;
    return 1;
}

Verdict reference(const uint8_t* s, std::size_t count) {
    if (s[0] < 0x80) return {Verdict::WELL_FORMED, 1, s[0]};
    for (const LeadRule& rule : lead_rules) {
        if (s[0] < rule.first || s[0] > rule.last) continue;
        char32_t character = s[0] & (0xFFu >> (rule.length + 1));
        for (std::size_t i = 1; i < rule.length; ++i) {
            if (i >= count) return {Verdict::SHORT, 0, 0};
            uint8_t low = i == 1 ? rule.second_low : 0x80;
            uint8_t high = i == 1 ? rule.second_high : 0xBF;
            if (s[i] < low || s[i] > high) return {Verdict::ILL_FORMED, 0, 0};
            character = (character << 6) | (s[i] & 0x3Fu);
        }
        return {Verdict::WELL_FORMED, rule.length, character};
    }
    return {Verdict::ILL_FORMED, 0, 0};
}

[[noreturn]] void fail_at(const uint8_t* s, std::size_t count, std::size_t position, const char* what,
                          std::size_t used, char32_t character) {
    qvfuzz::broken("utf8_decode at byte %zu, %zu bytes given: %s (returned %zu, character %X)", position,
                   count, what, used, static_cast<unsigned>(character));
    qvfuzz::dump_hex("bytes from the position", s, count < 8 ? count : 8);
    qvfuzz::stop();
}

void check_step(const uint8_t* s, std::size_t count, std::size_t position, std::size_t used,
                char32_t character) {
    auto fail = [&](const char* what) { fail_at(s, count, position, what, used, character); };
    if (used > count) fail("took more bytes than it was given");
    Verdict verdict = reference(s, count);
    switch (verdict.kind) {
    case Verdict::WELL_FORMED:
        if (used != verdict.length || character != verdict.character)
            fail("a well-formed character decoded wrongly");
        break;
    case Verdict::SHORT:
        if (used != 0) fail("the start of a valid character was not waited for");
        break;
    case Verdict::ILL_FORMED:
        if (used == 0) {
            // Waiting on a prefix that cannot become valid is allowed only
            // while fewer bytes are there than its lead announces.
            if (count >= announced_length(s[0])) fail("waited for more where the whole character is there");
            for (std::size_t i = 1; i < count; ++i)
                if (!continuation(s[i])) fail("waited for more after a byte that starts afresh");
            break;
        }
        if (character != UTF8_INVALID) fail("ill-formed bytes were taken as a character");
        for (std::size_t i = 1; i < used; ++i)
            if (!continuation(s[i])) fail("an invalid stretch swallowed the start of a character");
        break;
    }
}

// A character decoded: its UTF-8 and its code page 437 byte agree with it.
void check_character(const uint8_t* s, std::size_t used, char32_t character) {
    char encoded[UTF8_LONGEST];
    std::size_t length = utf8_encode(character, encoded);
    if (length != used || std::memcmp(encoded, s, used) != 0) {
        qvfuzz::broken("U+%04X does not re-encode to its own bytes", static_cast<unsigned>(character));
        qvfuzz::dump_hex("decoded from", s, used);
        qvfuzz::dump_hex("encoded as", reinterpret_cast<const uint8_t*>(encoded), length);
        qvfuzz::stop();
    }
    int byte = cp437_from_unicode(character);
    if (character == 0) {
        if (byte != 0) failf("U+0000 gives code page 437 byte %d, not 0", byte);
        return;
    }
    if (byte < 0) {
        // No byte: then the table must not hold it either, but at the
        // control places where the screen glyph is no text character.
        for (int b = 0x20; b < 256; ++b)
            if (b != 0x7F && cp437_to_unicode[b] == character)
                failf("U+%04X is code page 437 byte %02X, yet cp437_from_unicode refuses it",
                      static_cast<unsigned>(character), static_cast<unsigned>(b));
        return;
    }
    if (byte > 0xFF || (byte < 0x20 && byte != 0) || byte == 0x7F)
        failf("U+%04X gives %d, no byte of text", static_cast<unsigned>(character), byte);
    if (cp437_to_unicode[byte] != character)
        failf("U+%04X gives byte %02X, which shows U+%04X", static_cast<unsigned>(character),
              static_cast<unsigned>(byte), static_cast<unsigned>(cp437_to_unicode[byte]));
    char glyph[UTF8_LONGEST];
    std::size_t glyph_length = cp437_to_utf8(static_cast<uint8_t>(byte), glyph);
    if (glyph_length != used || std::memcmp(glyph, s, used) != 0)
        failf("cp437_to_utf8(%02X) is not the UTF-8 of U+%04X", static_cast<unsigned>(byte),
              static_cast<unsigned>(character));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::size_t position = 0;
    while (position < size) {
        const uint8_t* s = data + position;
        std::size_t count = size - position;
        char32_t character = 0;
        std::size_t used = utf8_decode(s, count, &character);
        check_step(s, count, position, used, character);

        // The same step on every shorter prefix: a wait, or this very step.
        for (std::size_t k = 1; k < count && k <= UTF8_LONGEST; ++k) {
            char32_t shorter_character = 0;
            std::size_t shorter = utf8_decode(s, k, &shorter_character);
            check_step(s, k, position, shorter, shorter_character);
            if (shorter != 0 && (shorter != used || shorter_character != character))
                fail_at(s, k, position, "a step taken on fewer bytes changed with more",
                        shorter, shorter_character);
        }
        if (used == 0) break;  // a tail waiting for the rest of its character
        if (character != UTF8_INVALID) check_character(s, used, character);
        position += used;
    }
    return 0;
}
