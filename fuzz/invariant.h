// How the fuzz targets stop on a broken invariant: a line
// that says what broke, in the words tools/fuzz looks for, then the details,
// then abort, so that libFuzzer keeps the input as a finding.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace qvfuzz {

inline void vbroken(const char* format, va_list arguments) {
    std::fputs("qvfuzz: invariant broken: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
}

// The headline of a failure; its details follow, then stop().
inline __attribute__((format(printf, 1, 2))) void broken(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vbroken(format, arguments);
    va_end(arguments);
}

[[noreturn]] inline void stop() { std::abort(); }

// A failure that needs no details.
[[noreturn]] inline __attribute__((format(printf, 1, 2))) void failf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vbroken(format, arguments);
    va_end(arguments);
    stop();
}

// Bytes as hex, for the details of a failure.
inline void dump_hex(const char* label, const uint8_t* bytes, std::size_t count) {
    std::fprintf(stderr, "  %s (%zu bytes):", label, count);
    for (std::size_t i = 0; i < count; ++i) std::fprintf(stderr, " %02X", bytes[i]);
    std::fputc('\n', stderr);
}

}  // namespace qvfuzz
