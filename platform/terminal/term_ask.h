// Asking the terminal whether it shows direct colour, where nothing in the
// environment says (ssh passes no COLORTERM on, and many terminals run as
// TERM=xterm).
//
// The question is three in one write: a DECRQSS of the SGR after setting a
// direct colour no one else uses (a terminal that keeps direct colour
// reports it back as it was set; one that maps it to a palette reports the
// entry), XTGETTCAP requests for the RGB and Tc flags and the number of
// colours, and a primary device attributes request (DA1), which every
// terminal answers, and answers after the others since it reads its input
// in order.  So a terminal that answers costs one round trip and no more,
// and one that answers nothing costs TERM_ANSWER_WAIT_MS once.  An answer
// that comes after that wait still counts: the page is then drawn again.
//
// The answers come through the key decoder, which never takes them for
// keys; this class only reads them.  What may go wrong on a terminal that
// does not know these sequences is limited three ways: the families known
// to show a control string's contents as text (the Linux console, GNU
// screen, which hands them to the terminal outside it) are not asked; the
// question is written in raw mode, so no answer is echoed, and after
// entering the alternate screen (or, without one, before the first frame's
// clear), so whatever such a terminal prints is erased by the first frame;
// and the SGR set for the question is reset in the same write, with nothing
// that moves the cursor.
#pragma once

#include <cstdint>

#include "platform/terminal/term_keys.h"

// How long the start waits for a terminal that answers nothing: a round
// trip over most links fits, a terminal at hand answers in a millisecond.
inline constexpr int64_t TERM_ANSWER_WAIT_MS = 100;

// Whether the terminal may be asked at all, by its TERM and by STY, which
// GNU screen sets in its windows whatever TERM they are given.
bool term_may_ask(const char* term, const char* sty);

class TermColourQuestion {
public:
    // The bytes of the question, all of it.
    static const char* text();

    // One of the terminal's answers; false when it changed nothing this
    // class tells.
    bool take(const TermReply& reply);
    // The device attributes came: every answer that will come has come.
    bool answered() const { return answered_; }
    // The terminal said it shows direct colour.
    bool direct() const { return direct_; }

private:
    bool answered_ = false;
    bool direct_ = false;
};
