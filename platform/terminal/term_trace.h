// A support trace, for "this key does nothing in my terminal": every byte
// read from the terminal and what the key decoder made of it (a key, a
// mouse word, a reply, or nothing and why), with times, appended to the
// file QVCONFIG_TRACE names.
//
// Lines are "<seconds since the terminal was opened> <what>":
//      0.512 read 3 "\e[B"
//      0.512 key "\e[B" Down
//      1.020 dropped "\e[5;1R" (no key)
// Bytes are shown as C writes them, \e for Esc.  The file is written with
// plain write()s from the input pump, never from a signal handler; a file
// that cannot be opened or written costs the trace, never the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/terminal/term_keys.h"

class TermTrace {
public:
    TermTrace() = default;
    TermTrace(const TermTrace&) = delete;
    TermTrace& operator=(const TermTrace&) = delete;
    ~TermTrace();

    // Opens the file named by path for appending (nullptr or empty: no
    // trace) and writes a heading; when it cannot be opened, says so on
    // standard error.  now: the time every line counts from.
    void open(const char* path, int64_t now);
    bool on() const { return fd_ >= 0; }

    void read(const uint8_t* bytes, std::size_t count, int64_t now);
    void unit(const KeyUnit& unit);
    // A key taken from the queue that will never act, and why.
    void thrown_away(uint16_t key, const char* why, int64_t now);

private:
    void line(int64_t now, const std::string& text);

    int fd_ = -1;
    int64_t start_ = 0;
};

// What a line says, without its time: for the tests.
std::string term_trace_bytes(const uint8_t* bytes, std::size_t count);
std::string term_trace_unit(const KeyUnit& unit);
