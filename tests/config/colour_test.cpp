// The colour selection screen: its layout, the F-key steps, and what ENTER
// and ESC leave behind.
#include "tests/config/scenario.h"

using namespace qvtest;

namespace {

constexpr uint16_t YES = 0x1579;
constexpr uint16_t SAVE = 0x1F73;
constexpr uint16_t COLOURS = 0x2064;

}  // namespace

class Colours : public Scenario {
protected:
    ConfigRecord saved() {
        Bytes b = file();
        ConfigRecord r;
        std::memcpy(&r, b.data() + 3, sizeof r);
        return r;
    }
    // Opens the colour screen, presses the keys, leaves with `leave`, saves.
    ConfigRecord after(std::initializer_list<uint16_t> keys, uint16_t leave, uint8_t mode = 3,
                       const ConfigRecord& start = cfg_default_record) {
        SetUp();
        with_record(start);
        machine.set_reported_mode(mode, 0);
        type({COLOURS});
        type(keys);
        type({leave, SAVE, YES});
        EXPECT_EQ(run(), 0);
        return saved();
    }
};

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

// Catches steps that carry into the other half, or wrap wrongly.
TEST_F(Colours, StepsCountWithinTheirHalf) {
    ConfigRecord r = cfg_default_record;
    r.colour_attributes[0] = 0xF7;
    EXPECT_EQ(after({KEY_F1}, KEY_ENTER, 3, r).colour_attributes[0], 0x07) << "F1 on F7h";
    r.colour_attributes[0] = 0x8F;
    EXPECT_EQ(after({KEY_F2}, KEY_ENTER, 3, r).colour_attributes[0], 0x80) << "F2 on 8Fh";
    r.colour_attributes[0] = 0x70;
    EXPECT_EQ(after({KEY_F2}, KEY_ENTER, 3, r).colour_attributes[0], 0x71) << "F2 on 70h";

    std::vector<uint16_t> sixteen(16, KEY_F1);
    SetUp();
    type({COLOURS});
    type(sixteen);
    type(std::vector<uint16_t>(16, KEY_F2));
    type({KEY_ENTER, SAVE, YES});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(saved().colour_attributes[0], 0x0E) << "sixteen presses come back round";
}

// Catches a key acting on the wrong entries, or the pairs stepped as one value.
TEST_F(Colours, KeysAndTheirEntries) {
    ConfigRecord r = after({KEY_F7, KEY_F8}, KEY_ENTER);
    EXPECT_EQ(r.colour_attributes[2], 0x81);
    EXPECT_EQ(r.colour_attributes[6], 0x81);

    ConfigRecord start = cfg_default_record;
    start.colour_attributes[5] = 0x07;
    SetUp();
    with_record(start);
    type({COLOURS, KEY_F5, KEY_F3, KEY_F4, KEY_ENTER, SAVE, YES});
    EXPECT_EQ(run(), 0);
    ConfigRecord got = saved();
    const uint8_t expected[8] = {0x0E, 0x13, 0x70, 0x8E, 0x10, 0x17, 0x70, 0x8E};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got.colour_attributes[i], expected[i]) << i;
    EXPECT_EQ(std::memcmp(got.mono_attributes, cfg_default_record.mono_attributes, 8), 0);
}

// Catches ESC keeping the changes, or other keys acting.
TEST_F(Colours, EscThrowsAwayAndOtherKeysDoNothing) {
    ConfigRecord r = after({KEY_F1, KEY_F6, 0x1E61, KEY_F9, KEY_UP}, KEY_ESC);
    EXPECT_EQ(std::memcmp(&r, &cfg_default_record, sizeof r), 0);
}

// Catches the wrong set edited on a monochrome adapter.
TEST_F(Colours, MonochromeEditsTheMonochromeSet) {
    ConfigRecord r = after({KEY_F2, KEY_F7}, KEY_ENTER, 7);
    EXPECT_EQ(r.mono_attributes[0], 0x00) << "F2 on 0Fh";
    EXPECT_EQ(r.mono_attributes[2], 0x80);
    EXPECT_EQ(r.mono_attributes[6], 0x80);
    EXPECT_EQ(std::memcmp(r.colour_attributes, cfg_default_record.colour_attributes, 8), 0);
}

// Catches the program's own attributes changed by the screen, a wrong
// screen left behind, or ENTER alone counting as a change.
TEST_F(Colours, LeavingPutsTheProgramsAttributesBack) {
    type({COLOURS, KEY_ENTER});
    AttributeTable before{};
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);  // back in the main menu
    EXPECT_EQ(changes_made, 0);

    SetUp();
    type({COLOURS, KEY_F1, KEY_F5, KEY_F7, KEY_ENTER});
    screen_reset_state();
    before = attribute_table;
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
