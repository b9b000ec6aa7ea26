// The settings as text, in the process: the table of items against the
// CONFIG menu, colour names, each value checked as the screens check it,
// the document's errors, and the round trip of any record the screens can
// make onto any readable base record.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/menudata.h"
#include "config/settings/settings.h"
#include "qv_menudata_items.h"
#include "tests/support/param_name.h"

namespace {

std::size_t index_of(const char* name) {
    std::size_t index = CFG_SETTING_COUNT;
    EXPECT_TRUE(cfg_setting_find(name, &index)) << name;
    return index;
}

const uint8_t* bytes_of(const ConfigRecord& r) { return reinterpret_cast<const uint8_t*>(&r); }

}  // namespace

// Catches a row of the table naming another CONFIG item than its field's,
// or rows out of the record's order: the editor would change one item's
// field from another's line, or the document list them out of order.
TEST(ItemTable, RowsMatchTheConfigMenuAndTheRecord) {
    // Which of CONFIG's items shows each field, in the record's order.
    const struct {
        const char* field;
        uint8_t menu_item;
    } shown_by[] = {
        {"support_path", CONFIG_PATH},
        {"file_limit", CONFIG_FILE_LIMIT},
        {"disk_logging", CONFIG_DISK_LOGGING},
        {"display_type", CONFIG_DISPLAY_TYPE},
        {"flicker_free", CONFIG_FLICKER_FREE},
        {"audible_error", CONFIG_AUDIBLE_ERROR},
        {"highlight_bar", CONFIG_HIGHLIGHT_BAR},
        {"keep_filespec", CONFIG_KEEP_FILESPEC},
        {"display_format", CONFIG_DISPLAY_FORMAT},
        {"name_separator", CONFIG_NAME_SEPARATOR},
        {"small_window_access", CONFIG_SMALL_WINDOW_ACCESS},
        {"system_hidden_access", CONFIG_SYSTEM_HIDDEN_ACCESS},
        {"sort_criteria", CONFIG_SORT_CRITERIA},
        {"sort_order", CONFIG_SORT_ORDER},
        {"print_redirection", CONFIG_PRINT_REDIRECTION},
        {"form_length", CONFIG_FORM_LENGTH},
    };
    Menu* config = menu_find(cfg_menu_library(), "CONFIG");
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(cfg_items.size(), std::size(shown_by));
    std::size_t previous_end = offsetof(ConfigRecord, support_path);
    for (std::size_t i = 0; i < cfg_items.size(); ++i) {
        const CfgItem& item = cfg_items[i];
        EXPECT_STREQ(item.name, shown_by[i].field);
        EXPECT_EQ(item.menu_item, shown_by[i].menu_item)
            << item.name << " is shown as \"" << menu_item_text(config, item.menu_item) << "\"";
        EXPECT_EQ(cfg_item_of_menu_item(item.menu_item), &item);
        EXPECT_EQ(item.offset, previous_end) << item.name << ": fields follow each other in the record";
        previous_end = item.offset + item.width;
    }
    EXPECT_EQ(previous_end, offsetof(ConfigRecord, reserved));
}

// Catches a colour name that does not read back as its byte, so that a
// document would change a colour nobody touched.
TEST(ColourNames, EveryAttributeReadsBack) {
    for (int a = 0; a < 256; ++a) {
        uint8_t back = 0;
        std::string name = cfg_colour_name(static_cast<uint8_t>(a));
        ASSERT_TRUE(cfg_colour_parse(name, &back)) << name;
        EXPECT_EQ(back, a) << name;
    }
    EXPECT_EQ(cfg_colour_name(0x1E), "YELLOW ON BLUE");
    EXPECT_EQ(cfg_colour_name(0xCF), "BLINKING WHITE ON RED");
    EXPECT_EQ(cfg_colour_name(0x70), "BLACK ON LIGHT GREY");
}

struct ValueCase {
    const char* what;
    const char* name;
    const char* text;
    int stored;  // the field's value, or -1: refused
};

void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.what; }

class SetValues : public ::testing::TestWithParam<ValueCase> {};

// Catches a value the screens refuse being taken (or one they take being
// refused): numbers through the entry field's parser and limits, choices
// by their screen texts in any case, colours by name.
TEST_P(SetValues, AreCheckedAsTheScreensCheckThem) {
    const ValueCase& c = GetParam();
    CfgPatch patch;
    std::size_t index = index_of(c.name);
    std::string reason = cfg_patch_text(&patch, index, c.text);
    if (c.stored < 0) {
        EXPECT_NE(reason, "") << "taken: " << c.text;
        EXPECT_NE(reason.find(c.name), std::string::npos) << "the reason names the setting: " << reason;
        EXPECT_FALSE(patch.named[index]);
        return;
    }
    ASSERT_EQ(reason, "");
    ASSERT_TRUE(patch.named[index]);
    CfgSetting s = cfg_setting(index);
    if (s.item != nullptr && s.item->kind == CfgItemKind::PATH) return;  // the path's bytes: PathText and Patch
    int stored = s.item != nullptr ? cfg_item_value(&patch.values, *s.item) : bytes_of(patch.values)[cfg_attribute_offset(s)];
    EXPECT_EQ(stored, c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetValues,
    ::testing::Values(
        ValueCase{"limit grouped", "file_limit", "18,000", 18000},
        ValueCase{"limit separators anywhere", "file_limit", "1,0,0", 100},
        ValueCase{"limit highest", "file_limit", "65,535", 65535},
        ValueCase{"limit below 100", "file_limit", "99", -1},
        ValueCase{"limit empty is 0", "file_limit", "", -1},
        ValueCase{"limit above 65535", "file_limit", "65,536", -1},
        ValueCase{"limit with a letter", "file_limit", "12x45", -1},
        ValueCase{"limit negative", "file_limit", "-100", -1},
        ValueCase{"form length empty is 0", "form_length", "", 0},
        ValueCase{"form length highest", "form_length", "65535", 65535},
        ValueCase{"form length decimal point", "form_length", "1.5", -1},
        ValueCase{"order any case", "sort_order", "descending", 0x00},
        ValueCase{"order upper case", "sort_order", "ASCENDING", 0xFF},
        ValueCase{"order unknown", "sort_order", "UP", -1},
        ValueCase{"order as a number", "sort_order", "255", -1},
        ValueCase{"criteria", "sort_criteria", "Unsorted", 4},
        ValueCase{"criteria number", "sort_criteria", "7", -1},
        ValueCase{"display type with a slash", "display_type", "rgb/monochrome", 0x20},
        ValueCase{"redirection with a blank", "print_redirection", "standard output", 1},
        ValueCase{"redirection doubled blank", "print_redirection", "STANDARD  OUTPUT", -1},
        ValueCase{"separator full stop", "name_separator", ".", 0x2E},
        ValueCase{"separator blank", "name_separator", " ", 0x20},
        ValueCase{"separator screen text", "name_separator", "\" \"", 0x20},
        ValueCase{"separator other", "name_separator", ",", -1},
        ValueCase{"colour", "colour.main_upper_case", "yellow on blue", 0x1E},
        ValueCase{"colour blinking spaced", "monochrome.main_blinking", " Blinking  White On Red ", 0xCF},
        ValueCase{"colour grey spelt gray", "colour.global_highlight_bar", "BLACK ON LIGHT GRAY", 0x70},
        ValueCase{"colour bright background", "colour.main_highlight_bar", "WHITE ON YELLOW", -1},
        ValueCase{"colour without ON", "colour.main_highlight_bar", "WHITE", -1},
        ValueCase{"colour as a number", "colour.main_highlight_bar", "112", -1},
        ValueCase{"path with blanks", "support_path", "C:\\MY DIR", 0},
        ValueCase{"path of 51", "support_path", "123456789012345678901234567890123456789012345678901", -1}),
    NameByWhat());

// Catches a path converted differently from what the document means: each
// character to its code page 437 byte, at most 50, none lacking.
TEST(PathText, FromTheDocumentsUtf8) {
    std::string path;
    EXPECT_EQ(cfg_path_from_utf8("C:\\caf\xC3\xA9\\\xE2\x96\x91", &path), "");
    EXPECT_EQ(path, "C:\\caf\x82\\\xB0");
    EXPECT_NE(cfg_path_from_utf8("C:\\\xE2\x82\xAC", &path), "") << "the euro sign is not in code page 437";
    EXPECT_NE(cfg_path_from_utf8(std::string(51, 'a'), &path), "");
    EXPECT_EQ(cfg_path_from_utf8(std::string(50, 'a'), &path), "");
    EXPECT_NE(cfg_path_from_utf8(std::string("a\0b", 3), &path), "") << "a terminator inside the path";
    EXPECT_NE(cfg_path_from_utf8("\xC3", &path), "") << "half a character";
}

// Catches a stored path kept when another is asked for, or rewritten (its
// bytes after the terminator lost) when the same one is asked for.
TEST(Patch, PathIsWrittenOnlyWhenItChanges) {
    ConfigRecord base = cfg_default_record;
    CfgPatch same;
    ASSERT_EQ(cfg_patch_text(&same, index_of("support_path"), "C:\\QVANE"), "");
    ConfigRecord r = base;
    cfg_patch_apply(same, &r);
    EXPECT_EQ(std::memcmp(&r, &base, sizeof r), 0) << "the blanks after the default path stay";

    CfgPatch other;
    ASSERT_EQ(cfg_patch_text(&other, index_of("support_path"), "D:\\X"), "");
    cfg_patch_apply(other, &r);
    char expected[51] = "D:\\X";
    EXPECT_EQ(std::memcmp(r.support_path, expected, sizeof expected), 0) << "stored as /H stores it";
}

// The document of the built-in defaults, written out by hand from the
// record's defaults and the screens' texts.  Catches any change to the
// format that older documents and people's dotfiles rely on.
TEST(Document, DefaultsAsWrittenByHand) {
    const std::string colours =
        "# Backgrounds: BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHT GREY.\n"
        "# Foregrounds: the backgrounds and DARK GREY, LIGHT BLUE, LIGHT GREEN, LIGHT CYAN, LIGHT RED, "
        "LIGHT MAGENTA, YELLOW, WHITE.\n";
    const std::string roles[8] = {
        "# upper-case text of the main screen (F1, F2)\nmain_upper_case = ",
        "# titles, lower-case text and borders of the main screen (F5, F6)\nmain_lower_case_and_borders = ",
        "# highlight bar of the main screen (F7, F8)\nmain_highlight_bar = ",
        "# blinking text of the main screen (not on the colour screen)\nmain_blinking = ",
        "# upper-case text of the showall/global screen (F3, F4)\nglobal_upper_case = ",
        "# lower-case text and borders of the showall/global screen (F5, F6)\nglobal_lower_case_and_borders = ",
        "# highlight bar of the showall/global screen (F7, F8)\nglobal_highlight_bar = ",
        "# blinking text of the showall/global screen (not on the colour screen)\nglobal_blinking = ",
    };
    const char* colour[8] = {"YELLOW ON BLACK", "CYAN ON BLACK", "BLACK ON LIGHT GREY", "BLINKING YELLOW ON BLACK",
                             "WHITE ON BLACK", "CYAN ON BLACK", "BLACK ON LIGHT GREY", "BLINKING YELLOW ON BLACK"};
    const char* mono[8] = {"WHITE ON BLACK", "LIGHT GREY ON BLACK", "BLACK ON LIGHT GREY", "BLINKING WHITE ON BLACK",
                           "WHITE ON BLACK", "LIGHT GREY ON BLACK", "BLACK ON LIGHT GREY", "BLINKING WHITE ON BLACK"};
    std::string expected =
        "# Settings of the Quorvane file manager, as qvconfig --show writes them.\n"
        "# qvconfig --apply takes them back; settings left out keep the file's values.\n"
        "format = 1\n"
        "\n"
        "# the folder where the file manager finds its support files (at most 50 characters)\n"
        "support_path = 'C:\\QVANE'\n"
        "# the most files and directories held in memory (100 to 65,535)\n"
        "file_limit = 18000\n"
        "# how a disk is logged: \"QUICK\" or \"STANDARD\"\n"
        "disk_logging = \"QUICK\"\n"
        "# the display the file manager runs on: \"COMPOSITE\" or \"RGB/MONOCHROME\"\n"
        "display_type = \"RGB/MONOCHROME\"\n"
        "# NO slows screen writes down to the display's retrace, so that it shows no snow: \"NO\" or \"YES\"\n"
        "flicker_free = \"YES\"\n"
        "# whether the file manager beeps on exception conditions: \"OFF\" or \"ON\"\n"
        "audible_error = \"ON\"\n"
        "# whether the highlight bar of the directory display scrolls or stays fixed: \"SCROLLING\" or \"FIXED\"\n"
        "highlight_bar = \"SCROLLING\"\n"
        "# whether the filespec is kept when another disk is logged: \"NO\" or \"YES\"\n"
        "keep_filespec = \"NO\"\n"
        "# how many columns the file display has: \"THREE COLUMNS\", \"TWO COLUMNS\" or \"ONE COLUMN\"\n"
        "display_format = \"THREE COLUMNS\"\n"
        "# the character shown between a file's name and its extension: \" \" or \".\"\n"
        "name_separator = \".\"\n"
        "# whether the highlight bar enters the small file window: \"SELECTABLE\" or \"BYPASSED\"\n"
        "small_window_access = \"SELECTABLE\"\n"
        "# whether the file manager operates on system and hidden files: \"NO\" or \"YES\"\n"
        "system_hidden_access = \"NO\"\n"
        "# what files are sorted by: \"NAME\", \"EXTENSION\", \"DATE\", \"SIZE\" or \"UNSORTED\"\n"
        "sort_criteria = \"NAME\"\n"
        "# the order files are sorted in: \"DESCENDING\" or \"ASCENDING\"\n"
        "sort_order = \"ASCENDING\"\n"
        "# where the print command sends its output: \"STANDARD OUTPUT\" or \"PRINTER\"\n"
        "print_redirection = \"PRINTER\"\n"
        "# lines per printed page (0 to 65,535); 0 inserts no form feeds\n"
        "form_length = 55\n"
        "\n"
        "# The colours on a colour display: \"FOREGROUND ON BACKGROUND\", BLINKING before them for blinking text.\n" +
        colours + "[colour]\n";
    for (int i = 0; i < 8; ++i) expected += roles[i] + "\"" + colour[i] + "\"\n";
    expected += "\n# The colours on a monochrome display: \"FOREGROUND ON BACKGROUND\", BLINKING before them for blinking text.\n" +
                colours + "[monochrome]\n";
    for (int i = 0; i < 8; ++i) expected += roles[i] + "\"" + mono[i] + "\"\n";
    EXPECT_EQ(cfg_document_write(cfg_default_record), expected);
}

struct DocumentCase {
    const char* what;
    const char* text;
    std::vector<std::string> errors;  // "LINE:COLUMN: words the reason holds"
};

void PrintTo(const DocumentCase& c, std::ostream* out) { *out << c.what; }

class DocumentErrors : public ::testing::TestWithParam<DocumentCase> {};

// Catches an error not found, found at the wrong place, or errors after the
// first one lost: every error of the document is told at once, in its order.
TEST_P(DocumentErrors, AreAllToldWithTheirPlace) {
    const DocumentCase& c = GetParam();
    CfgPatch patch;
    std::vector<CfgDocumentError> errors = cfg_document_read(c.text, "doc", &patch);
    ASSERT_EQ(errors.size(), c.errors.size());
    for (std::size_t i = 0; i < errors.size(); ++i) {
        std::string place = std::to_string(errors[i].line) + ":" + std::to_string(errors[i].column) + ": ";
        std::string wanted = c.errors[i];
        std::size_t cut = wanted.find(": ") + 2;
        EXPECT_EQ(place, wanted.substr(0, cut)) << errors[i].reason;
        EXPECT_NE(errors[i].reason.find(wanted.substr(cut)), std::string::npos) << errors[i].reason;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentErrors,
    ::testing::Values(
        DocumentCase{"empty document", "", {}},
        DocumentCase{"a subset", "sort_order = \"descending\"\n[colour]\nmain_blinking = \"RED ON BLUE\"\n", {}},
        DocumentCase{"unknown name", "format = 1\nsort = \"NAME\"\n", {"2:1: no setting is named sort"}},
        DocumentCase{"wrong type", "file_limit = \"18000\"\nsort_order = true\n",
                     {"1:14: file_limit is a number", "2:14: sort_order takes a text"}},
        DocumentCase{"out of range", "file_limit = 99\nform_length = 65536\n",
                     {"1:14: 100 to 65,535, not 99", "2:15: 0 to 65,535, not 65536"}},
        DocumentCase{"one bad key among good ones",
                     "sort_order = \"ASCENDING\"\nkeep_filespec = \"MAYBE\"\naudible_error = \"OFF\"\n",
                     {"2:17: keep_filespec is \"NO\" or \"YES\", not \"MAYBE\""}},
        DocumentCase{"errors in name order are told in document order",
                     "sort_order = 1\n[colour]\nmain_upper_case = \"PINK\"\n[monochrome]\nbogus = 1\n",
                     {"1:14: sort_order", "3:19: colour.main_upper_case", "5:1: no setting is named monochrome.bogus"}},
        DocumentCase{"a value the screens never write", "sort_criteria = 7\n", {"1:17: 7 is no value the screens write"}},
        DocumentCase{"a name given twice", "sort_order = \"ASCENDING\"\nsort_order = \"ASCENDING\"\n",
                     {"2:14: sort_order is given twice"}},
        DocumentCase{"syntax error", "sort_order = \n", {"1:14: "}},
        DocumentCase{"newer format", "format = 2\nbogus = 1\n", {"1:10: format 2 is newer"}},
        DocumentCase{"colours set not a table", "colour = \"RED ON BLUE\"\n", {"1:10: colour is a table"}},
        DocumentCase{"path too long", "support_path = '123456789012345678901234567890123456789012345678901'\n",
                     {"1:16: longer than 50"}},
        DocumentCase{"path not in code page 437", "support_path = \"C:\\\\\u20AC\"\n", {"1:16: code page 437"}},
        DocumentCase{"a letter after a value", "sort_order = \"NAME\" \u00E9\n", {"1:21: "}},
        DocumentCase{"not UTF-8", "support_path = \"\xE9\"\n", {"1:16: "}},
        // Several errors: a syntax error or a key given twice stops toml++,
        // and each error after it must still be told.
        DocumentCase{"every kind of error at once",
                     "file_limit = 5\n"
                     "sort_order = \"UP\"\n"
                     "bogus = 1\n"
                     "file_limit = 7\n"
                     "form_length = \"55\"\n"
                     "audible_error =\n"
                     "keep_filespec = \"NO\" \"YES\"\n"
                     "[colour]\n"
                     "main_upper_case = 1\n",
                     {"1:14: file_limit is a number of 100 to 65,535, not 5",
                      "2:14: sort_order is \"DESCENDING\" or \"ASCENDING\", not \"UP\"",
                      "3:1: no setting is named bogus", "4:14: file_limit is given twice",
                      "5:15: form_length is a number, written without quotes", "6:16: expected value",
                      "7:22: expected a comment or whitespace", "9:19: colour.main_upper_case is a colour"}},
        DocumentCase{"a key given twice in a table is named with its table",
                     "[colour]\nmain_blinking = \"RED ON BLUE\"\nmain_blinking = \"PINK\"\nbogus = 1\n",
                     {"3:17: colour.main_blinking is given twice", "4:1: no setting is named colour.bogus"}},
        DocumentCase{"a table given twice keeps its keys checked as that table's",
                     "[colour]\nmain_blinking = \"RED ON BLUE\"\n[monochrome]\nmain_blinking = \"RED ON BLUE\"\n"
                     "[colour]\nmain_blinking = \"RED ON BLUE\"\nmain_upper_case = \"PINK\"\nbogus = 1\n",
                     {"5:1: colour is given twice", "6:17: colour.main_blinking is given twice",
                      "7:19: colour.main_upper_case is a colour", "8:1: no setting is named colour.bogus"}},
        DocumentCase{"a table after dotted keys made it",
                     "colour.main_blinking = \"RED ON BLUE\"\n[colour]\nmain_blinking = \"RED ON BLUE\"\n",
                     {"2:1: colour is given twice", "3:17: colour.main_blinking is given twice"}},
        DocumentCase{"a table given again as an array of tables", "[colour]\n[[colour]]\n[[colour]]\nmain_blinking = 1\n",
                     {"2:1: colour is given twice", "3:1: colour is given twice", "4:17: colour.main_blinking is a colour"}},
        DocumentCase{"a table given twice in quotes", "[ colour ]\n[\"colour\"]\n", {"2:1: colour is given twice"}},
        DocumentCase{"a value given again as a table", "[colour]\nmain_blinking = \"RED ON BLUE\"\n[colour.main_blinking]\n",
                     {"3:1: colour.main_blinking is given twice"}},
        DocumentCase{"a multi-line string broken inside is dropped whole",
                     "support_path = \"\"\"C:\\\\\n\\q\nfile_limit = 1\"\"\"\nsort_order = 1\n",
                     {"2:2: unknown escape", "4:14: sort_order: 1 is no value the screens write"}},
        DocumentCase{"a multi-line string never closed runs to the end",
                     "sort_order = 1\nsupport_path = '''C:\nfile_limit = 1\n",
                     {"1:14: sort_order: 1", "3:16: end-of-file"}},
        DocumentCase{"an array broken in its middle is dropped whole",
                     "file_limit = [1,\n  2 3,\n  4]\nsort_order = 1\n",
                     {"2:5: expected comma or closing ']'", "4:14: sort_order: 1"}},
        DocumentCase{"an array left open ends at the next setting",
                     "file_limit = [1,\n  2,\nbogus = 1\nform_length = -1\n",
                     {"3:1: could not determine value type", "4:15: form_length is a number of 0 to 65,535, not -1"}},
        DocumentCase{"a table header without a name", "[+]\n[\nsort_order = 1\n",
                     {"1:2: expected bare key", "2:2: expected bare key", "3:14: sort_order: 1"}},
        DocumentCase{"a broken table header leaves its keys to the table above",
                     "[colour\nmain_blinking = \"RED ON BLUE\"\n", {"1:8: expected ']'", "2:1: no setting is named main_blinking"}}),
    NameByWhat());

namespace {

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

}  // namespace

// Catches a document of endless errors holding the program (or its
// output) without end, or the first errors in line order not being the
// ones told: a hundred at most, then one line of the whole document says
// that more were left out.
TEST(DocumentErrors, AHundredAreToldThenOneLineForTheRest) {
    struct Limit {
        const char* what;
        std::string text;
        bool more;
    };
    const Limit cases[] = {
        {"a hundred unknown names: all told", repeated("bogus = 1\n", 100), false},
        {"a hundred and fifty unknown names", repeated("bogus = 1\n", 150), true},
        {"a hundred and fifty syntax errors", repeated("= 1\n", 150), true},
        {"unknown names, then syntax errors", repeated("bogus = 1\n", 60) + repeated("= 1\n", 60), true},
        {"syntax errors, then unknown names", repeated("= 1\n", 60) + repeated("bogus = 1\n", 60), true},
        // The rest after a syntax error is read alone, where a key given
        // twice does not show: those before the hundredth must still be told.
        {"keys given twice among syntax errors", repeated("bogus = 1\n= 1\n", 60), true},
    };
    for (const Limit& c : cases) {
        CfgPatch patch;
        std::vector<CfgDocumentError> errors = cfg_document_read(c.text, "doc", &patch);
        ASSERT_EQ(errors.size(), c.more ? 101u : 100u) << c.what;
        for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(errors[i].line, i + 1) << c.what << ": the first, in line order";
        if (c.more) {
            EXPECT_EQ(errors.back().line, 0u) << c.what;
            EXPECT_EQ(errors.back().reason, "more errors follow; only the first 100 are told");
        }
    }
}

// Catches a long document whose keys given twice lie far down holding the
// program for as long as toml++ takes to read it again up to each of them:
// fewer are told, the first ones in line order, and the last line says so.
TEST(DocumentErrors, ALongDocumentIsNotReadAgainWithoutEnd) {
    const std::string text = "# " + std::string(1 << 20, 'x') + "\n" + repeated("bogus = 1\n", 150);
    CfgPatch patch;
    std::vector<CfgDocumentError> errors = cfg_document_read(text, "doc", &patch);
    ASSERT_GE(errors.size(), 2u);
    ASSERT_LT(errors.size(), 101u);
    const std::size_t told = errors.size() - 1;
    for (std::size_t i = 0; i < told; ++i) EXPECT_EQ(errors[i].line, i + 2) << "the first, in line order";
    EXPECT_EQ(errors.back().line, 0u);
    EXPECT_EQ(errors.back().reason, "more errors follow; only the first " + std::to_string(told) + " are told");
}

namespace {

// Any fixed seed will do: the same records in every run, so that a failure
// repeats and its document can be read.
constexpr std::mt19937::result_type RECORDS_SEED = 12345;

// A record the screens can make: any path of up to 50 code page 437
// characters (junk after its terminator), every item at a value the screens
// write, colours of any byte, reserved bytes of any kind.
ConfigRecord screens_record(std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255), nonzero(1, 255), length(0, 50);
    ConfigRecord r;
    auto* b = reinterpret_cast<uint8_t*>(&r);
    for (std::size_t i = 0; i < sizeof r; ++i) b[i] = static_cast<uint8_t>(byte(rng));
    r.magic = CFG_MAGIC;
    r.version = CFG_VERSION;
    int n = length(rng);
    for (int i = 0; i < n; ++i) r.support_path[i] = static_cast<char>(nonzero(rng));
    r.support_path[n] = 0;
    for (const CfgItem& item : cfg_items) {
        if (item.kind == CfgItemKind::CHOICE) {
            std::uniform_int_distribution<std::size_t> pick(0, item.values.size() - 1);
            cfg_set_item_value(&r, item, item.values[pick(rng)].value);
        } else if (item.kind == CfgItemKind::NUMBER) {
            std::uniform_int_distribution<int> number(item.lowest, item.to);
            cfg_set_item_value(&r, item, static_cast<uint16_t>(number(rng)));
        }
    }
    return r;
}

// Any record a file may hold that reads: right magic and version, any bytes.
ConfigRecord any_record(std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    ConfigRecord r;
    auto* b = reinterpret_cast<uint8_t*>(&r);
    for (std::size_t i = 0; i < sizeof r; ++i) b[i] = static_cast<uint8_t>(byte(rng));
    r.magic = CFG_MAGIC;
    r.version = CFG_VERSION;
    return r;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// Catches any value that does not survive --show and --apply: for records
// R the screens can make and any readable base B, applying R's document
// onto B gives R's bytes in every setting (the path up to its terminator),
// B's bytes everywhere else, and the same document again.
TEST(RoundTrip, AnyScreensRecordOntoAnyBase) {
    std::mt19937 rng(RECORDS_SEED);
    for (int round = 0; round < 3000; ++round) {
        const ConfigRecord R = screens_record(rng);
        const ConfigRecord B = round % 3 == 0 ? cfg_default_record : any_record(rng);
        const std::string document = cfg_document_write(R);
        CfgPatch patch;
        std::vector<CfgDocumentError> errors = cfg_document_read(document, "doc", &patch);
        ASSERT_TRUE(errors.empty()) << errors[0].line << ":" << errors[0].column << ": " << errors[0].reason << "\n"
                                    << document;
        ConfigRecord result = B;
        cfg_patch_apply(patch, &result);

        const std::size_t n = cfg_path_length(&R);
        ASSERT_EQ(cfg_path_length(&result), n) << document;
        ASSERT_EQ(std::memcmp(result.support_path, R.support_path, n), 0) << document;
        const std::size_t settings_from = offsetof(ConfigRecord, file_limit);
        const std::size_t settings_end = offsetof(ConfigRecord, reserved);
        ASSERT_EQ(std::memcmp(bytes_of(result) + settings_from, bytes_of(R) + settings_from, settings_end - settings_from), 0);
        ASSERT_EQ(std::memcmp(result.mono_attributes, R.mono_attributes, 16), 0);
        ASSERT_EQ(std::memcmp(&result, &B, CFG_HEAD_BYTES), 0) << "magic and version are B's";
        ASSERT_EQ(std::memcmp(result.reserved, B.reserved, sizeof B.reserved), 0);
        if (cfg_path_length(&B) == n && std::memcmp(B.support_path, R.support_path, n) == 0) {
            ASSERT_EQ(std::memcmp(result.support_path, B.support_path, sizeof B.support_path), 0)
                << "a path asked for as it is stays byte for byte";
        }
        ASSERT_EQ(cfg_document_write(result), document);
    }
}

// Catches a value the screens never write being taken back (or hidden),
// or a right line refused with it: such a record's document is refused on
// exactly the lines that say so.
TEST(RoundTrip, ValuesTheScreensNeverWriteAreRefusedLineByLine) {
    std::mt19937 rng(RECORDS_SEED);
    for (int round = 0; round < 1000; ++round) {
        const ConfigRecord R = any_record(rng);
        const std::string document = cfg_document_write(R);
        std::set<std::size_t> marked;
        std::vector<std::string> lines = lines_of(document);
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].ends_with("  # a value the screens never write")) marked.insert(i + 1);
        CfgPatch patch;
        std::set<std::size_t> refused;
        for (const CfgDocumentError& e : cfg_document_read(document, "doc", &patch)) refused.insert(e.line);
        ASSERT_EQ(refused, marked) << document;
        for (std::size_t i = 0; i < CFG_ITEM_COUNT; ++i) {
            bool screens_write = cfg_setting_value(i, R).screens_write;
            if (cfg_items[i].kind == CfgItemKind::PATH) {
                EXPECT_EQ(screens_write, cfg_path_length(&R) <= CFG_PATH_MAX);
            }
        }
    }
}
