/*
 * Keeps a text log of terminal input: the raw reads, the units made from them and the keys thrown
 * away. Every recording method depends on one descriptor, and while it is negative they write
 * nothing. Opening comes first, because it sets the start time that later stamps are measured
 * from.
 */
#include "platform/terminal/term_trace.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/cp437.h"
#include "platform/host_text.h"
#include "platform/keys.h"
#include "platform/process.h"

// Control and non-ASCII bytes come out as escapes, so a newline in the input cannot split a trace
// line. The bytes 1B 5B 41 0A give "\e[A\x0a", quotes included.
std::string term_trace_bytes(const uint8_t* bytes, std::size_t count) {
    std::string text = "\"";
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        char escaped[8];
        if (b == 0x1B) std::snprintf(escaped, sizeof escaped, "\\e");
        else if (b == '"' || b == '\\') std::snprintf(escaped, sizeof escaped, "\\%c", b);
        else if (b >= 0x20 && b < 0x7F) std::snprintf(escaped, sizeof escaped, "%c", b);
        else std::snprintf(escaped, sizeof escaped, "\\x%02x", b);
        text += escaped;
    }
    return text + "\"";
}

std::string term_trace_unit(const KeyUnit& unit) {
    std::string bytes = term_trace_bytes(unit.bytes, unit.length);
    // Fewer bytes kept than the unit had: 8 kept of 40 ends in "... (40 bytes)".
    if (unit.length < unit.total) bytes += "... (" + std::to_string(unit.total) + " bytes)";
    switch (unit.kind) {
    case KeyUnit::Kind::KEY: return "key " + bytes + " " + key_name(unit.word);
    case KeyUnit::Kind::REPLY: return "reply " + bytes;
    // Leaves the switch for the return below, the only one that uses the reason.
    case KeyUnit::Kind::DROPPED: break;
    }
    return "dropped " + bytes + " (" + unit.reason + ")";
}

TermTrace::~TermTrace() {
    if (fd_ >= 0) close(fd_);
}

void TermTrace::open(const char* path, int64_t now) {
    if (path == nullptr || path[0] == 0) return;
    start_ = now;
    // Appending keeps earlier traces. The log holds typed keys, so a newly created file is for its
    // owner alone.
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd_ < 0) {
        // The name as it was given, controls and all: shown as escapes.
        std::string message = std::string("QVCONFIG_TRACE: cannot open ") + path + ": " + std::strerror(errno) +
                              "; going on without a trace";
        process_tell(message.c_str());
        return;
    }
    char when[64] = "";
    const std::time_t clock = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&clock, &local) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S %z", &local);
    const char* term = std::getenv("TERM");
    std::string heading = std::string("# qvconfig trace, ") + when + ", pid " + std::to_string(getpid()) +
                          ", TERM=" + (term != nullptr ? term : "(unset)") + ", character set " + HostLocale::user().codeset() + "\n";
    if (write(fd_, heading.data(), heading.size()) < 0) {
        close(fd_);
        fd_ = -1;
    }
}

void TermTrace::line(int64_t now, const std::string& text) {
    if (fd_ < 0) return;
    // Milliseconds since opening: 12345 prints as 12.345, padded on the left.
    const int64_t since = now - start_;
    char time[32];
    std::snprintf(time, sizeof time, "%7lld.%03lld ", static_cast<long long>(since / 1000),
                  static_cast<long long>(since % 1000));
    std::string out = time + text + "\n";
    // One write per line, so that lines stay whole in a file others append to.
    ssize_t written = write(fd_, out.data(), out.size());
    // An interrupted write loses its line but leaves the trace open.
    if (written < 0 && errno != EINTR) {
        close(fd_);  // a full disk or a broken file: the run goes on untraced
        fd_ = -1;
    }
}

void TermTrace::read(const uint8_t* bytes, std::size_t count, int64_t now) {
    // Testing here too spares building the text when tracing is off.
    if (fd_ >= 0) line(now, "read " + std::to_string(count) + " " + term_trace_bytes(bytes, count));
}

void TermTrace::unit(const KeyUnit& unit) {
    // Stamped with the unit's own time, which must count from the same clock as the one given on
    // opening.
    if (fd_ >= 0) line(unit.at, term_trace_unit(unit));
}

void TermTrace::thrown_away(uint16_t key, const char* why, int64_t now) {
    if (fd_ >= 0) line(now, "thrown away " + key_name(key) + " (" + why + ")");
}
