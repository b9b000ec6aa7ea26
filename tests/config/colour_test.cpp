// The colour selection screen: its layout, the F-key steps, and what ENTER
// and ESC leave behind.
#include <algorithm>
#include <array>
#include <vector>

#include "tests/config/scenario.h"

using namespace qvtest;

class Colours : public Scenario {};

// The screen as laid out: the two mock-ups on rows 1 to 10 and the legend on
// rows 14 to 24, written out here cell by cell.  Keys: a = attribute number
// 0 (0Eh), b = 1 (03h), c = 2 (70h), e = 4 (0Fh), g = 6 (70h) with the
// default record on a colour adapter.
TEST_F(Colours, LayoutWithTheDefaultRecord) {
    type({COLOURS});
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    std::string text = screen_text(
        {
            "              MAIN SCREEN                       SHOWALL/GLOBAL SCREEN           ",
            "       ┌────────────────┬──────┐              ┌────────────────┬──────┐         ",
            "       │  DIR1          │DISK  │              │  FILE1  FILE7  │DISK  │         ",
            "       │  DIR2          ├──────┤              │  FILE2  FILE8  ├──────┤         ",
            "       │  DIR3          │STATS │              │  FILE3         │STATS │         ",
            "       ├────────────────┤      │              │  FILE4         │      │         ",
            "       │  FILE1  FILE3  │      │              │  FILE5         │      │         ",
            "       │  FILE2         │      │              │  FILE6         │      │         ",
            "       └────────────────┴──────┘              └────────────────┴──────┘         ",
            "        Copy Delete Tag eXecute                Copy Delete Tag eXecute          ",
            "",
            "",
            "",
            "Use the function keys (F1 through F8) to change the colors/attributes",
            "that Quorvane uses.  The first function key in a pair changes the background",
            "color/attribute and the second function key changes the foreground.",
            "",
            "F1-F2    Upper case text for the MAIN SCREEN",
            "F3-F4    Upper case text for the SHOWALL/GLOBAL SCREEN",
            "F5-F6    Lower case text and borders",
            "F7-F8    Highlight Bar",
            "",
            "ENTER    Exit and keep changes",
            "ESC      Exit and throw away changes",
            "",
        },
        {
            "aaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaaaa",
            "aaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaaaa",
            "aaaaaaabaccccccaaaaaaaaabaaaaaabaaaaaaaaaaaaaabegggggggeeeeeeeebeeeeeebaaaaaaaaa",
            "aaaaaaabaaaaaaaaaaaaaaaabbbbbbbbaaaaaaaaaaaaaabeeeeeeeeeeeeeeeebbbbbbbbaaaaaaaaa",
            "aaaaaaabaaaaaaaaaaaaaaaabaaaaaabaaaaaaaaaaaaaabeeeeeeeeeeeeeeeebeeeeeebaaaaaaaaa",
            "aaaaaaabbbbbbbbbbbbbbbbbbaaaaaabaaaaaaaaaaaaaabeeeeeeeeeeeeeeeebeeeeeebaaaaaaaaa",
            "aaaaaaabaaaaaaaaaaaaaaaabaaaaaabaaaaaaaaaaaaaabeeeeeeeeeeeeeeeebeeeeeebaaaaaaaaa",
            "aaaaaaabaaaaaaaaaaaaaaaabaaaaaabaaaaaaaaaaaaaabeeeeeeeeeeeeeeeebeeeeeebaaaaaaaaa",
            "aaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaaaa",
            "aaaaaaababbbbabbbbbbabbbbabbbbbbaaaaaaaaaaaaaabebbbbebbbbbbebbbbebbbbbbaaaaaaaaa",
            "", "", "",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
        },
        "a=0E b=03 c=70 e=0F g=70", 'a');
    EXPECT_TRUE(screen_matches_text(screen(), text));
}

using Attributes = std::array<uint8_t, 8>;

constexpr Attributes MONO_DEFAULT = {0x0F, 0x07, 0x70, 0x8F, 0x0F, 0x07, 0x70, 0x8F};
constexpr Attributes COLOUR_DEFAULT = {0x0E, 0x03, 0x70, 0x8E, 0x0F, 0x03, 0x70, 0x8E};

struct StepCase {
    const char* what;
    uint8_t mode;                     // 3 colour, 7 monochrome
    Attributes colour_at_start;       // the monochrome set starts as the default
    std::vector<uint16_t> keys;       // on the colour screen
    uint16_t leave;                   // Enter or Esc
    Attributes mono_saved;
    Attributes colour_saved;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.what; }

class ColourSteps : public Scenario, public ::testing::WithParamInterface<StepCase> {};

// Catches a key acting on the wrong entries, the pairs stepped as one value,
// steps that carry into the other half or wrap wrongly, Esc keeping the
// changes, other keys acting, or the wrong set edited for the adapter: the
// saved record differs from the start in its attributes alone, and in them
// exactly as written here.
TEST_P(ColourSteps, SavedAttributes) {
    const StepCase& c = GetParam();
    ConfigRecord start = cfg_default_record;
    std::copy(c.colour_at_start.begin(), c.colour_at_start.end(), start.colour_attributes);
    with_record(start);
    machine.set_reported_mode(c.mode, 0);
    type({COLOURS});
    type(c.keys);
    type({c.leave, SAVE, YES});
    EXPECT_EQ(run(), 0);
    ConfigRecord expected = start;
    std::copy(c.mono_saved.begin(), c.mono_saved.end(), expected.mono_attributes);
    std::copy(c.colour_saved.begin(), c.colour_saved.end(), expected.colour_attributes);
    EXPECT_EQ(file(), target_image(expected));
}

const std::vector<uint16_t> F1_AND_F2_SIXTEEN_TIMES = [] {
    std::vector<uint16_t> k(16, KEY_F1);
    k.insert(k.end(), 16, KEY_F2);
    return k;
}();

INSTANTIATE_TEST_SUITE_P(
    Keys, ColourSteps,
    ::testing::Values(
        StepCase{"F1 steps the background within its half", 3,
                 {0xF7, 0x03, 0x70, 0x8E, 0x0F, 0x03, 0x70, 0x8E}, {KEY_F1}, KEY_ENTER, MONO_DEFAULT,
                 {0x07, 0x03, 0x70, 0x8E, 0x0F, 0x03, 0x70, 0x8E}},
        StepCase{"F2 wraps the foreground within its half", 3,
                 {0x8F, 0x03, 0x70, 0x8E, 0x0F, 0x03, 0x70, 0x8E}, {KEY_F2}, KEY_ENTER, MONO_DEFAULT,
                 {0x80, 0x03, 0x70, 0x8E, 0x0F, 0x03, 0x70, 0x8E}},
        StepCase{"F2 steps the foreground", 3, {0x70, 0x03, 0x70, 0x8E, 0x0F, 0x03, 0x70, 0x8E}, {KEY_F2},
                 KEY_ENTER, MONO_DEFAULT, {0x71, 0x03, 0x70, 0x8E, 0x0F, 0x03, 0x70, 0x8E}},
        StepCase{"sixteen presses come back round", 3, COLOUR_DEFAULT, F1_AND_F2_SIXTEEN_TIMES, KEY_ENTER,
                 MONO_DEFAULT, COLOUR_DEFAULT},
        StepCase{"F7 and F8 step the highlight bar of both screens", 3, COLOUR_DEFAULT, {KEY_F7, KEY_F8},
                 KEY_ENTER, MONO_DEFAULT, {0x0E, 0x03, 0x81, 0x8E, 0x0F, 0x03, 0x81, 0x8E}},
        StepCase{"F3 to F5 step their own entries", 3, {0x0E, 0x03, 0x70, 0x8E, 0x0F, 0x07, 0x70, 0x8E},
                 {KEY_F5, KEY_F3, KEY_F4}, KEY_ENTER, MONO_DEFAULT,
                 {0x0E, 0x13, 0x70, 0x8E, 0x10, 0x17, 0x70, 0x8E}},
        StepCase{"Esc throws the steps away and other keys do nothing", 3, COLOUR_DEFAULT,
                 {KEY_F1, KEY_F6, key_named("a"), KEY_F9, KEY_UP}, KEY_ESC, MONO_DEFAULT, COLOUR_DEFAULT},
        StepCase{"monochrome edits the monochrome set", 7, COLOUR_DEFAULT, {KEY_F2, KEY_F7}, KEY_ENTER,
                 {0x00, 0x07, 0x80, 0x8F, 0x0F, 0x07, 0x80, 0x8F}, COLOUR_DEFAULT}),
    NameByWhat());

// Catches Enter alone counting as a change.
TEST_F(Colours, EnterAloneChangesNothing) {
    type({COLOURS, KEY_ENTER});
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);  // back in the main menu
    EXPECT_EQ(changes_made, 0);
}

// Catches the program's own attributes changed by the screen, or a step
// kept with Enter not counting as a change.
TEST_F(Colours, LeavingPutsTheProgramsAttributesBack) {
    const AttributeTable before = attribute_table;
    type({COLOURS, KEY_F1, KEY_F5, KEY_F7, KEY_ENTER});
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    EXPECT_EQ(std::memcmp(&attribute_table, &before, sizeof before), 0);
    EXPECT_EQ(changes_made, 1);
}

// Catches the legend drawn in the attributes being chosen.
TEST_F(Colours, LegendKeepsTheProgramsOwnAttributes) {
    type({COLOURS, KEY_F5, KEY_F6});
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    EXPECT_EQ(screen()[((14 - 1) * 80) * 2 + 1], 0x03);
    EXPECT_EQ(screen()[((12 - 1) * 80) * 2 + 1], 0x0E);
    EXPECT_EQ(screen()[((2 - 1) * 80 + 7) * 2 + 1], 0x14) << "the mock-up frame shows F5 and F6";
}

// Catches the screen left in the chosen attributes after leaving.
TEST(ColourLeave, BlankInAttributeOneAfterwards) {
    HeadlessPlatform machine;
    platform_install(&machine);
    cfg_reset_program();
    cfg_record = cfg_default_record;
    vid_init();
    machine.push_keys({KEY_F1, KEY_ESC});
    cfg_color_selection();
    uint8_t* s = machine.text_buffer(video_state.buffer_segment);
    for (int i = 0; i < 4000; i += 2) {
        ASSERT_EQ(s[i], ' ') << i;
        ASSERT_EQ(s[i + 1], 0x03) << i;
    }
    EXPECT_EQ(video_state.attribute_number, 1);
    platform_install(nullptr);
}
