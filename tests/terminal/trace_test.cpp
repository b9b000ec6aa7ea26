// The support trace's lines: what a person reads to learn what a terminal
// sent and what it became.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/keys.h"
#include "platform/process.h"
#include "platform/terminal/term_trace.h"

namespace {

// The unit of bytes living for the whole test (a literal's).
KeyUnit unit_of(std::string_view bytes, KeyUnit::Kind kind, uint16_t word, const char* reason,
                std::size_t total = 0) {
    return {kind, word, reason, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
            total == 0 ? bytes.size() : total, 0};
}

// Catches bytes shown ambiguously (a quote or backslash unescaped, a
// control or 8-bit byte shown raw), a key shown by number, a long unit's
// length lost, or a dropped unit without its reason.
TEST(TermTrace, LinesSayWhatCameAndWhatItBecame) {
    using Kind = KeyUnit::Kind;
    const struct {
        KeyUnit unit;
        const char* line;
    } cases[] = {
        {unit_of("\x1b[B", Kind::KEY, KEY_DOWN, nullptr), "key \"\\e[B\" Down"},
        {unit_of("q", Kind::KEY, key_named("q"), nullptr), "key \"q\" q"},
        {unit_of("\x03", Kind::KEY, key_named("Ctrl+C"), nullptr), "key \"\\x03\" Ctrl+C"},
        {unit_of("\xc3\xa9", Kind::KEY, key_named("Char 82h"), nullptr), "key \"\\xc3\\xa9\" Char 82h"},
        {unit_of("\x1b[<0;3;4m", Kind::KEY, mouse_word(MOUSE_LEFT_CLICK, 3, 2), nullptr),
         "key \"\\e[<0;3;4m\" Left click 4,3"},
        {unit_of("\x1b[?1;2c", Kind::REPLY, 0, nullptr), "reply \"\\e[?1;2c\""},
        {unit_of("\x1b]0;\"a\\b\"\x07", Kind::DROPPED, 0, "an OSC string"),
         "dropped \"\\e]0;\\\"a\\\\b\\\"\\x07\" (an OSC string)"},
        {unit_of("\x1bP12", Kind::DROPPED, 0, "given up after a pause", 400),
         "dropped \"\\eP12\"... (400 bytes) (given up after a pause)"},
    };
    for (const auto& c : cases) EXPECT_EQ(term_trace_unit(c.unit), c.line);
}

// Standard error as a terminal, kept for the test.
class TerminalStderr final : public Process {
public:
    std::string err;
    void write_stdout(const char*, std::size_t) override {}
    void write_stderr(const char* text, std::size_t length) override { err.append(text, length); }
    bool is_terminal(ProcessStream) override { return true; }
    [[noreturn]] void exit(int) override { std::abort(); }
    void hold_ending_signals() override {}
};

// Catches the name of a trace that cannot be opened written raw to a
// terminal: its controls would act there (a title set, the screen cleared).
TEST(TermTrace, UnopenedFileIsNamedWithItsControlsEscaped) {
    TerminalStderr stderr_terminal;
    process_install(&stderr_terminal);
    TermTrace trace;
    trace.open("/nonexistent-folder/\x1b]0;title\x07\x1b[2J", 0);
    process_install(nullptr);
    EXPECT_FALSE(trace.on());
    EXPECT_EQ(stderr_terminal.err,
              "qvconfig: QVCONFIG_TRACE: cannot open /nonexistent-folder/\\e]0;title\\a\\e[2J: "
              "No such file or directory; going on without a trace\n");
}

}  // namespace
