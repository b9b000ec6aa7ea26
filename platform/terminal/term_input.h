// The input pump and the key wait: bytes from the terminal become key words
// in the decoder's queue, in the order they were typed.
//
// The pump reads only what the terminal has already sent, never waiting;
// the wait sleeps until there is more, the decoder wants to settle what it
// holds (a lone Esc, a report given up), or a resize or continue comes in.
// Ctrl-C and Ctrl-Z are acted on as soon as they are read, whatever keys
// were typed before them, and never reach the queue.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/host_text.h"
#include "platform/terminal/term_keys.h"
#include "platform/terminal/term_trace.h"

class TermInput {
public:
    // Opens the support trace (the file `trace_path` names; nullptr or
    // empty: none) and reads typed characters in the locale's own form.
    void open(const char* trace_path, const HostLocale& locale);
    // Asked after every read: the reason keys are not wanted now (they are
    // then thrown away as they come), or nullptr.
    void set_unwanted(std::function<const char*()> unwanted) { unwanted_ = std::move(unwanted); }

    // Takes what the terminal has sent, without waiting.  Ends the program
    // when the terminal has hung up or Ctrl-C was typed; stops it for
    // Ctrl-Z.
    void pump();
    // Handed the terminal's answers, which are never keys, in the order
    // they come.
    void set_reply_sink(std::function<void(const TermReply&)> sink) { keys_.set_reply_sink(std::move(sink)); }
    void await_reply_until(int64_t until) { keys_.await_reply_until(until); }

    // Sleeps until the terminal sends more, the decoder's deadline or
    // `until` (on term_now_ms()'s clock; -1: none) comes, or a resize or
    // continue signal arrives.
    void wait(int64_t until = -1);

    bool front(uint16_t* key) const { return keys_.front(key); }
    bool pop(uint16_t* key) { return keys_.pop(key); }
    bool empty() const { return keys_.empty(); }

private:
    void take_terminal_keys();

    KeyDecoder keys_;
    TermTrace trace_;  // QVCONFIG_TRACE
    std::function<const char*()> unwanted_;
};
