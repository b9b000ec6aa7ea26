#include "platform/terminal/term_input.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "platform/keys.h"
#include "platform/terminal/term_tty.h"
#include "platform/terminal/terminal.h"

namespace {

// Ended by Ctrl-C, as shells report a program ended by an interrupt.
constexpr int EXIT_INTERRUPTED = 130;
constexpr uint16_t KEY_CTRL_C = key_named("Ctrl+C");
constexpr uint16_t KEY_CTRL_Z = key_named("Ctrl+Z");

}  // namespace

void TermInput::open(const char* trace_path, const HostLocale& locale) {
    trace_.open(trace_path, term_now_ms());
    if (trace_.on()) keys_.set_observer([this](const KeyUnit& unit) { trace_.unit(unit); });
    if (!locale.utf8()) keys_.set_legacy_input(&locale);
}

void TermInput::pump() {
    for (;;) {
        pollfd ready = {TERMINAL_IN, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0 || (ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0) break;
        // Bytes left in the terminal wait there; keys that could not be
        // queued would be lost.
        uint8_t bytes[256];
        std::size_t want = keys_.room() < sizeof bytes ? keys_.room() : sizeof bytes;
        if (want == 0) break;
        ssize_t got = read(TERMINAL_IN, bytes, want);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // The terminal is gone (hung up): nobody is left to answer.
        if (got <= 0) tty_end(TERMINAL_EXIT_NO_TTY, false);
        const int64_t now = term_now_ms();
        trace_.read(bytes, static_cast<std::size_t>(got), now);
        keys_.feed(bytes, static_cast<std::size_t>(got), now);
        take_terminal_keys();
        if (static_cast<std::size_t>(got) < want) break;
    }
    keys_.expire(term_now_ms());
    take_terminal_keys();
}

// Ctrl-C and Ctrl-Z do what they do in every terminal program, at once,
// whatever keys were typed before them; while keys are not wanted (the page
// cannot be shown), every other key is thrown away rather than acting on a
// hidden screen.
void TermInput::take_terminal_keys() {
    if (keys_.take_out(KEY_CTRL_C)) tty_end(EXIT_INTERRUPTED, true);
    while (keys_.take_out(KEY_CTRL_Z)) raise(SIGTSTP);
    const char* why = unwanted_ ? unwanted_() : nullptr;
    if (why == nullptr) return;
    uint16_t key = 0;
    while (keys_.pop(&key)) trace_.thrown_away(key, why, term_now_ms());
}

void TermInput::wait(int64_t until) {
    pollfd wait = {TERMINAL_IN, POLLIN, 0};
    int64_t deadline = keys_.deadline();
    if (until >= 0 && (deadline < 0 || until < deadline)) deadline = until;
    timespec timeout{};
    if (deadline >= 0) {
        int64_t left = deadline - term_now_ms();
        if (left < 0) left = 0;
        timeout.tv_sec = static_cast<time_t>(left / 1000);
        timeout.tv_nsec = static_cast<long>(left % 1000 * 1000000 + 999999);
    }
    // A resize or a continue while waiting ends the wait (EINTR); one that
    // came before is still pending and ends it at once.
    ppoll(&wait, 1, deadline >= 0 ? &timeout : nullptr, tty_wait_mask());
}
