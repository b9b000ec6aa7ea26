// The command line's one message on a terminal: what an argument holds is
// shown there, never obeyed.
#include "tests/e2e/e2e_support.h"

using namespace e2e;

class CommandLine : public Program {};

// Catches the argument of an invalid option written raw to a terminal, which
// would then set its title and clear the screen, or escapes in a form other
// than the one the manual gives.
TEST_F(CommandLine, InvalidOptionShowsItsControlsOnATerminal) {
    write_default_target();
    VtOptions o = options();
    o.arguments = {"/X\x1b]0;pwned\a\x1b[2J"};
    start(o);
    EXPECT_EQ(exit_code(), 100);
    EXPECT_EQ(session_.output(), "Invalid option: /X\\e]0;pwned\\a\\e[2J\r\n");
    EXPECT_EQ(row_text(1), pad("Invalid option: /X\\e]0;pwned\\a\\e[2J", 80));
}
