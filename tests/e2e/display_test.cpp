// What the real program shows in a real terminal: the colour screen's
// mock-ups in the colours being chosen, the monochrome attributes when
// colour is refused, the PC's exact colours where the terminal says it
// shows them, and a stored path full of control bytes that must reach the
// terminal as glyphs, never as controls.
#include "tests/e2e/e2e_support.h"

#include <map>
#include <ostream>

#include "tests/support/param_name.h"

using namespace e2e;

namespace {

const std::string F1 = "\x1bOP";
const std::string F2 = "\x1bOQ";
const std::string F5 = "\x1b[15~";
const std::string F7 = "\x1b[18~";

const std::string H = "\u2500", V = "\u2502";

// What the program writes to ask the terminal about direct colour: strings
// (DECRQSS, XTGETTCAP) and the device attributes request that closes them.
const std::string ASKING_STRING = "\x1bP";
const std::string ASKING_ATTRIBUTES = "\x1b[c";

// Row 2 of the colour screen: the top edges of both mock-ups.
std::string mockup_top_row() {
    std::string edge = "\u250C" + repeat(H, 16) + "\u252C" + repeat(H, 6) + "\u2510";
    return std::string(7, ' ') + edge + std::string(14, ' ') + edge + std::string(9, ' ');
}

}  // namespace

class Display : public Program {
protected:
    void open_colour_screen() {
        press(DOWN + ENTER);  // Display Color Selection, from item 2
        expect_text("Exit and throw away changes");
    }
};

// Catches mock-ups drawn in the program's own colours instead of the ones
// being chosen, a step that reaches the legend or the blank background, a
// table not put back on leaving (the main menu would change colour), or
// Enter not keeping the set.
TEST_F(Display, ColourStepsShowAtOnceAndEnterKeepsThem) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    EXPECT_EQ(look_of(cell(1, 2)), look_of(0x03));  // the main menu's frame
    open_colour_screen();

    expect_row(1, std::string(7, ' ') + "       MAIN SCREEN       " + std::string(14, ' ') +
                      "  SHOWALL/GLOBAL SCREEN  " + std::string(9, ' '));
    expect_row(2, mockup_top_row());
    expect_row(18, pad("F1-F2    Upper case text for the MAIN SCREEN", 80));
    expect_row(24, pad("ESC      Exit and throw away changes", 80));
    EXPECT_EQ(look_of(cell(4, 11)), look_of(0x0E));  // 'D' of DIR2: entry 0
    EXPECT_EQ(look_of(cell(2, 8)), look_of(0x03));   // a border: entry 1

    press(F1);
    EXPECT_TRUE(wait_until([&] { return look_of(cell(4, 11)) == look_of(0x1E); })) << look_of(cell(4, 11));
    press(F2);
    EXPECT_TRUE(wait_until([&] { return look_of(cell(4, 11)) == look_of(0x1F); })) << look_of(cell(4, 11));
    press(F5);
    EXPECT_TRUE(wait_until([&] { return look_of(cell(2, 8)) == look_of(0x13); })) << look_of(cell(2, 8));
    ASSERT_TRUE(session_.wait_idle());
    // The legend and the background stay in the program's attributes 1 and 0.
    EXPECT_EQ(look_of(cell(14, 1)), look_of(0x03));
    EXPECT_EQ(look_of(cell(20, 10)), look_of(0x03));
    EXPECT_EQ(cell(12, 40).background, ANSI_OF_PC[0]);
    EXPECT_EQ(cell(5, 3).background, ANSI_OF_PC[0]);

    press(ENTER);
    expect_text(menu_text("MAIN", MAIN_QUIT));
    EXPECT_EQ(look_of(cell(1, 2)), look_of(0x03));
    EXPECT_EQ(highlighted_main_item(), 3);

    press(repeat(DOWN, 2) + ENTER);  // Save Configuration and Exit
    expect_text(menu_text("SAVE", SAVE_QUESTION));
    press(ENTER);
    Bytes expected = original;
    expected[RECORD_AT + REC_COLOUR + 0] = 0x1F;
    expected[RECORD_AT + REC_COLOUR + 1] = 0x13;
    expected[RECORD_AT + REC_COLOUR + 5] = 0x13;
    expect_clean_end(expected);
}

// Catches Esc keeping the steps, a table not put back, or steps that do not
// count as changes (Quit would then not ask).
TEST_F(Display, EscThrowsTheStepsAway) {
    const Bytes original = write_default_target();
    start_at_main_menu();
    open_colour_screen();
    press(F1 + F7);
    EXPECT_TRUE(wait_until([&] {
        return look_of(cell(4, 11)) == look_of(0x1E) && look_of(cell(3, 11)) == look_of(0x80);
    }));

    press(ESC);
    expect_text(menu_text("MAIN", MAIN_QUIT));
    EXPECT_EQ(look_of(cell(1, 2)), look_of(0x03));
    press(ESC);
    expect_text(menu_text("QUIT", QUIT_QUESTION));
    press("y");
    expect_clean_end(original);
}

// Catches NO_COLOR ignored (any cell in colour), or the colour screen
// editing the colour set on a monochrome display.
TEST_F(Display, NoColourRunsOnTheMonochromeAttributes) {
    const Bytes original = write_default_target();
    start_at_main_menu(true);
    auto no_cell_in_colour = [&] {
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                VtCell c = cell(row, column);
                if (c.foreground != -1 || c.background != -1) {
                    ADD_FAILURE() << "colour at row " << row << ", column " << column;
                    return;
                }
            }
    };
    no_cell_in_colour();
    EXPECT_EQ(highlighted_main_item(), 2);  // shown reversed
    EXPECT_TRUE(cell(9, 30).reverse);

    open_colour_screen();
    no_cell_in_colour();
    EXPECT_EQ(cell(4, 11).character, U'D');
    EXPECT_TRUE(cell(4, 11).bold);  // 0Fh: bright
    press(F2);  // entry 0 from 0Fh to 00h, which a monochrome display does not show
    EXPECT_TRUE(wait_until([&] { return cell(4, 11).character == U' '; }));
    EXPECT_EQ(cell(4, 8).character, U'\u2502');  // the border, entry 1, still shows

    press(ENTER);
    expect_text(menu_text("MAIN", MAIN_QUIT));
    press(repeat(DOWN, 2) + ENTER);
    expect_text(menu_text("SAVE", SAVE_QUESTION));
    press(ENTER);
    Bytes expected = original;
    expected[RECORD_AT + REC_MONO + 0] = 0x00;
    expect_clean_end(expected);
}

// Catches a path byte sent to the terminal as a control: ESC c would reset
// the terminal, ESC [ 2 J clear it, SO switch its character set, CR and LF
// move the cursor, BEL ring.  Each must show as its code page 437 glyph,
// in the items menu and in the entry field, with the rest of the screen
// intact; and nothing may be written back.
TEST_F(Display, ControlBytesInThePathShowAsGlyphs) {
    const std::string path = "A\x1b" "c\x07\x08\x0d\x0a\x1b[2J\x0e\x9bZ";
    const std::string glyphs = "A\u2190c\u2022\u25D8\u266A\u25D9\u2190[2J\u266B\u00A2Z";
    Bytes record = default_record();
    for (std::size_t i = 0; i < path.size(); ++i) record[REC_PATH + i] = static_cast<uint8_t>(path[i]);
    record[REC_PATH + path.size()] = 0x00;
    const Bytes original = target_image(record);
    write_target(original);

    start_at_main_menu();
    press(ENTER);
    expect_text(menu_text("CONFIG", CONFIG_RETURN));
    // The title centred between the frame's sides.
    const std::string title = title_text("CONFIG");
    const std::size_t before_title = (78 - title.size()) / 2;
    const std::string title_row = V + std::string(before_title, ' ') + title +
                                  std::string(78 - before_title - title.size(), ' ') + V;
    auto expect_items_menu_intact = [&] {
        expect_row(1, "\u250C" + repeat(H, 78) + "\u2510");
        expect_row(2, title_row);
        expect_row(3, "\u251C" + repeat(H, 78) + "\u2524");
        expect_row(4, config_row(CONFIG_PATH, glyphs));
        expect_row(5, config_row(CONFIG_FILE_LIMIT, "18,000"));
        expect_row(22, "\u251C" + repeat(H, 78) + "\u2524");
        expect_row(23, V + " " + pad(help_text("CONFIG", CONFIG_PATH), 76) + " " + V);
        expect_row(24, "\u2514" + repeat(H, 78) + "\u2518");
        expect_row(25, "  " + pad(menu_text_utf8("CONFIG", CONFIG_KEYS), 77) + " ");
    };
    expect_items_menu_intact();

    press(ENTER);  // the path's entry field starts with the stored text
    expect_text(menu_text("PATH", PATH_PROMPT));
    expect_row(24, " \u2551  ->" + pad(glyphs, 72) + "\u2551 ");
    EXPECT_EQ(session_.cursor_row(), 23);
    EXPECT_EQ(session_.cursor_column(), 6 + static_cast<int>(path.size()));
    expect_row(2, title_row);

    press(ENTER);
    expect_gone(menu_text("PATH", PATH_PROMPT));
    expect_items_menu_intact();

    const std::string& out = session_.output();
    EXPECT_EQ(out.find("\x1b" "c"), std::string::npos);
    EXPECT_EQ(out.find('\x0e'), std::string::npos);
    EXPECT_EQ(out.find('\x07'), std::string::npos);

    press(ESC);
    expect_text(menu_text("MAIN", MAIN_QUIT));
    press(ESC);
    expect_text(menu_text("QUIT", QUIT_QUESTION));
    press("y");
    expect_clean_end(original);
}

// Catches the colour screen shown in the terminal's theme instead of the
// PC's own colours on a terminal that takes direct colour: the mock-up's
// yellow on black, then on blue after F1, arrive as their exact values.
TEST_F(Display, DirectColourShowsThePcColours) {
    VtOptions o = options();
    o.environment.erase("QVCONFIG_PALETTE");
    o.environment["COLORTERM"] = "truecolor";
    start_at_main_menu(o);
    open_colour_screen();
    EXPECT_EQ(cell(4, 11).foreground_rgb, 0xFFFF55);  // 'D' of DIR2: entry 0, 0Eh
    EXPECT_EQ(cell(4, 11).background_rgb, 0x000000);
    EXPECT_EQ(cell(2, 8).foreground_rgb, 0x00AAAA);   // a border: entry 1, 03h
    press(F1);
    EXPECT_TRUE(wait_until([&] { return cell(4, 11).background_rgb == 0x0000AA; })) << cell(4, 11).background_rgb;
    EXPECT_FALSE(cell(4, 11).bold);
    press(ESC);
    expect_text(menu_text("MAIN", MAIN_QUIT));
    press(ESC);  // a colour step counts as a change: Quit asks
    expect_text(menu_text("QUIT", QUIT_QUESTION));
    press(LEFT + ENTER);
    EXPECT_EQ(exit_code(), 0);
}

// Catches UTF-8 sent to a terminal whose locale is plain ASCII (it would show
// each frame cell as several junk characters), a frame not drawn through the
// line-drawing set, or the set left switched on when the program ends.
TEST_F(Display, TheCLocaleGetsFramesThroughLineDrawingAndNoUtf8) {
    VtOptions plain = options();
    plain.environment["LANG"] = "C";
    start_at_main_menu(plain);
    expect_row(1, " \u250C" + repeat(H, 76) + "\u2510 ");
    expect_row(2, " " + V + "   Quorvane  Configuration  Utility" + std::string(27, ' ') + "Version 1.0   " + V + " ");
    expect_row(3, " \u251C" + repeat(H, 76) + "\u2524 ");
    press(ESC);  // quits at once: nothing was changed
    EXPECT_EQ(exit_code(), 0);

    const std::string& out = session_.output();
    std::size_t beyond_ascii = 0;
    for (char b : out)
        if (static_cast<uint8_t>(b) >= 0x80) ++beyond_ascii;
    EXPECT_EQ(beyond_ascii, 0u);
    std::size_t on = out.rfind("\x1b(0");
    ASSERT_NE(on, std::string::npos);
    EXPECT_NE(out.find("\x1b(B", on), std::string::npos);
}

namespace {

// A terminal that leaves the palette to its own answer: no COLORTERM, no
// QVCONFIG_PALETTE.
VtOptions unsettled(VtOptions o, const char* term, VtAnswers answers) {
    o.environment.erase("QVCONFIG_PALETTE");
    o.environment["TERM"] = term;
    o.answers = answers;
    return o;
}

struct AskCase {
    const char* what;
    const char* term;
    VtAnswers answers;
    int foreground_rgb;    // of the mock-up's yellow (0Eh), -1 when not direct colour
    int foreground_index;  // its palette entry otherwise, -1 in direct colour
    bool bold;             // bright as bold, on an 8-colour terminal
};

void PrintTo(const AskCase& c, std::ostream* out) { *out << c.what; }

class DisplayAsked : public Display, public ::testing::WithParamInterface<AskCase> {};

// Catches a terminal that said it shows direct colour left in a palette, an
// answer of the device attributes alone (or no answer) taken for direct
// colour, a start that never ends on a terminal that answers nothing, or a
// terminal not given back as it was (pen, screen, modes) after the question.
TEST_P(DisplayAsked, ThePcColoursWhereTheTerminalSaysItShowsThem) {
    const AskCase& c = GetParam();
    const Bytes original = write_default_target();
    start_at_main_menu(unsettled(options(), c.term, c.answers));
    EXPECT_NE(session_.output().find(ASKING_ATTRIBUTES), std::string::npos) << "the terminal was not asked";
    open_colour_screen();
    const VtCell yellow = cell(4, 11);  // 'D' of DIR2: entry 0, 0Eh
    EXPECT_EQ(yellow.foreground_rgb, c.foreground_rgb);
    EXPECT_EQ(yellow.foreground, c.foreground_index);
    EXPECT_EQ(yellow.bold, c.bold);
    press(ESC);
    expect_text(menu_text("MAIN", MAIN_QUIT));
    press(ESC);  // nothing changed: quits at once
    expect_clean_end(original);
}

const AskCase asked[] = {
    {"libvterm answers, 256 colours", "xterm-256color", VtAnswers::all, 0xFFFF55, -1, false},
    {"libvterm answers, 8 colours", "xterm", VtAnswers::all, 0xFFFF55, -1, false},
    {"device attributes alone, 256 colours", "xterm-256color", VtAnswers::device_attributes, -1, 227, false},
    {"device attributes alone, 8 colours", "xterm", VtAnswers::device_attributes, -1, 3, true},
    {"no answer, 256 colours", "xterm-256color", VtAnswers::none, -1, 227, false},
    {"no answer, 8 colours", "xterm", VtAnswers::none, -1, 3, true},
};

INSTANTIATE_TEST_SUITE_P(Terminals, DisplayAsked, ::testing::ValuesIn(asked), NameByWhat());

// Catches keys typed while the answer is awaited lost, reordered or taken
// with the answers: Down then Enter, sent in one go before the answers,
// open the colour screen (Enter first would open the items), which is then
// in direct colour.
TEST_F(Display, KeysTypedBeforeTheAnswerAreKept) {
    write_default_target();
    start(unsettled(options(), "xterm-256color", VtAnswers::held));
    ASSERT_TRUE(session_.wait_for_output(ASKING_ATTRIBUTES));
    press(DOWN + ENTER + session_.take_held_answers());
    expect_text("Exit and throw away changes");
    EXPECT_EQ(cell(4, 11).foreground_rgb, 0xFFFF55);
}

// Catches an answer that comes after the wait ignored (a slow link), or
// one that changes the palette without drawing the page again.
TEST_F(Display, ALateAnswerStillCounts) {
    start_at_main_menu(unsettled(options(), "xterm-256color", VtAnswers::held));
    ASSERT_TRUE(session_.wait_idle());  // the wait is over: the program sits in its key wait
    EXPECT_EQ(cell(1, 2).foreground, 37);  // the frame, 03h, from the 256 colours
    press(session_.take_held_answers());
    EXPECT_TRUE(wait_until([&] { return cell(1, 2).foreground_rgb == 0x00AAAA; })) << cell(1, 2).foreground_rgb;
    EXPECT_EQ(cell(9, 30).background_rgb, 0xAAAAAA);  // the highlight bar, 70h
}

struct NotAskedCase {
    const char* what;
    std::map<std::string, std::string> environment;
};

void PrintTo(const NotAskedCase& c, std::ostream* out) { *out << c.what; }

class DisplayNotAsked : public Display, public ::testing::WithParamInterface<NotAskedCase> {};

// Catches a question where the environment has decided the palette (an
// override, NO_COLOR, COLORTERM) or where the terminal could show it as
// text (the Linux console, GNU screen).
TEST_P(DisplayNotAsked, NothingIsAsked) {
    VtOptions o = unsettled(options(), "xterm-256color", VtAnswers::all);
    for (const auto& [name, value] : GetParam().environment) o.environment[name] = value;
    start_at_main_menu(o);
    ASSERT_TRUE(session_.wait_idle());
    EXPECT_EQ(session_.output().find(ASKING_STRING), std::string::npos);
    EXPECT_EQ(session_.output().find(ASKING_ATTRIBUTES), std::string::npos);
}

const NotAskedCase not_asked[] = {
    {"QVCONFIG_PALETTE terminal", {{"QVCONFIG_PALETTE", "terminal"}}},
    {"QVCONFIG_PALETTE vga", {{"QVCONFIG_PALETTE", "vga"}}},
    {"NO_COLOR", {{"NO_COLOR", "1"}}},
    {"COLORTERM truecolor", {{"COLORTERM", "truecolor"}}},
    {"the Linux console", {{"TERM", "linux"}}},
    {"GNU screen", {{"TERM", "screen-256color"}}},
    {"a GNU screen window given another TERM", {{"STY", "1234.pts-0.host"}}},
};

INSTANTIATE_TEST_SUITE_P(Settled, DisplayNotAsked, ::testing::ValuesIn(not_asked), NameByWhat());

}  // namespace
