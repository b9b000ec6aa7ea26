// How colours are shown: decided from the environment and terminfo, and
// where they leave it open, from what the terminal answers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/terminal/term_ask.h"
#include "platform/terminal/term_caps.h"
#include "platform/terminal/term_tty.h"

namespace {

struct PaletteCase {
    const char* what;
    PaletteFacts facts;
    bool monochrome;
    Palette palette;
};

// Catches a rule applied out of order, an override not honoured (or one
// with an unknown value honoured), or a terminal's own claim ignored.
TEST(PaletteChoice, FirstMatchingRuleWins) {
    const PaletteCase cases[] = {
        {"NO_COLOR", {"1", "vga", "truecolor", 256, true}, true, Palette::TERMINAL},
        {"empty NO_COLOR is unset", {"", nullptr, nullptr, 16, false}, false, Palette::TERMINAL},
        {"fewer than 8 colours", {nullptr, "vga", "truecolor", 2, true}, true, Palette::TERMINAL},
        {"no colours known", {nullptr, nullptr, nullptr, 0, false}, true, Palette::TERMINAL},
        {"QVCONFIG_PALETTE=terminal", {nullptr, "terminal", "truecolor", 256, true}, false, Palette::TERMINAL},
        {"QVCONFIG_PALETTE=vga", {nullptr, "vga", nullptr, 8, false}, false, Palette::DIRECT},
        {"an unknown QVCONFIG_PALETTE is ignored", {nullptr, "VGA", nullptr, 256, false}, false, Palette::CUBE256},
        {"COLORTERM=truecolor", {nullptr, nullptr, "truecolor", 8, false}, false, Palette::DIRECT},
        {"COLORTERM=24bit", {nullptr, nullptr, "24bit", 256, false}, false, Palette::DIRECT},
        {"another COLORTERM", {nullptr, nullptr, "yes", 256, false}, false, Palette::CUBE256},
        {"terminfo RGB or Tc", {nullptr, nullptr, nullptr, 256, true}, false, Palette::DIRECT},
        {"256 colours", {nullptr, nullptr, nullptr, 256, false}, false, Palette::CUBE256},
        {"16 colours", {nullptr, nullptr, nullptr, 16, false}, false, Palette::TERMINAL},
        {"8 colours", {nullptr, nullptr, nullptr, 8, false}, false, Palette::TERMINAL},
    };
    for (const PaletteCase& c : cases) {
        PaletteChoice choice = term_choose_palette(c.facts);
        EXPECT_EQ(choice.monochrome, c.monochrome) << c.what;
        if (!c.monochrome) {
            EXPECT_EQ(choice.palette, c.palette) << c.what;
        }
    }
}

}  // namespace

namespace {

// Catches the terminal asked where the environment has decided (NO_COLOR,
// an override, COLORTERM, terminfo's own flag, too few colours), or not
// asked where only its answer can tell.
TEST(PaletteChoice, TheTerminalIsAskedOnlyWhereNothingElseDecides) {
    struct Case {
        const char* what;
        PaletteFacts facts;
        bool asked;
    };
    const Case cases[] = {
        {"NO_COLOR", {"1", nullptr, nullptr, 256, false}, false},
        {"QVCONFIG_PALETTE=terminal", {nullptr, "terminal", nullptr, 256, false}, false},
        {"QVCONFIG_PALETTE=vga", {nullptr, "vga", nullptr, 8, false}, false},
        {"COLORTERM=truecolor", {nullptr, nullptr, "truecolor", 256, false}, false},
        {"terminfo RGB or Tc", {nullptr, nullptr, nullptr, 256, true}, false},
        {"fewer than 8 colours", {nullptr, nullptr, nullptr, 2, false}, false},
        {"256 colours", {nullptr, nullptr, nullptr, 256, false}, true},
        {"8 colours", {nullptr, nullptr, nullptr, 8, false}, true},
        {"another COLORTERM", {nullptr, nullptr, "yes", 16, false}, true},
        {"an unknown QVCONFIG_PALETTE", {nullptr, "VGA", nullptr, 256, false}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(term_palette_open_to_answer(c.facts), c.asked) << c.what;
        if (!c.asked) continue;
        PaletteFacts answered = c.facts;
        answered.answered_direct = true;
        PaletteChoice choice = term_choose_palette(answered);
        EXPECT_FALSE(choice.monochrome) << c.what;
        EXPECT_EQ(choice.palette, Palette::DIRECT) << c.what;
    }
}

// Catches a family that shows control strings as text asked (the Linux or
// BSD console, GNU screen, which hands them to the terminal outside, also
// when its window is given another TERM), or a terminal that can be asked
// left out.
TEST(PaletteChoice, OnlyTerminalsThatCanBeAskedAre) {
    for (const char* term : {"xterm", "xterm-256color", "tmux-256color", "rxvt-unicode-256color", "st-256color",
                             "alacritty", "xterm-kitty", "foot"}) {
        EXPECT_TRUE(term_may_ask(term, nullptr)) << term;
        EXPECT_TRUE(term_may_ask(term, "")) << term;
        EXPECT_FALSE(term_may_ask(term, "1234.pts-0.host")) << term << " in GNU screen";
    }
    for (const char* term : {"", "dumb", "linux", "linux-16color", "cons25", "screen", "screen-256color",
                             "screen.xterm-256color"})
        EXPECT_FALSE(term_may_ask(term, nullptr)) << term;
    EXPECT_FALSE(term_may_ask(nullptr, nullptr));
}

struct Answer {
    TermReply::Kind kind;
    std::string bytes;
};

// The question's verdict after these answers, in order.
TermColourQuestion after(const std::vector<Answer>& answers) {
    TermColourQuestion question;
    for (const Answer& a : answers)
        question.take(TermReply{a.kind, reinterpret_cast<const uint8_t*>(a.bytes.data()), a.bytes.size(), false});
    return question;
}

constexpr TermReply::Kind CSI = TermReply::Kind::CSI;
constexpr TermReply::Kind DCS = TermReply::Kind::DCS;

// Catches a spelling of the asked colour or a capability missed, a palette
// entry or another colour taken for direct colour, an invalid answer
// believed, an answer after the device attributes counted, or another
// device attributes report taken for the end.
TEST(ColourQuestion, AnswersAreReadAsTerminalsGiveThem) {
    struct Case {
        const char* what;
        std::vector<Answer> answers;
        bool answered;
        bool direct;
    };
    const Case cases[] = {
        {"nothing", {}, false, false},
        {"device attributes alone", {{CSI, "?62;22c"}}, true, false},
        {"libvterm", {{DCS, "1$r38:2:1:2:3m"}, {CSI, "?1;2c"}}, true, true},
        {"semicolons", {{DCS, "1$r0;38;2;1;2;3m"}, {CSI, "?64c"}}, true, true},
        {"a colour space", {{DCS, "1$r38:2::1:2:3m"}}, false, true},
        {"DEC's valid flag", {{DCS, "0$r38;2;1;2;3;1m"}}, false, true},
        {"a palette entry", {{DCS, "1$r38;5;16m"}, {CSI, "?1;2c"}}, true, false},
        {"another colour", {{DCS, "1$r38;2;1;2;4m"}}, false, false},
        {"a background", {{DCS, "1$r48;2;1;2;3m"}}, false, false},
        {"an invalid request", {{DCS, "0$r"}}, false, false},
        {"the RGB flag", {{DCS, "1+r524742"}}, false, true},
        {"the RGB flag with a value", {{DCS, "1+r524742=382F382F38"}}, false, true},
        {"the Tc flag", {{DCS, "1+r5463"}}, false, true},
        {"2^24 colours", {{DCS, "1+r636F6C6F7273=3136373737323136"}}, false, true},
        {"2^24 colours in lower case", {{DCS, "1+r636f6c6f7273=3136373737323136"}}, false, true},
        {"256 colours", {{DCS, "1+r636F6C6F7273=323536"}}, false, false},
        {"an unknown capability", {{DCS, "0+r524742"}}, false, false},
        {"another capability", {{DCS, "1+r6B626B73=7F"}}, false, false},
        {"after the device attributes", {{CSI, "?1;2c"}, {DCS, "1+r524742"}}, true, false},
        {"secondary device attributes", {{CSI, ">41;379;0c"}}, false, false},
        {"a mode report", {{CSI, "?2026;2$y"}}, false, false},
    };
    for (const Case& c : cases) {
        const TermColourQuestion q = after(c.answers);
        EXPECT_EQ(q.answered(), c.answered) << c.what;
        EXPECT_EQ(q.direct(), c.direct) << c.what;
    }
}

// Catches an answer cut to the reply sink's bound read as if whole.
TEST(ColourQuestion, ACutAnswerIsNotBelieved) {
    const std::string long_answer = "1+r524742=" + std::string(300, '3');
    TermColourQuestion question;
    question.take(TermReply{DCS, reinterpret_cast<const uint8_t*>(long_answer.data()), KEY_REPLY_MAX, true});
    EXPECT_FALSE(question.direct());
}

// Catches a question that leaves the terminal's pen set, or asks for
// anything without the device attributes last to close it.
TEST(ColourQuestion, TheQuestionResetsThePenAndEndsWithTheDeviceAttributes) {
    const std::string text = TermColourQuestion::text();
    const std::size_t set = text.find("\x1b[38;2;1;2;3m");
    ASSERT_NE(set, std::string::npos);
    EXPECT_NE(text.find("\x1b[0m", set), std::string::npos);
    EXPECT_TRUE(text.ends_with("\x1b[c"));
    EXPECT_EQ(text.find("\x1b[c"), text.size() - 3);
}

// Catches answers looked for on another terminal than the one asked, or a
// terminal not recognised as itself through a second descriptor.
TEST(ColourQuestion, AnswersComeOnlyFromTheTerminalAsked) {
    int master_a = -1, slave_a = -1, master_b = -1, slave_b = -1;
    ASSERT_EQ(openpty(&master_a, &slave_a, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(openpty(&master_b, &slave_b, nullptr, nullptr, nullptr), 0);
    const int again = open(ttyname(slave_a), O_RDWR | O_NOCTTY);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    EXPECT_TRUE(tty_same_terminal(slave_a, slave_a));
    EXPECT_TRUE(tty_same_terminal(slave_a, again));
    EXPECT_FALSE(tty_same_terminal(slave_a, slave_b));
    EXPECT_FALSE(tty_same_terminal(slave_a, pipe_ends[1]));
    EXPECT_FALSE(tty_same_terminal(pipe_ends[0], pipe_ends[1]));
    for (int fd : {master_a, slave_a, master_b, slave_b, again, pipe_ends[0], pipe_ends[1]}) close(fd);
}

}  // namespace
