// The configuration items editor: values written into the CONFIG item
// texts, each item's change, and the three entry boxes.
#include "tests/config/menu_texts.h"
#include "tests/config/scenario.h"

using namespace qvtest;

namespace {

// The 76-character text of CONFIG item i as the program last wrote it.
std::string item_text(int i) { return menu_item_text(cfg_menus.config, static_cast<uint8_t>(i)); }

std::string label(const char* text) {
    std::string s(text);
    s.resize(CFG_VALUE_COLUMN, ' ');
    return s;
}

std::string value_field(const std::string& value) {
    std::string s = value;
    s.resize(20, ' ');
    return s;
}

// Downs from item 1 to item n of CONFIG.
std::vector<uint16_t> to_item(int n) { return std::vector<uint16_t>(static_cast<std::size_t>(n - 1), KEY_DOWN); }

}  // namespace

class Items : public Scenario {
protected:
    // Finds the menus without running the program, for the formatting tests.
    void find_menus_only() {
        cfg_menus.config = menu_find(cfg_menu_library(), "CONFIG");
        ASSERT_NE(cfg_menus.config, nullptr);
    }

    // Starts the program, opens the editor, goes to item n and chooses it.
    void choose(int n) {
        type({MODIFY});
        type(to_item(n));
        type({KEY_ENTER});
    }
};

// Catches a wrong value text, a wrong column, or remains of a longer value.
TEST_F(Items, EveryItemShowsItsValue) {
    find_menus_only();
    cfg_record = cfg_default_record;
    for (uint8_t i = 1; i <= 16; ++i) cfg_format_item(i);
    const char* expected[17] = {nullptr, nullptr, "18,000", "QUICK", "RGB/MONOCHROME", "YES", "ON",
                                "SCROLLING", "NO", "THREE COLUMNS", "\".\"", "SELECTABLE", "NO",
                                "NAME", "ASCENDING", "PRINTER", "55"};
    for (int i = 2; i <= 16; ++i) EXPECT_EQ(item_text(i).substr(56), value_field(expected[i])) << i;
    EXPECT_EQ(item_text(3), label("Disk Logging Method") + value_field("QUICK"));
    EXPECT_EQ(item_text(16), label("Print Form Length") + value_field("55")) << "LINES is blanked too";

    ConfigRecord r = cfg_default_record;
    r.disk_logging = 1; r.display_type = 0; r.flicker_free = 0; r.audible_error = 0;
    r.highlight_bar = 0xFF; r.keep_filespec = 0xFF; r.display_format = 2; r.name_separator = 0x20;
    r.small_window_access = 0xFF; r.system_hidden_access = 0xFF; r.sort_criteria = 4;
    r.sort_order = 0; r.print_redirection = 1; r.form_length = 0; r.file_limit = 65535;
    cfg_record = r;
    for (uint8_t i = 1; i <= 16; ++i) cfg_format_item(i);
    const char* second[17] = {nullptr, nullptr, "65,535", "STANDARD", "COMPOSITE", "NO", "OFF",
                              "FIXED", "YES", "ONE COLUMN", "\" \"", "BYPASSED", "YES", "UNSORTED",
                              "DESCENDING", "STANDARD OUTPUT", "0"};
    for (int i = 2; i <= 16; ++i) EXPECT_EQ(item_text(i).substr(56), value_field(second[i])) << i;
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(item_text(i).size(), 76u) << i;
}

// Catches the path at the wrong place for short, long and full-length paths.
TEST_F(Items, PathPlacement) {
    find_menus_only();
    struct Case {
        std::string path;
        std::size_t column;
    };
    const Case cases[] = {
        {"C:\\QVANE", 56}, {std::string(20, 'p'), 56}, {std::string(21, 'q'), 55},
        {std::string(50, 'r'), 26}, {"", 56},
    };
    for (const Case& c : cases) {
        cfg_record = cfg_default_record;
        std::memset(cfg_record.support_path, 0, sizeof cfg_record.support_path);
        std::memcpy(cfg_record.support_path, c.path.data(), c.path.size());
        cfg_format_item(1);
        std::string expected = "Quorvane Path " + std::string(c.column - 14, ' ') + c.path;
        expected.resize(76, ' ');
        EXPECT_EQ(item_text(1), expected) << c.path.size();
    }
}

// Catches a path without its terminator read past byte 54, or a template
// overwritten by a value that has no text.
TEST_F(Items, UnusualStoredValues) {
    find_menus_only();
    cfg_record = cfg_default_record;
    std::memset(cfg_record.support_path, 'Z', sizeof cfg_record.support_path);  // no terminator
    cfg_record.file_limit = 0x3131;  // the bytes after the path: '1' '1'
    cfg_record.display_type = 0x10;
    cfg_record.flicker_free = 0x01;
    cfg_record.sort_criteria = 7;
    cfg_record.print_redirection = 0x0104;
    for (uint8_t i = 1; i <= 16; ++i) cfg_format_item(i);
    EXPECT_EQ(item_text(1), "Quorvane Path " + std::string(11, ' ') + std::string(51, 'Z'));
    EXPECT_EQ(item_text(4).substr(56), "RGB/MONOCHROME______");
    EXPECT_EQ(item_text(5).substr(56), "YES_________________");
    EXPECT_EQ(item_text(13).substr(56), "UNSORTED____________");
    EXPECT_EQ(item_text(15).substr(56), "STANDARD OUTPUT_____");
}

// Catches a text written past the item's own terminator into its help text.
TEST_F(Items, SetItemTextKeepsLengthAndHelp) {
    find_menus_only();
    char* t = menu_item_text(cfg_menus.config, 3);
    std::string help = t + 77;
    cfg_set_item_text(cfg_menus.config, 3, 70, "ABCDEFGHIJKL");
    EXPECT_EQ(std::string(t).substr(70), "ABCDEF");
    EXPECT_EQ(std::strlen(t), 76u);
    EXPECT_EQ(std::string(t + 77), help);
}

// Catches a cycle that does not wrap, or wraps from the wrong value.
TEST(ItemsCycle, StepsAndWraps) {
    const struct {
        uint8_t start, highest, expected;
    } cases[] = {{0, 1, 1}, {1, 1, 0}, {2, 2, 0}, {1, 2, 2}, {4, 4, 0}, {9, 4, 0}, {0xFF, 4, 0}, {3, 4, 4}};
    for (const auto& c : cases) {
        uint8_t b = c.start;
        cfg_cycle_value(&b, 0, c.highest);
        EXPECT_EQ(b, c.expected) << int(c.start) << "/" << int(c.highest);
    }
}

struct ItemCase {
    const char* what;
    int item;
    void (*arrange)(ConfigRecord&);
    void (*expect)(ConfigRecord&);
    const char* shown;
};

void PrintTo(const ItemCase& c, std::ostream* out) { *out << c.what; }

class ItemChoice : public Items, public ::testing::WithParamInterface<ItemCase> {
protected:
    void SetUp() override {
        Items::SetUp();
        c.arrange(start);
        with_record(start);
        choose(c.item);
    }
    const ItemCase& c = GetParam();
    ConfigRecord start = cfg_default_record;
};

// Catches a wrong toggle or step, an item drawn again elsewhere or outside
// the highlight, or a choice that does not count as a change.
TEST_P(ItemChoice, RedrawsTheItemInPlace) {
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    const int screen_row = 1 + 2 + c.item;  // top 1, items 1 to 16 on rows 4 to 19
    EXPECT_EQ(row(screen_row).substr(2 + 56, 20), value_field(c.shown));
    EXPECT_EQ(screen()[((screen_row - 1) * 80 + 2 + 56) * 2 + 1], 0x70);
    EXPECT_EQ(changes_made, 1);
}

// Catches a change applied to the wrong field, or a field edited without
// its item being chosen: the saved file differs from the start in that
// field alone.
TEST_P(ItemChoice, ChangesOnlyItsField) {
    type({KEY_ESC, SAVE, YES});
    EXPECT_EQ(run(), 0);
    ConfigRecord expected = start;
    c.expect(expected);
    EXPECT_EQ(file(), target_image(expected));
}

INSTANTIATE_TEST_SUITE_P(
    SimpleItems, ItemChoice,
    ::testing::Values(
        ItemCase{"disk logging", 3, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.disk_logging = 1; }, "STANDARD"},
        ItemCase{"display type from an odd value", 4, [](ConfigRecord& r) { r.display_type = 0x10; },
                 [](ConfigRecord& r) { r.display_type = 0x00; }, "COMPOSITE"},
        ItemCase{"flicker free", 5, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.flicker_free = 0x00; }, "NO"},
        ItemCase{"audible error from an odd value", 6, [](ConfigRecord& r) { r.audible_error = 0x42; },
                 [](ConfigRecord& r) { r.audible_error = 0x00; }, "OFF"},
        ItemCase{"highlight bar", 7, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.highlight_bar = 0xFF; }, "FIXED"},
        ItemCase{"keep filespec", 8, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.keep_filespec = 0xFF; }, "YES"},
        ItemCase{"display format wraps", 9, [](ConfigRecord& r) { r.display_format = 2; },
                 [](ConfigRecord& r) { r.display_format = 0; }, "THREE COLUMNS"},
        ItemCase{"name separator", 10, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.name_separator = 0x20; }, "\" \""},
        ItemCase{"small window access", 11, [](ConfigRecord&) {},
                 [](ConfigRecord& r) { r.small_window_access = 0xFF; }, "BYPASSED"},
        ItemCase{"system and hidden files", 12, [](ConfigRecord&) {},
                 [](ConfigRecord& r) { r.system_hidden_access = 0xFF; }, "YES"},
        ItemCase{"sort criteria from past the highest", 13, [](ConfigRecord& r) { r.sort_criteria = 9; },
                 [](ConfigRecord& r) { r.sort_criteria = 0; }, "NAME"},
        ItemCase{"sort order", 14, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.sort_order = 0x00; }, "DESCENDING"},
        ItemCase{"printer redirection from an odd value", 15, [](ConfigRecord& r) { r.print_redirection = 7; },
                 [](ConfigRecord& r) { r.print_redirection = 1; }, "STANDARD OUTPUT"}),
    NameByWhat());

struct FlickerCase {
    const char* what;
    int presses;
    uint8_t wait;
};

void PrintTo(const FlickerCase& c, std::ostream* out) { *out << c.what; }

class FlickerFreeItem : public Items, public ::testing::WithParamInterface<FlickerCase> {};

// Catches the flicker-free item not switching the retrace wait at once.
TEST_P(FlickerFreeItem, SwitchesTheWaitAtOnce) {
    type({MODIFY});
    type(to_item(5));
    type(std::vector<uint16_t>(static_cast<std::size_t>(GetParam().presses), KEY_ENTER));
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    EXPECT_EQ(video_state.retrace_wait, GetParam().wait);
}

INSTANTIATE_TEST_SUITE_P(Presses, FlickerFreeItem,
                         ::testing::Values(FlickerCase{"once: not flicker free", 1, 0xFF},
                                           FlickerCase{"twice: flicker free again", 2, 0x00}),
                         NameByWhat());

// Catches the limit prompt not starting from the value, or the cursor
// elsewhere than after it.
TEST_F(Items, FileLimitPromptStartsWithTheValue) {
    choose(2);
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    const std::string prompt = menu_text("FILES", FILES_PROMPT);
    EXPECT_EQ(row(23).substr(4, prompt.size()), prompt);
    EXPECT_EQ(row(24).substr(4, 9), "->18,000 ") << "the field starts with the value, at column 7";
    EXPECT_EQ(machine.cursor_position(0), (23 << 8) | 12) << "cursor after the text";
}

struct RefusedLimit {
    const char* what;
    const char* typed;
    const char* field;  // row 24 from column 5 when the box comes back
};

void PrintTo(const RefusedLimit& c, std::ostream* out) { *out << c.what; }

class FileLimitRefused : public Items, public ::testing::WithParamInterface<RefusedLimit> {};

// Catches the limit accepted below 100 or above 65,535, or the box not shown
// again with the refused text in it.
TEST_P(FileLimitRefused, OffersTheTextAgain) {
    choose(2);
    type(std::vector<uint16_t>(6, KEY_BACKSPACE));
    type(GetParam().typed);
    type({KEY_ENTER});
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    EXPECT_EQ(row(24).substr(4, 9), GetParam().field);
    const std::string prompt = menu_text("FILES", FILES_PROMPT);
    EXPECT_EQ(row(23).substr(4, prompt.size()), prompt);
}

INSTANTIATE_TEST_SUITE_P(Limits, FileLimitRefused,
                         ::testing::Values(RefusedLimit{"below 100", "50", "->50     "},
                                           RefusedLimit{"over 65,535", "70000", "->70000  "}),
                         NameByWhat());

// Catches a limit not taken once valid after refusals, or thousands
// separators not accepted.
TEST_F(Items, FileLimitFullRun) {
    choose(2);
    type(std::vector<uint16_t>(6, KEY_BACKSPACE));
    type("50");
    type({KEY_ENTER});
    type({KEY_BACKSPACE, KEY_BACKSPACE});
    type("70000");
    type({KEY_ENTER});  // refused by the parser: 70000 is offered again
    type(std::vector<uint16_t>(5, KEY_BACKSPACE));
    type("1,00");
    type({KEY_ENTER, KEY_ESC, SAVE, YES});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(+saved_record().file_limit, 100);
}

// Catches an empty entry refused, or shown as anything but 0.
TEST_F(Items, EmptyFormLengthShowsZero) {
    choose(16);
    type({KEY_BACKSPACE, KEY_BACKSPACE, KEY_ENTER});
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    EXPECT_EQ(row(19).substr(2 + 56, 20), value_field("0")) << "the menu is drawn again with the value";
}

// Catches an empty entry stored as anything but 0.
TEST_F(Items, EmptyFormLengthIsSavedAsZero) {
    choose(16);
    type({KEY_BACKSPACE, KEY_BACKSPACE, KEY_ENTER, KEY_ESC, SAVE, YES});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(+saved_record().form_length, 0);
}

// Catches the path edit starting empty.
TEST_F(Items, PathPromptStartsWithThePath) {
    choose(1);
    EXPECT_EQ(run(), RAN_OUT_OF_KEYS);
    const std::string prompt = menu_text("PATH", PATH_PROMPT);
    EXPECT_EQ(row(23).substr(4, prompt.size()), prompt);
    EXPECT_EQ(row(24).substr(4, 11), "->C:\\QVANE ");
}

// Catches the path edit taking blanks or Esc, or writing past byte 54.
TEST_F(Items, PathEntry) {
    choose(1);
    type(std::vector<uint16_t>(5, KEY_BACKSPACE));
    type("D: T\\x");  // the blank is ignored
    type({KEY_ESC, KEY_ENTER, KEY_ESC, SAVE, YES});
    EXPECT_EQ(run(), 0);
    ConfigRecord expected = cfg_default_record;
    std::memcpy(expected.support_path, "C:\\D:T\\x", 9);
    EXPECT_EQ(file(), target_image(expected));
}

// Catches a 51-byte unterminated path spilling into file_limit when edited.
TEST_F(Items, UnterminatedPathIsEditedInPlace) {
    ConfigRecord r = cfg_default_record;
    std::memset(r.support_path, 'Z', sizeof r.support_path);
    with_record(r);
    choose(1);
    type("a");  // refused: the field is full
    type({KEY_BACKSPACE, KEY_BACKSPACE});
    type("a");
    type({KEY_ENTER, KEY_ESC, SAVE, YES});
    EXPECT_EQ(run(), 0);
    ConfigRecord expected = r;
    expected.support_path[49] = 'a';
    expected.support_path[50] = 0;
    EXPECT_EQ(file(), target_image(expected));
}
